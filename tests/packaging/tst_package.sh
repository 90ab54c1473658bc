#!/bin/bash
# tst_package.sh DEB VERSION PACKAGING_DIR
# The package's control fields and file list, what lintian,
# desktop-file-validate and appstreamcli say of it, the launcher's own options,
# and the documents that name the version, also as made for a raised version.
set -euo pipefail
deb=$1
version=$2
packaging=$(realpath "$3")
fail=0
problem() {
    echo "FAIL: $*" >&2
    fail=1
}

[[ $(basename "$deb") == "varnick_${version}_amd64.deb" ]] || problem "package file named $(basename "$deb")"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || problem "Version is $(dpkg-deb -f "$deb" Version)"

# Depends: computed from the binaries, plus what they need at run time
# without naming it.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for p in libc6 libcurl4 libpsl5 libqt5widgets5 libqt5webenginewidgets5 libqt5svg5 libqt5dbus5 \
    fonts-arphic-uming libqt5webengine-data qttranslations5-l10n; do
    grep -Eq "(^|, )$p( |,|$)" <<<"$depends" || problem "Depends lacks $p"
done

recommends=$(dpkg-deb -f "$deb" Recommends)
[[ $recommends == "xdg-utils, qt5-image-formats-plugins" ]] || problem "Recommends is $recommends"

listing=$(dpkg-deb -c "$deb")
mode_of() { awk -v f="./$1" '$6 == f { print $1 }' <<<"$listing"; }
for f in usr/bin/varnick usr/libexec/varnick/varnick usr/libexec/varnick/varnick-notice \
    usr/libexec/varnick/varnick-picture; do
    [[ $(mode_of "$f") == -rwxr-xr-x ]] || problem "$f missing or not executable"
done
for f in usr/share/varnick/resouses/app.svg usr/share/varnick/resouses/0.svg \
    usr/share/varnick/resouses/1.svg usr/share/varnick/resouses/2.svg \
    usr/share/icons/hicolor/scalable/apps/varnick.svg \
    usr/share/applications/varnick.desktop \
    usr/share/metainfo/io.github.varnick.varnick.metainfo.xml \
    usr/share/doc/varnick/copyright usr/share/doc/varnick/changelog.gz \
    usr/share/man/man1/varnick.1.gz; do
    [[ $(mode_of "$f") == -rw-r--r-- ]] || problem "$f missing or of the wrong mode"
done

root=$(mktemp -d "${TMPDIR:-/tmp}/varnick-package.XXXXXX")
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/varnick.desktop" || problem "desktop-file-validate"
grep -q '@VARNICK' "$root/usr/bin/varnick" && problem "launcher holds an unreplaced placeholder"

# --help and --version answer on stdout without starting anything: no HOME, no
# display, where a start would be refused.
for args in "--help" "--version" "-style fusion --version"; do
    rc=0
    # shellcheck disable=SC2086 # the arguments, as words
    env -i PATH=/usr/bin:/bin "$root/usr/bin/varnick" $args >"$root/out" 2>"$root/err" || rc=$?
    ((rc == 0)) && [[ ! -s $root/err ]] || problem "varnick $args: status $rc, stderr $(cat "$root/err")"
    case $args in
    --help) grep -q '^Usage: varnick ' "$root/out" || problem "varnick --help says: $(cat "$root/out")" ;;
    *) [[ $(cat "$root/out") == "varnick $version" ]] || problem "varnick $args says: $(cat "$root/out")" ;;
    esac
done

# The manual page names every variable the launcher reads.
man=$(gzip -dc "$root/usr/share/man/man1/varnick.1.gz")
environment=$(sed -n '/^\.SH ENVIRONMENT/,/^\.SH /p' <<<"$man")
for name in $(grep -v '^ *#' "$root/usr/bin/varnick" | grep -o '\${\?[A-Z][A-Z0-9_]*' | tr -d '${' | sort -u); do
    grep -qx "\.B $name" <<<"$environment" || problem "the manual page's ENVIRONMENT lacks $name"
done
grep -q '^\.I ~/\.cache/varnick/' <<<"$man" || problem "the manual page's FILES lacks ~/.cache/varnick"

# docs_name_version MAN CHANGELOG METAINFO VERSION: the three documents
# name VERSION, and AppStream's strictest check passes.
docs_name_version() {
    local man=$1 changelog=$2 metainfo=$3 v=$4
    [[ $(head -n1 "$man") == ".TH VARNICK 1 \"20"*"\" \"Varnick $v\" \"User Commands\"" ]] ||
        problem "the manual page's footer: $(head -n1 "$man")"
    [[ $(head -n1 "$changelog") == "varnick ($v) unstable; urgency=medium" ]] ||
        problem "the changelog's newest entry: $(head -n1 "$changelog")"
    grep -q "<release version=\"$v\" date=\"20[0-9][0-9]-[01][0-9]-[0-3][0-9]\"/>" "$metainfo" ||
        problem "no AppStream release $v in $metainfo"
    appstreamcli validate --pedantic --no-net "$metainfo" || problem "appstreamcli validate --pedantic"
}
gzip -dc "$root/usr/share/man/man1/varnick.1.gz" >"$root/varnick.1"
gzip -dc "$root/usr/share/doc/varnick/changelog.gz" >"$root/changelog"
docs_name_version "$root/varnick.1" "$root/changelog" \
    "$root/usr/share/metainfo/io.github.varnick.varnick.metainfo.xml" "$version"

# A raised version: a new newest entry above the recorded ones.
raised=$root/raised
mkdir "$raised"
cmake -DVERSION=99.1 -DMAINTAINER="Varnick developers <varnick@users.noreply.github.com>" \
    -DSOURCE_DIR="$packaging" -DOUTPUT_DIR="$raised" -P "$packaging/docs.cmake" ||
    problem "docs.cmake failed for a raised version"
docs_name_version "$raised/varnick.1" "$raised/changelog" \
    "$raised/io.github.varnick.varnick.metainfo.xml" 99.1
tail -n +7 "$raised/changelog" | cmp -s - "$packaging/changelog" ||
    problem "the raised version's changelog does not keep the recorded entries after its own"

lintian --tag-display-limit 0 --fail-on error,warning "$deb" || problem "lintian"

exit "$fail"
