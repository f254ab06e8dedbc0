// lm-vision-embeddings: one picture's image embeddings as the runtime hands them to the text model, for
// the comparison with the reference runtime (bench/lm/reference/compare_vision.py).
// Run: lm-vision-embeddings <projector.gguf> <image> [budget=280] [threads=1] [runs=1]
// Prints one JSON object: {encode_ms: [...], tokens, width, values: [...]} (values: tokens x width).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "bench_clock.h"
#include "lm/gguf_file.h"
#include "lm/vision_encoder.h"
#include "lm/vision_image.h"

int main(int argc, char** argv) {
    using namespace velmora::lm;
    if (argc < 3 || argc > 6) {
        std::fprintf(stderr, "usage: %s <projector.gguf> <image> [budget=280] [threads=1] [runs=1]\n", argv[0]);
        return 2;
    }
    const int budget = argc > 3 ? std::atoi(argv[3]) : 280;
    const int threads = argc > 4 ? std::atoi(argv[4]) : 1;
    const int runs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 1;
    try {
        const GgufFile file = GgufFile::open(argv[1]);
        const vision::VisionEncoder encoder(file, static_cast<std::size_t>(std::max(threads, 0)));
        const vision::RgbImage image = vision::decodeImageFile(argv[2]);
        vision::ImageEmbeddings embeddings;
        std::printf("{\"encode_ms\": [");
        for (int r = 0; r < runs; ++r) {
            const auto start = bench::Clock::now();
            embeddings = encoder.encode(image, budget);
            std::printf("%s%.1f", r ? ", " : "", bench::seconds(start) * 1e3);
        }
        std::printf("], \"tokens\": %zu, \"width\": %zu, \"values\": [", embeddings.tokens, embeddings.width);
        for (std::size_t i = 0; i < embeddings.values.size(); ++i) std::printf("%s%.9g", i ? "," : "", embeddings.values[i]);
        std::printf("]}\n");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lm-vision-embeddings: %s\n", error.what());
        return 1;
    }
    return 0;
}
