#!/bin/sh
# The documented way of serving dropped requests, run for real:
#   1. examples/serve-requests on a scratch store: every request is served
#      and its answer handed on to the outbox before the next run can erase
#      it (two requests of one tag, two tags alike in their first six
#      characters); requests that fail (a stop, a name that is no single
#      word, the same request failing twice) and what is no request (a
#      dotfile, a folder) go to FAILED without overwriting anything; the
#      request folder is left empty (so the path unit is not started again
#      at once); an answer left in OUT before the pass is kept;
#   2. the README's shell loop serves a request dropped while it runs.
# The installed units are verified by the install test.
# Usage: check_serve_requests.sh SOURCE-DIR REQSRV ZIPMOVE SCRATCH
set -u
source=$1
reqsrv=$2
zipmove=$3
scratch=$4
failures=0
pass() { echo "ok   $*"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

rm -rf "$scratch"
mkdir -p "$scratch/bin"
ln -s "$reqsrv" "$scratch/bin/reqsrv"
ln -s "$source/examples/serve-requests" "$scratch/bin/serve-requests"
PATH=$scratch/bin:$PATH
export PATH

store=$scratch/bbs
cp -R "$source/examples/store" "$store"
rm -f "$store/REQUEST.TXT"
ln -s "$zipmove" "$store/PKZIP.EXE"
mkdir "$store/IN" "$store/MSG/MAIL1"
printf '%s\r\n' 'one' >"$store/MSG/MAIL1/M_000001.MES"
printf '%s\r\n' 'one hundred and five' >"$store/MSG/MAIL5/M_000105.MES"
request() { # NAME TAG-LINE NUMBERS
    printf '%s\r\n' "$2" "$3" >"$store/IN/$1"
}
request 0001.TXT 'Matti <@MATTI' 1
request 0002.TXT 'Matti <@MATTI' 105
request 0003.TXT 'Annika <@ANNIKA1' 12
request 0004.TXT 'Annika <@ANNIKA2' 7
request REQ3.TXT 'Liisa <@LIISA' 12
chmod a-w "$store/IN/REQ3.TXT"          # read-only: erasing it stops the run
request 'A B.TXT' 'Olli <@OLLI' 12
request .partial 'Pekka <@PEKKA' 12      # a dotfile: no request
mkdir "$store/IN/sub"                    # a folder: no request
request ../sub.TXT 'Pekka <@PEKKA' 12
mv "$store/sub.TXT" "$store/IN/sub/"
# An answer whose hand-on a stopped serve-requests never made.
printf 'old answer' >"$store/OUT/!-MATTI.zip"

serve() {
    (cd "$store" && REQSRV_DRIVES="C=$store" serve-requests IN FAILED OUT OUTBOX) 2>"$scratch/errors"
}
# The report inside OUTBOX/$1/$2, as text with LF ends.
answer() {
    unzip -p "$store/OUTBOX/$1/$2" 2>/dev/null | tr -d '\r'
}
# Every regular file of folder $1, relative to it, sorted.
files() {
    (cd "$1" && find . -type f | sort | tr '\n' ' ')
}

# 1. One pass, as the service runs it.
output=$(serve)
status=$?
[ $status -eq 1 ] && pass "a pass with failed requests ends with 1" || fail "a pass ended with $status, wanted 1"
remaining=$(ls -A "$store/IN")
[ -z "$remaining" ] && pass "the request folder is left empty" || fail "left in IN: $remaining"
left=$(ls -A "$store/OUT" | grep -v -x .keep)
[ -z "$left" ] && pass "no answer is left in OUT for the next run to erase" || fail "left in OUT: $left"
# Each answer whole, under its own request's name.
while read -r folder archive first; do
    got=$(answer "$folder" "$archive" | sed -n 2p)
    [ "$got" = "$first" ] && pass "OUTBOX/$folder/$archive answers its request ($first)" ||
        fail "OUTBOX/$folder/$archive holds '$got', wanted '$first'"
done <<'EOF2'
0001.TXT !-MATTI.zip one
0002.TXT !-MATTI.zip one hundred and five
0003.TXT !-ANNIKA.zip Hei kaikki!
EOF2
notice=$(printf 'Viesti\204 000007 ei l\224ydy !')
[ "$(unzip -p "$store/OUTBOX/0004.TXT/!-ANNIKA.zip" | tr -d '\r')" = "$notice" ] &&
    pass "the second ANNIKA answer is its own notice" || fail "OUTBOX/0004.TXT/!-ANNIKA.zip is not the notice for 7"
want='./0001.TXT/!-MATTI.zip ./0002.TXT/!-MATTI.zip ./0003.TXT/!-ANNIKA.zip ./0004.TXT/!-ANNIKA.zip ./unclaimed/!-MATTI.zip '
got=$(files "$store/OUTBOX")
[ "$got" = "$want" ] && pass "the outbox holds the four answers and the one left before" || fail "OUTBOX holds: $got"
[ "$(cat "$store/OUTBOX/unclaimed/!-MATTI.zip")" = "old answer" ] &&
    pass "an answer left in OUT before the pass is kept in OUTBOX/unclaimed" ||
    fail "OUTBOX/unclaimed/!-MATTI.zip is not the answer left before"
# The failures and what is no request, each in a folder of its own name;
# REQ3.TXT stopped at its erase, after its answer was packed.
want='./.partial/.partial ./A B.TXT/A B.TXT ./REQ3.TXT/!-LIISA.zip ./REQ3.TXT/REQ3.TXT ./sub/sub/sub.TXT '
got=$(files "$store/FAILED")
[ "$got" = "$want" ] && pass "FAILED holds the failed requests, their runs' answers and what is no request" ||
    fail "FAILED holds: $got"
case $output in
    *"Runtime error 005 at "*) pass "the stop's report is on standard output" ;;
    *) fail "standard output holds no report of code 5: $output" ;;
esac
while read -r line; do
    grep -q -F "$line" "$scratch/errors" && pass "standard error: $line" ||
        fail "standard error lacks '$line': $(cat "$scratch/errors")"
done <<'EOF2'
serve-requests: IN/REQ3.TXT was not served (exit code 5), moved to FAILED/REQ3.TXT
serve-requests: IN/A B.TXT was not served (exit code 0), moved to FAILED/A B.TXT
serve-requests: IN/.partial is a hidden file, not a request, moved to FAILED/.partial
serve-requests: IN/sub is not a request file, moved to FAILED/sub
serve-requests: answers left in OUT moved to OUTBOX/unclaimed
EOF2

# The same request failing again: the first failure is kept.
chmod u+w "$store/FAILED/REQ3.TXT/REQ3.TXT"
request REQ3.TXT 'Liisa <@LIISA' 7
chmod a-w "$store/IN/REQ3.TXT"
serve >/dev/null
status=$?
[ $status -eq 1 ] && pass "a second failure ends with 1" || fail "a second failure ended with $status"
first=$(tr -d '\r' <"$store/FAILED/REQ3.TXT/REQ3.TXT" | sed -n 2p)
second=$(tr -d '\r' <"$store/FAILED/REQ3.TXT.2/REQ3.TXT" 2>/dev/null | sed -n 2p)
[ "$first" = 12 ] && [ "$second" = 7 ] && pass "the second failure is FAILED/REQ3.TXT.2, the first kept" ||
    fail "FAILED/REQ3.TXT asks '$first', FAILED/REQ3.TXT.2 asks '$second'"
grep -q -F "moved to FAILED/REQ3.TXT.2" "$scratch/errors" && pass "standard error names FAILED/REQ3.TXT.2" ||
    fail "standard error: $(cat "$scratch/errors")"
# A served request of a name already in the outbox gets a new folder too.
request 0001.TXT 'Matti <@MATTI' 105
serve >/dev/null
status=$?
[ $status -eq 0 ] && pass "a pass with every request served ends with 0" || fail "a served pass ended with $status"
got=$(answer 0001.TXT.2 '!-MATTI.zip' | sed -n 2p)
first=$(answer 0001.TXT '!-MATTI.zip' | sed -n 2p)
[ "$got" = "one hundred and five" ] && [ "$first" = one ] && pass "a new 0001.TXT answers into OUTBOX/0001.TXT.2" ||
    fail "OUTBOX/0001.TXT.2 holds '$got', OUTBOX/0001.TXT '$first'"
# With OUT not the output directory, the answer is missed: said and not 0.
request 0005.TXT 'Matti <@MATTI' 1
(cd "$store" && REQSRV_DRIVES="C=$store" serve-requests IN FAILED MSG OUTBOX) >/dev/null 2>"$scratch/errors"
status=$?
[ $status -eq 1 ] && grep -q -F "IN/0005.TXT was served, but MSG holds no answer of it" "$scratch/errors" &&
    pass "an answer not found in the output folder is said, and ends with 1" ||
    fail "a wrong output folder ended with $status: $(cat "$scratch/errors")"
rm -rf "$store/OUTBOX/0005.TXT" "$store/OUT/!-MATTI.zip"

# 2. The README's loop: a request moved into IN while it runs is served.
printf '%s\r\n' 'Anna <@ANNA' '12' >"$store/REQ5.TXT"
(
    cd "$store" || exit 1
    export REQSRV_DRIVES="C=$store"
    while :; do serve-requests IN FAILED OUT OUTBOX; sleep 5; done
) >"$scratch/loop.log" 2>&1 &
loop=$!
sleep 1
mv "$store/REQ5.TXT" "$store/IN/"
served=no
for _ in $(seq 1 40); do
    if [ -f "$store/OUTBOX/REQ5.TXT/!-ANNA.zip" ] && [ ! -e "$store/IN/REQ5.TXT" ]; then
        served=yes
        break
    fi
    sleep 0.25
done
kill "$loop"
wait "$loop" 2>/dev/null
[ $served = yes ] && pass "the loop served a dropped request" || fail "the loop did not serve REQ5.TXT: $(cat "$scratch/loop.log")"

echo "$failures failed"
[ $failures -eq 0 ]
