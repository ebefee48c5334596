#!/bin/sh
# Renders every manual page in MAN-DIR as a reader sees it, with man (groff)
# and with mandoc, and fails on any text that reaches the reader as markup:
# a roff escape left whole (\e, \, \& \( \* \f \- and the like), a macro
# name (.BR, .PP ...) inside the text, or words run together, as the
# alternating-font macros do to plain text given them as arguments. Also
# fails when mandoc -T lint or man --warnings says anything, and when the
# report in reqsrv.1's EXAMPLES loses an empty line in either renderer.
# Usage: check_man_rendering.sh MAN-DIR
set -u
folder=$1
failures=0
pages=0
# A backslash and comma with a space behind are prose ("after the last \, /").
escapes='\\[e&%(*f-]|\\[,/][^[:space:]]'
macros='(^|[[:space:]])\.(B|I|BR|RB|BI|IB|IR|RI|SB|SM|PP|LP|P|TP|TQ|IP|HP|RS|RE|SH|SS|TH|nf|fi|br|sp|in)([[:space:]]|$)'
run_together='[[:lower:]]{20,}'
# Checks the rendered text in the file $2 of the page $1 by the renderer $3.
check_text() {
    found=$(grep -n -E -e "$escapes" -e "$macros" -e "$run_together" "$2")
    if [ -z "$found" ]; then
        echo "ok   $1 rendered by $3"
    else
        echo "FAIL $1 rendered by $3 shows markup:"
        printf '%s\n' "$found" | sed 's/^/       /'
        failures=$((failures + 1))
    fi
}
# The report that EXAMPLES of reqsrv.1 shows holds, behind a message's 28
# hyphens, the three empty lines that the program writes, each of them
# empty but for a line number, before the notice of the message missing.
# Checks the rendered text in the file $1 by the renderer $2.
check_report_example() {
    lines=$(awk -v rule=---------------------------- '
        /^EXAMPLES$/ { examples = 1; next }
        /^[^[:space:]]/ { examples = 0 }
        { bare = $0; gsub(/[[:space:]0-9]/, "", bare) }
        examples && !found && bare == rule { found = 1; next }
        found && /Viesti.* 000007 ei / { print empty; exit }
        found && bare == "" { empty++; next }
        found { print "a line \"" $0 "\" in between"; exit }
    ' "$1")
    if [ "$lines" = 3 ]; then
        echo "ok   reqsrv.1 EXAMPLES rendered by $2 shows three empty lines behind the 28 hyphens"
    else
        echo "FAIL reqsrv.1 EXAMPLES rendered by $2 shows behind the 28 hyphens: ${lines:-no such report} (wanted 3 empty lines)"
        failures=$((failures + 1))
    fi
}
for page in "$folder"/*.[1-9]; do
    name=$(basename "$page")
    pages=$((pages + 1))
    text=${TMPDIR:-/tmp}/rendered.$$
    MANWIDTH=80 MAN_KEEP_FORMATTING= man -E UTF-8 -P cat -l "$page" 2>/dev/null | col -b >"$text"
    if [ -s "$text" ]; then
        check_text "$name" "$text" man
        [ "$name" = reqsrv.1 ] && check_report_example "$text" man
    else
        echo "FAIL man renders nothing of $name"
        failures=$((failures + 1))
    fi
    mandoc -T utf8 -O width=80 "$page" 2>/dev/null | col -b >"$text"
    if [ -s "$text" ]; then
        check_text "$name" "$text" mandoc
        [ "$name" = reqsrv.1 ] && check_report_example "$text" mandoc
    else
        echo "FAIL mandoc renders nothing of $name"
        failures=$((failures + 1))
    fi
    rm -f "$text"
    lint=$(mandoc -T lint -W warning "$page" 2>&1)
    status=$?
    if [ $status -eq 0 ] && [ -z "$lint" ]; then
        echo "ok   mandoc -T lint $name"
    else
        echo "FAIL mandoc -T lint $name (exit $status): $lint"
        failures=$((failures + 1))
    fi
    warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    if [ -z "$warnings" ]; then
        echo "ok   man --warnings $name"
    else
        echo "FAIL man --warnings $name: $warnings"
        failures=$((failures + 1))
    fi
done
[ $pages -gt 0 ] || { echo "FAIL no manual page in $folder"; exit 1; }
echo "$((pages * 4 + 2 - failures)) passed, $failures failed"
[ $failures -eq 0 ]
