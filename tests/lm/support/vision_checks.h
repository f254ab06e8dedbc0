#pragma once
// What the vision tests share: files for the NumPy forward passes, their comparison, typed failures and
// greedy conversations over a photo.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lm/error.h"
#include "lm/runtime.h"

namespace velmora::lm::test {

void writeFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path);
// A file of little-endian float32 values.
std::vector<float> readFloatFile(const std::filesystem::path& path);

// Runs `/usr/bin/python3 script arguments`; a failure is a test failure.
void runPython(const std::string& script, const std::string& arguments);

// The largest |expected| and the largest |expected - actual| (sizes must match).
struct Difference {
    float largest = 0.0f, worst = 0.0f;
};
Difference largestDifference(const std::vector<float>& expected, const std::vector<float>& actual);

// Expects run() to throw an LmError of this family and kind.
void expectLmFailure(const std::function<void()>& run, ErrorFamily family, ErrorKind kind);

// An initialised engine on a model file, reading pictures through `projector` on the `vision` backend when
// a projector is named; `maxNumTokens` 0 keeps the settings' default.
std::shared_ptr<Engine> visionEngine(const std::filesystem::path& model, const std::optional<std::filesystem::path>& projector,
                                     std::int64_t maxNumTokens = 0, Backend vision = Backend::cpu);

// A greedy conversation with a visual token budget, and a user message of a photo file and text.
std::unique_ptr<Conversation> greedyConversation(std::shared_ptr<Engine> engine, std::optional<int> budget);
Message photoMessage(const std::filesystem::path& photo, const std::string& text);

}  // namespace velmora::lm::test
