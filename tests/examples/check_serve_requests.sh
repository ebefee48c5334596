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
#   2. the README's shell loop serves a request dropped while it runs;
#   3. on stores of their own: names that reqsrv would read as another
#      path, a wildcard or more than one word go to FAILED with their
#      reason and the files they lead to stay whole; a packer's temporary
#      file is never handed on; an OUT that is not INIT.SRV's output
#      directory (and an INIT.SRV that cannot tell it) ends the script
#      before anything is served, a link to the right folder is the right
#      folder; a served request that left no answer ends the script with
#      the rest of IN untouched; a store its user cannot write ends it
#      at once, naming the folder and the user; a node's own folder with
#      the store's folders given as absolute paths;
#   4. three scripts at once over one IN, requests of one tag and of two,
#      in random rounds (seed printed): each request served once, its
#      answer its own.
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
ln -s "$zipmove" "$scratch/bin/zipmove"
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
serve-requests: IN/REQ3.TXT was not served (exit code 5: access denied: a read-only file where the report, an old archive or the request file was to be written or erased, or no permission), moved to FAILED/REQ3.TXT
serve-requests: IN/A B.TXT is no request name: it holds a space or control character, which ends a word of reqsrv's command line, moved to FAILED/A B.TXT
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

# 3. Each case below on a store of its own: new_store NAME makes it, as
# the scratch store above, with its requests folder empty.
new_store() {
    store=$scratch/$1
    cp -R "$source/examples/store" "$store"
    rm -f "$store/REQUEST.TXT"
    ln -s "$zipmove" "$store/PKZIP.EXE"
    mkdir "$store/IN"
}
# serve_in [OUTPUT-FOLDER]: one serve-requests in $store; its status in
# $status, standard output in $scratch/output, standard error in
# $scratch/errors.
serve_in() {
    (cd "$store" && REQSRV_DRIVES="C=$store" serve-requests IN FAILED "${1:-OUT}" OUTBOX) >"$scratch/output" 2>"$scratch/errors"
    status=$?
}
# says TEXT: standard error holds the line TEXT.
says() {
    grep -q -x -F -- "$1" "$scratch/errors" && pass "standard error: $1" ||
        fail "standard error lacks '$1': $(cat "$scratch/errors")"
}
# left_in FOLDER WANT: the regular files of $store/FOLDER are WANT.
left_in() {
    got=$(files "$store/$1")
    [ "$got" = "$2" ] && pass "$1 holds '$2'" || fail "$1 holds '$got', wanted '$2'"
}

# 3.1. A request's name is a name: what reqsrv would read as a path, a
# wildcard or more than one word goes to FAILED with its reason, and
# reqsrv never sees it; the files such names lead to are left whole.
new_store names
kept=$(cd "$store" && cksum INIT.SRV MSG/MAIL2/M_000012.MES)
tab=$(printf '\t')
escape=$(printf '\033')
newline=$(printf 'N\nL')
: >"$scratch/names.list"
while IFS='|' read -r name shown why; do
    request "$name" 'Hacker <@EVIL' 12
    printf "%s|%s\n" "$shown" "$why" >>"$scratch/names.list"
done <<NAMES
x\\..\\..\\MSG\\MAIL2\\M_000012.MES|x\\..\\..\\MSG\\MAIL2\\M_000012.MES|a DOS path separator or drive colon
y\\..\\..\\INIT.SRV|y\\..\\..\\INIT.SRV|a DOS path separator or drive colon
z\\cut.TXT|z\\cut.TXT|a DOS path separator or drive colon
C:INIT.SRV|C:INIT.SRV|a DOS path separator or drive colon
*.MES|*.MES|a DOS wildcard
R?.TXT|R?.TXT|a DOS wildcard
T${tab}1.TXT|T?1.TXT|a space or control character, which ends a word of reqsrv's command line
E${escape}[2J.TXT|E?[2J.TXT|a space or control character, which ends a word of reqsrv's command line
A;B.TXT|A;B.TXT|a character that DOS does not take in a name
A+B.TXT|A+B.TXT|a character that DOS does not take in a name
NAMES
request "$newline.TXT" 'Hacker <@EVIL' 12
echo "N?L.TXT|a space or control character, which ends a word of reqsrv's command line" >>"$scratch/names.list"
request 0001.TXT 'Matti <@MATTI' 12
serve_in
[ $status -eq 1 ] && pass "requests of no request name end the pass with 1" || fail "names: ended with $status"
[ "$(cd "$store" && cksum INIT.SRV MSG/MAIL2/M_000012.MES)" = "$kept" ] &&
    pass "INIT.SRV and the message that the names lead to are left whole" || fail "INIT.SRV or M_000012.MES changed"
[ -z "$(ls -A "$store/IN")" ] && pass "names: IN is left empty" || fail "names: IN holds $(ls -A "$store/IN")"
left_in OUTBOX './0001.TXT/!-MATTI.zip '
while IFS='|' read -r shown why; do
    says "serve-requests: IN/$shown is no request name: it holds $why, moved to FAILED/$shown"
done <"$scratch/names.list"
for name in 'x\..\..\MSG\MAIL2\M_000012.MES' '*.MES' "T${tab}1.TXT" "$newline.TXT"; do
    [ -f "$store/FAILED/$name/$name" ] && pass "FAILED/$name holds the request" || fail "FAILED/$name/$name is missing"
done

# 3.2. A packer's temporary file left in OUT by a killed packer is no
# answer: it is not handed on, and the answer handed on is whole.
new_store temporaries
printf 'PK\003\004cut short' >"$store/OUT/!-MATTI.\$\$\$"
printf 'PK\003\004cut short' >"$store/OUT/!-MATTI.\$01"
request 0001.TXT 'Matti <@MATTI' 12
serve_in
[ $status -eq 0 ] && pass "a pass beside a packer's temporary files ends with 0" ||
    fail "temporaries: ended with $status: $(cat "$scratch/errors")"
left_in OUTBOX './0001.TXT/!-MATTI.zip '
unzip -tq "$store/OUTBOX/0001.TXT/!-MATTI.zip" >/dev/null 2>&1 && pass "the answer handed on is a whole archive" ||
    fail "OUTBOX/0001.TXT/!-MATTI.zip is no whole archive"
[ -z "$(ls "$store/FAILED")" ] && pass "no temporary file goes to FAILED" || fail "FAILED holds: $(files "$store/FAILED")"

# 3.2b. The record a DOS node's SERVEREQ left in OUT when it ended in the
# middle of a request is followed, as a DOS node follows it: a request it
# served gets the answer found in OUT, whatever the folder's case on the
# host; one it did not serve goes to FAILED with the run's leftovers; a
# record this node cannot follow stops the script, the request put back.
new_store dosdone
mkdir "$store/OUTBOX" "$store/OUTBOX/Dead.Txt"
printf 'C:\\OUTBOX\\DEAD.TXT\\DEAD.TXT' >"$store/OUT/SERVEREQ.NOW"
printf 'the dead node answer' >"$store/OUT/!-DEAD.zip"
request 0001.TXT 'Matti <@MATTI' 12
serve_in
[ $status -eq 0 ] && pass "a DOS node's record of a served request: the pass ends with 0" ||
    fail "dosdone: ended with $status: $(cat "$scratch/errors")"
left_in OUTBOX './0001.TXT/!-MATTI.zip ./Dead.Txt/!-DEAD.zip '
says "serve-requests: the answer of C:\\OUTBOX\\DEAD.TXT\\DEAD.TXT, served by a DOS node that ended, moved into C:\\OUTBOX\\DEAD.TXT"
[ ! -e "$store/OUT/SERVEREQ.NOW" ] && pass "the DOS node's record is erased once followed" || fail "OUT/SERVEREQ.NOW is still there"

new_store doscut
mkdir -p "$store/OUTBOX/DEAD.TXT"
printf 'C:\\OUTBOX\\DEAD.TXT\\DEAD.TXT' >"$store/OUT/SERVEREQ.NOW"
printf 'Dead <@DEAD\r\n12\r\n' >"$store/OUTBOX/DEAD.TXT/DEAD.TXT"
printf 'half a report' >"$store/OUT/!-DEAD"
printf 'half an archive' >"$store/OUT/!-DEAD.\$\$\$"
request 0001.TXT 'Matti <@MATTI' 12
serve_in
[ $status -eq 0 ] && pass "a DOS node's record of a request cut short: the pass ends with 0" ||
    fail "doscut: ended with $status: $(cat "$scratch/errors")"
left_in FAILED './DEAD.TXT/!-DEAD ./DEAD.TXT/!-DEAD.$$$ ./DEAD.TXT/DEAD.TXT '
left_in OUTBOX './0001.TXT/!-MATTI.zip '
left_in OUT './.keep '
says "serve-requests: C:\\OUTBOX\\DEAD.TXT\\DEAD.TXT was being served by a DOS node that ended, moved to FAILED/DEAD.TXT"

for named in 'Q:\OUTBOX\DEAD.TXT\DEAD.TXT' 'C:\OUTBOX\..\..\..\DEAD.TXT' 'C:\OUTBOX\\DEAD.TXT'; do
    new_store dosother
    printf '%s' "$named" >"$store/OUT/SERVEREQ.NOW"
    printf 'the dead node answer' >"$store/OUT/!-DEAD.zip"
    request 0001.TXT 'Matti <@MATTI' 12
    serve_in
    [ $status -eq 2 ] && pass "a record naming $named stops the script with 2" ||
        fail "record $named: ended with $status: $(cat "$scratch/errors")"
    says "serve-requests: OUT/SERVEREQ.NOW names $named, a request that no drive of REQSRV_DRIVES leads to"
    left_in IN './0001.TXT '
    left_in OUT './!-DEAD.zip ./.keep ./SERVEREQ.NOW '
    rm -rf "$store"
done

# 3.3. OUT must be INIT.SRV's output directory, compared as folders:
# another folder ends the script before anything is served, naming both;
# a link to the right one is the right one.
new_store elsewhere
mkdir "$store/ANSWERS"
printf '%s\r\n' 1 2 3 4 5 'C:\MSG\' 7 8 'C:\ANSWERS\' >"$store/INIT.SRV"
request 0001.TXT 'Matti <@MATTI' 12
request 0002.TXT 'Matti <@MATTI' 7
for given in OUT MSG; do
    serve_in $given
    [ $status -eq 2 ] && pass "OUT given as $given, not the output directory, ends with 2" ||
        fail "OUT given as $given ended with $status"
    says "serve-requests: $given is not INIT.SRV's output directory $store/ANSWERS: nothing served"
    left_in IN './0001.TXT ./0002.TXT '
    left_in ANSWERS ''
    left_in OUTBOX ''
done
ln -s ANSWERS "$store/LINK"
serve_in LINK
[ $status -eq 0 ] && pass "a link to the output directory is the output directory" ||
    fail "LINK ended with $status: $(cat "$scratch/errors")"
left_in OUTBOX './0001.TXT/!-MATTI.zip ./0002.TXT/!-MATTI.zip '
# An output directory that cannot be told stops the script with the code
# and its cause, the run-time error report on standard output.
printf '%s\r\n' 1 2 3 4 5 'C:\MSG\' 7 8 >"$store/INIT.SRV"
request 0003.TXT 'Matti <@MATTI' 12
serve_in LINK
[ $status -eq 2 ] && pass "an INIT.SRV of eight lines ends the script with 2" || fail "eight lines: ended with $status"
says "serve-requests: cannot tell INIT.SRV's output directory: reqsrv --output-directory ended with exit code 100: INIT.SRV has fewer than nine counted lines"
grep -q '^Runtime error 100 at ' "$scratch/output" && pass "its run-time error report is on standard output" ||
    fail "standard output: $(cat "$scratch/output")"
left_in IN './0003.TXT '

# 3.4. A served request whose answer is missing ends the script at once,
# the rest of IN left as it is: here a packer that erases the report and
# makes no archive.
new_store lost
rm "$store/PKZIP.EXE"
printf '#!/bin/sh\nrm -f OUT/!-*\n' >"$store/PKZIP.EXE"
chmod +x "$store/PKZIP.EXE"
request 0001.TXT 'Matti <@MATTI' 12
request 0002.TXT 'Matti <@MATTI' 7
serve_in
[ $status -eq 2 ] && pass "a served request with no answer ends the script with 2" || fail "no answer: ended with $status"
says "serve-requests: IN/0001.TXT was served, but OUT holds no answer of it: stopping, the rest of IN left as it is"
left_in IN './0002.TXT '
left_in OUTBOX ''

# 3.5. A store its user cannot write fails at once, saying so: run as the
# user nobody over folders of root's.
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null 2>&1; then
    echo "skip the store of another user: needs root and setpriv"
else
    # The programs and the store go where nobody can reach them: the build
    # may lie in a folder only root can enter (a home folder).
    reachable=$(mktemp -d)
    chmod 755 "$reachable"
    mkdir "$reachable/bin"
    cp "$reqsrv" "$zipmove" "$source/examples/serve-requests" "$reachable/bin/"
    kept_scratch=$scratch
    scratch=$reachable
    new_store foreign
    scratch=$kept_scratch
    ln -sf "$reachable/bin/zipmove" "$store/PKZIP.EXE"
    chmod -R a+rX "$reachable"
    request 0001.TXT 'Matti <@MATTI' 12
    # as_nobody: serve-requests as the user nobody.
    as_nobody() {
        (cd "$store" && REQSRV_DRIVES="C=$store" PATH="$reachable/bin:$PATH" \
            setpriv --reuid=nobody --regid=nogroup --clear-groups \
            serve-requests IN FAILED OUT OUTBOX) >"$scratch/output" 2>"$scratch/errors"
        status=$?
    }
    as_nobody
    [ $status -eq 2 ] && pass "FAILED that nobody cannot make ends with 2" || fail "nobody, no FAILED: ended with $status"
    says "serve-requests: cannot make FAILED: the user nobody may not write where it is to be"
    mkdir "$store/FAILED" "$store/OUTBOX"
    for folder in IN OUT; do
        # First none of the four is nobody's; then all but OUT are.
        [ $folder = OUT ] && (cd "$store" && chown nobody IN FAILED OUTBOX)
        as_nobody
        [ $status -eq 2 ] && pass "$folder that nobody cannot write ends with 2" || fail "nobody, $folder: ended with $status"
        says "serve-requests: $folder is not writable by the user nobody: the store's four folders must be the user's own"
        left_in IN './0001.TXT '
    done
    rm -rf "$reachable"
fi

# 3.6. A node's own folder, as an operator lays out several: INIT.SRV and
# the packer in NODE1, the store's IN, OUT and OUTBOX given as absolute
# paths; an OUTBOX on no drive of the map ends the script before anything
# is served.
new_store nodes
mkdir "$store/NODE1"
printf '%s\r\n' '# node 1' 1 2 3 4 5 'C:\MSG\' 7 8 'C:\OUT\' >"$store/NODE1/INIT.SRV"
mv "$store/PKZIP.EXE" "$store/NODE1/"
request 0001.TXT 'Matti <@MATTI' 12
mkdir "$scratch/offdrive"
for outbox in "$scratch/offdrive" "$store/OUTBOX"; do
    (cd "$store/NODE1" && REQSRV_DRIVES="C=$store" serve-requests "$store/IN" "$store/FAILED" "$store/OUT" "$outbox") \
        >"$scratch/output" 2>"$scratch/errors"
    status=$?
    case $outbox in
    "$scratch/offdrive")
        [ $status -eq 2 ] && pass "an OUTBOX on no drive ends with 2" || fail "OUTBOX off the drives: ended with $status"
        says "serve-requests: no drive of REQSRV_DRIVES holds $scratch/offdrive"
        left_in IN './0001.TXT '
        ;;
    *)
        [ $status -eq 0 ] && pass "a node's folder with the store's folders given whole ends with 0" ||
            fail "node folder: ended with $status: $(cat "$scratch/errors")"
        left_in OUTBOX './0001.TXT/!-MATTI.zip '
        left_in IN ''
        ;;
    esac
done

# 4. Several serve-requests at once over one IN: each request is claimed by
# one of them and served once, and its answer, handed on inside the turn,
# is its own, whatever the timing. Random rounds of requests of one tag and
# of two, three scripts started at once; the seed is printed.
seed=${SERVE_REQUESTS_SEED:-$(date +%s)}
echo "rounds at once: seed $seed (SERVE_REQUESTS_SEED=$seed repeats them)"
rounds=3
round=1
while [ $round -le $rounds ]; do
    new_store "at-once-$round"
    # Request NNNN.TXT asks for message NUMBER with tag TAG; each message
    # names its number.
    awk -v seed="$seed" -v round="$round" 'BEGIN {
        srand(seed + round)
        count = 10 + int(rand() * 10)
        for (i = 1; i <= count; i++) {
            tag = rand() < 0.7 ? "MATTI" : "ANNA"
            printf "%04d.TXT %s %d\n", i, tag, 20 + i
        }
    }' >"$scratch/round.list"
    while read -r name tag number; do
        folder=$store/MSG/MAIL$((number % 10))
        mkdir -p "$folder"
        printf '%s\r\n' "message $number" >"$folder/M_0000$number.MES"
        request "$name" "Someone <@$tag" "$number"
    done <"$scratch/round.list"
    pids=
    for node in 1 2 3; do
        (cd "$store" && REQSRV_DRIVES="C=$store" timeout 300 serve-requests IN FAILED OUT OUTBOX) \
            >"$scratch/node$node.out" 2>"$scratch/node$node.errors" &
        pids="$pids $!"
    done
    statuses=
    for pid in $pids; do
        wait "$pid"
        statuses="$statuses $?"
    done
    problems=
    [ "$statuses" = " 0 0 0" ] || problems="$problems; the scripts ended with$statuses: $(cat "$scratch"/node?.errors)"
    [ -z "$(ls -A "$store/IN")" ] || problems="$problems; IN holds $(ls -A "$store/IN")"
    [ -z "$(ls -A "$store/FAILED")" ] || problems="$problems; FAILED holds $(files "$store/FAILED")"
    [ -z "$(ls -A "$store/OUT" | grep -v -x .keep)" ] || problems="$problems; OUT holds $(ls -A "$store/OUT")"
    want=
    while read -r name tag number; do
        want="$want./$name/!-$tag.zip "
        first=$(unzip -p "$store/OUTBOX/$name/!-$tag.zip" 2>/dev/null | tr -d '\r' | sed -n 2p)
        [ "$first" = "message $number" ] || problems="$problems; OUTBOX/$name/!-$tag.zip holds '$first', not message $number"
    done <"$scratch/round.list"
    got=$(files "$store/OUTBOX")
    [ "$got" = "$want" ] || problems="$problems; OUTBOX holds $got"
    claims=$(ls "$store/OUTBOX" | grep '^claimed\.')
    [ -z "$claims" ] || problems="$problems; claim folders left: $claims"
    count=$(wc -l <"$scratch/round.list")
    if [ -z "$problems" ]; then
        pass "round $round: three scripts at once served each of $count requests once, each answer its own"
    else
        fail "round $round (seed $seed):$problems"
    fi
    round=$((round + 1))
done

echo "$failures failed"
[ $failures -eq 0 ]
