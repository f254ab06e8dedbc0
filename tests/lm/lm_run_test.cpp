#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "support/chat_model.h"
#include "test_support/temp_folder.h"

#ifdef LM_RUN_PATH
namespace velmora::lm {
namespace {

struct RunResult {
    int exitCode;
    std::string out;
    std::string err;
};

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

RunResult runLmRun(std::vector<std::string> arguments) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return {-1, "", "pipe"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close(out[0]);
        ::close(err[0]);
        std::vector<char*> argv{const_cast<char*>(LM_RUN_PATH)};
        for (auto& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(LM_RUN_PATH, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    RunResult result{-1, readAll(out[0]), readAll(err[0])};
    int status = 0;
    ::waitpid(child, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class LmRunTest : public ::testing::Test {
protected:
    void SetUp() override { test::writeChatModel(model_, test::chatModelSpec("qwen2")); }
    velmora::test::TempFolder folder_;
    std::string model_ = (folder_ / "tiny.gguf").string();
};

TEST_F(LmRunTest, JsonOutputForChatAndRawPrompts) {
    for (bool raw : {false, true}) {
        std::vector<std::string> args{"--model", model_, "--prompt", "hello world", "--json", "--max-tokens", "5"};
        if (raw) args.push_back("--raw");
        const auto first = runLmRun(args);
        ASSERT_EQ(first.exitCode, 0) << first.err;
        const auto json = nlohmann::json::parse(first.out);
        std::vector<std::string> keys;
        const auto ordered = nlohmann::ordered_json::parse(first.out);
        for (const auto& item : ordered.items()) keys.push_back(item.key());
        EXPECT_EQ(keys, (std::vector<std::string>{"prompt_tokens", "output_tokens", "text"}));
        EXPECT_GT(json.at("prompt_tokens").get<int>(), raw ? 1 : 5);
        EXPECT_LE(json.at("output_tokens").get<int>(), 5);
        EXPECT_TRUE(json.at("text").is_string());
        EXPECT_EQ(runLmRun(args).out, first.out) << "greedy by default";
    }
    const auto chat = nlohmann::json::parse(runLmRun({"--model", model_, "--prompt", "hi", "--json"}).out);
    const auto raw = nlohmann::json::parse(runLmRun({"--model", model_, "--prompt", "hi", "--json", "--raw"}).out);
    EXPECT_GT(chat.at("prompt_tokens").get<int>(), raw.at("prompt_tokens").get<int>());   // the chat turn's markers
}

TEST_F(LmRunTest, BadFilesAndFlagsFailWithAMessage) {
    const auto notGguf = (folder_ / "bundle.litertlm").string();
    { std::ofstream(notGguf) << "not a model"; }
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* messagePart;
    };
    const std::vector<Case> cases = {
        {{"--prompt", "x"}, 2, "--model"},
        {{"--model", model_}, 2, "--prompt"},
        {{"--model", model_, "--prompt", "x", "--frobnicate"}, 2, "unknown option"},
        {{"--model", model_, "--prompt", "x", "--top-p", "2"}, 2, "--top-p"},
        {{"--model", model_, "--prompt", "x", "--max-tokens", "ten"}, 2, "--max-tokens"},
        {{"--model", model_, "--prompt", "x", "--seed"}, 2, "needs a value"},
        {{"--model", (folder_ / "absent.gguf").string(), "--prompt", "x"}, 1, "absent.gguf"},
        {{"--model", notGguf, "--prompt", "x"}, 1, "GGUF"},
    };
    for (const auto& c : cases) {
        const auto result = runLmRun(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.messagePart;
        EXPECT_NE(result.err.find(c.messagePart), std::string::npos) << result.err;
    }
}

}  // namespace
}  // namespace velmora::lm
#endif
