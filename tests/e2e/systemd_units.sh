#!/usr/bin/env bash
# The systemd units for telnet callers: systemd-analyze finds nothing to
# say about them (run on a copy whose ExecStart is the program under test),
# and they keep the caps and the sandbox the README promises.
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
[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "PASS: the telnet units verify and keep their caps"
