#!/bin/sh
# The documented way of serving dropped requests, run for real:
#   1. examples/serve-requests on a scratch store: served requests are
#      erased and packed, one that stops and one whose name is no single
#      word are moved to the failed folder, and the request folder is left
#      empty (so the path unit is not started again at once);
#   2. the README's shell loop serves a request dropped while it runs;
#   3. systemd-analyze verify accepts the example units, where installed.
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
mkdir "$store/IN"
printf '%s\r\n' 'Matti <@MATTI' '12 7' >"$store/IN/REQ1.TXT"
printf '%s\r\n' 'Pekka <@PEKKA' '12' >"$store/IN/REQ2.TXT"
printf '%s\r\n' 'Liisa <@LIISA' '12' >"$store/IN/REQ3.TXT"
chmod a-w "$store/IN/REQ3.TXT"          # read-only: erasing it stops the run
printf '%s\r\n' 'Olli <@OLLI' '12' >"$store/IN/A B.TXT"

# 1. One pass, as the service runs it.
output=$(cd "$store" && REQSRV_DRIVES="C=$store" serve-requests IN FAILED 2>"$scratch/errors")
status=$?
[ $status -eq 1 ] && pass "a pass with failed requests ends with 1" || fail "a pass ended with $status, wanted 1"
remaining=$(ls -A "$store/IN")
[ -z "$remaining" ] && pass "the request folder is left empty" || fail "left in IN: $remaining"
for tag in MATTI PEKKA; do
    if unzip -l "$store/OUT/!-$tag.zip" 2>/dev/null | grep -q " !-$tag\$"; then
        pass "the request of $tag was served and packed"
    else
        fail "no archive OUT/!-$tag.zip holding !-$tag"
    fi
done
for name in REQ3.TXT "A B.TXT"; do
    [ -f "$store/FAILED/$name" ] && pass "$name was moved to FAILED" || fail "$name is not in FAILED"
done
case $output in
    *"Runtime error 005 at "*) pass "the stop's report is on standard output" ;;
    *) fail "standard output holds no report of code 5: $output" ;;
esac
grep -q "IN/REQ3.TXT was not served (exit code 5)" "$scratch/errors" &&
    pass "the failed request is named on standard error" ||
    fail "standard error: $(cat "$scratch/errors")"

# 2. The README's loop: a request moved into IN while it runs is served.
printf '%s\r\n' 'Anna <@ANNA' '12' >"$store/REQ5.TXT"
(
    cd "$store" || exit 1
    export REQSRV_DRIVES="C=$store"
    while :; do serve-requests IN FAILED; sleep 5; done
) >"$scratch/loop.log" 2>&1 &
loop=$!
sleep 1
mv "$store/REQ5.TXT" "$store/IN/"
served=no
for _ in $(seq 1 40); do
    if [ -f "$store/OUT/!-ANNA.zip" ] && [ ! -e "$store/IN/REQ5.TXT" ]; then
        served=yes
        break
    fi
    sleep 0.25
done
kill "$loop"
wait "$loop" 2>/dev/null
[ $served = yes ] && pass "the loop served a dropped request" || fail "the loop did not serve REQ5.TXT: $(cat "$scratch/loop.log")"

# 3. The units, with their paths pointed at this scratch store.
if command -v systemd-analyze >/dev/null 2>&1; then
    mkdir "$scratch/units"
    for unit in reqsrv-requests.path reqsrv-requests.service; do
        sed -e "s#/usr/local/bin/serve-requests#$source/examples/serve-requests#" \
            -e "s#/srv/bbs#$store#g" "$source/examples/systemd/$unit" >"$scratch/units/$unit"
    done
    if verdict=$(cd "$scratch/units" && systemd-analyze verify ./reqsrv-requests.path ./reqsrv-requests.service 2>&1); then
        pass "systemd-analyze verify accepts the units"
    else
        fail "systemd-analyze verify: $verdict"
    fi
else
    echo "skip systemd-analyze is not installed"
fi

echo "$failures failed"
[ $failures -eq 0 ]
