# bash completion for bbs-intro                            -*- shell-script -*-

_bbs_intro()
{
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}

    local options="--banner --credit-line-1 --credit-line-2 --config
        --fullscreen --window --aspect --filter --speed --start-at --duration
        --terminal --colors --colours --graphics --charset --headless --iterations --screenshot --record
        --frame-every --frame-rate --scale --size --quiet
        --rows --baud --sauce-title --sauce-author --sauce-group --sauce-date --help -h --version --
        --door --telnet"

    # --option=value: complete the value after the equals sign.
    if [[ $cur == --*=* ]]; then
        prev=${cur%%=*}
        cur=${cur#*=}
    fi

    local i
    for ((i = 1; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == -- ]] && return
    done

    case $prev in
        --aspect)
            COMPREPLY=($(compgen -W '4:3 square' -- "$cur"))
            return ;;
        --filter)
            COMPREPLY=($(compgen -W 'sharp nearest' -- "$cur"))
            return ;;
        --speed)
            COMPREPLY=($(compgen -W 'max 0 60 250 1000' -- "$cur"))
            return ;;
        --graphics)
            COMPREPLY=($(compgen -W 'auto sixel kitty cells' -- "$cur"))
            return ;;
        --charset)
            COMPREPLY=($(compgen -W 'cp437 utf8' -- "$cur"))
            return ;;
        --colors | --colours)
            COMPREPLY=($(compgen -W '16 256 24bit' -- "$cur"))
            return ;;
        --window)
            COMPREPLY=($(compgen -W '640x480 1280x960 1400x1050' -- "$cur"))
            return ;;
        --iterations | --frame-every | --start-at | --duration | --banner | --credit-line-1 | --credit-line-2)
            return ;;
        --frame-rate)
            COMPREPLY=($(compgen -W '50 60' -- "$cur"))
            return ;;
        --scale)
            COMPREPLY=($(compgen -W '4:3 none' -- "$cur"))
            return ;;
        --size)
            COMPREPLY=($(compgen -W '1400x1050 1920x1440 2800x2100' -- "$cur"))
            return ;;
        --rows)
            COMPREPLY=($(compgen -W '43 25 24' -- "$cur"))
            return ;;
        --baud)
            COMPREPLY=($(compgen -W '300 1200 2400 9600 14400 28800 38400 57600 115200' -- "$cur"))
            return ;;
        --sauce-title | --sauce-author | --sauce-group | --sauce-date)
            return ;;
        --config | --door)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            return ;;
        --screenshot)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -X '!*.@(png|ans|txt|xb)' -- "$cur") $(compgen -d -- "$cur"))
            return ;;
        --record)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -X '!*.@(gif|mp4|webm|ans|cast)' -- "$cur") $(compgen -d -- "$cur"))
            return ;;
    esac

    COMPREPLY=($(compgen -W "$options" -- "$cur"))
} &&
    complete -F _bbs_intro bbs-intro

# ex: filetype=sh
