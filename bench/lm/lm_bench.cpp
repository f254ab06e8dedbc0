// Prints the speed of one matrix-vector product per tensor type and of prefill and decode on a small
// random model. Run: build/bench/lm/bench_lm
// `bench_lm hostile` prints instead the time and peak memory of loading model files that claim absurd
// head counts and sending them a few tokens.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <random>
#include <vector>

#include "lm/kernels.h"
#include "lm/kv_cache.h"
#include "lm/runtime.h"
#include "lm/tile_product.h"
#include "lm/transformer.h"
#include "bench_clock.h"
#include "support/hostile_model.h"
#include "support/tiny_model.h"

namespace {

using namespace velmora::lm;
using bench::Clock;
using bench::seconds;

// Only this thread works here, so its own CPU time is the figure.
double cpuSeconds() { return bench::cpuSeconds(CLOCK_THREAD_CPUTIME_ID); }

std::vector<const Kernels*> everyTable() {
    std::vector<const Kernels*> tables = {&referenceKernels()};
    if (const Kernels* k = avx2Kernels()) tables.push_back(k);
    if (const Kernels* k = avx512Kernels()) tables.push_back(k);
    return tables;
}

// One thread, weights in cache: the compute speed of each table's row dot, for one token (decode)
// and for four tokens sharing each weight row (prefill), in billions of multiply-adds per second.
void benchRowDots() {
    constexpr std::size_t kRows = 64, kColumns = 2048;
    std::printf("row dots, %zu rows x %zu columns in cache, one thread (GMAC/s of CPU time: 1 token | %zu tokens)\n", kRows,
                kColumns, kRowDotTokens);
    const auto tables = everyTable();
    std::mt19937 random(1);
    std::vector<float> x(kColumns * kRowDotTokens);
    for (auto& v : x) v = static_cast<float>(random() % 1000) / 500.0f - 1.0f;
    for (std::uint32_t number : {0u, 1u, 30u, 8u, 2u, 3u, 6u, 7u, 12u, 13u, 14u}) {
        const auto type = static_cast<TensorType>(number);
        const auto traits = *tensorTypeTraits(number);
        const std::size_t rowBytes = kColumns / traits.blockValues * traits.blockBytes;
        std::vector<std::byte> data(rowBytes * kRows);
        for (auto& b : data) b = std::byte(random() & 0x3b);   // keeps half-precision scales finite
        const std::size_t stride = activationRowBytes(type, kColumns);
        std::vector<std::byte> activations(stride * kRowDotTokens);
        for (std::size_t t = 0; t < kRowDotTokens; ++t) quantizeActivations(type, x.data() + t * kColumns, kColumns, activations.data() + t * stride);
        std::printf("  %-5s", traits.name);
        for (const Kernels* table : tables) {
            for (std::size_t tokens : {std::size_t{1}, kRowDotTokens}) {
                float out[kRowDotTokens];
                std::size_t products = 0;
                const double start = cpuSeconds();
                while (cpuSeconds() - start < 0.1) {
                    for (std::size_t r = 0; r < kRows; ++r) {
                        table->rowDot[number](data.data() + r * rowBytes, activations.data(), stride, tokens, kColumns, out);
                    }
                    products += kRows * kColumns * tokens;
                }
                const double rate = static_cast<double>(products) / (cpuSeconds() - start) / 1e9;
                if (tokens == 1) std::printf("  %s %6.2f", table->name, rate); else std::printf(" | %6.2f", rate);
            }
        }
        std::printf("\n");
    }
}

// One thread, cache in L2: a decoded token's attention for one head, scores then the weighted sum of
// values, in billions of multiply-adds per second of CPU time.
void benchAttentionRows() {
    constexpr std::size_t kPositions = 640, kHeadDim = 256;
    std::printf("decode attention, one head over %zu positions of %zu values, one thread (GMAC/s: scores | sum, "
                "over floats; then over the cache's halves)\n",
                kPositions, kHeadDim);
    std::mt19937 random(3);
    std::vector<float> keys(kPositions * kHeadDim), query(kHeadDim), scores(kPositions), out(kHeadDim);
    for (auto& v : keys) v = static_cast<float>(random() % 1000) / 500.0f - 1.0f;
    std::vector<std::uint16_t> halves(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) halves[i] = floatToHalf(keys[i]);
    for (auto& v : query) v = static_cast<float>(random() % 1000) / 500.0f - 1.0f;
    std::printf(" ");
    for (const Kernels* table : everyTable()) {
        const auto rate = [&](auto&& work) {
            std::size_t products = 0;
            const double start = cpuSeconds();
            while (cpuSeconds() - start < 0.1) {
                work();
                products += kPositions * kHeadDim;
            }
            return static_cast<double>(products) / (cpuSeconds() - start) / 1e9;
        };
        const double dots = rate([&] { table->dots(query.data(), keys.data(), kHeadDim, kPositions, kHeadDim, scores.data()); });
        const double sums = rate([&] { table->weightedSum(scores.data(), keys.data(), kHeadDim, kPositions, kHeadDim, out.data()); });
        const double halfDots = rate([&] { table->halfDots(query.data(), halves.data(), kHeadDim, kPositions, kHeadDim, scores.data()); });
        const double halfSums =
            rate([&] { table->halfWeightedSum(scores.data(), halves.data(), kHeadDim, kPositions, kHeadDim, out.data()); });
        std::printf("  %s %6.2f | %6.2f; %6.2f | %6.2f", table->name, dots, sums, halfDots, halfSums);
    }
    std::printf("\n");
}

// One thread, 64 tokens of a prompt chunk: the row dots decode uses against decoding the rows to bytes
// once and multiplying them in tiles (and the tiles alone), in billions of multiply-adds per second of
// CPU time.
void benchTiles() {
    constexpr std::size_t kRows = 64, kColumns = 2048, kTokens = 64;
    std::printf("prompt chunk of %zu tokens, %zu rows x %zu columns, one thread (GMAC/s: row dots | decode + tiles (tiles))\n",
                kTokens, kRows, kColumns);
    const auto tables = everyTable();
    std::mt19937 random(2);
    std::vector<float> x(kColumns * kTokens);
    for (auto& v : x) v = static_cast<float>(random() % 1000) / 500.0f - 1.0f;
    std::vector<float> out(kRows * kTokens);
    for (std::uint32_t number : {8u, 2u, 3u, 6u, 7u, 12u, 13u, 14u}) {
        const auto type = static_cast<TensorType>(number);
        const auto traits = *tensorTypeTraits(number);
        const std::size_t rowBytes = kColumns / traits.blockValues * traits.blockBytes;
        std::vector<std::byte> data(rowBytes * kRows);
        for (auto& b : data) b = std::byte(random() & 0x3b);
        const std::size_t stride = activationRowBytes(type, kColumns);
        std::vector<std::byte> activations(stride * kTokens);
        QuantisedTokensBuffer tokens;
        reserveTokens(tokens, kTokens, kColumns);
        for (std::size_t t = 0; t < kTokens; ++t) {
            quantizeActivations(type, x.data() + t * kColumns, kColumns, activations.data() + t * stride);
            quantizeToken(x.data() + t * kColumns, t, tokens);
        }
        DecodedRowsBuffer rows;
        std::printf("  %-5s", traits.name);
        for (const Kernels* table : tables) {
            const auto rate = [&](auto&& work) {
                std::size_t products = 0;
                const double start = cpuSeconds();
                while (cpuSeconds() - start < 0.2) {
                    work();
                    products += kRows * kColumns * kTokens;
                }
                return static_cast<double>(products) / (cpuSeconds() - start) / 1e9;
            };
            const double dots = rate([&] {
                for (std::size_t t = 0; t < kTokens; t += kRowDotTokens) {
                    for (std::size_t r = 0; r < kRows; ++r) {
                        table->rowDot[number](data.data() + r * rowBytes, activations.data() + t * stride, stride,
                                              kRowDotTokens, kColumns, out.data() + r * kTokens + t);
                    }
                }
            });
            const double tiles = rate([&] {
                decodeRows(type, data.data(), rowBytes, kRows, kColumns, rows);
                table->tileProduct(rows.view, tokens.view, out.data(), kRows);
            });
            decodeRows(type, data.data(), rowBytes, kRows, kColumns, rows);
            const double bare = rate([&] { table->tileProduct(rows.view, tokens.view, out.data(), kRows); });
            std::printf("  %s %6.2f | %6.2f (%6.2f)", table->name, dots, tiles, bare);
        }
        std::printf("\n");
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
    Activations activations(transformer.config(), 256, transformer.threads());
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

long peakKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Each file in a child process, so its peak memory is its own: load, then send a prompt for 4 tokens.
void benchHostileShapes() {
    char folderName[] = "/tmp/bench_lm_hostile.XXXXXX";
    if (::mkdtemp(folderName) == nullptr) return;
    const std::filesystem::path folder = folderName;
    std::printf("hostile model files (llama, width 2, one key head), load and 4 tokens, 2 threads\n");
    for (const std::size_t heads : {std::size_t{512}, std::size_t{131072}, std::size_t{524288}}) {
        const auto model = velmora::lm::test::writeHostileModel(folder, {1, heads, 1});
        const auto fileBytes = std::filesystem::file_size(model);
        std::fflush(stdout);
        if (::fork() == 0) {
            const long inherited = peakKilobytes();
            const auto start = Clock::now();
            std::string outcome = "ran";
            try {
                EngineSettings settings;
                settings.modelPath = model.string();
                settings.maxNumTokens = 4096;
                settings.threads = 2;
                auto engine = Engine::create(settings);
                engine->initialize();
                auto conversation = Conversation::create(engine, {});
                conversation->send(Message::fromText(Role::user, "hello"), {}, 4);
            } catch (const LmError& e) {
                outcome = e.what();
            }
            std::printf("  %7zu heads (%.1f MB file): %8.3f s, peak +%6.1f MB: %s\n", heads,
                        static_cast<double>(fileBytes) / 1e6, seconds(start),
                        static_cast<double>(peakKilobytes() - inherited) / 1024.0, outcome.c_str());
            std::fflush(stdout);
            ::_exit(0);
        }
        int status = 0;
        ::wait(&status);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "hostile") == 0) {
        benchHostileShapes();
        return 0;
    }
    benchTiles();
    benchRowDots();
    benchAttentionRows();
    std::printf("llama-shaped model, 4 layers of width 512, vocabulary 4096, one thread\n");
    benchModel(TensorType::f32, "F32");
    benchModel(TensorType::f16, "F16");
    benchModel(TensorType::q8_0, "Q8_0");
    return 0;
}
