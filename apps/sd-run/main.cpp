// Generates one picture from a Stable Diffusion model folder (diffusers layout) on the CPU.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "images/diffusion_pipeline.h"
#include "images/image_pipeline_error.h"
#include "images/local_image_generation_service.h"
#include "images/png_encoder.h"
#include "sd_run_options.h"

int main(int argc, char** argv) {
    using namespace velmora;
    sd_run::Options options;
    try {
        options = sd_run::parseOptions({argv + 1, argv + argc});
    } catch (const std::invalid_argument& error) {
        std::cerr << "sd-run: " << error.what() << "\n" << sd_run::kUsage;
        return 2;
    }
    if (options.help) {
        std::cout << sd_run::kUsage;
        return 0;
    }
    images::DiffusionParameters parameters;
    parameters.prompt = options.prompt;
    parameters.negativePrompt = options.negative;
    parameters.stepCount = options.steps;
    parameters.guidanceScale = options.guidance;
    parameters.seed = options.seed ? options.seed : images::LocalImageGenerationService::randomSeed();
    parameters.width = options.width;
    parameters.height = options.height;
    try {
        const auto started = std::chrono::steady_clock::now();
        images::DiffusionTimings timings;
        const auto image = images::DiffusionPipeline(options.model).generate(
            parameters, [](int step, int count) { std::fprintf(stderr, "\rstep %d/%d", step + 1, count); }, {}, &timings);
        if (image.rgb.empty()) throw images::LocalImageRuntimeError::generationBlocked();
        const auto png = images::encodePNG(image.rgb, image.width, image.height);
        if (!png) throw images::LocalImageRuntimeError::pngEncodingFailed();
        std::ofstream out(options.out, std::ios::binary | std::ios::trunc);
        out.write(png->data(), std::streamsize(png->size()));
        if (!out.flush()) {
            std::cerr << "\nsd-run: cannot write " << options.out << "\n";
            return 1;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("\nseed %u\ntime %.2f s (load %.2f, text encoder %.2f, denoising %.2f, decoder %.2f, safety "
                    "checker %.2f)\n",
                    parameters.seed, seconds, timings.load, timings.textEncoder, timings.denoising, timings.decoder,
                    timings.safetyChecker);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "\nsd-run: " << error.what() << "\n";
        return 1;
    }
}
