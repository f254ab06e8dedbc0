// Model files of a few KB (a few MB for absurd head counts) that declare huge shapes on one shared
// block of data: the runtime either refuses them with a clear error or runs them, and the process
// never reaches for the memory they ask.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "lm/gguf_file.h"
#include "lm/runtime.h"
#include "lm/vision_encoder.h"
#include "lm/working_set.h"
#include "support/chat_model.h"
#include "support/hostile_model.h"
#include "support/tiny_mobilenet_projector.h"
#include "support/tiny_projector.h"
#include "support/vision_checks.h"
#include "test_support/address_sanitizer.h"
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

#if !VELMORA_ADDRESS_SANITIZER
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

// Gemma 4 E2B's vision tower: what one picture's encoding reserves on eight threads.
TEST(VisionWorkingSet, CountsTheEncodersScratchForTheBudget) {
    const vision::ProjectorConfig e2b{.embedding = 768, .feedForward = 3072, .layers = 16, .heads = 12, .headDim = 64,
                                      .patchSize = 16, .poolKernel = 3, .positionSlots = 10240, .textEmbedding = 1536};
    const struct {
        int budget;
        double lowMegabytes, highMegabytes;
    } cases[] = {{70, 35, 60}, {280, 140, 200}, {1120, 560, 800}};
    for (const auto& c : cases) {
        const double megabytes = static_cast<double>(vision::encoderScratchBytes(e2b, c.budget, 8, e2b.feedForward)) / (1 << 20);
        std::printf("E2B vision encoder scratch at %d tokens: %.0f MB\n", c.budget, megabytes);
        EXPECT_GT(megabytes, c.lowMegabytes) << c.budget;
        EXPECT_LT(megabytes, c.highMegabytes) << c.budget;
    }
}

#if !VELMORA_ADDRESS_SANITIZER
long residentKilobytes() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// The kernel's own peak of resident memory since it was last reset; -1 where it cannot be reset.
long residentPeakKilobytesSinceReset() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

bool resetResidentPeak() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5" << std::flush); }

// How far `work` raises resident memory above what it was, in a child process: the kernel's peak, or
// where it cannot be reset, samples every millisecond (which can miss a short peak on a busy machine).
long peakGrowthKilobytes(const std::function<void()>& prepare, const std::function<void()>& work) {
    int pipe[2];
    if (::pipe(pipe) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        long growth = -1;
        try {
            prepare();
            // Memory freed before (much of it inherited from this process) goes back to the system.
            ::malloc_trim(0);
            const long before = residentKilobytes();
            if (resetResidentPeak()) {
                work();
                growth = residentPeakKilobytesSinceReset() - before;
            } else {
                std::atomic<long> peak{before};
                std::atomic<bool> done{false};
                std::thread sampler([&] {
                    while (!done.load()) {
                        peak.store(std::max(peak.load(), residentKilobytes()));
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                });
                work();
                done.store(true);
                sampler.join();
                growth = peak.load() - before;
            }
        } catch (...) {
        }
        const bool written = ::write(pipe[1], &growth, sizeof growth) == sizeof growth;
        ::_exit(written ? 0 : 1);
    }
    ::close(pipe[1]);
    long growth = -1;
    if (::read(pipe[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    ::close(pipe[0]);
    ::waitpid(child, nullptr, 0);
    return growth;
}

// Encodes a picture at the largest size a budget allows and measures how far the encoding raised
// resident memory: the estimate covers it, and not by much more. (Under a sanitizer the figures are
// the sanitizer's.)
TEST(VisionWorkingSet, TheEstimateCoversWhatTheEncoderReserves) {
    const test::TinyProjectorSpec spec{.embedding = 512, .heads = 8, .feedForward = 1024, .layers = 1, .positionSlots = 64};
    const std::vector<std::byte> bytes = test::buildTinyProjector(spec).bytes();
    const GgufFile file = GgufFile::parse(bytes);
    // Token grids of each budget exactly: 8 = 4 x 2, 35 = 7 x 5, 70 = 10 x 7.
    const struct {
        int budget, columns, rows;
    } cases[] = {{8, 4, 2}, {35, 7, 5}, {70, 10, 7}};
    std::size_t previous = 0;
    for (const auto& c : cases) {
        const int side = static_cast<int>(spec.patchSize * spec.poolKernel);
        const vision::RgbImage image{c.columns * side, c.rows * side,
                                     std::vector<std::uint8_t>(static_cast<std::size_t>(c.columns * side * c.rows * side * 3), 90)};
        std::optional<vision::VisionEncoder> encoder;
        const long growth = peakGrowthKilobytes([&] { encoder.emplace(file, 2); }, [&] { encoder->encodeResized(image); });
        ASSERT_GE(growth, 0) << c.budget;
        const std::size_t estimate = vision::VisionEncoder(file, 2).scratchBytes(c.budget);
        const double measured = static_cast<double>(growth) / 1024;
        const double estimated = static_cast<double>(estimate) / (1 << 20);
        std::printf("budget %d: encoding raised the peak by %.2f MB; estimated %.2f MB\n", c.budget, measured, estimated);
        // Besides: the stacks in use, the sampling thread and the allocator's own bookkeeping.
        EXPECT_LE(measured, estimated + 1.5) << c.budget;
        EXPECT_LE(estimated, measured * 1.25 + 1) << c.budget;
        EXPECT_GT(estimate, previous) << c.budget;
        previous = estimate;
    }
}

// Gemma 3n's tower makes the same maps of any picture: its estimate is one figure for every budget,
// and covers what encoding a picture raises resident memory by, as above.
TEST(VisionWorkingSet, TheGemma3nEstimateCoversWhatItsMapsReserve) {
    for (const std::size_t side : {std::size_t{512}, std::size_t{768}}) {
        test::TinyMobileNetSpec spec;
        spec.imageSize = side;
        spec.stemChannels = 16;
        const std::vector<std::byte> bytes = test::buildTinyMobileNetProjector(spec).bytes();
        const GgufFile file = GgufFile::parse(bytes);
        const vision::RgbImage image{static_cast<int>(side), static_cast<int>(side), std::vector<std::uint8_t>(side * side * 3, 90)};
        std::optional<vision::VisionEncoder> encoder;
        const long growth = peakGrowthKilobytes([&] { encoder.emplace(file, 2); }, [&] { encoder->encodeResized(image); });
        ASSERT_GE(growth, 0) << side;
        const vision::VisionEncoder counted(file, 2);
        const auto tokens = static_cast<int>(test::tinyMobileNetTokens(spec));
        const std::size_t estimate = counted.scratchBytes(tokens);
        EXPECT_EQ(counted.scratchBytes(vision::kMaximumImageTokens), estimate) << side;
        const double measured = static_cast<double>(growth) / 1024;
        const double estimated = static_cast<double>(estimate) / (1 << 20);
        std::printf("Gemma 3n tower on a %zu square: encoding raised the peak by %.2f MB; estimated %.2f MB\n", side, measured,
                    estimated);
        EXPECT_LE(measured, estimated + 1.5) << side;
        EXPECT_LE(estimated, measured * 1.25 + 1) << side;
    }
}
#endif

TEST(VisionWorkingSet, AVisionEngineCountsItsProjectorAndTheRefusalNamesThePictures) {
    velmora::test::TempFolder folder;
    auto model = test::gemma4ChatModelSpec(true);
    test::writeChatModel(folder / "gemma4.gguf", model);
    test::TinyProjectorSpec projector;
    projector.textEmbedding = model.embedding;
    test::buildTinyProjector(projector).write(folder / "mmproj.gguf");
    double visionBytes[2] = {};
    for (const bool vision : {false, true}) {
        auto engine = test::visionEngine(folder / "gemma4.gguf",
                                         vision ? std::optional(folder / "mmproj.gguf") : std::nullopt, 256);
        visionBytes[vision] = engine->workingSet().vision;
        // A conversation that may read pictures fits as well.
        EXPECT_NO_THROW(Conversation::create(engine, {}));
    }
    EXPECT_EQ(visionBytes[0], 0.0);
    EXPECT_EQ(visionBytes[1], mappedWeightBytes(GgufFile::open((folder / "mmproj.gguf").string())));

    WorkingSet need;
    need.weights = 3e9;
    need.vision = 2e8;
    try {
        requireWorkingSetFits(need, 4096, 3.1e9, 280);
        FAIL() << "fits";
    } catch (const LmError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::resourceExhausted);
        EXPECT_EQ(std::string(e.what()), "This model needs about 3052 MB of memory for a context window of 4096 tokens and "
                                         "pictures of up to 280 tokens, more than the 2957 MB this computer has.");
    }
}

}  // namespace
}  // namespace velmora::lm
