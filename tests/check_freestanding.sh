#!/bin/sh
# Every core file must compile for real mode with no library at all: with
# the DOS programs' own flags (but -fno-lto, so that code is made) over the
# core's include folders and the DOS target's, whose headers give the
# compiler's memory model and the limits.
set -u
root=${1:-.}
cd "$root" || exit 1
flags=$(grep -v '^#' platform/dos/real_mode_flags.txt) || flags=""
if [ -z "$flags" ]; then
    echo "no flags in platform/dos/real_mode_flags.txt"
    exit 1
fi
folders="-I. -Iplatform -Iservice -Iplatform/dos"
failed=0
for file in $(find service platform tools -name '*.cpp' -not -path 'platform/host/*' -not -path 'platform/dos/*' | sort); do
    # shellcheck disable=SC2086 # one word a flag
    if ! g++ -std=c++17 $flags -fno-lto -Wall -Wextra -Wshadow -Werror $folders -c "$file" -o /dev/null; then
        echo "not freestanding: $file"
        failed=1
    fi
done
# No header beyond <stdint.h> and <stddef.h> may come in.
if grep -n '#include <' $(find service platform tools -name '*.cpp' -o -name '*.h' | grep -v -e '^platform/host/' -e '^platform/dos/') \
    | grep -v -e '<stdint.h>' -e '<stddef.h>'; then
    echo "core files include more than <stdint.h> and <stddef.h>"
    failed=1
fi
[ $failed -eq 0 ] && echo "core compiles freestanding for real mode"
exit $failed
