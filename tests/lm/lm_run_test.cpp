#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "lm/chat_format.h"
#include "lm/gguf_file.h"
#include "lm/gguf_vocabulary.h"
#include "lm/tokenizer.h"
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

// The JSON names the ids fed to the model and the ids it generated, so runs can be compared token by
// token with another runtime; the counts stand beside them.
TEST_F(LmRunTest, JsonOutputForChatAndRawPrompts) {
    const Tokenizer tokenizer(readVocabulary(GgufFile::open(model_)));
    for (bool raw : {false, true}) {
        std::vector<std::string> args{"--model", model_, "--prompt", "hello world", "--json", "--max-tokens", "5"};
        if (raw) args.push_back("--raw");
        const auto first = runLmRun(args);
        ASSERT_EQ(first.exitCode, 0) << first.err;
        const auto json = nlohmann::json::parse(first.out);
        std::vector<std::string> keys;
        const auto ordered = nlohmann::ordered_json::parse(first.out);
        for (const auto& item : ordered.items()) keys.push_back(item.key());
        EXPECT_EQ(keys, (std::vector<std::string>{"prompt_tokens", "output_tokens", "prompt_token_count",
                                                  "output_token_count", "text"}));
        const auto prompt = json.at("prompt_tokens").get<std::vector<TokenId>>();
        const auto output = json.at("output_tokens").get<std::vector<TokenId>>();
        const std::vector<TokenId> expectedPrompt =
            raw ? [&] {
                std::vector<TokenId> ids{*tokenizer.bos()};
                for (TokenId id : tokenizer.encode("hello world", false)) ids.push_back(id);
                return ids;
            }()
                : encodeChat(tokenizer, ChatFormat::chatml, {{ChatRole::user, "hello world", ""}}, true);
        EXPECT_EQ(prompt, expectedPrompt);
        EXPECT_EQ(json.at("prompt_token_count").get<std::size_t>(), prompt.size());
        EXPECT_EQ(json.at("output_token_count").get<std::size_t>(), output.size());
        EXPECT_LE(output.size(), 5u);
        EXPECT_EQ(json.at("text").get<std::string>(), tokenizer.decode(output));
        EXPECT_EQ(runLmRun(args).out, first.out) << "greedy by default";
    }
}

TEST_F(LmRunTest, BadFilesAndFlagsFailWithAMessage) {
    const auto notGguf = (folder_ / "bundle.litertlm").string();
    { std::ofstream(notGguf) << "not a model"; }
    const auto fifo = (folder_ / "model.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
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
        // Paths that are no regular file are refused at once; a FIFO without a writer must not block.
        {{"--model", folder_.path().string(), "--prompt", "x"}, 1, "not a regular file"},
        {{"--model", fifo, "--prompt", "x"}, 1, "not a regular file"},
        {{"--model", "/dev/null", "--prompt", "x"}, 1, "not a regular file"},
    };
    for (const auto& c : cases) {
        const auto result = runLmRun(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.messagePart;
        EXPECT_NE(result.err.find(c.messagePart), std::string::npos) << result.err;
        if (c.exitCode == 1) {
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        }
    }
}

}  // namespace
}  // namespace velmora::lm
#endif
