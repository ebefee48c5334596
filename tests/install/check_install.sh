#!/bin/sh
# Installs the programs as a user would and checks what lands on disk:
#   1. cmake --install into a scratch prefix: the programs and
#      serve-requests, their pages, their documents (copyright, changelog,
#      README, the example store), the DOS distribution and the systemd
#      units, which name serve-requests where it was installed and pass
#      systemd-analyze verify; serve-requests runs the programs installed
#      beside it whatever PATH holds; the sysusers.d file makes the user
#      the service names; with --strip, programs without symbols;
#   2. the manual pages name the version installed;
#   3. cpack builds the Debian package and its debug symbols package: their
#      file lists and control fields, and lintian finds no error in them;
#      the package's postinst makes the service's user;
#   4. the package unpacked into a scratch root serves the example store it
#      holds with its own reqsrv and, as the packer, its own zipmove, and
#      addr2line on its stripped reqsrv with the debug symbols package
#      names the function of the place that reqsrv printed.
# Usage: check_install.sh SOURCE BUILD WORK CMAKE CPACK VERSION
set -u
source=$1
build=$2
work=$3
cmake=$4
cpack=$5
version=$6

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() {
    echo "ok: $*"
}
# Runs a command, keeping its output in a log that is shown when it fails.
logged() {
    log=$work/$1.log
    shift
    if "$@" >"$log" 2>&1; then
        return 0
    fi
    echo "command failed: $*"
    cat "$log"
    return 1
}
# The page as installed, compressed or not, written to standard output.
page_text() {
    if [ -f "$1.gz" ]; then
        gzip -dc "$1.gz"
    else
        cat "$1"
    fi
}

# The documents installed in the folder $1: each as its source has it (the
# changelog and the README compressed), the changelog's newest entry of the
# version installed, and the copyright file in the machine-readable format.
check_documents() {
    docs=$1
    if cmp -s "$docs/copyright" "$source/packaging/copyright"; then
        pass "installed copyright"
    else
        fail "$docs/copyright is missing or differs from packaging/copyright"
    fi
    format=$(head -n 1 "$docs/copyright" 2>/dev/null)
    [ "$format" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] &&
        pass "copyright is in the machine-readable format" || fail "copyright opens with '$format'"
    grep -q -x "License: Expat" "$docs/copyright" && grep -q -x "Copyright: 2026 the reqsrv authors" "$docs/copyright" &&
        pass "copyright names the licence and the holders" || fail "copyright lacks the licence or the holders"
    for document in changelog:packaging/changelog README.md:README.md; do
        name=${document%%:*}
        if [ -f "$docs/$name.gz" ] && gzip -dc "$docs/$name.gz" | cmp -s - "$source/${document#*:}"; then
            pass "installed $name.gz"
        else
            fail "$docs/$name.gz is missing or differs from ${document#*:}"
        fi
    done
    entry=$(gzip -dc "$docs/changelog.gz" 2>/dev/null | head -n 1)
    case $entry in
    "reqsrv ($version) "*) pass "changelog's newest entry is $version" ;;
    *) fail "changelog's newest entry is '$entry', not of version $version" ;;
    esac
    if diff -r "$docs/examples/store" "$source/examples/store" >"$work/store.diff" 2>&1; then
        pass "installed examples/store"
    else
        fail "examples/store differs: $(cat "$work/store.diff")"
    fi
}

# The build id of the ELF file $1 (- for standard input), in hexadecimal.
build_id() {
    if [ "$1" = - ]; then
        cat >"$work/elf"
        set -- "$work/elf"
    fi
    readelf -n "$1" | sed -n 's/^ *Build ID: *//p'
}
# Where the debug file of the build id $1 lies below .build-id/.
debug_path() {
    rest=${1#??}
    echo "${1%"$rest"}/$rest.debug"
}

# The systemd units installed under the prefix $1: the source's, naming
# serve-requests in $1/bin, and systemd-analyze verify accepts them for the
# store /srv/bbs (with their manual pages from $1 and the program there).
check_units() {
    unit_root=$1
    for unit in $units; do
        sed "s#/usr/bin/serve-requests#$unit_root/bin/serve-requests#" "$source/examples/systemd/$unit" >"$work/$unit.wanted"
        if cmp -s "$unit_root/lib/systemd/system/$unit" "$work/$unit.wanted"; then
            pass "installed lib/systemd/system/$unit, naming $unit_root/bin/serve-requests"
        else
            fail "lib/systemd/system/$unit is missing or differs from the source's"
        fi
    done
    if ! command -v systemd-analyze >/dev/null 2>&1; then
        fail "systemd-analyze is not installed (apt-get install systemd)"
        return
    fi
    instances=$work/units-$(basename "$unit_root")
    mkdir -p "$instances"
    for unit in $units; do
        cp "$unit_root/lib/systemd/system/$unit" "$instances/"
        ln -s "$unit" "$instances/$(echo "$unit" | sed 's/@/@srv-bbs/')"
    done
    if verdict=$(cd "$instances" && MANPATH=$unit_root/share/man \
        systemd-analyze verify ./reqsrv-requests@srv-bbs.path ./reqsrv-requests@srv-bbs.service 2>&1); then
        pass "systemd-analyze verify accepts the installed units"
    else
        fail "systemd-analyze verify: $verdict"
    fi
}

# examples/serve-requests as installed under the prefix $1: the two lines
# that name the programs name them there, as quoted words.
installed_script() {
    quoted=$(printf '%s\n' "$1/bin" | sed "s/'/'\\\\''/g")
    while IFS= read -r line; do
        case $line in
        reqsrv=reqsrv | zipmove=zipmove) printf "%s='%s/%s'\n" "${line%%=*}" "$quoted" "${line%%=*}" ;;
        *) printf '%s\n' "$line" ;;
        esac
    done <"$source/examples/serve-requests"
}

# The installed serve-requests $1 serves a request with the programs it
# names, not with the reqsrv and zipmove that come first on PATH; its
# packer is the installed zipmove $2.
check_serve_requests() {
    decoys=$work/decoys
    store=$work/serve-store
    rm -rf "$decoys" "$store"
    mkdir -p "$decoys"
    for program in reqsrv zipmove; do
        printf '#!/bin/sh\ntouch "%s/%s.ran"\nexit 99\n' "$decoys" "$program" >"$decoys/$program"
        chmod +x "$decoys/$program"
    done
    cp -R "$source/examples/store" "$store"
    mkdir "$store/IN"
    mv "$store/REQUEST.TXT" "$store/IN/0001.TXT"
    ln -s "$2" "$store/PKZIP.EXE"
    status=0
    (cd "$store" && PATH=$decoys:/usr/bin:/bin REQSRV_DRIVES="C=$store" "$1" IN FAILED OUT OUTBOX) \
        >"$work/serve-requests.log" 2>&1 || status=$?
    if [ $status -eq 0 ] && [ -f "$store/OUTBOX/0001.TXT/!-MATTI.zip" ]; then
        pass "$1 with other programs first on PATH serves the request"
    else
        fail "$1 ended with $status: $(cat "$work/serve-requests.log")"
    fi
    ran=$(ls "$decoys" | sed -n 's/\.ran$//p' | tr '\n' ' ')
    [ -z "$ran" ] && pass "$1 ran no program found on PATH" || fail "$1 ran from PATH: $ran"
}

# The sysusers.d file $1 is the source's, and systemd-sysusers makes from it
# (in the scratch root $3) the user that the service $2 runs as.
check_sysusers() {
    cmp -s "$1" "$source/packaging/reqsrv.sysusers" && pass "installed $1" ||
        fail "$1 is missing or differs from packaging/reqsrv.sysusers"
    user=$(sed -n 's/^User=//p' "$2")
    rm -rf "$3"
    mkdir -p "$3/etc"
    if ! command -v systemd-sysusers >/dev/null 2>&1; then
        fail "systemd-sysusers is not installed (apt-get install systemd)"
    elif logged sysusers systemd-sysusers --root "$3" "$1"; then
        grep -q "^$user:x:[0-9]*:[0-9]*:.*:/usr/sbin/nologin\$" "$3/etc/passwd" &&
            pass "systemd-sysusers makes the service's user $user, with no login" ||
            fail "systemd-sysusers made no user $user: $(cat "$3/etc/passwd")"
    else
        fail "systemd-sysusers --root $3 $1"
    fi
}

pages="reqsrv.1 zipmove.1 serve-requests.1"
programs="reqsrv zipmove"
units="reqsrv-requests@.path reqsrv-requests@.service"
# The DOS distribution, where this build made one.
distribution=$build/dos/reqsrv-dos.zip
[ -f "$distribution" ] || distribution=
# lintian's and the other tools' temporary files stay in this test's folder.
TMPDIR=$work/tmp
export TMPDIR
rm -rf "$work"
mkdir -p "$work" "$TMPDIR"

# 1. cmake --install into a scratch prefix.
prefix=$work/prefix
if logged install "$cmake" --install "$build" --prefix "$prefix"; then
    for program in $programs serve-requests; do
        if [ -f "$prefix/bin/$program" ] && [ -x "$prefix/bin/$program" ]; then
            pass "installed bin/$program"
        else
            fail "bin/$program is not installed as an executable"
        fi
    done
    # serve-requests runs the programs installed beside it, by the paths
    # written into it, whatever PATH holds.
    installed_script "$prefix" >"$work/serve-requests.wanted"
    cmp -s "$prefix/bin/serve-requests" "$work/serve-requests.wanted" &&
        pass "bin/serve-requests is examples/serve-requests naming $prefix/bin/reqsrv and zipmove" ||
        fail "bin/serve-requests differs from examples/serve-requests with the installed programs' paths"
    check_serve_requests "$prefix/bin/serve-requests" "$prefix/bin/zipmove"
    check_sysusers "$prefix/lib/sysusers.d/reqsrv.conf" "$prefix/lib/systemd/system/reqsrv-requests@.service" "$work/sysroot"
    if [ -n "$distribution" ]; then
        cmp -s "$prefix/share/reqsrv/reqsrv-dos.zip" "$distribution" && pass "installed share/reqsrv/reqsrv-dos.zip" ||
            fail "share/reqsrv/reqsrv-dos.zip is missing or not the one built"
    fi
    check_units "$prefix"
    for page in $pages; do
        installed=$prefix/share/man/man1/$page
        if [ ! -f "$installed" ] && [ ! -f "$installed.gz" ]; then
            fail "share/man/man1/$page is not installed"
        elif page_text "$installed" | cmp -s - "$source/man/$page"; then
            pass "installed share/man/man1/$page as written"
        else
            fail "share/man/man1/$page differs from man/$page"
        fi
    done
    check_documents "$prefix/share/doc/reqsrv"
    extra=$(cd "$prefix" && find . -type f | sed 's/\.gz$//' | sort |
        grep -v -x -e ./bin/reqsrv -e ./bin/zipmove \
            -e ./share/man/man1/reqsrv.1 -e ./share/man/man1/zipmove.1 \
            -e ./share/doc/reqsrv/copyright -e ./share/doc/reqsrv/changelog \
            -e ./share/doc/reqsrv/README.md -e './share/doc/reqsrv/examples/store/.*' \
            -e ./bin/serve-requests -e ./share/man/man1/serve-requests.1 -e ./share/reqsrv/reqsrv-dos.zip \
            -e './lib/systemd/system/reqsrv-requests@.path' -e './lib/systemd/system/reqsrv-requests@.service' \
            -e ./lib/sysusers.d/reqsrv.conf)
    [ -z "$extra" ] && pass "nothing else installed" || fail "unexpected files installed: $extra"
else
    fail "cmake --install"
fi
# A prefix with a space and a quote in it is written into serve-requests as
# one word, and the script runs the programs there.
odd="$work/odd prefix's"
if logged install-odd "$cmake" --install "$build" --prefix "$odd"; then
    installed_script "$odd" | cmp -s - "$odd/bin/serve-requests" &&
        pass "serve-requests installed under a prefix with a space and a quote names its programs" ||
        fail "serve-requests under '$odd' differs: $(installed_script "$odd" | diff - "$odd/bin/serve-requests")"
    check_serve_requests "$odd/bin/serve-requests" "$odd/bin/zipmove"
else
    fail "cmake --install --prefix '$odd'"
fi
# The same with --strip: the programs lose their symbols and still run.
stripped=$work/stripped
if logged install-strip "$cmake" --install "$build" --prefix "$stripped" --strip; then
    for program in $programs; do
        kind=$(file -b "$stripped/bin/$program")
        case $kind in
        ELF*", stripped"*) pass "cmake --install --strip strips bin/$program" ;;
        *) fail "bin/$program installed with --strip is: $kind" ;;
        esac
    done
    status=0
    "$stripped/bin/zipmove" >/dev/null 2>&1 || status=$?
    [ $status -eq 1 ] && pass "stripped zipmove runs (code 1 without arguments)" ||
        fail "stripped zipmove without arguments ended with $status, not 1"
else
    fail "cmake --install --strip"
fi

# 2. Each page's title line names the version that is installed (the
# linters and the rendering are the test manual_rendering's).
for page in $pages; do
    title=$(grep -m 1 '^\.TH ' "$source/man/$page")
    case $title in
    *"\"reqsrv $version\""*) pass "$page is of version $version" ;;
    *) fail "$page title '$title' does not name reqsrv $version" ;;
    esac
done

# 3. The Debian package.
packages=$work/package
deb=
if logged cpack "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$packages"; then
    architecture=$(dpkg --print-architecture)
    deb=$packages/reqsrv_${version}_$architecture.deb
    dbgsym=$packages/reqsrv-dbgsym_${version}_$architecture.ddeb
    for made in "$deb" "$dbgsym"; do
        [ -f "$made" ] && pass "cpack made $(basename "$made")" ||
            fail "no package $(basename "$made") in: $(ls "$packages")"
    done
    [ -f "$deb" ] || deb=
    [ -f "$dbgsym" ] || dbgsym=
else
    fail "cpack -G DEB"
fi
if [ -n "$deb" ]; then
    # Regular files, with their modes and owners, and the folders that hold them.
    dpkg-deb -c "$deb" >"$work/contents" || fail "dpkg-deb -c"
    files=$(awk '$1 ~ /^-/ { sub(/\.gz$/, "", $6); print $1, $2, $6 }' "$work/contents" | sort)
    store_files=$(cd "$source/examples" && find store -type f | sort |
        sed 's|^|-rw-r--r-- root/root ./usr/share/doc/reqsrv/examples/|')
    expected=$(printf '%s\n' \
        "-rw-r--r-- root/root ./usr/share/man/man1/reqsrv.1" \
        "-rw-r--r-- root/root ./usr/share/man/man1/zipmove.1" \
        "-rw-r--r-- root/root ./usr/share/man/man1/serve-requests.1" \
        "-rw-r--r-- root/root ./usr/lib/systemd/system/reqsrv-requests@.path" \
        "-rw-r--r-- root/root ./usr/lib/systemd/system/reqsrv-requests@.service" \
        "-rw-r--r-- root/root ./usr/lib/sysusers.d/reqsrv.conf" \
        ${distribution:+"-rw-r--r-- root/root ./usr/share/reqsrv/reqsrv-dos.zip"} \
        "-rw-r--r-- root/root ./usr/share/doc/reqsrv/copyright" \
        "-rw-r--r-- root/root ./usr/share/doc/reqsrv/changelog" \
        "-rw-r--r-- root/root ./usr/share/doc/reqsrv/README.md" \
        "$store_files" \
        "-rwxr-xr-x root/root ./usr/bin/reqsrv" \
        "-rwxr-xr-x root/root ./usr/bin/zipmove" \
        "-rwxr-xr-x root/root ./usr/bin/serve-requests" | sort)
    if [ "$files" = "$expected" ]; then
        pass "package files"
    else
        fail "package files are:
$files
expected:
$expected"
    fi
    outside=$(awk '{ print $6 }' "$work/contents" | grep -v -e '^\./$' -e '^\./usr/')
    [ -z "$outside" ] && pass "everything under /usr" || fail "files outside /usr: $outside"

    field() {
        dpkg-deb -f "$deb" "$1"
    }
    check_field() {
        value=$(field "$1")
        [ "$value" = "$2" ] && pass "field $1: $value" || fail "field $1 is '$value', not '$2'"
    }
    check_field Package reqsrv
    check_field Version "$version"
    check_field Architecture "$architecture"
    check_field Section utils
    check_field Priority optional
    check_field Maintainer "reqsrv developers <reqsrv@example.org>"
    depends=$(field Depends)
    # Each library the programs need, from the package that holds the file
    # the loader takes (not just any file of that name: libc6-i386 has a
    # libm.so.6 too).
    for library in $(objdump -p "$build/reqsrv" "$build/zipmove" | awk '$1 == "NEEDED" { print $2 }' | sort -u); do
        path=$(ldd "$build/reqsrv" "$build/zipmove" | awk -v library="$library" '$1 == library { print $3; exit }')
        owner=
        if [ -n "$path" ]; then
            owner=$( (dpkg -S "$path" || dpkg -S "$(readlink -f "$path")") 2>/dev/null | head -n 1 | cut -d: -f1)
        fi
        if [ -z "$owner" ]; then
            fail "no package holds $library"
        elif printf '%s\n' "$depends" | tr ',' '\n' | sed 's/^ *//' | grep -q "^$owner\( \|$\)"; then
            pass "Depends names $owner for $library"
        else
            fail "Depends '$depends' lacks $owner for $library"
        fi
    done
    description=$(field Description)
    summary=$(printf '%s\n' "$description" | head -n 1)
    body=$(printf '%s\n' "$description" | tail -n +2)
    [ "$summary" = "request server for a DOS message store" ] && pass "description summary" ||
        fail "description summary is '$summary'"
    if printf '%s\n' "$body" | grep -q pkzip.exe && printf '%s\n' "$body" | grep -q zipmove &&
        ! printf '%s\n' "$body" | grep -q -v '^ ' && ! printf '%s\n' "$description" | grep -q '.\{81\}'; then
        pass "description body"
    else
        fail "description body: $body"
    fi
    for program in $programs; do
        kind=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "./usr/bin/$program" | file -b -)
        case $kind in
        ELF*executable*", stripped"*) pass "$program is a stripped executable" ;;
        *) fail "$program in the package is: $kind" ;;
        esac
    done
fi

# The debug symbols package: one build-id file for each program of the
# package, readable data, and its documents those of the package it
# depends on in the same version.
if [ -n "$deb" ] && [ -n "$dbgsym" ]; then
    for check in Package:reqsrv-dbgsym "Depends:reqsrv (= $version)" Section:debug "Architecture:$architecture"; do
        value=$(dpkg-deb -f "$dbgsym" "${check%%:*}")
        [ "$value" = "${check#*:}" ] && pass "reqsrv-dbgsym field ${check%%:*}: $value" ||
            fail "reqsrv-dbgsym field ${check%%:*} is '$value', not '${check#*:}'"
    done
    expected="lrwxrwxrwx root/root ./usr/share/doc/reqsrv-dbgsym -> reqsrv"
    for program in $programs; do
        id=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "./usr/bin/$program" | build_id -)
        expected="$expected
-rw-r--r-- root/root ./usr/lib/debug/.build-id/$(debug_path "$id")"
    done
    files=$(dpkg-deb -c "$dbgsym" | awk '$1 !~ /^d/ { $3 = $4 = $5 = ""; print }' | tr -s ' ' | sort)
    expected=$(printf '%s\n' "$expected" | sort)
    [ "$files" = "$expected" ] && pass "reqsrv-dbgsym holds a debug file per program, by build id" ||
        fail "reqsrv-dbgsym files are:
$files
expected:
$expected"
fi

# lintian, Debian's package checker: every tag it gives is shown, and an
# error fails the check.
if [ -n "$deb" ]; then
    if ! command -v lintian >/dev/null 2>&1; then
        fail "lintian is not installed (apt-get install lintian)"
    else
        # It warns that it runs as root, which is no finding about the package.
        lintian --info "$deb" ${dbgsym:+"$dbgsym"} >"$work/lintian.log" 2>&1
        status=$?
        grep -v -e '^running with root privileges is not recommended!$' "$work/lintian.log" >"$work/lintian.tags"
        errors=$(grep -c '^E: ' "$work/lintian.tags")
        if [ -s "$work/lintian.tags" ]; then
            echo "lintian says:"
            grep '^[EWIPXO]: ' "$work/lintian.tags"
        fi
        if [ "$errors" -ne 0 ]; then
            fail "lintian found $errors error(s) in the packages"
        elif [ $status -ne 0 ]; then
            fail "lintian ended with $status: $(cat "$work/lintian.tags")"
        else
            pass "lintian finds no error in the packages"
        fi
    fi
fi

# 4. Serve the example store the package holds with the unpacked package,
# as ./serve-example does.
if [ -n "$deb" ]; then
    root=$work/root
    site=$work/site
    dpkg -x "$deb" "$root" || fail "dpkg -x"
    check_documents "$root/usr/share/doc/reqsrv"
    # The package's units are the source's, which name /usr/bin/serve-requests.
    for unit in $units; do
        cmp -s "$root/usr/lib/systemd/system/$unit" "$source/examples/systemd/$unit" &&
            pass "the package's $unit is the source's" || fail "the package's $unit differs from the source's"
    done
    # Its serve-requests names the programs in /usr/bin; its postinst has
    # systemd-sysusers make the service's user, in the root it is given.
    installed_script /usr | cmp -s - "$root/usr/bin/serve-requests" &&
        pass "the package's serve-requests names /usr/bin/reqsrv and /usr/bin/zipmove" ||
        fail "the package's serve-requests differs from examples/serve-requests naming /usr/bin"
    dpkg-deb -e "$deb" "$work/control" || fail "dpkg-deb -e"
    cmp -s "$work/control/postinst" "$source/packaging/postinst" && [ -x "$work/control/postinst" ] &&
        pass "the package's postinst is packaging/postinst" || fail "the package has no postinst of packaging/postinst"
    mkdir -p "$root/etc"
    if logged postinst env DPKG_ROOT="$root" sh "$work/control/postinst" configure; then
        user=$(sed -n 's/^User=//p' "$root/usr/lib/systemd/system/reqsrv-requests@.service")
        grep -q "^$user:" "$root/etc/passwd" && pass "the package's postinst makes the service's user $user" ||
            fail "postinst made no user $user in $root/etc/passwd"
    else
        fail "the package's postinst configure"
    fi
    cp -R "$root/usr/share/doc/reqsrv/examples/store" "$site"
    cp "$root/usr/bin/zipmove" "$site/PKZIP.EXE"
    # The same store served by the built program with no packer to hand:
    # its report is what the archive must hold.
    reference=$work/reference
    cp -R "$source/examples/store" "$reference"
    (cd "$reference" && PATH=/nonexistent REQSRV_DRIVES="C=$reference" "$build/reqsrv" REQUEST.TXT) >"$work/reference.out"
    status=0
    (cd "$site" && REQSRV_DRIVES="C=$site" "$root/usr/bin/reqsrv" REQUEST.TXT) >"$work/serve.out" || status=$?
    archive='OUT/!-MATTI.zip'
    [ $status -eq 0 ] && pass "reqsrv from the package ended with 0" || fail "reqsrv from the package ended with $status"
    [ -s "$work/serve.out" ] && fail "reqsrv wrote: $(cat "$work/serve.out")"
    [ ! -e "$site/REQUEST.TXT" ] && pass "request erased" || fail "request file is still there"
    [ ! -e "$site/OUT/!-MATTI" ] && pass "report moved into the archive" || fail "report file is still there"
    if logged unzip unzip -t "$site/$archive"; then
        pass "unzip -t $archive"
    else
        fail "unzip -t $archive"
    fi
    entries=$(unzip -Z1 "$site/$archive" 2>&1)
    [ "$entries" = '!-MATTI' ] && pass "archive holds !-MATTI" || fail "archive holds: $entries"
    unzip -p "$site/$archive" '!-MATTI' >"$work/report" 2>/dev/null
    if [ -s "$work/report" ] && cmp -s "$work/report" "$reference/OUT/!-MATTI"; then
        pass "archived report is the built program's report"
    else
        fail "archived report differs from $reference/OUT/!-MATTI"
    fi
    # What a reader of the report sees: the two messages found and the notice.
    printf -- '----- Viesti: #000012 ------\r\n' >"$work/header"
    if head -n 1 "$work/report" | cmp -s - "$work/header"; then
        pass "report opens with the header of message 000012"
    else
        fail "report opens with: $(head -n 1 "$work/report" | iconv -f CP437 -t UTF-8)"
    fi
    notice=$(printf 'Viesti\204 000007 ei l\224ydy !\r')
    grep -q -x -F "$notice" "$work/report" && pass "report notes 000007 missing" ||
        fail "report lacks the notice for 000007"
fi

# 5. A run-time error's place resolved on the installed program: the
# package's stripped reqsrv and the debug symbols package, unpacked side by
# side as dpkg installs them, and addr2line as docs/failed-check.md shows it. Two
# failures of the same code in different phases name their own functions.
if [ -n "$deb" ] && [ -n "$dbgsym" ]; then
    dpkg -x "$dbgsym" "$root" || fail "dpkg -x reqsrv-dbgsym"
    program=$root/usr/bin/reqsrv
    debug=$root/usr/lib/debug/.build-id/$(debug_path "$(build_id "$program")")
    mkdir -p "$work/no-settings"
    cp -R "$source/examples/store" "$work/no-request"
    while read -r folder request function; do
        line=$(cd "$work/$folder" && REQSRV_DRIVES="C=$work/$folder" "$program" "$request")
        place=$(printf '%s\n' "$line" | sed -n 's/^Runtime error 002 at \([0-9A-F]\{4\}\):\([0-9A-F]\{4\}\)\.\r$/\1\2/p')
        if [ -z "$place" ]; then
            fail "reqsrv in $folder printed '$line', not a run-time error 2"
            continue
        fi
        address=$(printf %x $((0x$place - 1)))
        resolved=$(addr2line -e "$debug" -f -C -i -p "$address")
        case $resolved in
        *" $function("*) pass "addr2line with reqsrv-dbgsym resolves $place to $function" ;;
        *) fail "addr2line -e $debug $address gives: $resolved (wanted $function)" ;;
        esac
        alone=$(addr2line -e "$program" -f -C "$address")
        case $alone in
        *"$function"*) fail "the stripped program alone resolves $place: $alone" ;;
        *) pass "the stripped program alone does not resolve $place" ;;
        esac
    done <<EOF
no-settings REQUEST.TXT readServerSettings
no-request NOSUCH.TXT readServiceRequest
EOF
fi

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed; files are in $work"
    exit 1
fi
echo "all install checks passed"
