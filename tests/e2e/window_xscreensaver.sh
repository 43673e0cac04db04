#!/usr/bin/env bash
# The intro as an xscreensaver hack, under the real daemon: a ~/.xscreensaver
# that lists it, the daemon started and told to blank the screen; the screen
# then shows the intro at 4:3, exactly as the headless host scales it to the
# screen's size; told to unblank, the daemon ends the hack with SIGTERM
# (status 143).
#
# The daemon launches no hacks for root: run as root (a container, CI), the
# daemon, its hack and the commands to it run as the user nobody.
source "$(dirname "$0")/window_common.bash"
require_tools xscreensaver xscreensaver-command convert compare
start_xvfb 1400x1050

saver=$work/saver
mkdir -p "$saver/home"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    require_tools setpriv
    chmod 755 "$work"
    chown -R nobody:nogroup "$saver"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
export HOME=$saver/home
# The hack as the daemon runs it, in a wrapper that notes its process id and
# how the program ended.
cat >"$saver/hack" <<HACK
#!/usr/bin/env bash
"$binary" "\$@" &
child=\$!
echo "\$child" >"$saver/hack.pid"
trap 'kill -TERM \$child 2>/dev/null' TERM
wait \$child
status=\$?
# A trapped signal ends the first wait early; the second waits for the end.
if kill -0 \$child 2>/dev/null || [ \$status -gt 128 ]; then
    wait \$child
    status=\$?
fi
echo "\$status \$(date +%s%3N)" >"$saver/hack.status"
HACK
chmod +x "$saver/hack"
cat >"$HOME/.xscreensaver" <<CONFIG
mode: one
selected: 0
lock: False
fade: False
unfade: False
splash: False
timeout: 0:30:00
programs: "BBS Intro" $saver/hack --root --speed 0 --start-at 3000 \\n
CONFIG

[ "${#as_user[@]}" -eq 0 ] || chown -R nobody:nogroup "$saver"
"${as_user[@]}" xscreensaver -no-splash >"$work/xscreensaver.log" 2>&1 &
daemon_pid=$!
stop_daemon() {
    kill -TERM "$daemon_pid" 2>/dev/null || true
    wait "$daemon_pid" 2>/dev/null || true
}
trap 'stop_daemon; cleanup' EXIT
deadline=$(( $(now_ms) + 15000 ))
until "${as_user[@]}" xscreensaver-command -time >/dev/null 2>&1; do
    kill -0 "$daemon_pid" 2>/dev/null || { cat "$work/xscreensaver.log" >&2; fail "xscreensaver did not start"; }
    [ "$(now_ms)" -lt "$deadline" ] || fail "xscreensaver does not answer"
    sleep 0.1
done

"${as_user[@]}" xscreensaver-command -activate >/dev/null || fail "xscreensaver-command -activate failed"
deadline=$(( $(now_ms) + 15000 ))
until [ -s "$saver/hack.pid" ]; do
    [ "$(now_ms)" -lt "$deadline" ] || { cat "$work/xscreensaver.log" >&2; fail "xscreensaver did not start the hack"; }
    sleep 0.05
done

"$binary" --headless --iterations 3000 --scale 4:3 --screenshot "$work/expected.png" </dev/null >/dev/null 2>&1 ||
    fail "the headless host could not write its screenshot"
deadline=$(( $(now_ms) + 15000 ))
while :; do
    [ ! -e "$saver/hack.status" ] || fail "the hack ended by itself: $(cat "$saver/hack.status")"
    screenshot "$work/screen.png"
    differing=$(differing_pixels "$work/screen.png" "$work/expected.png")
    [ "$differing" != 0 ] || break
    [ "$(now_ms)" -lt "$deadline" ] || fail "the blanked screen differs from the 4:3 picture in $differing pixels"
    sleep 0.1
done
echo "activated: the screen shows the 4:3 picture, 1400x1050, exactly"

sent=$(now_ms)
"${as_user[@]}" xscreensaver-command -deactivate >/dev/null || fail "xscreensaver-command -deactivate failed"
deadline=$(( $(now_ms) + 5000 ))
until [ -s "$saver/hack.status" ]; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "the hack still runs after the screen was unblanked"
    sleep 0.01
done
read -r status ended <"$saver/hack.status"
[ "$status" -eq 143 ] || fail "the hack ended with status $status, not 143"
echo "deactivated: the hack ended $(( ended - sent )) ms later with status $status"
echo "PASS"
