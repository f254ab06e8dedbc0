// Prints the speed of one matrix-vector product per tensor type and of prefill and decode on a small
// random model. Run: build/bench/lm/bench_lm
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "lm/kernels.h"
#include "lm/kv_cache.h"
#include "lm/transformer.h"
#include "support/tiny_model.h"

namespace {

using namespace velmora::lm;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void benchMatVec() {
    constexpr std::size_t kRows = 2048, kColumns = 2048;
    std::printf("matVec %zux%zu (ms per product, weight GB/s)\n", kRows, kColumns);
    std::mt19937 random(1);
    std::vector<float> x(kColumns, 0.5f), y(kRows);
    for (std::uint32_t number : {0u, 1u, 30u, 8u, 2u, 3u, 6u, 7u, 12u, 13u, 14u}) {
        const auto traits = *tensorTypeTraits(number);
        const std::size_t rowBytes = kColumns / traits.blockValues * traits.blockBytes;
        std::vector<std::byte> data(rowBytes * kRows);
        for (auto& b : data) b = std::byte(random() & 0x3b);   // keeps half-precision scales finite
        const WeightMatrix w{static_cast<TensorType>(number), data.data(), kColumns, kRows, rowBytes};
        int repeats = 0;
        const auto start = Clock::now();
        while (seconds(start) < 0.3) { kernels().matVec(w, x.data(), y.data()); ++repeats; }
        const double each = seconds(start) / repeats;
        std::printf("  %-5s %8.3f ms  %6.2f GB/s\n", traits.name, each * 1e3, static_cast<double>(data.size()) / each / 1e9);
    }
}

void benchModel(TensorType type, const char* label) {
    test::TinyModelSpec spec;
    spec.architecture = "llama";
    spec.embedding = 512;
    spec.layers = 4;
    spec.heads = 8;
    spec.kvHeads = 2;
    spec.headDim = 64;
    spec.feedForward = 1408;
    spec.vocabulary = 4096;
    spec.matrixType = type;
    const auto bytes = test::buildTinyModel(spec).writer.bytes();
    const auto file = GgufFile::parse(bytes);
    const Transformer transformer(file, 256);
    KvCache cache(transformer.config(), 256);
    Activations activations(transformer.config(), 256);
    constexpr int kPrompt = 64, kDecode = 64;
    auto start = Clock::now();
    for (int i = 0; i < kPrompt; ++i) transformer.forward(i % 4096, cache, activations);
    const double prefill = seconds(start);
    start = Clock::now();
    for (int i = 0; i < kDecode; ++i) transformer.forward((i * 7) % 4096, cache, activations);
    const double decode = seconds(start);
    std::printf("  %-5s prefill %7.1f tokens/s   decode %7.1f tokens/s   (%.1f MB of weights)\n", label,
                kPrompt / prefill, kDecode / decode, static_cast<double>(bytes.size()) / 1e6);
}

}  // namespace

int main() {
    benchMatVec();
    std::printf("llama-shaped model, 4 layers of width 512, vocabulary 4096, one thread\n");
    benchModel(TensorType::f32, "F32");
    benchModel(TensorType::f16, "F16");
    benchModel(TensorType::q8_0, "Q8_0");
    return 0;
}
