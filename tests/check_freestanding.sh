#!/bin/sh
# Every core file must compile for real mode with no library at all.
set -u
root=${1:-.}
cd "$root" || exit 1
failed=0
for file in $(find service platform tools -name '*.cpp' -not -path 'platform/host/*' -not -path 'platform/dos/*' | sort); do
    if ! g++ -std=c++17 -m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic -nostdlib \
        -Wall -Wextra -Werror -I. -Iplatform/seam -Iplatform/text -Iplatform/runtime -Iservice -c "$file" -o /dev/null; then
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
