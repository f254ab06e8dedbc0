#include "sd_run_options.h"

#include <charconv>
#include <stdexcept>
#include <string>

namespace velmora::sd_run {

const char* const kUsage =
    "usage: sd-run --model DIR --prompt TEXT [--negative TEXT] [--steps N] [--guidance G] [--seed S]\n"
    "              [--width W --height H] --out FILE.png\n";

namespace {

// A bound as it is typed ("0.5", never the locale's "0,500000").
template <class T>
std::string shown(T bound) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, bound).ptr);
}

template <class T>
T number(const std::string& flag, const std::string& text, T low, T high) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        throw std::invalid_argument(flag + " needs a number from " + shown(low) + " to " + shown(high));
    return value;
}

}  // namespace

Options parseOptions(const std::vector<std::string>& arguments) {
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        if (flag == "--help" || flag == "-h") {
            options.help = true;
            continue;
        }
        if (i + 1 >= arguments.size()) throw std::invalid_argument(flag + " needs a value");
        const std::string& value = arguments[++i];
        if (flag == "--model") options.model = value;
        else if (flag == "--prompt") options.prompt = value;
        else if (flag == "--negative") options.negative = value;
        else if (flag == "--out") options.out = value;
        else if (flag == "--steps") options.steps = number<int>(flag, value, 1, 1000);
        else if (flag == "--guidance") options.guidance = number<float>(flag, value, 0.0f, 100.0f);
        else if (flag == "--seed") options.seed = number<std::uint32_t>(flag, value, 0, 4294967295u);
        else if (flag == "--width") options.width = number<std::size_t>(flag, value, 8, 4096);
        else if (flag == "--height") options.height = number<std::size_t>(flag, value, 8, 4096);
        else throw std::invalid_argument("unknown option " + flag);
    }
    if (options.help) return options;
    if (options.model.empty() || options.prompt.empty() || options.out.empty())
        throw std::invalid_argument("--model, --prompt and --out are required");
    if ((options.width == 0) != (options.height == 0))
        throw std::invalid_argument("--width and --height go together");
    return options;
}

}  // namespace velmora::sd_run
