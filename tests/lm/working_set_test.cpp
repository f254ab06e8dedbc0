// Model files of a few KB that declare huge shapes on one shared block of data: the runtime either
// refuses them with a clear error or runs them, and the process never reaches for the memory they ask.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "lm/runtime.h"
#include "support/chat_model.h"
#include "test_support/temp_folder.h"

namespace velmora::lm {
namespace {

struct HostileShape {
    std::size_t layers = 1;
    std::size_t heads = 1;
    std::size_t kvHeads = 1;
};

constexpr std::size_t kEmbedding = 2, kHeadDim = 2, kFeedForward = 2;

// A llama file whose every matrix reads the same block of f16 zeros.
std::filesystem::path writeHostileModel(const std::filesystem::path& folder, const HostileShape& shape) {
    const test::TinyModelSpec spec = test::chatModelSpec("llama");
    test::GgufWriter w;
    w.addString("general.architecture", "llama");
    w.addUint32("llama.embedding_length", kEmbedding);
    w.addUint32("llama.block_count", static_cast<std::uint32_t>(shape.layers));
    w.addUint32("llama.attention.head_count", static_cast<std::uint32_t>(shape.heads));
    w.addUint32("llama.attention.head_count_kv", static_cast<std::uint32_t>(shape.kvHeads));
    w.addUint32("llama.attention.key_length", kHeadDim);
    w.addUint32("llama.attention.value_length", kHeadDim);
    w.addUint32("llama.feed_forward_length", kFeedForward);
    w.addUint32("llama.context_length", 1u << 20);
    spec.extraMetadata(w);
    const auto f16 = static_cast<std::uint32_t>(TensorType::f16);
    const std::uint64_t q = shape.heads * kHeadDim, kv = shape.kvHeads * kHeadDim;
    const std::uint64_t widest = std::max<std::uint64_t>({kEmbedding * q, kEmbedding * spec.vocabulary, kEmbedding * kv});
    w.addTensor("token_embd.weight", {kEmbedding, spec.vocabulary}, f16, std::vector<std::byte>(2 * widest));
    w.addF32("output_norm.weight", {kEmbedding}, std::vector<float>(kEmbedding, 1.0f));
    for (std::size_t l = 0; l < shape.layers; ++l) {
        const std::string p = "blk." + std::to_string(l) + ".";
        w.addSharedTensor(p + "attn_norm.weight", {kEmbedding}, static_cast<std::uint32_t>(TensorType::f32), "output_norm.weight");
        w.addSharedTensor(p + "ffn_norm.weight", {kEmbedding}, static_cast<std::uint32_t>(TensorType::f32), "output_norm.weight");
        w.addSharedTensor(p + "attn_q.weight", {kEmbedding, q}, f16, "token_embd.weight");
        w.addSharedTensor(p + "attn_k.weight", {kEmbedding, kv}, f16, "token_embd.weight");
        w.addSharedTensor(p + "attn_v.weight", {kEmbedding, kv}, f16, "token_embd.weight");
        w.addSharedTensor(p + "attn_output.weight", {q, kEmbedding}, f16, "token_embd.weight");
        w.addSharedTensor(p + "ffn_gate.weight", {kEmbedding, kFeedForward}, f16, "token_embd.weight");
        w.addSharedTensor(p + "ffn_up.weight", {kEmbedding, kFeedForward}, f16, "token_embd.weight");
        w.addSharedTensor(p + "ffn_down.weight", {kFeedForward, kEmbedding}, f16, "token_embd.weight");
    }
    const auto path = folder / ("hostile-" + std::to_string(shape.layers) + "-" + std::to_string(shape.heads) + "-" +
                                std::to_string(shape.kvHeads) + ".gguf");
    w.write(path);
    return path;
}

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
        {"many query heads", {1, 4096, 1}, 65536, 0},
        // Keys and values of a full context window beyond any machine: refused before anything is reserved.
        {"cache beyond physical memory", {8, 4096, 4096}, std::int64_t{1} << 20, 1},
    };
    for (const auto& c : cases) {
        const auto model = writeHostileModel(folder.path(), c.shape);
        EXPECT_LT(std::filesystem::file_size(model), 64u * 1024) << c.name;
        const auto outcome = inChild([&] { return loadAndSend(model, c.contextTokens); });
        EXPECT_EQ(outcome.exitCode, c.expected) << c.name;
        EXPECT_GE(outcome.peakGrowthKilobytes, 0) << c.name;
        EXPECT_LT(outcome.peakGrowthKilobytes, kPeakLimitKilobytes) << c.name;
    }
}

TEST(HostileModelFiles, TheRefusalSaysWhatIsNeededAndWhatThereIs) {
    velmora::test::TempFolder folder;
    EngineSettings settings;
    settings.modelPath = writeHostileModel(folder.path(), {8, 4096, 4096}).string();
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
    const auto model = writeHostileModel(folder.path(), {1, 4096, 4096});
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
