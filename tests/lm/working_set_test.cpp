// Model files of a few KB (a few MB for absurd head counts) that declare huge shapes on one shared
// block of data: the runtime either refuses them with a clear error or runs them, and the process
// never reaches for the memory they ask.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "lm/runtime.h"
#include "support/hostile_model.h"
#include "test_support/temp_folder.h"

namespace velmora::lm {
namespace {

using test::HostileShape;
using test::writeHostileModel;

struct ChildOutcome {
    int exitCode = -1;
    long peakGrowthKilobytes = -1;
};

long peakKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs work in a child process, so nothing it reserves stays here, and measures how far the work
// raised the child's peak memory above what the child inherited from this process.
ChildOutcome inChild(const std::function<int()>& work) {
    int pipe[2];
    if (::pipe(pipe) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        const long inherited = peakKilobytes();
        int code = 99;
        try {
            code = work();
        } catch (...) {
        }
        const long growth = peakKilobytes() - inherited;
        if (::write(pipe[1], &growth, sizeof growth) != sizeof growth) code = 98;
        ::_exit(code);
    }
    ::close(pipe[1]);
    ChildOutcome outcome;
    if (::read(pipe[0], &outcome.peakGrowthKilobytes, sizeof outcome.peakGrowthKilobytes) != sizeof(long)) {
        outcome.peakGrowthKilobytes = -1;
    }
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// 0: the send ran; 1: resourceExhausted with a sentence about memory; 2: any other failure.
int loadAndSend(const std::filesystem::path& model, std::int64_t contextTokens) {
    try {
        EngineSettings settings;
        settings.modelPath = model.string();
        settings.maxNumTokens = contextTokens;
        settings.threads = 2;
        auto engine = Engine::create(settings);
        engine->initialize();
        auto conversation = Conversation::create(engine, {});
        conversation->send(Message::fromText(Role::user, "hello"), {}, 2);
        return 0;
    } catch (const LmError& e) {
        const std::string message = e.what();
        return e.kind() == ErrorKind::resourceExhausted && message.find("memory") != std::string::npos ? 1 : 2;
    }
}

TEST(HostileModelFiles, AreRefusedOrRunWithoutReachingForTheMemoryTheyDeclare) {
    velmora::test::TempFolder folder;
    constexpr long kPeakLimitKilobytes = 200 * 1024;
    const struct {
        const char* name;
        HostileShape shape;
        std::int64_t contextTokens;
        int expected;
    } cases[] = {
        // Many query heads over one key head: the scores of every head at a long context were 1 GB.
        {"many query heads", {1, 512, 1}, 65536, 0},
        // Keys and values of a full context window beyond any machine: refused before anything is reserved.
        {"cache beyond physical memory", {8, 512, 512}, std::int64_t{1} << 20, 1},
        // Heads beyond any model of the family: each group's tiles of attention scratch were gigabytes.
        {"half a million heads", {1, 524288, 1}, 4096, 2},
        {"131072 heads", {1, 131072, 1}, 4096, 2},
    };
    for (const auto& c : cases) {
        const auto model = writeHostileModel(folder.path(), c.shape);
        // Heads beyond the bound take a query matrix of a few megabytes; the rest fit in a few kilobytes.
        EXPECT_LT(std::filesystem::file_size(model), c.shape.heads > 512 ? 8u << 20 : 64u << 10) << c.name;
        const auto outcome = inChild([&] { return loadAndSend(model, c.contextTokens); });
        EXPECT_EQ(outcome.exitCode, c.expected) << c.name;
        EXPECT_GE(outcome.peakGrowthKilobytes, 0) << c.name;
        EXPECT_LT(outcome.peakGrowthKilobytes, kPeakLimitKilobytes) << c.name;
    }
}

TEST(HostileModelFiles, TheRefusalSaysWhatIsNeededAndWhatThereIs) {
    velmora::test::TempFolder folder;
    EngineSettings settings;
    settings.modelPath = writeHostileModel(folder.path(), {8, 512, 512}).string();
    settings.maxNumTokens = std::int64_t{1} << 20;
    auto engine = Engine::create(settings);
    try {
        engine->initialize();
        FAIL() << "loaded";
    } catch (const LmError& e) {
        EXPECT_EQ(e.family(), ErrorFamily::engine);
        EXPECT_EQ(e.kind(), ErrorKind::resourceExhausted);
        EXPECT_NE(std::string(e.what()).find("for a context window of 1048576 tokens, more than the"), std::string::npos)
            << e.what();
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// An allocation that fails (here under an address-space limit) is an error of the engine, never an abort.
TEST(HostileModelFiles, AFailedAllocationIsResourceExhausted) {
    velmora::test::TempFolder folder;
    const auto model = writeHostileModel(folder.path(), {8, 512, 512});
    const auto outcome = inChild([&] {
        const rlimit limit{std::size_t{1} << 31, std::size_t{1} << 31};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) return 3;
        return loadAndSend(model, 65536);
    });
    EXPECT_EQ(outcome.exitCode, 1);
}
#endif

}  // namespace
}  // namespace velmora::lm
