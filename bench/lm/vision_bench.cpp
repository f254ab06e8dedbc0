// lm-vision-bench: the time to encode one photo with a vision projector file (make one of Gemma 4 E2B's
// shapes with `lm-make-random-model <folder> gemma4-e2b-projector`, one of Gemma 3n's with
// gemma3n-e2b-projector). The image is synthetic: gradients
// with noise, so resizing and the tower see photo-like values.
// After the runs it cancels encodes at points spread over a run (the resize included) and prints how long
// each took to stop after its cancel.
// Run: lm-vision-bench <projector.gguf> [threads=8] [width=1024] [height=768] [budget=280] [runs=3]
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <string>

#include "bench_clock.h"
#include "lm/gguf_file.h"
#include "lm/vision_encoder.h"

namespace {

using namespace velmora::lm;

vision::RgbImage photo(int width, int height) {
    vision::RgbImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    std::mt19937 random(1);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int base[3] = {255 * x / width, 255 * y / height, 255 * (x + y) / (width + height)};
            for (int c = 0; c < 3; ++c) {
                image.pixels[(static_cast<std::size_t>(y) * width + x) * 3 + c] =
                    static_cast<std::uint8_t>(std::clamp(base[c] + noise(random), 0, 255));
            }
        }
    }
    return image;
}

int argument(int argc, char** argv, int index, int fallback) { return argc > index ? std::atoi(argv[index]) : fallback; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <projector.gguf> [threads=8] [width=1024] [height=768] [budget=280] [runs=3]\n", argv[0]);
        return 2;
    }
    const int threads = argument(argc, argv, 2, 8), width = argument(argc, argv, 3, 1024);
    const int height = argument(argc, argv, 4, 768), budget = argument(argc, argv, 5, 280);
    const int runs = std::max(1, argument(argc, argv, 6, 3));
    try {
        const GgufFile file = GgufFile::open(argv[1]);
        auto start = bench::Clock::now();
        const vision::VisionEncoder encoder(file, static_cast<std::size_t>(threads));
        std::printf("load: %.3f s\n", bench::seconds(start));
        const vision::RgbImage image = photo(width, height);
        // Gemma 3n fits every picture into its square; Gemma 4 resizes it within the budget.
        const bool square = encoder.config().kind == vision::ProjectorKind::gemma3n;
        const auto side = static_cast<int>(encoder.config().imageSize);
        const vision::PixelSize size = square ? vision::PixelSize{side, side}
                                              : vision::resizedSize(encoder.config(), width, height, budget);
        std::printf("image %dx%d -> %dx%d, budget %d, threads %d\n", width, height, size.width, size.height, budget, threads);
        start = bench::Clock::now();
        (void)(square ? vision::fitIntoSquare(image, side) : vision::resizeBicubic(image, size.width, size.height));
        const double resize = bench::seconds(start);
        std::printf("resize: %.1f ms\n", resize * 1e3);
        double best = 1e30, total = 0.0;
        for (int r = 0; r < runs; ++r) {
            start = bench::Clock::now();
            const auto embeddings = encoder.encode(image, budget);
            const double s = bench::seconds(start);
            best = std::min(best, s);
            total += s;
            std::printf("run %d: %.3f s, %zu tokens of %zu values\n", r + 1, s, embeddings.tokens, embeddings.width);
        }
        std::printf("encode: best %.3f s, mean %.3f s\n", best, total / runs);

        // Cancels at points spread over a whole encode; the time from each cancel to the encode's end.
        // The first one lands in the resize.
        constexpr int kCancels = 10;
        std::vector<double> stops;
        for (int i = -1; i < kCancels; ++i) {
            const auto at = std::chrono::duration<double>(i < 0 ? resize / 2 : best * (i + 0.5) / kCancels);
            std::atomic<bool> cancelled{false};
            bench::Clock::time_point cancelledAt{};
            std::thread canceller([&] {
                std::this_thread::sleep_for(at);
                cancelledAt = bench::Clock::now();
                cancelled.store(true);
            });
            const auto began = bench::Clock::now();
            bool stoppedEarly = false;
            try {
                (void)encoder.encode(image, budget, &cancelled);
            } catch (const LmError& error) {
                stoppedEarly = error.kind() == ErrorKind::cancelled;
            }
            const auto ended = bench::Clock::now();
            canceller.join();
            if (!stoppedEarly) {
                std::printf("cancel at %.0f ms: the encode had finished (%.0f ms)\n", at.count() * 1e3,
                            std::chrono::duration<double>(ended - began).count() * 1e3);
                continue;
            }
            stops.push_back(std::chrono::duration<double>(ended - cancelledAt).count());
            std::printf("cancel at %.0f ms: stopped %.1f ms after it\n", at.count() * 1e3, stops.back() * 1e3);
        }
        if (!stops.empty()) {
            double sum = 0;
            for (double v : stops) sum += v;
            std::printf("cancel to stop: worst %.1f ms, mean %.1f ms over %zu cancels\n",
                        *std::max_element(stops.begin(), stops.end()) * 1e3, sum / stops.size() * 1e3, stops.size());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::fflush(stdout);
    return std::system("uptime") == 0 ? 0 : 1;
}
