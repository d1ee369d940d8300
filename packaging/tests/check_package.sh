#!/usr/bin/env bash
# check_package.sh DEB VERSION DATA_FILE: the Debian package's control fields and files,
# and its programs run from a scratch root where it was unpacked (never on the machine).
set -uo pipefail
deb=$1 version=$2 data_file=$3

if [[ ! -f $deb ]]; then
    echo "$deb does not exist: \`make package\` builds it (\`make test\` does so first)"
    exit 1
fi
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root" || exit 1
mkdir -m 0700 "$root/run"
failed=0
fail() {
    echo "$*"
    failed=1
}

# --- Control fields ---
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == orvalia ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version), expected $version"
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] || fail "Architecture: $(field Architecture)"
[[ $(field Section) == science ]] || fail "Section: $(field Section)"
depends=$(field Depends)
depended_names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
# What the programs load at run time without linking it, named by hand.
for package in fonts-liberation2 qt6-translations-l10n qt6-qpa-plugins libqt6svg6; do
    grep -qxF "$package" <<<"$depended_names" || fail "Depends lacks $package: $depends"
done
# The package of every library that a program links, with a version from dpkg-shlibdeps.
grep -Eq 'libc6 \(>= [0-9]' <<<"$depends" || fail "Depends has no versioned libc6 (no shlibdeps?): $depends"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for library in $(objdump -p "$root"/usr/bin/* "$root"/usr/lib/"$multiarch"/orvalia/*.so |
                 awk '$1 == "NEEDED" { print $2 }' | sort -u); do
    package=$(dpkg -S "*/$multiarch/$library" 2>/dev/null | head -n 1 | cut -d: -f1)
    [[ -n $package ]] || { fail "no installed package holds $library"; continue; }
    grep -qxF "$package" <<<"$depended_names" || fail "Depends lacks $package, which holds $library: $depends"
done
# A sanitized build would depend on the sanitizer runtimes.
grep -Eq 'libasan|libubsan' <<<"$depends" && fail "the package holds a sanitized build: $depends"
description=$(field Description)
synopsis=$(head -n 1 <<<"$description")
((${#synopsis} <= 80)) || fail "synopsis longer than 80 characters: $synopsis"
grep -q 'Orvalia fits three' <<<"$description" || fail "no English description"
grep -q 'Orvalia ajusta tres' <<<"$description" || fail "no Spanish description"

# --- Files: exactly these, and anything under the help folder ---
expected="./usr/bin/orvalia
./usr/bin/orvalia-cli
./usr/share/applications/org.orvalia.Orvalia.desktop
./usr/share/bash-completion/completions/orvalia-cli
./usr/share/doc/orvalia/changelog.gz
./usr/share/doc/orvalia/copyright
./usr/share/icons/hicolor/scalable/apps/org.orvalia.Orvalia.svg
./usr/share/man/man1/orvalia-cli.1.gz
./usr/share/man/man1/orvalia.1.gz
./usr/share/metainfo/org.orvalia.Orvalia.metainfo.xml
./usr/lib/$multiarch/orvalia/liborvalia-details.so"
files=$(cd "$root" && find . -type f -o -type l | grep -v '^\./usr/share/orvalia/Help/' | sort)
[[ $files == "$(sort <<<"$expected")" ]] || fail "files differ from the expected list:
$(diff <(sort <<<"$expected") <(echo "$files"))"
[[ -f $root/usr/share/orvalia/Help/Quenda/Quenda.html ]] || fail "no help page"

# Owned by root, folders and programs 0755, other files 0644.
while read -r mode owner _ _ _ path; do
    [[ $owner == root/root ]] || fail "$path owned by $owner"
    case $mode in
        d*) want=drwxr-xr-x ;;
        *) if [[ $path == ./usr/bin/* ]]; then want=-rwxr-xr-x; else want=-rw-r--r--; fi ;;
    esac
    [[ $mode == "$want" ]] || fail "$path has mode $mode, expected $want"
done < <(dpkg-deb -c "$deb")

# --- The pieces name each other ---
desktop=$root/usr/share/applications/org.orvalia.Orvalia.desktop
metainfo=$root/usr/share/metainfo/org.orvalia.Orvalia.metainfo.xml
icon=$(sed -n 's/^Icon=//p' "$desktop")
[[ -f $root/usr/share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "desktop entry's icon $icon is not installed"
grep -q '^Exec=orvalia %f$' "$desktop" || fail "desktop entry does not start orvalia with a file"
grep -q '^MimeType=text/plain;$' "$desktop" || fail "desktop entry does not offer plain-text files"
grep -q '<launchable type="desktop-id">org.orvalia.Orvalia.desktop</launchable>' "$metainfo" \
    || fail "metainfo does not launch the installed desktop entry"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release $version"
# AppStream's check of the installed tree: the metainfo finds its desktop entry and icon.
if command -v appstreamcli >/dev/null; then
    appstreamcli validate-tree --no-net --strict "$root" || fail "appstreamcli validate-tree failed"
fi

# bash-completion finds the installed completion by the command's name.
if [[ -r /usr/share/bash-completion/bash_completion ]]; then
    XDG_DATA_DIRS=$root/usr/share bash -c 'source /usr/share/bash-completion/bash_completion
        __load_completion orvalia-cli && complete -p orvalia-cli' >/dev/null \
        || fail "bash-completion does not load the installed completion of orvalia-cli"
fi

# --- The installed programs run ---
cli_version=$("$root/usr/bin/orvalia-cli" --version) || fail "orvalia-cli --version failed"
[[ $cli_version == "orvalia-cli $version" ]] || fail "orvalia-cli --version printed «$cli_version»"
report=$("$root/usr/bin/orvalia-cli" "$data_file") && grep -q '^  TR    GUMBEL' <<<"$report" \
    || fail "the installed orvalia-cli did not analyse $data_file"
[[ $("$root/usr/bin/orvalia" --version) == "Orvalia "* ]] || fail "orvalia --version failed"
# The window analyses the file and draws itself, with no display.
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$root/run \
    "$root/usr/bin/orvalia" --screenshot "$root/window.png" "$data_file" 2>/dev/null \
    && [[ -s $root/window.png ]] || fail "the installed orvalia did not draw its window"
# The detailed window, from its module where the package puts it.
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$root/run \
    "$root/usr/bin/orvalia" --details-screenshot "$root/details.png" "$data_file" 2>/dev/null \
    && [[ -s $root/details.png ]] || fail "the installed orvalia did not open its detailed window"

exit $failed
