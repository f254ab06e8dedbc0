#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   scripts/test.sh              normal build in build/
#   scripts/test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build (clang) in build-asan/,
#                                which also builds the fuzz targets (scripts/fuzz.sh runs them)
# The plain build also builds the benchmarks (without running them), so they keep compiling; the
# sanitizer build leaves them out: their figures mean nothing there.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
source "$root/scripts/stage_times.sh"

dir="$root/build"; args=()
if [[ "${1:-}" == "--sanitize" ]]; then
  source "$root/scripts/sanitizer_build.sh"
  dir="$sanitizer_dir"; args=("${sanitizer_args[@]}")
elif [[ -n "${CI:-}" ]]; then
  args+=(-DVELMORA_WERROR=ON)
fi
stage build "$root/scripts/build.sh" "$dir" "${args[@]}"

export QT_QPA_PLATFORM=offscreen
stage ctest ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 600
