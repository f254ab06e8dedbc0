#include "lm_run_options.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace velmora::lm_run {

const char* const kUsage =
    "usage: lm-run --model FILE --prompt TEXT [options]\n"
    "  --raw             complete the prompt as plain text instead of a chat turn\n"
    "  --json            print one JSON object {prompt_tokens, output_tokens, text}\n"
    "  --temperature T   sampling temperature, 0 for greedy (default 0)\n"
    "  --top-k K         keep the K most likely tokens (default 40)\n"
    "  --top-p P         keep the most likely tokens up to probability P (default 0.95)\n"
    "  --seed S          sampling seed (default 0)\n"
    "  --max-tokens N    longest reply in tokens (default 256)\n"
    "  --threads N       worker threads, 0 for the default (default 0)\n"
    "  --image FILE      a picture (JPEG, PNG, WebP, HEIC) the model reads before the prompt\n"
    "  --projector FILE  the model's vision projector (default: the one mmproj*.gguf beside the model)\n"
    "  --image-tokens N  the most tokens the picture may take, 1 to 1120 (default 280)\n";

namespace {

template <typename T>
T integer(const std::string& flag, const std::string& text, T low, T high) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
        throw std::invalid_argument(flag + " needs a whole number from " + std::to_string(low) + " to " +
                                    std::to_string(high) + ", not \"" + text + "\"");
    }
    return value;
}

// The text as a number with a point ("0.7"), whatever the locale says of decimal commas.
float real(const std::string& flag, const std::string& text, float low, float high) {
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) || value < low || value > high) {
        const auto shown = [](float bound) {
            char buffer[32];
            return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, bound).ptr);
        };
        throw std::invalid_argument(flag + " needs a number from " + shown(low) + " to " + shown(high) + ", not \"" + text +
                                    "\"");
    }
    return value;
}

}  // namespace

Options parseOptions(const std::vector<std::string>& arguments) {
    Options options;
    bool hasModel = false, hasPrompt = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) throw std::invalid_argument(flag + " needs a value");
            return arguments[++i];
        };
        if (flag == "--help" || flag == "-h") options.help = true;
        else if (flag == "--raw") options.raw = true;
        else if (flag == "--json") options.json = true;
        else if (flag == "--model") { options.model = value(); hasModel = true; }
        else if (flag == "--prompt") { options.prompt = value(); hasPrompt = true; }
        else if (flag == "--temperature") options.temperature = real(flag, value(), 0.0f, 100.0f);
        else if (flag == "--top-k") options.topK = integer<int>(flag, value(), 0, 1 << 20);
        else if (flag == "--top-p") options.topP = real(flag, value(), 0.0f, 1.0f);
        else if (flag == "--seed") options.seed = integer<std::uint64_t>(flag, value(), 0, UINT64_MAX);
        else if (flag == "--max-tokens") options.maxTokens = integer<std::int64_t>(flag, value(), 1, 1 << 20);
        else if (flag == "--threads") options.threads = integer<int>(flag, value(), 0, 1024);
        else if (flag == "--image") options.image = value();
        else if (flag == "--projector") options.projector = value();
        else if (flag == "--image-tokens") options.imageTokens = integer<int>(flag, value(), 1, 1120);
        else throw std::invalid_argument("unknown option \"" + flag + "\"");
    }
    if (options.help) return options;
    if (!hasModel || options.model.empty()) throw std::invalid_argument("--model FILE is required");
    if (!hasPrompt) throw std::invalid_argument("--prompt TEXT is required");
    if (!options.image.empty() && options.raw) throw std::invalid_argument("--image needs a chat turn, not --raw");
    return options;
}

}  // namespace velmora::lm_run
