// sd-bench [--threads N] [--steps N] [--size PIXELS] [--model DIR]
// Writes a random-weight model with Stable Diffusion 1.5's real shapes (half-precision weights, as
// published) unless --model names one, then runs the pipeline once with guidance and prints figures.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <omp.h>

#include "images/diffusion_pipeline.h"
#include "images/nn.h"
#include "images/random_model_writer.h"
#include "platform/xdg.h"

namespace velmora::images::bench {
double fmaPeakPerSecond(unsigned threads);
}

namespace {

double peakResidentGiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / (1024.0 * 1024.0);
}

std::uint64_t folderBytes(const std::filesystem::path& folder, const char* component) {
    std::uint64_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder / component))
        if (entry.path().extension() == ".safetensors") total += entry.file_size();
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace velmora::images;
    unsigned threads = 3;
    int steps = 2;
    std::size_t size = 512;
    std::filesystem::path model;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--threads") threads = unsigned(std::stoul(argv[i + 1]));
        else if (flag == "--steps") steps = std::stoi(argv[i + 1]);
        else if (flag == "--size") size = std::stoul(argv[i + 1]);
        else if (flag == "--model") model = argv[i + 1];
    }
    omp_set_num_threads(int(threads));
    std::printf("threads %u, CPU cores %u\n", threads, std::thread::hardware_concurrency());

    const double peak = bench::fmaPeakPerSecond(threads);
    std::printf("machine peak: %.1f G multiply-adds/s (AVX2 FMA, %u threads)\n", peak / 1e9, threads);

    if (model.empty()) {
        model = velmora::platform::xdg::applicationCacheFolder() / "sd-bench-model";
        if (!std::filesystem::exists(model / "unet" / "diffusion_pytorch_model.fp16.safetensors")) {
            const auto started = std::chrono::steady_clock::now();
            auto spec = RandomModelSpec::stableDiffusion15();
            spec.halfPrecision = true;
            writeRandomModel(model, spec);
            std::printf("wrote the random SD 1.5 model to %s in %.1f s\n", model.c_str(),
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        }
    }
    const double weightsGiB =
        double(folderBytes(model, "text_encoder") + folderBytes(model, "unet") + folderBytes(model, "vae")) /
        (1024.0 * 1024.0 * 1024.0);
    const double unetF32GiB = double(folderBytes(model, "unet")) * 2 / (1024.0 * 1024.0 * 1024.0);

    DiffusionParameters parameters;
    parameters.prompt = "a lighthouse on a cliff at dusk, oil painting";
    parameters.negativePrompt = "blurry";
    parameters.stepCount = steps;
    parameters.guidanceScale = 7.5f;
    parameters.seed = 1;
    parameters.width = parameters.height = size;
    DiffusionTimings timings;
    std::uint64_t before = 0, after = 0;
    DiffusionPipeline(model).generate(
        parameters,
        [&](int step, int) {
            if (step == 0) before = nn::multiplyAddCount();
            after = nn::multiplyAddCount();
        },
        {}, &timings);
    const double perStep = timings.denoising / steps;
    // The first step's multiply-adds are counted from its end, so use every step after it.
    const double unetRate = steps > 1 ? double(after - before) / (perStep * (steps - 1)) : 0;
    std::printf("%zux%zu, %d steps with guidance\n", size, size, steps);
    std::printf("load %.2f s, text encoder %.2f s (prompt and negative prompt), decoder %.2f s\n", timings.load,
                timings.textEncoder, timings.decoder);
    std::printf("denoising: %.2f s per step (two UNet passes)\n", perStep);
    if (steps > 1)
        std::printf("UNet: %.1f G multiply-adds/s = %.0f%% of the measured peak (%.1f G multiply-adds per step)\n",
                    unetRate / 1e9, 100 * unetRate / peak, double(after - before) / (steps - 1) / 1e9);
    std::printf("weights on disk %.2f GiB (UNet %.2f GiB as f32); peak resident memory %.2f GiB = %.2fx the weights on disk\n",
                weightsGiB, unetF32GiB, peakResidentGiB(), peakResidentGiB() / weightsGiB);
    return 0;
}
