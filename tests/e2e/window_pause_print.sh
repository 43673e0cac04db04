#!/usr/bin/env bash
# Pause and Print Screen in the window. Pause holds the picture until the
# next key, which is taken and does not end the intro; the key after that
# does. Print Screen writes the picture, as --headless --scale 4:3 writes the
# same iteration, into the pictures folder of ~/.config/user-dirs.dirs (else
# the current directory), says where on standard error, and ends nothing.
source "$(dirname "$0")/window_common.bash"
require_tools import convert compare identify
start_xvfb
# Runs below start in another directory.
binary=$(readlink -f "$binary")

# window_picture FILE: the window's picture as it is on the screen.
window_picture() {
    screenshot "$work/screen.png"
    convert "$work/screen.png" -crop "${win_width}x${win_height}+${win_x}+${win_y}" +repage "$1"
}

# --- Pause, at the default pace, where every frame moves the stars.
start_intro /dev/null --window 700x525
wait_for_window
focus_window
window_geometry
expect_running 300 "starting"
xdotool key Pause
# Held: two pictures a moment apart are the same (at 250 iterations a second
# no two are). The key reaches the window a moment after it is sent, so the
# first such pair is waited for, then the picture must stay.
deadline=$(( $(now_ms) + 10000 ))
window_picture "$work/before.png"
while :; do
    intro_running || { wait_for_exit 1000; fail "Pause ended the intro (status $exit_status)"; }
    sleep 0.2
    window_picture "$work/held.png"
    [ "$(differing_pixels "$work/before.png" "$work/held.png")" != 0 ] || break
    [ "$(now_ms)" -lt "$deadline" ] || fail "the picture still moves after Pause"
    cp "$work/held.png" "$work/before.png"
done
expect_running 1000 "Pause"
window_picture "$work/later.png"
[ "$(differing_pixels "$work/held.png" "$work/later.png")" = 0 ] || fail "the held picture changed"
echo "Pause: the picture holds"

xdotool key a
expect_running 500 "the key after Pause"
deadline=$(( $(now_ms) + 10000 ))
until [ "$(window_picture "$work/moving.png"; differing_pixels "$work/held.png" "$work/moving.png")" != 0 ]; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "the picture does not move again after the key that ends the hold"
    sleep 0.1
done
echo "the key after Pause: taken, the intro goes on"
xdotool key a
wait_for_exit 2000
expect_clean_end "the next key"
echo "the next key: ended with status 0"

# --- Print Screen, into the pictures folder.
export HOME=$work/home
mkdir -p "$HOME/.config" "$HOME/Bilder" "$work/cwd"
printf '# written by xdg-user-dirs-update\nXDG_PICTURES_DIR="$HOME/Bilder"\n' >"$HOME/.config/user-dirs.dirs"
"$binary" --headless --iterations 3000 --scale 4:3 --screenshot "$work/expected.png" </dev/null >/dev/null 2>&1 ||
    fail "the headless host could not write its screenshot"

# wait_for_pictures FOLDER COUNT [KEY]: waits until FOLDER holds COUNT
# pictures. A key pressed the moment the window has appeared and has the
# focus can still be lost before the window takes input (seen on a loaded
# machine), so with KEY the key is pressed again every two seconds until the
# picture is there; every picture is checked, so one more does no harm.
wait_for_pictures() {
    local deadline=$(( $(now_ms) + 30000 )) again=$(( $(now_ms) + 2000 ))
    until [ "$(find "$1" -name 'bbs-intro-*.png' | wc -l)" -ge "$2" ]; do
        intro_running || { wait_for_exit 1000; fail "Print Screen ended the intro (status $exit_status)"; }
        [ "$(now_ms)" -lt "$deadline" ] || fail "no picture number $2 in $1"
        if [ -n "${3:-}" ] && [ "$(now_ms)" -ge "$again" ]; then
            xdotool key "$3"
            again=$(( $(now_ms) + 2000 ))
        fi
        sleep 0.05
    done
}

# check_pictures FOLDER: every picture there is the expected one, and
# standard error named each.
check_pictures() {
    local picture
    for picture in "$1"/bbs-intro-*.png; do
        [ "$(identify -format '%wx%h' "$picture")" = 1400x1050 ] || fail "$picture is not 1400x1050"
        [ "$(differing_pixels "$picture" "$work/expected.png")" = 0 ] ||
            fail "$picture differs from --headless --scale 4:3 at the same iteration"
        grep -qF "$picture" "$work/stderr" || fail "standard error does not name $picture"
    done
}

cd "$work/cwd"
start_intro /dev/null --start-at 3000 --speed 0
cd - >/dev/null
wait_for_window
focus_window
expect_running 300 "starting"
xdotool key Print
wait_for_pictures "$HOME/Bilder" 1 Print
# Held, a second one of the same picture, under a name of its own.
xdotool key Pause
xdotool key shift+Print
wait_for_pictures "$HOME/Bilder" 2
check_pictures "$HOME/Bilder"
echo "Print Screen: two pictures in the pictures folder, equal to the headless one"
xdotool key a
expect_running 500 "the key after Pause"
xdotool key a
wait_for_exit 2000
expect_clean_end "the next key"
[ -z "$(ls -A "$work/cwd")" ] || fail "the current directory got a file: $(ls -A "$work/cwd")"

# Without a pictures folder, the current directory.
rm "$HOME/.config/user-dirs.dirs"
cd "$work/cwd"
start_intro /dev/null --start-at 3000 --speed 0
cd - >/dev/null
wait_for_window
focus_window
xdotool key Print
wait_for_pictures "$work/cwd" 1 Print
check_pictures "$work/cwd"
echo "Print Screen without a pictures folder: the picture in the current directory"
xdotool key a
wait_for_exit 2000
expect_clean_end "a key"
echo "PASS"
