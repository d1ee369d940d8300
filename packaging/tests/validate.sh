#!/usr/bin/env bash
# validate.sh desktop|metainfo FILE: the freedesktop validator of FILE, when installed.
set -euo pipefail
kind=$1 file=$2

case $kind in
    desktop)
        command -v desktop-file-validate >/dev/null || { echo "desktop-file-validate missing"; exit 77; }
        # Hints fail too: two main categories, say, put the program in two menus.
        output=$(desktop-file-validate "$file" 2>&1) || { echo "$output"; exit 1; }
        echo "$output"
        if grep -Eq ': (hint|warning|error):' <<<"$output"; then exit 1; fi
        ;;
    metainfo)
        command -v appstreamcli >/dev/null || { echo "appstreamcli missing"; exit 77; }
        appstreamcli validate --no-net --strict --explain "$file"
        ;;
    *)
        echo "unknown kind $kind" >&2
        exit 2
        ;;
esac
