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

expected="bin/bbs-intro
libexec/bbs-intro/bbs-intro-video.so
libexec/bbs-intro/bbs-intro-window
share/applications/io.github.bbs_intro.BbsIntro.desktop
share/bash-completion/completions/bbs-intro
share/doc/bbs-intro/CHANGELOG.md.gz
share/doc/bbs-intro/README.md.gz
share/doc/bbs-intro/changelog.gz
share/doc/bbs-intro/copyright
share/fish/vendor_completions.d/bbs-intro.fish
share/icons/hicolor/128x128/apps/bbs-intro.png
share/icons/hicolor/16x16/apps/bbs-intro.png
share/icons/hicolor/22x22/apps/bbs-intro.png
share/icons/hicolor/24x24/apps/bbs-intro.png
share/icons/hicolor/256x256/apps/bbs-intro.png
share/icons/hicolor/32x32/apps/bbs-intro.png
share/icons/hicolor/48x48/apps/bbs-intro.png
share/icons/hicolor/64x64/apps/bbs-intro.png
share/man/man6/bbs-intro.6.gz
share/metainfo/io.github.bbs_intro.BbsIntro.metainfo.xml
share/zsh/vendor-completions/_bbs-intro"
installed=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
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

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "PASS: cmake --install put $(printf '%s\n' "$expected" | wc -l) files under the prefix, and the program runs from there"
