# Sourced by scripts/test.sh --sanitize and scripts/fuzz.sh: the one build both use, in
# build-asan/. clang with AddressSanitizer and UndefinedBehaviorSanitizer, and libFuzzer's
# coverage in every object with the fuzz targets built beside the tests, so fuzzing after the
# tests compiles nothing again.
sanitizer_dir="$root/build-asan"
sanitizer_args=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVELMORA_SANITIZE=ON -DVELMORA_FUZZ=ON
                -DCMAKE_BUILD_TYPE=Debug -DVELMORA_BENCH=OFF)
if [[ -n "${CI:-}" ]]; then sanitizer_args+=(-DVELMORA_WERROR=ON); fi
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# oneDNN is not built with the sanitizers; on processors with AMX its AMX convolutions crash
# while being made, now and then, under ASan's allocator (never in the plain build). Below AMX
# it runs the same BF16 products.
export ONEDNN_MAX_CPU_ISA=AVX512_CORE_BF16
