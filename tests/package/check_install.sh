#!/usr/bin/env bash
# `cmake --install` of a build tree under a fresh prefix, as README's Install
# section has it: every file lands where it belongs, and the installed
# program runs from there and finds its window program.
#   check_install.sh BUILD_DIR
set -u
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log"; rm -f "$prefix.log"; exit 1; }
rm -f "$prefix.log"

# Every file an install holds, under its prefix.
expected=$(cat "$(dirname "$0")/installed_files")
installed=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
if [ "$installed" != "$(printf '%s\n' "$expected" | sort)" ]; then
    fail "the installed files differ from the expected list:"
    diff <(printf '%s\n' "$expected" | sort) <(printf '%s\n' "$installed")
fi

program=$prefix/bin/bbs-intro
"$program" --version | grep -q '^bbs-intro [0-9]' || fail "the installed program does not run"
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$program" </dev/null >/dev/null 2>"$prefix/err"
status=$?
[ "$status" -eq 1 ] || fail "a window run without a display: status $status, not 1"
grep -q '^bbs-intro: cannot open a window' "$prefix/err" ||
    fail "the installed program does not reach its window program: $(cat "$prefix/err")"

# The screen saver's hack is the window program, found beside it.
hack=$prefix/libexec/xscreensaver/bbs-intro
[ "$(readlink -f "$hack")" = "$(readlink -f "$prefix/libexec/bbs-intro/bbs-intro-window")" ] ||
    fail "the xscreensaver hack does not lead to the window program: $(readlink "$hack")"
"$hack" --version | grep -q '^bbs-intro [0-9]' || fail "the installed xscreensaver hack does not run"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "PASS: cmake --install put $(printf '%s\n' "$expected" | wc -l) files under the prefix, and the program runs from there"
