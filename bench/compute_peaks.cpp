// The machine's multiply-add peaks: independent chains of vector multiply-adds on every thread, no
// memory traffic. Floats: AVX2 FMA (256 bits), AVX-512 FMA and AVX-512 BF16 dot products. Integers, by
// the sequences the quantised products use: AVX2 pairs of 16-bit values (vpmaddwd, vpaddd), AVX2 bytes
// (vpmaddubsw, vpmaddwd, vpaddd) and AVX-512 VNNI bytes (vpdpbusd). Each where the processor has it.
#include "compute_peaks.h"

#include <immintrin.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace velmora::bench {
namespace {

constexpr std::uint64_t kIterations = 50'000'000;
constexpr int kChains = 10;  // enough to hide the latency on two ports
// The chains must stay in registers: a loop over an array left rolled keeps them in memory, and every
// multiply-add then waits on a store and a load (that measured a quarter of the real peak); each
// chain loop below is unrolled whole.

// Runs chain(sink) on `threads` threads; `perIteration` multiply-adds per iteration of each.
template <class Chain>
double measure(unsigned threads, double perIteration, Chain chain) {
    std::vector<std::thread> workers;
    std::vector<float> sinks(threads);
    const auto started = std::chrono::steady_clock::now();
    for (unsigned t = 0; t < threads; ++t) workers.emplace_back([&, t] { sinks[t] = chain(); });
    for (auto& w : workers) w.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    volatile float keep = 0;
    for (float s : sinks) keep = keep + s;
    return double(threads) * double(kIterations) * perIteration / seconds;
}

__attribute__((target("avx2,fma"))) float avx2Chain() {
    __m256 acc[kChains];
    const __m256 a = _mm256_set1_ps(1.0000001f), b = _mm256_set1_ps(1e-7f);
    for (int c = 0; c < kChains; ++c) acc[c] = _mm256_set1_ps(float(c + 1) * 1e-7f);
    for (std::uint64_t i = 0; i < kIterations; ++i) {
#pragma GCC unroll kChains
        for (int c = 0; c < kChains; ++c) acc[c] = _mm256_fmadd_ps(acc[c], a, b);
    }
    float sum = 0;
    for (int c = 0; c < kChains; ++c) sum += _mm256_cvtss_f32(acc[c]);
    return sum;
}

__attribute__((target("avx512f"))) float avx512Chain() {
    __m512 acc[kChains];
    const __m512 a = _mm512_set1_ps(1.0000001f), b = _mm512_set1_ps(1e-7f);
    for (int c = 0; c < kChains; ++c) acc[c] = _mm512_set1_ps(float(c + 1) * 1e-7f);
    for (std::uint64_t i = 0; i < kIterations; ++i) {
#pragma GCC unroll kChains
        for (int c = 0; c < kChains; ++c) acc[c] = _mm512_fmadd_ps(acc[c], a, b);
    }
    float sum = 0;
    for (int c = 0; c < kChains; ++c) sum += _mm512_cvtss_f32(acc[c]);
    return sum;
}

// Each dot-product instruction does 32 multiply-adds: pairs of BF16 values into 16 FP32 sums.
__attribute__((target("avx512f,avx512bf16"))) float bf16Chain() {
    __m512 acc[kChains];
    const __m512bh a = _mm512_cvtne2ps_pbh(_mm512_set1_ps(1e-3f), _mm512_set1_ps(1e-3f));
    for (int c = 0; c < kChains; ++c) acc[c] = _mm512_set1_ps(float(c + 1));
    for (std::uint64_t i = 0; i < kIterations; ++i) {
#pragma GCC unroll kChains
        for (int c = 0; c < kChains; ++c) acc[c] = _mm512_dpbf16_ps(acc[c], a, a);
    }
    float sum = 0;
    for (int c = 0; c < kChains; ++c) sum += _mm512_cvtss_f32(acc[c]);
    return sum;
}

// Integer chains feed each sum back into its own products, so no product is the same every iteration
// (the compiler would take one that is out of the loop).
__attribute__((target("avx2"))) float integerSink(const __m256i* acc) {
    int sum = 0;
    for (int c = 0; c < kChains; ++c) sum += _mm256_extract_epi32(acc[c], 0);
    return float(sum);
}

// Each vpmaddwd does 16 multiply-adds: pairs of 16-bit values into 8 32-bit sums. With `bytes`, each
// vpmaddubsw does 32 (unsigned by signed bytes into 16 16-bit sums of pairs), which vpmaddwd then widens
// in pairs before they are added.
template <bool bytes>
__attribute__((target("avx2"))) float integerChain() {
    __m256i acc[kChains];
    const __m256i b = bytes ? _mm256_set1_epi8(3) : _mm256_set1_epi16(3), ones = _mm256_set1_epi16(1);
    for (int c = 0; c < kChains; ++c) acc[c] = _mm256_set1_epi32(c + 1);
    for (std::uint64_t i = 0; i < kIterations; ++i) {
#pragma GCC unroll kChains
        for (int c = 0; c < kChains; ++c) {
            const __m256i products = bytes ? _mm256_madd_epi16(_mm256_maddubs_epi16(acc[c], b), ones) : _mm256_madd_epi16(acc[c], b);
            acc[c] = _mm256_add_epi32(acc[c], products);
        }
    }
    return integerSink(acc);
}

// Each vpdpbusd does 64 multiply-adds: unsigned by signed bytes, four into each of 16 32-bit sums.
__attribute__((target("avx512f,avx512vnni"))) float vnniChain() {
    __m512i acc[kChains];
    const __m512i b = _mm512_set1_epi8(3);
    for (int c = 0; c < kChains; ++c) acc[c] = _mm512_set1_epi32(c + 1);
    for (std::uint64_t i = 0; i < kIterations; ++i) {
#pragma GCC unroll kChains
        for (int c = 0; c < kChains; ++c) acc[c] = _mm512_dpbusd_epi32(acc[c], acc[c], b);
    }
    int sum = 0;
    for (int c = 0; c < kChains; ++c) sum += _mm512_cvtsi512_si32(acc[c]);
    return float(sum);
}

}  // namespace

double fmaPeakPerSecond(unsigned threads) {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return 0;
    return measure(threads, kChains * 8, avx2Chain);
}
double avx512PeakPerSecond(unsigned threads) {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx512f")) return 0;
    return measure(threads, kChains * 16, avx512Chain);
}
double bfloat16PeakPerSecond(unsigned threads) {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512bf16")) return 0;
    return measure(threads, kChains * 32, bf16Chain);
}
double pairProductPeakPerSecond(unsigned threads) {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2")) return 0;
    return measure(threads, kChains * 16, integerChain<false>);
}
double byteProductPeakPerSecond(unsigned threads) {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2")) return 0;
    return measure(threads, kChains * 32, integerChain<true>);
}
double vnniPeakPerSecond(unsigned threads) {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512vnni")) return 0;
    return measure(threads, kChains * 64, vnniChain);
}

}  // namespace velmora::bench
