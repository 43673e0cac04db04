#!/usr/bin/env bash
# The Debian packages as a user gets them, checked after `cpack --preset deb`:
#   check_package.sh PACKAGE.deb VERSION [TESTED_BINARY]
# PACKAGE.deb is bbs-intro; bbs-intro-video is the file of that name beside it.
# - their control fields: name, version, section games, a description, a
#   Depends (from dpkg-shlibdeps) that names the libraries each links, and
#   FFmpeg only in bbs-intro-video, which bbs-intro recommends;
# - their file lists, exactly;
# - lintian finds no error or warning;
# - installed with dpkg into a throwaway root (its own dpkg database): the
#   program runs from there (version, a headless screenshot; a video
#   recording refused with a reason, then made once bbs-intro-video is
#   installed too), the man page renders with man, the desktop entry and the
#   metainfo validate, and the bash, zsh and fish completions complete
#   options and values; its picture after 5000 iterations is byte for byte
#   that of TESTED_BINARY (the build the test suite ran on), when given; dpkg
#   then removes every file of both packages again.
set -u
deb=$1
version=$2
tested=${3:-}
video_deb=$(dirname "$deb")/$(basename "$deb" | sed 's/^bbs-intro_/bbs-intro-video_/')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
field() { dpkg-deb -f "$deb" "$1"; }
# has_dependency FIELD-VALUE NAME: the list names package NAME.
has_dependency() { printf '%s\n' "$1" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qxF "$2"; }

[ -f "$deb" ] || { echo "FAIL: no package at $deb"; exit 1; }
[ -f "$video_deb" ] || { echo "FAIL: no package at $video_deb"; exit 1; }

# Control fields.
[ "$(field Package)" = bbs-intro ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Section)" = games ] || fail "Section is '$(field Section)', not games"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
description=$(field Description)
[ "$(printf '%s\n' "$description" | wc -l)" -ge 3 ] || fail "the description has no long part: $description"
depends=$(field Depends)
for library in libc6 libstdc++6 libsdl2-2.0-0 libpng16-16 libgif7; do
    has_dependency "$depends" "$library" || fail "Depends lacks $library: $depends"
done
printf '%s\n' "$depends" | grep -q 'libav' && fail "bbs-intro depends on FFmpeg: $depends"
[ "$(field Recommends)" = "bbs-intro-video (= $version)" ] || fail "Recommends is '$(field Recommends)'"
echo "bbs-intro Depends: $depends"

video_field() { dpkg-deb -f "$video_deb" "$1"; }
video_depends=$(video_field Depends)
[ "$(video_field Package)" = bbs-intro-video ] || fail "the video package is '$(video_field Package)'"
[ "$(video_field Version)" = "$version" ] || fail "the video package's version is not $version"
[ "$(video_field Section)" = games ] || fail "the video package's Section is '$(video_field Section)', not games"
[ "$(video_field Architecture)" = "$(field Architecture)" ] ||
    fail "the video package's Architecture is '$(video_field Architecture)'"
[ "$(video_field Description | wc -l)" -ge 3 ] || fail "the video package's description has no long part"
printf '%s\n' "$video_depends" | grep -qF "bbs-intro (= $version)" || fail "bbs-intro-video does not depend on bbs-intro $version"
for library in libavcodec59 libavformat59 libswscale6; do
    has_dependency "$video_depends" "$library" || fail "bbs-intro-video's Depends lacks $library: $video_depends"
done
echo "bbs-intro-video Depends: $video_depends"
video_files=$(dpkg-deb -c "$video_deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
[ "$video_files" = "./usr/libexec/bbs-intro/bbs-intro-video.so
./usr/share/doc/bbs-intro-video/changelog.gz
./usr/share/doc/bbs-intro-video/copyright" ] || fail "bbs-intro-video's files: $video_files"

# The file list, exactly: every file the package ships, and nothing else.
# The install's files under /usr, the program in games/, the video module
# left to its own package.
expected_files=$(sed '\|/bbs-intro-video\.so$|d; s|^bin/|games/|; s|^|./usr/|' "$(dirname "$0")/installed_files")
listing=$(dpkg-deb -c "$deb")
files=$(printf '%s\n' "$listing" | awk '$1 !~ /^d/ { print $6 }' | sort)
if [ "$files" != "$(printf '%s\n' "$expected_files" | sort)" ]; then
    fail "the package's files differ from the expected list:"
    diff <(printf '%s\n' "$expected_files" | sort) <(printf '%s\n' "$files")
fi
printf '%s\n' "$listing" | awk '$2 != "root/root" { bad = 1 } END { exit bad }' || fail "files not owned by root"
for program in ./usr/games/bbs-intro ./usr/libexec/bbs-intro/bbs-intro-window; do
    printf '%s\n' "$listing" | grep -q "^-rwxr-xr-x .* $program\$" || fail "$program is not mode 0755"
done

# lintian: no errors, no warnings.
lintian_output=$(lintian --fail-on error,warning "$deb" "$video_deb" 2>&1)
status=$?
lintian_output=$(printf '%s\n' "$lintian_output" | grep -v '^running with root privileges')
if [ "$status" -ne 0 ] || [ -n "$lintian_output" ]; then
    fail "lintian (status $status): $lintian_output"
fi

# Installed into a throwaway root with its own dpkg database. The libraries
# come from this machine, so dependencies are not looked at there.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
dpkg_root=(dpkg --root="$root" --log=/dev/null --force-not-root --force-depends --force-script-chrootless)
if ! "${dpkg_root[@]}" -i "$deb" >"$work/dpkg.log" 2>&1; then
    fail "dpkg -i into a throwaway root: $(cat "$work/dpkg.log")"
fi
[ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' bbs-intro 2>/dev/null)" = "install ok installed" ] ||
    fail "dpkg does not list bbs-intro as installed in the throwaway root"

program=$root/usr/games/bbs-intro
[ "$("$program" --version)" = "bbs-intro $version" ] || fail "--version of the installed program: $("$program" --version)"
"$program" --headless --iterations 500 --screenshot "$work/intro.png" </dev/null || fail "a headless run of the installed program"
[ "$(head -c 8 "$work/intro.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "the headless run wrote no PNG"
if [ -n "$tested" ]; then
    "$program" --headless --iterations 5000 --screenshot "$work/packaged.png" </dev/null
    "$tested" --headless --iterations 5000 --screenshot "$work/tested.png" </dev/null
    cmp -s "$work/packaged.png" "$work/tested.png" ||
        fail "the packaged program's picture after 5000 iterations differs from that of $tested"
fi

# Videos need bbs-intro-video: refused with a reason without it, made with it.
"$program" --headless --iterations 50 --quiet --record "$work/intro.mp4" </dev/null 2>"$work/video.err"
status=$?
[ "$status" -eq 1 ] && grep -q 'bbs-intro-video' "$work/video.err" ||
    fail "a video without bbs-intro-video: status $status, $(cat "$work/video.err")"
"${dpkg_root[@]}" -i "$video_deb" >"$work/dpkg.log" 2>&1 || fail "dpkg -i bbs-intro-video: $(cat "$work/dpkg.log")"
"$program" --headless --iterations 50 --quiet --record "$work/intro.mp4" </dev/null 2>"$work/video.err" ||
    fail "a video with bbs-intro-video installed: $(cat "$work/video.err")"
[ "$(head -c 8 "$work/intro.mp4" 2>/dev/null | tail -c 4)" = ftyp ] || fail "the recording is not an MP4"

# A window run finds the window program where the package put it: with no
# display, it is the window that cannot open (not the program missing).
env -u DISPLAY -u WAYLAND_DISPLAY "$program" </dev/null >/dev/null 2>"$work/window.err"
status=$?
[ "$status" -eq 1 ] || fail "a window run without a display: status $status, not 1"
grep -q '^bbs-intro: cannot open a window' "$work/window.err" ||
    fail "the installed program does not reach its window program: $(cat "$work/window.err")"

# man renders the page, with its sections, in plain text without warnings.
page=$root/usr/share/man/man6/bbs-intro.6.gz
rendered=$(MANWIDTH=80 MAN_KEEP_FORMATTING= man --warnings -l "$page" 2>"$work/man.err" | col -b)
[ -s "$work/man.err" ] && fail "man -l warns: $(cat "$work/man.err")"
for heading in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS "EXIT STATUS" FILES EXAMPLES; do
    printf '%s\n' "$rendered" | grep -q "^$heading" || fail "the rendered man page has no $heading section"
done
printf '%s\n' "$rendered" | grep -q "bbs-intro $version" || fail "the rendered man page does not carry version $version"

desktop-file-validate "$root/usr/share/applications/io.github.bbs_intro.BbsIntro.desktop" ||
    fail "desktop-file-validate on the installed entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.bbs_intro.BbsIntro.metainfo.xml" >"$work/as.log" 2>&1 ||
    fail "appstreamcli validate --no-net on the installed metainfo: $(cat "$work/as.log")"

# The completions, loaded as the shells load them, answer.
bash_complete() {
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _bbs_intro; echo "${COMPREPLY[*]}"' \
        _ "$root/usr/share/bash-completion/completions/bbs-intro" "$@"
}
[ "$(bash_complete bbs-intro --asp)" = "--aspect" ] || fail "bash: '--asp' completes to '$(bash_complete bbs-intro --asp)'"
[ "$(bash_complete bbs-intro --filter '')" = "sharp nearest crt" ] || fail "bash: --filter values: '$(bash_complete bbs-intro --filter '')'"
[ "$(bash_complete bbs-intro --colors=2)" = "256 24bit" ] || fail "bash: --colors=2 values: '$(bash_complete bbs-intro --colors=2)'"
fish_complete() {
    fish --no-config -c "source '$root/usr/share/fish/vendor_completions.d/bbs-intro.fish'; complete -C '$1'" | cut -f1 | sort | tr '\n' ' '
}
[ "$(fish_complete 'bbs-intro --head')" = "--headless " ] || fail "fish: '--head' completes to '$(fish_complete 'bbs-intro --head')'"
[ "$(fish_complete 'bbs-intro --aspect ')" = "4:3 square " ] || fail "fish: --aspect values: '$(fish_complete 'bbs-intro --aspect ')'"
zsh_complete() {
    rm -f "$work/zsh.out"
    zsh -f "$(dirname "$0")/zsh_complete.zsh" "$root/usr/share/zsh/vendor-completions" "$work/zsh.out" "$1" &&
        sort -u "$work/zsh.out" | grep . | tr '\n' ' '
}
[ "$(zsh_complete 'bbs-intro --head')" = "--headless " ] || fail "zsh: '--head' completes to '$(zsh_complete 'bbs-intro --head')'"
[ "$(zsh_complete 'bbs-intro --aspect ')" = "4:3 square " ] || fail "zsh: --aspect values: '$(zsh_complete 'bbs-intro --aspect ')'"

# Removed again, nothing of it is left.
"${dpkg_root[@]}" --purge bbs-intro-video bbs-intro >"$work/dpkg.log" 2>&1 || fail "dpkg --purge: $(cat "$work/dpkg.log")"
left=$(find "$root/usr" -type f 2>/dev/null)
[ -z "$left" ] || fail "files left after dpkg --purge: $left"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "PASS: $(basename "$deb") ($(printf '%s\n' "$expected_files" | wc -l) files) and $(basename "$video_deb"): installed, used and removed in a throwaway root"
