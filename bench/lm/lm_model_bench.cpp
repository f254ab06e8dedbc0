// Runtime figures for one GGUF model: load time, prefill speed of a 512-token prompt and of a
// 3,000-token one (with its time to first token), decode speed over 128 tokens, peak resident memory,
// the machine's memory bandwidth and how much of it decode uses, and how fast the decode's weights can be
// read where they lie (both measured after each decode round), the thread pool's hand-offs a decoded token;
// the processor's integer dot-product peak and the prefill products' rate against it.
// With --job it runs one whole job instead and exits: load, a 2,900-token prompt, 128 greedy tokens (the
// comparison script times the whole process).
// Run: lm-bench <model.gguf> [threads (0: all cores)] [context tokens (4096)] [--job]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lm/gguf_file.h"
#include "lm/inference_session.h"
#include "lm/kernels.h"
#include "lm/kv_cache.h"
#include "lm/matrix_product.h"
#include "lm/ops.h"
#include "lm/thread_pool.h"
#include "lm/transformer.h"
#include "bench_clock.h"
#include "compute_peaks.h"
#include "timing.h"

namespace {

using namespace velmora::lm;
using bench::Clock;
using bench::seconds;

// The whole process: the runtime's threads all count.
double cpuSeconds() { return bench::cpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }

double peakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) * 1024.0;
    }
    return 0.0;
}

struct ByteRange {
    const std::byte* data;
    std::size_t bytes;
};

// What one decode step reads of the weights: every matrix a token multiplies once (the per-layer ones of
// Gemma 3n and 4 included), and one row of each table a token looks up.
std::vector<ByteRange> weightsPerToken(const ModelWeights& weights) {
    std::vector<ByteRange> ranges;
    const auto add = [&](const WeightMatrix& w) {
        if (w.data != nullptr && w.rows > 0) ranges.push_back({w.data, w.rows * w.rowBytes});
    };
    const auto row = [&](const WeightMatrix& w) {
        if (w.data != nullptr && w.rows > 0) ranges.push_back({w.data, w.rowBytes});
    };
    row(weights.tokenEmbedding);
    row(weights.perLayerTokenEmbedding);
    add(weights.output);
    add(weights.perLayerModelProjection);
    for (const auto& w : weights.altupProjections) add(w);
    for (const auto& w : weights.altupUnembedProjections) add(w);
    for (const auto& l : weights.layers) {
        for (const WeightMatrix* w : {&l.query, &l.key, &l.value, &l.fusedQkv, &l.attentionOutput, &l.convIn, &l.convOut,
                                      &l.gate, &l.up, &l.fusedGateUp, &l.down, &l.perLayerGate, &l.perLayerProjection,
                                      &l.laurelLeft, &l.laurelRight}) {
            add(*w);
        }
    }
    return ranges;
}

double totalBytes(const std::vector<ByteRange>& ranges) {
    double bytes = 0.0;
    for (const auto& r : ranges) bytes += static_cast<double>(r.bytes);
    return bytes;
}

// Reads exactly those bytes where they lie (the mapped file) on every thread, without arithmetic: the
// most decode could reach from these pages. The best of several passes.
double weightReadBandwidth(const std::vector<ByteRange>& ranges, std::size_t threads) {
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    std::vector<ByteRange> pieces;
    for (const auto& r : ranges) {
        for (std::size_t offset = 0; offset < r.bytes; offset += kPiece) {
            pieces.push_back({r.data + offset, std::min(kPiece, r.bytes - offset)});
        }
    }
    ThreadPool pool(threads);
    std::vector<std::uint64_t> sums(pieces.size());
    double best = 0.0;
    for (int pass = 0; pass < 5; ++pass) {
        const auto start = Clock::now();
        pool.parallelFor(pieces.size(), [&](std::size_t p) {
            std::uint64_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
            const std::byte* data = pieces[p].data;
            std::uint64_t word[4];
            for (std::size_t i = 0; i + 32 <= pieces[p].bytes; i += 32) {
                std::memcpy(word, data + i, 32);
                s0 += word[0];
                s1 += word[1];
                s2 += word[2];
                s3 += word[3];
            }
            sums[p] = s0 + s1 + s2 + s3;
        });
        best = std::max(best, totalBytes(ranges) / seconds(start));
    }
    std::uint64_t total = 0;
    for (auto s : sums) total += s;
    if (total == 42) std::printf(" ");   // keeps the reads
    return best;
}

// Reads a buffer far larger than the caches on every thread; the best of several passes.
double memoryBandwidth(std::size_t threads) {
    constexpr std::size_t kBytes = std::size_t{1} << 30;
    const std::size_t words = kBytes / sizeof(std::uint64_t);
    std::unique_ptr<std::uint64_t[]> buffer(new std::uint64_t[words]);
    ThreadPool pool(threads);
    const std::size_t parts = pool.size() * 4;
    pool.parallelFor(parts, [&](std::size_t p) {
        for (std::size_t i = p * words / parts; i < (p + 1) * words / parts; ++i) buffer[i] = i;
    });
    std::vector<std::uint64_t> sums(parts);
    double best = 0.0;
    for (int pass = 0; pass < 5; ++pass) {
        const auto start = Clock::now();
        pool.parallelFor(parts, [&](std::size_t p) {
            std::uint64_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
            const std::uint64_t* data = buffer.get();
            for (std::size_t i = p * words / parts; i + 4 <= (p + 1) * words / parts; i += 4) {
                s0 += data[i];
                s1 += data[i + 1];
                s2 += data[i + 2];
                s3 += data[i + 3];
            }
            sums[p] = s0 + s1 + s2 + s3;
        });
        best = std::max(best, static_cast<double>(kBytes) / seconds(start));
    }
    std::uint64_t total = 0;
    for (auto s : sums) total += s;
    if (total == 42) std::printf(" ");   // keeps the reads
    return best;
}

std::int32_t greedy(std::span<const float> logits) {
    return static_cast<std::int32_t>(largestIndex(logits));
}

struct Timing {
    double seconds = 0.0, cpu = 0.0;
};

template <class Work>
Timing timed(Work&& work) {
    const auto start = Clock::now();
    const double cpu = cpuSeconds();
    work();
    return {seconds(start), cpuSeconds() - cpu};
}

// The machine is shared: each round is timed on its own and decode is set against the bandwidth measured
// right after it, so a quiet or busy moment is compared with itself. The fastest round is reported.
constexpr int kRounds = 3;

// A prompt run as a session runs it, in its chunks from an empty cache, only the last one to logits;
// `logits` keeps them.
void runPrompt(const Transformer& transformer, std::span<const std::int32_t> prompt, KvCache& cache,
               Activations& activations, std::vector<float>& logits) {
    cache.truncate(0);
    for (std::size_t i = 0; i < prompt.size(); i += InferenceSession::kDefaultPrefillChunk) {
        const auto chunk = prompt.subspan(i, std::min(InferenceSession::kDefaultPrefillChunk, prompt.size() - i));
        if (i + chunk.size() < prompt.size()) {
            transformer.prefill(chunk, cache, activations);
            continue;
        }
        const auto out = transformer.forwardBatch(chunk, cache, activations);
        logits.assign(out.begin(), out.end());
    }
}

// The best of the integer dot-product sequences this processor has, on `threads` threads (all cores for 0).
struct IntegerPeak {
    double pairs, bytes, vnni;
    double best() const { return std::max({pairs, bytes, vnni}); }
};

IntegerPeak integerPeak(std::size_t threads) {
    const auto n = static_cast<unsigned>(threads > 0 ? threads : std::max(1u, std::thread::hardware_concurrency()));
    return {velmora::bench::pairProductPeakPerSecond(n), velmora::bench::byteProductPeakPerSecond(n),
            velmora::bench::vnniPeakPerSecond(n)};
}

int run(const std::string& path, std::size_t threads, std::size_t context) {
    constexpr std::size_t kPrompt = 512, kLongPrompt = 3000, kDecode = 128;

    auto start = Clock::now();
    const GgufFile file = GgufFile::open(path);
    Transformer transformer(file, static_cast<std::int64_t>(context), threads);
    transformer.keepWeightsResident(file);   // as the engine does
    const double loadSeconds = seconds(start);
    const ModelConfig& c = transformer.config();
    KvCache cache(c, context);
    Activations activations(c, context, transformer.threads());

    // The same ids the comparison script gives the reference runtime.
    std::vector<std::int32_t> prompt(std::max(kPrompt, kLongPrompt));
    for (std::size_t i = 0; i < prompt.size(); ++i) prompt[i] = static_cast<std::int32_t>((i * 7919 + 13) % c.vocabulary);

    // One untimed token brings the mapped weights into memory, as any first request would.
    transformer.forward(prompt[0], cache, activations);

    std::printf("load average     %s at the start\n", velmora::bench::loadAverage().c_str());
    const IntegerPeak peakRate = integerPeak(threads);

    std::vector<float> promptLogits;
    Timing prefill{1e30, 0.0}, longPrefill{1e30, 0.0};
    const bool longRound = kLongPrompt < context;
    // The products' multiply-adds of each prompt (the same every round).
    MultiplyAdds promptWork, longWork;
    const auto countWork = [](MultiplyAdds& work, auto&& runIt) {
        const MultiplyAdds before = multiplyAddsSoFar();
        runIt();
        const MultiplyAdds after = multiplyAddsSoFar();
        work = {after.integer - before.integer, after.all - before.all};
    };
    for (int round = 0; round < kRounds; ++round) {
        const Timing t = timed([&] {
            countWork(promptWork, [&] { runPrompt(transformer, std::span(prompt).first(kPrompt), cache, activations, promptLogits); });
        });
        if (t.seconds < prefill.seconds) prefill = t;
        if (!longRound) continue;
        std::vector<float> longLogits;
        const Timing l = timed([&] { countWork(longWork, [&] { runPrompt(transformer, prompt, cache, activations, longLogits); }); });
        if (l.seconds < longPrefill.seconds) longPrefill = l;
    }
    runPrompt(transformer, std::span(prompt).first(kPrompt), cache, activations, promptLogits);

    // Each round's decode is set against the memory's read speed and against one streaming read of exactly
    // the bytes a token reads, both measured right after it with the same threads.
    const auto perTokenRanges = weightsPerToken(transformer.weights());
    const double perToken = totalBytes(perTokenRanges);
    double peak = 0.0;
    Timing decode;
    double decodeBandwidth = 0.0, decodeWeightRead = 0.0;
    std::uint64_t handOffs = 0;
    std::printf("decode rounds   ");
    for (int round = 0; round < kRounds; ++round) {
        cache.truncate(kPrompt);
        std::int32_t next = greedy(promptLogits);
        const std::uint64_t handOffsBefore = transformer.handOffs();
        const Timing t = timed([&] {
            for (std::size_t i = 0; i < kDecode; ++i) next = greedy(transformer.forward(next, cache, activations));
        });
        handOffs = transformer.handOffs() - handOffsBefore;
        if (round == 0) peak = peakResidentBytes();   // before the bandwidth test's buffer
        const double bandwidth = memoryBandwidth(threads);
        const double weightRead = weightReadBandwidth(perTokenRanges, threads);
        std::printf(" %.2f tokens/s at %.1f GB/s, weights read at %.1f GB/s;", kDecode / t.seconds, bandwidth / 1e9,
                    weightRead / 1e9);
        if (round == 0 || t.seconds < decode.seconds) {
            decode = t;
            decodeBandwidth = bandwidth;
            decodeWeightRead = weightRead;
        }
    }
    std::printf("\n");

    const double fileBytes = static_cast<double>(std::filesystem::file_size(path));
    const double kvBytes = KvCache::bytes(c, context);
    const double prefillRate = kPrompt / prefill.seconds, decodeRate = kDecode / decode.seconds;
    const double use = perToken * decodeRate / decodeBandwidth;

    std::printf("model            %s (%s, %zu layers, width %zu, vocabulary %zu)\n", path.c_str(), c.architecture.c_str(),
                c.layers, c.embedding, c.vocabulary);
    std::printf("kernels          %s, %zu threads, context %zu, prefill chunk %zu, best of %d rounds\n", kernels().name,
                transformer.threads(), context, InferenceSession::kDefaultPrefillChunk, kRounds);
    std::printf("load             %.3f s\n", loadSeconds);
    std::printf("prefill          %.1f tokens/s (%zu tokens in %.3f s; %.3f s of CPU time)\n", prefillRate, kPrompt,
                prefill.seconds, prefill.cpu);
    if (longRound) {
        const double longRate = kLongPrompt / longPrefill.seconds;
        std::printf("prefill 3000     %.1f tokens/s (%zu tokens in %.3f s; %.3f s of CPU time; %.0f%% of the 512-token rate)\n",
                    longRate, kLongPrompt, longPrefill.seconds, longPrefill.cpu, 100.0 * longRate / prefillRate);
        std::printf("time to first    %.3f s (token after the %zu-token prompt)\n", longPrefill.seconds, kLongPrompt);
    } else {
        std::printf("prefill 3000     skipped: the context of %zu tokens is too short (pass 4096)\n", context);
    }
    std::printf("integer peak     %.1f G multiply-adds/s (%zu threads; 16-bit pairs %.1f, bytes %.1f, VNNI bytes %.1f)\n",
                peakRate.best() / 1e9, transformer.threads(), peakRate.pairs / 1e9, peakRate.bytes / 1e9, peakRate.vnni / 1e9);
    const auto productRate = [&](const char* label, const MultiplyAdds& work, double seconds, std::size_t tokens) {
        const double rate = static_cast<double>(work.all) / seconds;
        std::printf("%s %.2f G multiply-adds a token in products (%.1f%% on integers) at %.1f G/s = %.1f%% of the integer peak\n",
                    label, static_cast<double>(work.all) / static_cast<double>(tokens) / 1e9,
                    100.0 * static_cast<double>(work.integer) / static_cast<double>(std::max<std::uint64_t>(work.all, 1)),
                    rate / 1e9, peakRate.best() > 0 ? 100.0 * rate / peakRate.best() : 0.0);
    };
    productRate("prefill products", promptWork, prefill.seconds, kPrompt);
    if (longRound) productRate("prefill 3000 at ", longWork, longPrefill.seconds, kLongPrompt);
    std::printf("decode           %.2f tokens/s (%zu tokens in %.3f s; %.3f s of CPU time)\n", decodeRate, kDecode,
                decode.seconds, decode.cpu);
    std::printf("prefill/decode   %.1fx\n", prefillRate / decodeRate);
    std::printf("peak resident    %.1f MB (file %.1f MB + KV cache %.1f MB = %.1f MB; ratio %.3f)\n", peak / 1e6,
                fileBytes / 1e6, kvBytes / 1e6, (fileBytes + kvBytes) / 1e6, peak / (fileBytes + kvBytes));
    std::printf("memory bandwidth %.2f GB/s (read, %zu threads, measured right after that decode round)\n",
                decodeBandwidth / 1e9, transformer.threads());
    std::printf("decode traffic   %.1f MB of weights per token -> %.2f GB/s = %.1f%% of bandwidth\n", perToken / 1e6,
                perToken * decodeRate / 1e9, 100.0 * use);
    std::printf("weights read     %.2f GB/s (those bytes in place, one streaming read, %zu threads, right after that round); "
                "decode reaches %.1f%% of it (%.2f tokens/s at most)\n",
                decodeWeightRead / 1e9, transformer.threads(), 100.0 * perToken * decodeRate / decodeWeightRead,
                decodeWeightRead / perToken);
    std::printf("hand-offs        %.1f a decoded token (jobs the pool's threads take while the caller waits)\n",
                static_cast<double>(handOffs) / kDecode);
    std::printf("load average     %s at the end\n", velmora::bench::loadAverage().c_str());
    return 0;
}

// One job as a user's process runs it, nothing else: load, the prompt, the greedy reply.
int job(const std::string& path, std::size_t threads, std::size_t context) {
    constexpr std::size_t kPrompt = 2900, kDecode = 128;
    const auto start = Clock::now();
    const GgufFile file = GgufFile::open(path);
    Transformer transformer(file, static_cast<std::int64_t>(context), threads);
    transformer.keepWeightsResident(file);
    const double loadSeconds = seconds(start);
    const ModelConfig& c = transformer.config();
    KvCache cache(c, context);
    Activations activations(c, context, transformer.threads());
    std::vector<std::int32_t> prompt(kPrompt);
    for (std::size_t i = 0; i < prompt.size(); ++i) prompt[i] = static_cast<std::int32_t>((i * 7919 + 13) % c.vocabulary);
    std::vector<float> logits;
    const Timing prefill = timed([&] { runPrompt(transformer, prompt, cache, activations, logits); });
    std::int32_t next = greedy(logits);
    const Timing decode = timed([&] {
        for (std::size_t i = 1; i < kDecode; ++i) next = greedy(transformer.forward(next, cache, activations));
    });
    std::printf("job load %.3f s, prompt %zu tokens %.3f s, decode %zu tokens %.3f s (%.2f tokens/s)\n", loadSeconds, kPrompt,
                prefill.seconds, kDecode, decode.seconds, static_cast<double>(kDecode - 1) / decode.seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool wholeJob = std::erase(args, "--job") > 0;
    if (args.empty() || args[0][0] == '-') {
        std::fprintf(stderr, "usage: %s <model.gguf> [threads (0: all cores)] [context tokens] [--job]\n", argv[0]);
        return 2;
    }
    const std::size_t threads = args.size() > 1 ? std::strtoul(args[1].c_str(), nullptr, 10) : 0;
    const std::size_t context = args.size() > 2 ? std::strtoul(args[2].c_str(), nullptr, 10) : 4096;
    try {
        return wholeJob ? job(args[0], threads, context) : run(args[0], threads, context);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lm-bench: %s\n", error.what());
        return 1;
    }
}
