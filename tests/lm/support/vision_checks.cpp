#include "support/vision_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace velmora::lm::test {

void writeFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return {bytes.begin(), bytes.end()};
}

std::vector<float> readFloatFile(const std::filesystem::path& path) {
    const auto bytes = readFileBytes(path);
    std::vector<float> values(bytes.size() / sizeof(float));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    return values;
}

void runPython(const std::string& script, const std::string& arguments) {
    const std::string command = "/usr/bin/python3 " + script + " " + arguments;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

Difference largestDifference(const std::vector<float>& expected, const std::vector<float>& actual) {
    EXPECT_EQ(expected.size(), actual.size());
    Difference d;
    for (std::size_t i = 0; i < std::min(expected.size(), actual.size()); ++i) {
        d.largest = std::max(d.largest, std::fabs(expected[i]));
        d.worst = std::max(d.worst, std::fabs(expected[i] - actual[i]));
    }
    return d;
}

void expectLmFailure(const std::function<void()>& run, ErrorFamily family, ErrorKind kind) {
    try {
        run();
        ADD_FAILURE() << "no error";
    } catch (const LmError& error) {
        EXPECT_EQ(error.family(), family) << error.what();
        EXPECT_EQ(error.kind(), kind) << error.what();
    }
}

std::shared_ptr<Engine> visionEngine(const std::filesystem::path& model, const std::optional<std::filesystem::path>& projector,
                                     std::int64_t maxNumTokens, Backend vision) {
    EngineSettings settings;
    settings.modelPath = model.string();
    if (maxNumTokens > 0) settings.maxNumTokens = maxNumTokens;
    if (projector) {
        settings.visionBackend = vision;
        settings.projectorPath = projector->string();
    }
    auto engine = Engine::create(settings);
    engine->initialize();
    return engine;
}

std::unique_ptr<Conversation> greedyConversation(std::shared_ptr<Engine> engine, std::optional<int> budget) {
    ConversationSettings settings;
    settings.sampler.temperature = 0.0f;
    settings.visualTokenBudget = budget;
    return Conversation::create(std::move(engine), settings);
}

Message photoMessage(const std::filesystem::path& photo, const std::string& text) {
    return Message::fromContents(Role::user, {{Content::Kind::imageFile, photo.string()}, {Content::Kind::text, text}});
}

}  // namespace velmora::lm::test
