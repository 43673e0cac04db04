# Shared by the end-to-end scripts that send stop signals (sourced, not a
# test itself).

# Waits until process $1 has its handler installed for signal number $2
# (SigCgt in /proc), at most 20 s, so that a signal sent next is caught and
# not the default action.
wait_for_handler() {
    local pid=$1 number=$2 mask
    for _ in $(seq 200); do
        mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$pid/status" 2>/dev/null) || return 1
        [ -n "$mask" ] && (((0x$mask >> (number - 1)) & 1)) && return 0
        sleep 0.1
    done
    return 1
}
