#!/usr/bin/env bash
# Your own texts and a config file, as a user meets them: the texts change
# the picture, the config file sits under the command line, and refusals
# and config errors end with status 2 and one line that says where.
source "$(dirname "${BASH_SOURCE[0]}")/checks_common.bash" "$@"
mkdir -p "$work/none" "$work/xdg/bbs-intro" "$work/home/.config/bbs-intro"
# No config file unless a case makes one.
export XDG_CONFIG_HOME=$work/none HOME=$work/none

shot() { # NAME ARGS...: a screenshot after 600 iterations
    local name=$1
    shift
    "$binary" --headless --iterations 600 --screenshot "$work/$name.png" "$@" </dev/null || fail "run $name: $*"
}

shot default
shot own --banner '╔═ The Rusty Modem ═╗ +1-555-0123' --credit-line-2 'SysOp: Grüßi'
cmp -s "$work/default.png" "$work/own.png" && fail "--banner and --credit-line-2 changed nothing"

# The config file in $XDG_CONFIG_HOME gives the same picture as the options.
{
    echo "# my board"
    echo "banner = ╔═ The Rusty Modem ═╗ +1-555-0123"
    echo "credit-line-2 = SysOp: Grüßi"
    echo "speed = 100"
    echo "fullscreen = yes"
} >"$work/xdg/bbs-intro/config"
XDG_CONFIG_HOME=$work/xdg shot from_xdg
cmp -s "$work/own.png" "$work/from_xdg.png" || fail "the config file's texts differ from the same options"
# Without XDG_CONFIG_HOME it is ~/.config/bbs-intro/config.
cp "$work/xdg/bbs-intro/config" "$work/home/.config/bbs-intro/config"
env -u XDG_CONFIG_HOME HOME="$work/home" "$binary" --headless --iterations 600 --screenshot "$work/from_home.png" \
    </dev/null || fail "run with ~/.config"
cmp -s "$work/own.png" "$work/from_home.png" || fail "~/.config/bbs-intro/config was not read"
# --config names another file; the command line wins over it.
echo "banner = from the file" >"$work/other"
shot named --config "$work/other" --banner '╔═ The Rusty Modem ═╗ +1-555-0123' --credit-line-2 'SysOp: Grüßi'
cmp -s "$work/own.png" "$work/named.png" || fail "the command line did not win over --config"

expect_refusal() { # PATTERN ARGS...: status 2, one line that matches, no picture
    local pattern=$1
    shift
    rm -f "$work/refused.png"
    "$binary" --headless --screenshot "$work/refused.png" "$@" </dev/null >"$work/out" 2>"$work/err"
    local status=$?
    [ "$status" -eq 2 ] || fail "$*: status $status, expected 2"
    head -n 1 "$work/err" | grep -qF -- "$pattern" || fail "$*: expected '$pattern', got: $(cat "$work/err")"
    [ "$(grep -c 'bbs-intro:' "$work/err")" -eq 1 ] || fail "$*: expected one error line, got: $(cat "$work/err")"
    [ -s "$work/out" ] && fail "$*: wrote to stdout"
    [ -e "$work/refused.png" ] && fail "$*: still wrote the screenshot"
}
expect_refusal "bbs-intro: --banner: the text holds '€' (U+20AC), which has no code page 437 form" --banner 'Only 5 €'
expect_refusal "is 81 characters long" --credit-line-1 "$(printf '%081d' 0)"
expect_refusal "control character U+0009" --banner "$(printf 'a\tb')"
expect_refusal "$work/missing: No such file or directory" --config "$work/missing"
expect_refusal "$work: not a regular file" --config "$work"
expect_refusal "'$work/missing\\x1b]2;owned\\x07': No such file or directory" \
    --config "$work/missing$(printf '\033]2;owned\007')"
printf 'speed = 100\n\n# fine so far\nspeeed = 10\n' >"$work/typo"
expect_refusal "bbs-intro: $work/typo:4: unknown key 'speeed'" --config "$work/typo"
printf 'screenshot = /tmp/elsewhere.png\n' >"$work/paths"
expect_refusal "$work/paths:1: 'screenshot' cannot be set in a config file" --config "$work/paths"
# A broken default file stops the run too, and says which file.
echo "aspect = 16:9" >"$work/xdg/bbs-intro/config"
XDG_CONFIG_HOME=$work/xdg expect_refusal "$work/xdg/bbs-intro/config:1: invalid aspect '16:9'"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "texts and config: all checks passed"
