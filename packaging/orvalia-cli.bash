# Bash completion of orvalia-cli: its options, the values they take, and data files.

_orvalia_cli() {
    local cur prev words cword split
    _init_completion -s || return

    # After "--" every argument is a data file.
    local i
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} == -- ]]; then
            _filedir
            return
        fi
    done

    case $prev in
        --format)
            COMPREPLY=($(compgen -W 'text csv json' -- "$cur"))
            return
            ;;
        --plotting-position)
            COMPREPLY=($(compgen -W 'weibull gringorten cunnane hazen' -- "$cur"))
            return
            ;;
        --limits)
            COMPREPLY=($(compgen -W 'bootstrap formula' -- "$cur"))
            return
            ;;
        --distributions)
            # all, or keys separated by commas: completes the key after the last comma.
            local keys='gumbel lpiii sqrtEtMax gev-lmom gev-ml ev1-lmom ev1-ml glo-lmom
                gno-lmom pe3-lmom gpa-lmom wei-lmom sqrtet-cv sqrtet-ml'
            local done=
            [[ $cur == *,* ]] && done=${cur%,*},
            COMPREPLY=($(compgen -P "$done" -W "$([[ -z $done ]] && echo all) $keys" -- "${cur##*,}"))
            compopt -o nospace 2>/dev/null
            return
            ;;
        --confidence)
            COMPREPLY=($(compgen -W '0.80 0.90 0.95 0.99' -- "$cur"))
            return
            ;;
        --replicates)
            COMPREPLY=($(compgen -W '100 1000 10000' -- "$cur"))
            return
            ;;
        --report)
            _filedir
            return
            ;;
        --files-from)
            # A list file, or "-" for standard input.
            _filedir
            COMPREPLY+=($(compgen -W '-' -- "$cur"))
            return
            ;;
        --threads)
            # A count of threads; the processors of this machine offered.
            COMPREPLY=($(compgen -W "$(nproc 2>/dev/null)" -- "$cur"))
            return
            ;;
        --water-year-start)
            COMPREPLY=($(compgen -W '1 2 3 4 5 6 7 8 9 10 11 12' -- "$cur"))
            return
            ;;
        --max-missing)
            COMPREPLY=($(compgen -W '0.05 0.1 0.2' -- "$cur"))
            return
            ;;
        --seed | --value | --keep-year | --date-column | --value-column | --missing-code | \
            --split-year)
            # A number of the user's own.
            return
            ;;
        --help | -h | --version)
            return
            ;;
    esac

    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--format --report --extended --plotting-position
            --confidence --replicates --seed --value --limits --distributions --split-year
            --water-year-start
            --max-missing --keep-year --date-column --value-column --missing-code --files-from
            --threads --help --version' -- "$cur"))
        return
    fi

    _filedir
}
complete -F _orvalia_cli orvalia-cli
