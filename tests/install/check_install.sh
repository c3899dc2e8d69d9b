#!/usr/bin/env bash
# Installs the build BUILD_DIR with CMAKE into a temporary folder and checks what a desktop finds there:
#   check_install.sh CMAKE BUILD_DIR APP_ID VERSION RELEASE_DATE
# Every problem is reported; the exit status is 1 when there was any.
set -uo pipefail

cmake=$1 build=$2 app_id=$3 version=$4 release_date=$5
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
problems=0
problem() {
    echo "FAIL: $*" >&2
    problems=$((problems + 1))
}

for tool in desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (./setup.sh installs it)" >&2; exit 1; }
done

if ! "$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1; then
    cat "$prefix.log" >&2
    rm -f "$prefix.log"
    echo "FAIL: cmake --install $build --prefix $prefix" >&2
    exit 1
fi
rm -f "$prefix.log"

program=$prefix/bin/harvexa
desktop=$prefix/share/applications/$app_id.desktop
icon=$prefix/share/icons/hicolor/scalable/apps/$app_id.svg
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
samples=$prefix/share/harvexa/samples

[ -x "$program" ] || problem "no program at $program"
for file in "$desktop" "$icon" "$metainfo" "$samples/results-p1.html" "$samples/results-p2.html" \
    "$samples/results-p3.html"; do
    [ -s "$file" ] || problem "missing or empty: ${file#"$prefix"/}"
done

# desktop-file-validate exits 0 on warnings; only its hints are acceptable.
if [ -f "$desktop" ]; then
    report=$(desktop-file-validate "$desktop" 2>&1)
    status=$?
    if [ $status -ne 0 ] || grep -Eq '(error|warning):' <<<"$report"; then
        problem "desktop-file-validate: $report"
    fi
    desktop_key() { sed -n "s/^$1=//p" "$desktop"; }
    [ "$(desktop_key Exec | cut -d' ' -f1)" = harvexa ] || problem "Exec does not start harvexa"
    [ "$(desktop_key Icon)" = "$app_id" ] || problem "Icon is not $app_id"
fi

if [ -f "$metainfo" ]; then
    report=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1) ||
        problem "appstreamcli validate: $report"
    grep -q "<id>$app_id</id>" "$metainfo" || problem "the metadata's id is not $app_id"
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
        problem "the metadata does not launch $app_id.desktop"
    grep -q "<binary>harvexa</binary>" "$metainfo" || problem "the metadata does not provide harvexa"
    grep -q "<release version=\"$version\" date=\"$release_date\"" "$metainfo" ||
        problem "the metadata's release is not $version of $release_date"
fi

# Icon themes draw a scalable icon into a square.
if [ -f "$icon" ]; then
    size=$(grep -o '<svg[^>]*>' "$icon" | head -1)
    width=$(sed -n 's/.* width="\([0-9.]*\)".*/\1/p' <<<"$size")
    height=$(sed -n 's/.* height="\([0-9.]*\)".*/\1/p' <<<"$size")
    [ -n "$width" ] && [ "$width" = "$height" ] || problem "the icon is not square: $size"
fi

# The installed program runs on its own and reads the installed samples.
if [ -x "$program" ]; then
    [ "$("$program" --version)" = "Harvexa $version" ] || problem "$program --version is not Harvexa $version"
    lines=$("$program" --extract "$samples/results-p1.html" 2>&1 | grep -c '^"')
    [ "$lines" -gt 0 ] || problem "$program --extract of the installed sample gave no line"
fi

[ $problems -eq 0 ] && echo "installed into $prefix: program, desktop entry, icon, metadata and samples"
exit $((problems > 0))
