#!/bin/bash
# Serves one request the way a sysop would without reqsrv: a loop over the
# numbers with grep, then zip. The benchmark runs it beside the program and
# checks that it writes the same report bytes.
#
#   reference_serve.sh REQUEST [--no-pack]
#
# Run in the folder that holds init.srv. Drive C: of the DOS paths in
# init.srv is the folder that REQSRV_DRIVES="C=/abs/dir" names (/ without it).
# Message lines are taken as grep sees them: the script does not cut lines at
# 255 bytes nor stop at a Ctrl-Z, so it matches the program only on messages
# without those, which is what the benchmark generates.
set -u
export LC_ALL=C

request=$1
pack=yes
[ "${2:-}" = "--no-pack" ] && pack=no

driveRoot=/
case ${REQSRV_DRIVES:-} in
    [Cc]=*) driveRoot=${REQSRV_DRIVES#??} ;;
esac

# A DOS path on drive C: as a host path.
hostPath() {
    local path=${1#[Cc]:}
    printf '%s' "${driveRoot%/}/${path//\\//}"
}

settings=init.srv
[ -f "$settings" ] || settings=INIT.SRV

# Counted lines 6 and 9 (comments left out) are the store and the output folder.
count=0
while IFS= read -r line; do
    line=${line%$'\r'}
    case $line in '#'*) continue ;; esac
    count=$((count + 1))
    [ $count -eq 6 ] && messageRoot=$line
    [ $count -eq 9 ] && { outputDir=$line; break; }
done < "$settings"
case $messageRoot in *\\) ;; *) messageRoot=$messageRoot\\ ;; esac
case $outputDir in *\\) ;; *) outputDir=$outputDir\\ ;; esac
messageRoot=$(hostPath "$messageRoot")
outputDir=$(hostPath "$outputDir")

# Line 1 gives the tag: after the first "<" and the character behind it, up
# to a space, at most six characters. Line 2 is the number list.
{ IFS= read -r requester; IFS= read -r numbers; } < "$request"
requester=${requester%$'\r'}
numbers=${numbers%$'\r'}
tag=${requester#*<}
[ "$tag" = "$requester" ] && tag=$requester
tag=${tag#?}
tag=${tag%% *}
tag=${tag:0:6}

report=$outputDir/!-$tag
set -f
{
    for number in $numbers; do
        while [ ${#number} -lt 6 ]; do number=0$number; done
        message=$messageRoot/mail${number:5:1}/M_$number.MES
        if [ -f "$message" ]; then
            printf -- '----- Viesti: #%s ------\r\n' "$number"
            grep -av '^R:' "$message"
            printf -- '----------------------------\r\n\r\n\r\n\r\n'
        else
            printf 'Viesti\204 %s ei l\224ydy !\r\n' "$number"
        fi
    done
} > "$report"

if [ $pack = yes ]; then
    rm -f "$report.zip"
    zip -qmj "$report.zip" "$report"
fi
rm -f "$request"
