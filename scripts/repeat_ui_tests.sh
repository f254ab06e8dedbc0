#!/usr/bin/env bash
# Runs every ui entry (the view test shards, qmllint, the AT-SPI drives) of the plain build over
# and over, each up to N times (default 200), as many at once as the machine has cores, and
# stops at the first failure. Core dumps are on, for a fault that comes rarely (one while a test
# program exits, say): read them with gdb. Not part of CI.
#   scripts/repeat_ui_tests.sh [runs]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-200}"
"$root/scripts/build.sh" "$root/build"
ulimit -c unlimited 2>/dev/null || echo "repeat_ui_tests: core dumps could not be turned on"
echo "repeat_ui_tests: cores go where /proc/sys/kernel/core_pattern says: $(cat /proc/sys/kernel/core_pattern)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$root/build" -R '^ui' -j "$(nproc)" --timeout 900 --repeat until-fail:"$runs" --output-on-failure
