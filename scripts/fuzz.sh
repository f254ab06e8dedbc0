#!/usr/bin/env bash
# Builds every libFuzzer target in the sanitizer build (scripts/sanitizer_build.sh) and runs each
# for a bounded time.
#   scripts/fuzz.sh [seconds-per-target]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-30}"
"$root/scripts/setup.sh"
source "$root/scripts/stage_times.sh"
source "$root/scripts/sanitizer_build.sh"
dir="$sanitizer_dir"
cmake -S "$root" -B "$dir" -G Ninja "${sanitizer_args[@]}" >/dev/null
# Only the fuzz targets and the libraries they link; after scripts/test.sh --sanitize, nothing.
stage build cmake --build "$dir" -j "$(nproc)" --target velmora_fuzzers

fuzz_one() {
  local target="$1" name corpus seeds
  name="$(basename "$target")"
  corpus="$dir/corpus/$name"; mkdir -p "$corpus"
  seeds=("$root/fuzz/seeds/$name")
  [[ -d "${seeds[0]}" ]] || seeds=()
  echo "fuzz: $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus" "${seeds[@]}" 2>"$dir/$name.log" \
    || { tail -50 "$dir/$name.log"; echo "fuzz: $name FAILED"; return 1; }
}

# Each target runs on one core: as many at once as there are cores (at most six, for memory).
run_all() {
  shopt -s nullglob
  local target running=0 failed=0 slots
  slots="$(nproc)"; ((slots <= 6)) || slots=6
  for target in "$dir"/fuzz/*/fuzz_*; do
    [[ -x "$target" ]] || continue
    if ((running >= slots)); then
      wait -n || failed=1
      running=$((running - 1))
    fi
    fuzz_one "$target" &
    running=$((running + 1))
  done
  while ((running > 0)); do
    wait -n || failed=1
    running=$((running - 1))
  done
  ((failed == 0)) || return 1
  echo "fuzz: done"
}
stage run run_all
