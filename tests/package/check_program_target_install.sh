#!/usr/bin/env bash
# The README's install line after a build of the program target alone (what
# scripts/run builds): a fresh build tree of the sources with the program
# preset's options, `cmake --build --target bbs-intro`, then everything
# check_install.sh checks of `cmake --install` from it.
#   check_program_target_install.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
# Unoptimised: the build is here to be installed, not run for long.
if ! cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DBBS_BUILD_TESTS=OFF \
    -DBBS_BUILD_BENCHMARKS=OFF >"$build/configure.log" 2>&1; then
    cat "$build/configure.log"
    echo "FAIL: the program's build tree could not be configured"
    exit 1
fi
if ! cmake --build "$build" --target bbs-intro -j 2 >"$build/build.log" 2>&1; then
    tail -n 30 "$build/build.log"
    echo "FAIL: the program target did not build"
    exit 1
fi
exec bash "$(dirname "$0")/check_install.sh" "$build"
