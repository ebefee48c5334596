#!/bin/sh
# Each folder of the core is one layer, and its files include only from
# their own layer and those below it:
#   platform/seam     the interface every target implements
#   a target's headers target_compiler.h and target_limits.h, which every
#                     target folder gives and the seam alone includes,
#                     by their bare names
#   platform/text     texts and their helpers
#   platform/runtime  the algorithms over the DOS functions
#   service, tools/zipmove  the programs
#   tools/servereq    the DOS serving program, which reads INIT.SRV through
#                     the service's own reader
# and a target's headers include nothing of the project, as every layer
# stands on them. Prints each include that runs elsewhere.
set -u
root=${1:-.}
cd "$root" || exit 1
failed=0
target_headers="target_compiler.h target_limits.h"
# check FOLDER ALLOWED...: every quoted include of FOLDER's files names a
# file of FOLDER by its bare name, or a file of one of the ALLOWED layers
# by the layer's name under platform/ ("text/words.h"), or by its bare name
# for an allowed folder outside platform/ (one found through the build's
# include folders, as service/ is).
check() {
    folder=$1
    shift
    for file in "$folder"/*.h "$folder"/*.cpp; do
        [ -e "$file" ] || continue
        for name in $(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file"); do
            found=no
            case $name in
            */*)
                for allowed in "$@"; do
                    if [ "platform/${name%%/*}" = "$allowed" ] && [ -e "platform/$name" ]; then
                        found=yes
                        break
                    fi
                done
                ;;
            *)
                [ -e "$folder/$name" ] && found=yes
                for allowed in "$@"; do
                    case $allowed in
                    platform/*) ;;
                    *) [ -e "$allowed/$name" ] && found=yes ;;
                    esac
                done
                if [ "$folder" = platform/seam ]; then
                    for header in $target_headers; do
                        [ "$name" = "$header" ] && found=yes
                    done
                fi
                ;;
            esac
            # A core file compiled with no target folder named builds for
            # DOS: the one fallback that runs into a target folder.
            if [ "$file" = platform/seam/build_target.h ]; then
                case $name in dos/target_compiler.h | dos/target_limits.h) found=yes ;; esac
            fi
            if [ $found = no ]; then
                echo "$file includes $name, from no layer at or below $folder"
                failed=1
            fi
        done
    done
}
check platform/seam
check platform/text platform/seam
check platform/runtime platform/text platform/seam
check service platform/runtime platform/text platform/seam
check tools/zipmove platform/runtime platform/text platform/seam
check tools/servereq service platform/runtime platform/text platform/seam
for target in platform/dos platform/host; do
    for header in $target_headers; do
        if [ ! -e "$target/$header" ]; then
            echo "$target gives no $header"
            failed=1
        elif grep -n '^#include "' "$target/$header"; then
            echo "$target/$header includes a file of the project"
            failed=1
        fi
    done
done
[ $failed -eq 0 ] && echo "every layer includes only from itself and below"
exit $failed
