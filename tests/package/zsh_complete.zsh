# zsh -f zsh_complete.zsh COMPLETIONS_DIR OUT LINE
# Types LINE and a Tab into an interactive zsh that has COMPLETIONS_DIR on
# its fpath, and writes the words the completion offers to OUT, one a line.
# Fails when nothing is offered within 10 seconds.
dir=$1 out=$2 line=$3
zmodload zsh/zpty || exit 1
rm -f "$out" "$out.ready"
wait_for() {
    local i
    for i in {1..100}; do
        [[ -s $1 ]] && return 0
        sleep 0.1
    done
    return 1
}
zpty z zsh -f -i
zpty -w z "PS1=''; fpath=(${(q)dir} \$fpath); autoload -Uz compinit; compinit -u -D"
# Every word offered passes through compadd; note them.
zpty -w z "compadd() { local -a __hits; builtin compadd -O __hits \"\$@\"; print -l -- \$__hits >>${(q)out}; builtin compadd \"\$@\" }"
zpty -w z "bindkey '^I' complete-word; print ready >${(q)out}.ready"
# Typed only once the shell has read all of the above.
wait_for "$out.ready" || { zpty -d z; exit 1; }
zpty -w -n z "$line"$'\t'
wait_for "$out"
result=$?
sleep 0.2  # the rest of the words, if any
zpty -d z
rm -f "$out.ready"
exit $result
