#!/usr/bin/env bash
# check_completion.sh SCRIPT PROGRAM: the bash completion of orvalia-cli offers every option
# of PROGRAM --help, the values of the options that take a choice, and data files.
set -uo pipefail
source "$(dirname "$0")/options.sh"
script=$(realpath "$1") program=$(realpath "$2")

bash_completion=/usr/share/bash-completion/bash_completion
[[ -r $bash_completion ]] || { echo "bash-completion missing"; exit 77; }
options=$(help_options "$program")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && touch caudales.txt lluvia.txt -- -raro.txt && mkdir estaciones

source "$bash_completion"
source "$script" || exit 1
failed=0

# completions LINE: what the completion offers for the last word of "orvalia-cli LINE",
# sorted, one a line. The line is split into words as bash splits it: at blanks, and
# "--format=c" into "--format" "=" "c".
completions() {
    COMP_LINE="orvalia-cli $1"
    COMP_POINT=${#COMP_LINE}
    COMP_WORDS=()
    local part parts
    read -ra parts <<<"$COMP_LINE"
    for part in "${parts[@]}"; do
        if [[ $part == *=* ]]; then
            COMP_WORDS+=("${part%%=*}" "=")
            [[ -n ${part#*=} ]] && COMP_WORDS+=("${part#*=}")
        else
            COMP_WORDS+=("$part")
        fi
    done
    [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _orvalia_cli orvalia-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

expect() {
    local wanted=$1 line=$2 got
    got=$(completions "$line" | paste -sd' ')
    if [[ $got != "$wanted" ]]; then
        echo "orvalia-cli $line<TAB>: offered «$got», expected «$wanted»"
        failed=1
    fi
}

offered=$(completions "--")
for option in $options; do
    [[ $option == -h ]] && continue  # the short form is not offered beside --help
    grep -qxF -- "$option" <<<"$offered" || { echo "--<TAB> does not offer $option"; failed=1; }
done

files="-raro.txt caudales.txt estaciones lluvia.txt"
expect "--format" "--fo"
expect "csv json text" "--format "
expect "csv" "--format=c"
expect "gringorten" "--plotting-position g"
expect "cunnane gringorten hazen weibull" "--plotting-position="
expect "0.80 0.90 0.95 0.99" "--confidence "
expect "" "--seed "
expect "gev-lmom gev-ml" "--distributions gev"
expect "gev-ml,ev1-lmom gev-ml,ev1-ml" "--distributions gev-ml,ev1"
expect "all" "--distributions al"
expect "$files" ""
expect "$files" "--format csv "
expect "$files" "--report "
expect "$files" "--report="
expect "lluvia.txt" "--extended l"
expect "- -raro.txt" "--files-from -"
expect "$(nproc)" "--threads "
expect "-raro.txt" "-- -"
exit $failed
