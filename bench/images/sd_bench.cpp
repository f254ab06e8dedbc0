// sd-bench [--threads N] [--steps N] [--size PIXELS] [--model DIR] [--fp32] [--compare] [--layers]
//          [--save-picture FILE] [--against FILE]
// Writes a random-weight model with Stable Diffusion 1.5's real shapes (half-precision weights, as
// published) unless --model names one, then runs the pipeline once with guidance and prints figures:
// seconds per step and for the decoder, their multiply-add rates against the processor's peaks,
// user and system time, and peak memory. --fp32 forces FP32 products; --compare runs the picture in
// both precisions from the same seed and prints how far apart they are (PSNR); --layers prints where a
// step's and the decoder's time go by kind of layer. --save-picture keeps the picture's RGB bytes and
// --against prints the PSNR of this run's picture against such a file (another build's, say).
#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <omp.h>

#include "compute_peaks.h"
#include "timing.h"
#include "images/diffusion_pipeline.h"
#include "images/nn.h"
#include "images/random_model_writer.h"
#include "platform/xdg.h"


namespace {

using namespace velmora::images;

double peakResidentGiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / (1024.0 * 1024.0);
}

double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

std::uint64_t folderBytes(const std::filesystem::path& folder, const char* component) {
    std::uint64_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder / component))
        if (entry.path().extension() == ".safetensors") total += entry.file_size();
    return total;
}

struct Run {
    DiffusionImage image;
    DiffusionTimings timings;
    std::uint64_t stepsFrom = 0, stepsTo = 0, total = 0;  // multiply-add counts
    std::array<double, nn::kLayerKinds> layersFrom{}, layersTo{}, layersEnd{};  // seconds by kind, at the same points
    std::chrono::steady_clock::time_point firstStep, lastStep;  // the ends of the first and the last step
};

Run generate(const std::filesystem::path& model, const DiffusionParameters& parameters) {
    Run run;
    const std::uint64_t before = nn::multiplyAddCount();
    run.image = DiffusionPipeline(model).generate(
        parameters,
        [&](int step, int) {
            if (step == 0) {
                run.stepsFrom = nn::multiplyAddCount();
                run.layersFrom = nn::layerSeconds();
                run.firstStep = std::chrono::steady_clock::now();
            }
            run.lastStep = std::chrono::steady_clock::now();
            run.stepsTo = nn::multiplyAddCount();
            run.layersTo = nn::layerSeconds();
        },
        {}, &run.timings);
    run.layersEnd = nn::layerSeconds();
    run.total = nn::multiplyAddCount() - before;
    run.stepsFrom -= before;
    run.stepsTo -= before;
    return run;
}

double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return NAN;
    double squares = 0;
    for (std::size_t i = 0; i < a.size(); ++i) squares += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    return squares == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 * double(a.size()) / squares);
}

void printRate(const char* what, double rate, double fp32Peak, double bf16Peak) {
    std::printf("%s: %.1f G multiply-adds/s", what, rate / 1e9);
    if (fp32Peak > 0) std::printf(" = %.0f%% of the FP32 peak", 100 * rate / fp32Peak);
    if (bf16Peak > 0) std::printf(", %.0f%% of the BF16 peak", 100 * rate / bf16Peak);
    std::printf("\n");
}

// Seconds by kind of layer between two readings (divided by `count`), and the share of `whole` each is.
void printLayers(const char* what, const std::array<double, nn::kLayerKinds>& from,
                 const std::array<double, nn::kLayerKinds>& to, double count, double whole) {
    std::printf("%s, by kind of layer:\n", what);
    double timed = 0;
    for (std::size_t i = 0; i < nn::kLayerKinds; ++i) {
        const double spent = (to[i] - from[i]) / count;
        timed += spent;
        std::printf("    %-26s %7.3f s  %5.1f%%\n", nn::layerKindName(nn::LayerKind(i)), spent, 100 * spent / whole);
    }
    std::printf("    %-26s %7.3f s  %5.1f%%\n", "the rest", whole - timed, 100 * (whole - timed) / whole);
}

}  // namespace

int main(int argc, char** argv) {
    unsigned threads = std::thread::hardware_concurrency();
    int steps = 2;
    std::size_t size = 512;
    std::filesystem::path model;
    bool compare = false, layers = false;
    std::filesystem::path savePicture, against;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        const bool valued = i + 1 < argc;
        if (flag == "--threads" && valued) threads = unsigned(std::stoul(argv[++i]));
        else if (flag == "--steps" && valued) steps = std::stoi(argv[++i]);
        else if (flag == "--size" && valued) size = std::stoul(argv[++i]);
        else if (flag == "--model" && valued) model = argv[++i];
        else if (flag == "--fp32") nn::setPrecision(nn::Precision::float32);
        else if (flag == "--compare") compare = true;
        else if (flag == "--layers") layers = true;
        else if (flag == "--save-picture" && valued) savePicture = argv[++i];
        else if (flag == "--against" && valued) against = argv[++i];
    }
    omp_set_num_threads(int(threads));
    nn::setLayerTiming(layers);
    std::printf("threads %u, CPU cores %u; load average %s\n", threads, std::thread::hardware_concurrency(),
                velmora::bench::loadAverage().c_str());

    const double avx2 = velmora::bench::fmaPeakPerSecond(threads), avx512 = velmora::bench::avx512PeakPerSecond(threads),
                 bf16 = velmora::bench::bfloat16PeakPerSecond(threads);
    const double fp32Peak = avx512 > 0 ? avx512 : avx2;
    std::printf("peaks (%u threads, G multiply-adds/s): AVX2 FMA %.0f, AVX-512 FMA %.0f, AVX-512 BF16 dot products %.0f\n",
                threads, avx2 / 1e9, avx512 / 1e9, bf16 / 1e9);
    std::printf("products in %s\n", nn::usesBfloat16() ? "BF16 with FP32 sums" : "FP32");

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

    DiffusionParameters parameters;
    parameters.prompt = "a lighthouse on a cliff at dusk, oil painting";
    parameters.negativePrompt = "blurry";
    parameters.stepCount = steps;
    parameters.guidanceScale = 7.5f;
    parameters.seed = 1;
    parameters.width = parameters.height = size;

    rusage startUsage{};
    getrusage(RUSAGE_SELF, &startUsage);
    const Run run = generate(model, parameters);
    rusage endUsage{};
    getrusage(RUSAGE_SELF, &endUsage);

    const auto& t = run.timings;
    const double perStep = t.denoising / steps;
    std::printf("%zux%zu, %d steps with guidance; load average %s\n", size, size, steps, velmora::bench::loadAverage().c_str());
    std::printf("load %.2f s, text encoder %.2f s (prompt and negative prompt), decoder %.2f s\n", t.load, t.textEncoder,
                t.decoder);
    std::printf("denoising: %.2f s per step (two UNet passes)\n", perStep);
    // The first step's multiply-adds are counted from its end, so the rate uses every step after it.
    if (steps > 1) {
        const double perStepAdds = double(run.stepsTo - run.stepsFrom) / (steps - 1);
        std::printf("UNet: %.1f G multiply-adds per step\n", perStepAdds / 1e9);
        printRate("UNet rate", perStepAdds / perStep, fp32Peak, bf16);
        // The steps after the first, as for the rate: the first also makes the primitives.
        if (layers) {
            const double later = std::chrono::duration<double>(run.lastStep - run.firstStep).count() / (steps - 1);
            std::printf("a step after the first: %.2f s\n", later);
            printLayers("  that step", run.layersFrom, run.layersTo, steps - 1, later);
        }
    }
    if (t.decoder > 0 && t.safetyChecker == 0) {
        printRate("decoder rate", double(run.total - run.stepsTo) / t.decoder, fp32Peak, bf16);
        if (layers) printLayers("  the decoder", run.layersTo, run.layersEnd, 1, t.decoder);
    }
    const double user = seconds(endUsage.ru_utime) - seconds(startUsage.ru_utime);
    const double system = seconds(endUsage.ru_stime) - seconds(startUsage.ru_stime);
    std::printf("CPU time of the run: user %.1f s, system %.1f s (system %.1f%% of CPU time)\n", user, system,
                100 * system / std::max(user + system, 1e-9));
    std::printf("weights on disk %.2f GiB; peak resident memory %.2f GiB = %.2fx the weights on disk\n", weightsGiB,
                peakResidentGiB(), peakResidentGiB() / weightsGiB);

    if (!savePicture.empty()) {
        std::ofstream file(savePicture, std::ios::binary);
        file.write(reinterpret_cast<const char*>(run.image.rgb.data()), std::streamsize(run.image.rgb.size()));
    }
    if (!against.empty()) {
        std::ifstream file(against, std::ios::binary);
        const std::vector<std::uint8_t> earlier((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::printf("PSNR %.1f dB against the picture in %s\n", psnr(run.image.rgb, earlier), against.c_str());
    }
    if (compare) {
        const bool wasBf16 = nn::usesBfloat16();
        nn::setPrecision(wasBf16 ? nn::Precision::float32 : nn::Precision::fastest);
        const Run other = generate(model, parameters);
        std::printf("the same seed with %s products: PSNR %.1f dB against the picture above (denoising %.2f s per step)\n",
                    wasBf16 ? "FP32" : "BF16", psnr(run.image.rgb, other.image.rgb), other.timings.denoising / steps);
    }
    return 0;
}
