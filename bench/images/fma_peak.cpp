// The machine's multiply-add peak: independent AVX2 FMA chains on every thread, no memory traffic.
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace velmora::images::bench {

double fmaPeakPerSecond(unsigned threads) {
    using Vector = float __attribute__((vector_size(32)));
    constexpr std::uint64_t kIterations = 50'000'000;
    constexpr int kChains = 10;  // enough to hide the FMA latency on two ports
    std::vector<std::thread> workers;
    std::vector<float> sinks(threads);
    const auto started = std::chrono::steady_clock::now();
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            Vector acc[kChains];
            const Vector a = {1.0000001f, 1.0000001f, 1.0000001f, 1.0000001f, 1.0000001f, 1.0000001f, 1.0000001f, 1.0000001f};
            const Vector b = {1e-7f, 1e-7f, 1e-7f, 1e-7f, 1e-7f, 1e-7f, 1e-7f, 1e-7f};
            for (int c = 0; c < kChains; ++c) acc[c] = b * float(c + 1);
            for (std::uint64_t i = 0; i < kIterations; ++i)
                for (int c = 0; c < kChains; ++c) acc[c] = acc[c] * a + b;
            float sum = 0;
            for (int c = 0; c < kChains; ++c)
                for (int l = 0; l < 8; ++l) sum += acc[c][l];
            sinks[t] = sum;
        });
    for (auto& w : workers) w.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    volatile float keep = 0;
    for (float s : sinks) keep = keep + s;
    return double(threads) * kIterations * kChains * 8 / seconds;
}

}  // namespace velmora::images::bench
