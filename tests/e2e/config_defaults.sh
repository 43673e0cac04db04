#!/usr/bin/env bash
# The default config files as they are found on real machines: one that
# cannot be read is passed over with one line, a relative HOME is no home,
# the system-wide file sits under the user's and the command line, a comment
# after a value stays out of it, a size meant for screenshots that a video
# cannot take names its line, and invisible characters in a message are
# written out.
source "$(dirname "${BASH_SOURCE[0]}")/checks_common.bash" "$@"
binary=$(realpath "$binary")
mkdir -p "$work/none"
export XDG_CONFIG_HOME=$work/none HOME=$work/none XDG_CONFIG_DIRS=$work/none

shot() { # NAME ARGS...: a screenshot after 600 iterations; stderr in $work/NAME.err
    local name=$1
    shift
    "$binary" --headless --iterations 600 --screenshot "$work/$name.png" "$@" </dev/null 2>"$work/$name.err" \
        || fail "run $name: $* ($(cat "$work/$name.err"))"
}
expect_refusal() { # PATTERN ARGS...: status 2, one line that matches
    local pattern=$1
    shift
    "$binary" --headless --iterations 10 "$@" </dev/null >/dev/null 2>"$work/err"
    local status=$?
    [ "$status" -eq 2 ] || fail "$*: status $status, expected 2"
    head -n 1 "$work/err" | grep -qF -- "$pattern" || fail "$*: expected '$pattern', got: $(cat "$work/err")"
}
same() { # A B WHAT: the two pictures are the same
    cmp -s "$work/$1.png" "$work/$2.png" || fail "$3"
}

shot default
shot kiosk --banner KIOSK
shot mine --banner MINE
shot hello --banner HELLO

# Default places that cannot be read: a path through a file, a loop of
# links, a directory. Each: one line that says so, then the run as if there
# were no file.
printf 'a file, not a directory\n' >"$work/a-file"
mkdir -p "$work/loop/bbs-intro" "$work/dir/bbs-intro/config"
ln -s config "$work/loop/bbs-intro/config"
for entry in "through a file|-u XDG_CONFIG_HOME HOME=$work/a-file|$work/a-file/.config/bbs-intro/config: Not a directory" \
    "a loop of links|XDG_CONFIG_HOME=$work/loop|$work/loop/bbs-intro/config: Too many levels of symbolic links" \
    "a directory|XDG_CONFIG_HOME=$work/dir|$work/dir/bbs-intro/config: not a regular file" \
    "a system file through a file|XDG_CONFIG_DIRS=$work/a-file|$work/a-file/bbs-intro/config: Not a directory"; do
    IFS='|' read -r name setting line <<<"$entry"
    # shellcheck disable=SC2086
    env $setting "$binary" --headless --iterations 600 --screenshot "$work/passed.png" </dev/null \
        2>"$work/passed.err"
    status=$?
    [ "$status" -eq 0 ] || fail "$name: status $status, expected 0 ($(cat "$work/passed.err"))"
    [ "$(wc -l <"$work/passed.err")" -eq 1 ] || fail "$name: expected one line, got: $(cat "$work/passed.err")"
    grep -qxF "bbs-intro: $line (config file passed over)" "$work/passed.err" \
        || fail "$name: expected '$line', got: $(cat "$work/passed.err")"
    same default passed "$name: the run was not the default one"
done
# A file named on the command line stays strict.
expect_refusal "$work/a-file/config: Not a directory" --config "$work/a-file/config"

# A relative HOME is no home, wherever the program starts.
mkdir -p "$work/start/home/.config/bbs-intro"
echo "banner = KIOSK" >"$work/start/home/.config/bbs-intro/config"
(cd "$work/start" && HOME=home shot relative-home)
same default relative-home "a relative HOME was taken for a home"

# The system-wide file: the first directory of XDG_CONFIG_DIRS that has one.
mkdir -p "$work/sys1" "$work/sys2/bbs-intro" "$work/sys3/bbs-intro" "$work/user/bbs-intro"
echo "banner = KIOSK" >"$work/sys2/bbs-intro/config"
echo "banner = NOT THIS ONE" >"$work/sys3/bbs-intro/config"
XDG_CONFIG_DIRS="relative:$work/sys1:$work/sys2:$work/sys3" shot system
same kiosk system "the system-wide config file was not read"
# The user's file wins over it, and the command line over both.
echo "banner = MINE" >"$work/user/bbs-intro/config"
XDG_CONFIG_DIRS=$work/sys2 XDG_CONFIG_HOME=$work/user shot user
same mine user "the user's config file did not win over the system's"
XDG_CONFIG_DIRS=$work/sys2 XDG_CONFIG_HOME=$work/user shot command-line --banner HELLO
same hello command-line "the command line did not win over the config files"
# A file named with --config is the whole config.
echo "speed = 100" >"$work/named"
XDG_CONFIG_DIRS=$work/sys2 XDG_CONFIG_HOME=$work/user shot named --config "$work/named"
same default named "--config did not take the place of the default files"

# A comment after a value.
printf 'banner = HELLO # my board\n' >"$work/comment"
shot comment --config "$work/comment"
same hello comment "the comment went into the banner"

# A size for screenshots that a video cannot take: the file's line is named.
printf '# screenshots for the web site\nsize = 8192x8192\n' >"$work/big"
"$binary" --headless --iterations 10 --config "$work/big" --record "$work/x.mp4" </dev/null 2>"$work/err"
status=$?
[ "$status" -eq 2 ] || fail "a config size for a video: status $status, expected 2"
grep -qF "bbs-intro: $work/big:2: a video is at most 4096 pixels a side (size = 8192x8192)" "$work/err" \
    || fail "a config size for a video: $(cat "$work/err")"
grep -qF -- "--size" "$work/err" && fail "a config size for a video names --size: $(cat "$work/err")"
shot big-screenshot --config "$work/big" --iterations 10

# Invisible characters that would turn a message around are written out.
override=$(printf '\u202e')
isolate=$(printf '\u2066')
expect_refusal "unknown option '--banner<U+202E>'" "--banner$override"
printf 'speed%s = 1\n' "$isolate" >"$work/isolated"
expect_refusal "$work/isolated:1: unknown key 'speed<U+2066>'" --config "$work/isolated"
expect_refusal "'$work/missing<U+FEFF>': No such file or directory" --config "$work/missing$(printf '\ufeff')"
grep -q "$override\|$isolate" "$work/err" && fail "a raw format character in a message"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "config defaults: all checks passed"
