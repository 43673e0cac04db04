#!/usr/bin/python3
"""What an installation ships beside the program, checked from the build tree.

    check_data.py BINARY SOURCE_DIR BUILD_DIR

- The man page is lint-clean (mandoc -Tlint, groff -ww), carries the version
  that --version prints, and documents every option that --help lists, and
  no option that --help does not.
- The desktop entry passes desktop-file-validate, the metainfo passes
  appstreamcli validate with and without --no-net, names the same version
  and no placeholder address.
- The bash, zsh and fish completions parse, offer exactly the options of
  --help, and for an option whose values --help lists as a|b|c, offer those.
- The icons are PNGs of their hicolor size.

Every tool is required: a missing one is a failure, not a skip.
"""

import os
import re
import shutil
import struct
import subprocess
import sys

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def run(command, **kwargs):
    """Run command; return (status, stdout + stderr)."""
    if shutil.which(command[0]) is None:
        fail("%s is not installed (scripts/install-deps installs it)" % command[0])
        return None, ""
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    return result.returncode, result.stdout + result.stderr


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


OPTION = re.compile(r"(?<![\w-])(--[a-z][a-z0-9-]*|--(?=[\s,.)])|-[a-zA-Z](?![\w-]))")
# "  --aspect 4:3|square    ..." : an option with a list of literal values.
CHOICES = re.compile(r"^\s+(?:-\w, )?(--[a-z][a-z0-9-]*)(?:, --[a-z][a-z0-9-]*)*[ =]((?:[a-z0-9:]+\|)+[a-z0-9:]+)\s")


def help_options(help_text):
    """The options that --help names (its option column and its prose)."""
    return set(OPTION.findall(help_text))


def help_choices(help_text):
    """{option: [values]} for the options whose values are all literal."""
    choices = {}
    for line in help_text.splitlines():
        match = CHOICES.match(line)
        if match:
            values = [v for v in match.group(2).split("|") if not re.search(r"[A-Z]", v)]
            if values:
                choices.setdefault(match.group(1), values)
    return choices


def check_man_page(build_dir, options, version):
    page = os.path.join(build_dir, "data", "bbs-intro.6")
    status, output = run(["mandoc", "-Tlint", "-W", "warning", page])
    if status is not None and (status != 0 or output.strip()):
        fail("mandoc -Tlint on the man page:\n" + output)
    status, output = run(["groff", "-ww", "-z", "-man", page])
    if status is not None and (status != 0 or output.strip()):
        fail("groff -ww on the man page:\n" + output)
    source = read(page)
    if not re.search(r'^\.TH BBS-INTRO 6 "\d{4}-\d\d-\d\d" "bbs-intro %s"' % re.escape(version), source, re.M):
        fail("the man page's .TH line does not carry version %s" % version)
    # roff writes a minus as \- ; options are those in bold or in .TP lines.
    named = set(OPTION.findall(source.replace("\\-", "-").replace("\\fB", " ").replace("\\fR", " ")))
    named = {n for n in named if n.startswith("--") or n in options}
    for option in sorted(options - named):
        fail("the man page does not document %s" % option)
    for option in sorted(named - options):
        fail("the man page documents %s, which --help does not list" % option)


def check_desktop_and_metainfo(source_dir, build_dir, version, options):
    desktop = os.path.join(source_dir, "data", "io.github.bbs_intro.BbsIntro.desktop")
    status, output = run(["desktop-file-validate", desktop])
    if status is not None and (status != 0 or output.strip()):
        fail("desktop-file-validate:\n" + output)
    entry = read(desktop)
    # The window belongs to bbs-intro-window (its WM_CLASS); docks match it
    # to this entry, and so to its icon, through StartupWMClass.
    for line in ("Exec=bbs-intro", "Icon=bbs-intro", "Terminal=false", "StartupWMClass=bbs-intro-window"):
        if not re.search("^%s$" % re.escape(line), entry, re.M):
            fail("the desktop entry lacks %s" % line)

    # Every Exec (the entry's and its actions') runs bbs-intro with options it has.
    for command in re.findall(r"^Exec=(.*)$", entry, re.M):
        words = command.split()
        if words[0] != "bbs-intro":
            fail("the desktop entry runs %s" % words[0])
        for word in words[1:]:
            if word.startswith("-") and word.split("=")[0] not in options:
                fail("the desktop entry runs bbs-intro with %s, which --help does not list" % word)

    metainfo = os.path.join(build_dir, "data", "io.github.bbs_intro.BbsIntro.metainfo.xml")
    # With the network too: what it names must not make it fail, reachable
    # or not (offline, the addresses cannot be looked at).
    for network in (["--no-net"], []):
        status, output = run(["appstreamcli", "validate"] + network + ["--explain", metainfo])
        if status is not None and status != 0:
            fail("appstreamcli validate %s:\n%s" % (" ".join(network), output))
    text = read(metainfo)
    if '<release version="%s" date="' % version not in text:
        fail("the metainfo's release is not version %s" % version)
    if "@" in text:
        fail("the metainfo has an unconfigured @VARIABLE@")
    # No placeholder address: what the project has no address for is left out.
    placeholder = re.search(r"[\w.-]*\bexample\.(?:org|com|net)\b", text)
    if placeholder:
        fail("the metainfo names the placeholder address %s" % placeholder.group(0))


def bash_options(text):
    match = re.search(r'local options="([^"]*)"', text)
    return set(match.group(1).split()) if match else set()


def bash_choices(text, option):
    match = re.search(r"^\s+%s(?:\s*\|[^)]*)?\)\n\s+COMPREPLY=\(\$\(compgen -W '([^']*)'" % re.escape(option),
                      text, re.M)
    return set(match.group(1).split()) if match else set()


def zsh_options(text):
    names = set()
    for entry in re.findall(r"'(?:\([^)]*\))?([^'\[]+)\[", text):
        names.add(entry.rstrip("="))
    for group in re.findall(r"\{([^}]*)\}'\[", text):
        names.update(group.split(","))
    return {n.strip() for n in names if n.strip()}


def zsh_choices(text, option):
    match = re.search(r"%s=?\[[^\]]*\]:[^:]*:\(([^)]*)\)" % re.escape(option), text)
    return set(match.group(1).replace("\\:", ":").split()) if match else set()


def fish_options(text):
    names = set()
    for line in text.splitlines():
        names.update("--" + n for n in re.findall(r"(?:^|\s)-l (\S+)", line))
        names.update("-" + n for n in re.findall(r"(?:^|\s)-s (\S+)", line))
    return names


def fish_choices(text, option):
    for line in text.splitlines():
        if re.search(r"(?:^|\s)-l %s(?:\s|$)" % re.escape(option[2:]), line):
            match = re.search(r"-a '([^']*)'", line)
            return set(match.group(1).split()) if match else set()
    return set()


def check_completions(source_dir, options, choices):
    directory = os.path.join(source_dir, "data", "completions")
    files = {
        "bash": (os.path.join(directory, "bbs-intro.bash"), ["bash", "-n"], bash_options, bash_choices),
        "zsh": (os.path.join(directory, "_bbs-intro"), ["zsh", "-n"], zsh_options, zsh_choices),
        "fish": (os.path.join(directory, "bbs-intro.fish"), ["fish", "--no-execute"], fish_options, fish_choices),
    }
    for shell, (path, syntax_check, offered_options, offered_choices) in files.items():
        status, output = run(syntax_check + [path])
        if status is not None and status != 0:
            fail("%s does not parse its completion:\n%s" % (shell, output))
        text = read(path)
        offered = offered_options(text)
        # fish has no word for "--": it ends the options by itself.
        expected = options - {"--"} if shell == "fish" else options
        for option in sorted(expected - offered):
            fail("the %s completion does not offer %s" % (shell, option))
        for option in sorted(offered - options):
            fail("the %s completion offers %s, which --help does not list" % (shell, option))
        for option, values in sorted(choices.items()):
            missing = set(values) - offered_choices(text, option)
            if missing:
                fail("the %s completion of %s lacks %s" % (shell, option, " ".join(sorted(missing))))


def check_icons(build_dir):
    root = os.path.join(build_dir, "icons", "hicolor")
    sizes = sorted(os.listdir(root)) if os.path.isdir(root) else []
    if not sizes:
        fail("no icons under %s" % root)
    for size in sizes:
        path = os.path.join(root, size, "apps", "bbs-intro.png")
        with open(path, "rb") as f:
            head = f.read(24)
        if head[:8] != b"\x89PNG\r\n\x1a\n":
            fail("%s is not a PNG" % path)
            continue
        width, height = struct.unpack(">II", head[16:24])
        if "%dx%d" % (width, height) != size:
            fail("%s is %dx%d" % (path, width, height))


def main():
    binary, source_dir, build_dir = sys.argv[1:4]
    help_text = subprocess.run([binary, "--help"], capture_output=True, text=True, check=True).stdout
    version = subprocess.run([binary, "--version"], capture_output=True, text=True,
                             check=True).stdout.split()[-1]
    options = help_options(help_text)
    choices = help_choices(help_text)
    if "--help" not in options or not choices:
        fail("could not read the options from --help")

    check_man_page(build_dir, options, version)
    check_desktop_and_metainfo(source_dir, build_dir, version, options)
    check_completions(source_dir, options, choices)
    check_icons(build_dir)
    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("man page, desktop entry, metainfo, completions and icons agree with --help (%d options)"
          % len(options))
    return 0


if __name__ == "__main__":
    sys.exit(main())
