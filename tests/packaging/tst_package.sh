#!/bin/bash
# tst_package.sh DEB VERSION
# The package's control fields and file list, and what lintian,
# desktop-file-validate and appstreamcli say of it.
set -euo pipefail
deb=$1
version=$2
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
appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.varnick.varnick.metainfo.xml" ||
    problem "appstreamcli validate"
grep -q '@VARNICK' "$root/usr/bin/varnick" && problem "launcher holds an unreplaced placeholder"

lintian --tag-display-limit 0 --fail-on error,warning "$deb" || problem "lintian"

exit "$fail"
