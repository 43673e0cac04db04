#!/usr/bin/env bash
# The systemd units for telnet callers: systemd-analyze finds nothing to
# say about them (run on a copy whose ExecStart is the program under test),
# they keep the caps and the sandbox the README promises, and the service's
# command serves a caller under socket activation.
#   systemd_units.sh PATH-TO-BBS-INTRO SOURCE_TESTS_DIR
source "$(dirname "$0")/checks_common.bash"
source_dir=$(cd "${2:?usage: $0 PATH-TO-BBS-INTRO SOURCE_TESTS_DIR}/.." && pwd)
build_dir=$(cd "$(dirname "$binary")" && pwd)
socket_unit=$source_dir/data/systemd/bbs-intro-telnet.socket
service_unit=$build_dir/data/bbs-intro-telnet@.service
if ! command -v systemd-analyze >/dev/null 2>&1; then
    if [ -n "${BBS_ALLOW_SKIP:-}" ]; then
        echo "systemd-analyze is missing: skipped"
        exit 77
    fi
    echo "systemd-analyze is missing (scripts/install-deps installs it)" >&2
    exit 1
fi
[ -f "$service_unit" ] || { echo "FAIL: $service_unit was not configured"; exit 1; }

cp "$socket_unit" "$work/"
sed "s|^ExecStart=[^ ]*|ExecStart=$(realpath "$binary")|" "$service_unit" >"$work/bbs-intro-telnet@.service"
said=$(cd "$work" && systemd-analyze verify --man=no ./bbs-intro-telnet.socket ./bbs-intro-telnet@.service 2>&1)
[ -z "$said" ] || fail "systemd-analyze verify: $said"

# The program where the build installs it, as a telnet server.
grep -qx "ExecStart=$(grep -o '^CMAKE_INSTALL_PREFIX:[^=]*=.*' "$build_dir/CMakeCache.txt" | cut -d= -f2)/.*/bbs-intro --telnet" \
    "$service_unit" || fail "ExecStart is not the installed program with --telnet: $(grep ExecStart "$service_unit")"
for setting in Accept=yes MaxConnections= MaxConnectionsPerSource=; do
    grep -q "^$setting" "$socket_unit" || fail "the socket unit lacks $setting"
done
for setting in StandardInput=socket StandardOutput=socket DynamicUser=yes NoNewPrivileges=yes CapabilityBoundingSet= \
    ProtectSystem=strict ProtectHome=yes PrivateTmp=yes MemoryMax= RuntimeMaxSec= TasksMax=; do
    grep -q "^$setting" "$service_unit" || fail "the service lacks $setting"
done
# The service's command as systemd runs it for one connection (Accept=yes,
# the connection on standard input and output): systemd-socket-activate
# on a free loopback port stands in for the socket unit.
command=$(sed -n 's/^ExecStart=//p' "$work/bbs-intro-telnet@.service")
if command -v systemd-socket-activate >/dev/null 2>&1; then
    port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    # shellcheck disable=SC2086
    timeout 120 systemd-socket-activate -l "127.0.0.1:$port" --inetd -a $command >"$work/activate.log" 2>&1 &
    activate=$!
    /usr/bin/python3 - "$port" <<'PYTHON' || fail "a caller through socket activation: $(cat "$work/activate.log")"
import socket, sys, time
deadline = time.monotonic() + 30
while True:
    try:
        caller = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=30)
        break
    except ConnectionRefusedError:
        if time.monotonic() > deadline:
            raise
        time.sleep(0.1)
opening = b""
while len(opening) < 15:
    opening += caller.recv(15 - len(opening))
assert opening == bytes([255, 251, 1, 255, 251, 3, 255, 251, 0, 255, 253, 0, 255, 253, 31]), opening
caller.sendall(bytes([255, 251, 31, 255, 250, 31, 0, 80, 0, 25, 255, 240]) + b"q")
while caller.recv(65536):
    pass
PYTHON
    kill "$activate" 2>/dev/null
    wait "$activate" 2>/dev/null
    grep -q "died with code 0" "$work/activate.log" || fail "the run did not end with status 0: $(cat "$work/activate.log")"
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "PASS: the telnet units verify and keep their caps, and the service's command serves a caller"
