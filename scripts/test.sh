#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   scripts/test.sh              normal build in build/
#   scripts/test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
# The plain build also builds the benchmarks (without running them), so they keep compiling; the
# sanitizer build leaves them out: their figures mean nothing there.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
source "$root/scripts/stage_times.sh"

dir="$root/build"; args=()
if [[ "${1:-}" == "--sanitize" ]]; then
  dir="$root/build-asan"; args+=(-DVELMORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DVELMORA_BENCH=OFF)
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  # oneDNN is not built with the sanitizers; on processors with AMX its AMX convolutions crash
  # while being made, now and then, under ASan's allocator (never in the plain build). Below AMX
  # it runs the same BF16 products.
  export ONEDNN_MAX_CPU_ISA=AVX512_CORE_BF16
fi
if [[ -n "${CI:-}" ]]; then args+=(-DVELMORA_WERROR=ON); fi
stage build "$root/scripts/build.sh" "$dir" "${args[@]}"

export QT_QPA_PLATFORM=offscreen
stage ctest ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 600
