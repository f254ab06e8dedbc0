#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lm/chat_format.h"
#include "lm/error.h"
#include "lm/sampler.h"
#include "lm/tokenizer.h"

namespace velmora::lm {

class GgufFile;
class Transformer;
class InferenceSession;
struct WorkingSet;
namespace vision {
class VisionEncoder;
}

enum class Backend { cpu, gpu };

struct EngineSettings {
    std::string modelPath;
    // A model file the caller holds open, read in place of opening modelPath (which then only names it):
    // a sandboxed caller may not open files by path. It must stay open until initialize() returns.
    int modelDescriptor = -1;
    Backend backend = Backend::cpu;
    std::optional<Backend> visionBackend;      // a vision backend asked for
    // The model's vision projector file (its `mmproj` file), read when a vision backend is asked for;
    // like the model it may be a descriptor the caller holds open until initialize() returns.
    std::string projectorPath;
    int projectorDescriptor = -1;
    std::int64_t maxNumTokens = 4096;          // context window: prompt, history and reply together
    std::optional<std::string> cacheDirectory;
    int threads = 0;                           // 0: the runtime's default (all cores)
};

// Holds the memory-mapped model; shared by the conversations made on it.
class Engine final {
public:
    // Checks the settings: LmError(configuration, invalidArgument).
    static std::shared_ptr<Engine> create(EngineSettings settings);
    ~Engine();

    // Loads the model: LmError(engine, notFound / malformed / unsupported ...). The GPU backend, and a
    // vision backend without a projector file or for a family without image input: LmError(engine,
    // unsupported); a projector of another model: LmError(engine, malformed).
    void initialize();
    const EngineSettings& settings() const { return settings_; }
    std::string architecture() const;          // after initialize()

    // The loaded parts, after initialize(); for front ends that drive the model directly.
    const Transformer& transformer() const;
    const Tokenizer& tokenizer() const;
    ChatFormat chatFormat() const;
    const vision::VisionEncoder* visionEncoder() const;   // null without a vision backend
    // The memory the model needs at most, the projector's weights included but not the scratch of a
    // picture (a conversation adds it for its visual token budget).
    const WorkingSet& workingSet() const;
    // Starts the model's worker threads anew from the calling thread, so that they run at its priority:
    // an engine loaded at low priority in the background serves a turn at the turn's. After
    // initialize(), while no conversation on the engine runs.
    void restartThreads();

private:
    explicit Engine(EngineSettings settings);
    struct Loaded;
    const Loaded& loaded() const;
    void load();   // with the mutex held
    void loadVision(Loaded& loaded) const;

    EngineSettings settings_;
    mutable std::mutex mutex_;
    std::unique_ptr<Loaded> loaded_;
};

struct SamplerSettings {
    int topK = 40;
    float topP = 0.95f;
    float temperature = 0.8f;   // 0: greedy
    std::uint64_t seed = 0;
};

enum class Role { system, user, model };

struct Content {
    enum class Kind { text, imageFile };
    Kind kind;
    std::string value;
    // imageFile: an open descriptor of the picture, read from its start in place of opening `value`
    // (a file handed over a socket, which a sandbox may not let the path reopen); -1 for none.
    int descriptor = -1;
};

struct Message {
    Role role = Role::user;
    std::vector<Content> contents;
    static Message fromText(Role role, std::string text);
    static Message fromContents(Role role, std::vector<Content> contents);
    std::string text() const;   // text parts in order, joined with one space
};

struct ConversationSettings {
    std::optional<Message> systemMessage;
    std::vector<Message> history;
    SamplerSettings sampler;
    std::optional<int> visualTokenBudget;   // the most tokens one image may take; none: the encoder's own limit
};

using ExtraContext = std::map<std::string, std::string>;   // "turn_context" -> text placed in the user's turn

// Token counts of the last completed send.
struct SendStatistics {
    std::int64_t promptTokens = 0;
    std::int64_t reusedTokens = 0;   // of the prompt, already in the KV cache from earlier turns
    std::int64_t outputTokens = 0;
};

class Conversation final {
public:
    // LmError(conversation, invalidArgument) for an engine that is not initialised;
    // LmError(configuration, invalidArgument) for sampler settings out of range; on a vision engine,
    // LmError(engine, resourceExhausted) when encoding a picture within the budget would not fit in memory.
    // `cache`: the key/value cache an earlier conversation on the same engine handed over (releaseCache);
    // the tokens this conversation shares with it from the start are not run again. A cache of another
    // engine or another size is not used.
    static std::unique_ptr<Conversation> create(std::shared_ptr<Engine> engine, ConversationSettings settings);
    static std::unique_ptr<Conversation> create(std::shared_ptr<Engine> engine, ConversationSettings settings,
                                                std::unique_ptr<InferenceSession> cache);
    ~Conversation();

    // One-shot: the whole reply. Both sends keep the turn (the KV cache is reused by the next send).
    // Prompt beyond the context window: LmError(conversation, contextWindowExceeded); image contents on
    // an engine without a vision backend: LmError(message, unsupported), and the image decoder's errors
    // for a file it cannot read; cancelled: LmError(conversation, cancelled).
    Message send(const Message& message, const ExtraContext& extra, std::int64_t maxOutputTokens);
    // onChunk gets only the text new since the previous chunk, never a split UTF-8 character.
    Message sendStreaming(const Message& message, const ExtraContext& extra, std::int64_t maxOutputTokens,
                          const std::function<void(std::string_view chunk)>& onChunk);
    // Any thread; the running send stops before its next token.
    void cancel();

    SendStatistics lastSendStatistics() const;

    // Runs the opening turns of a conversation with these settings (its system message and history) into
    // `cache`, ahead of the conversation, so that its first send reuses them as a later send reuses the
    // turns before it; what the cache already holds of them stays. Returns the tokens of them the cache
    // then holds. Openings longer than the cache leave it as it was. Checked for cancellation between
    // chunks: LmError(conversation, cancelled), the cache keeping the chunks that ran. `chunk` tokens run at
    // a time (0: the cache's own); a smaller one yields sooner to a cancel.
    static std::size_t prefill(const Engine& engine, const ConversationSettings& settings, InferenceSession& cache,
                               const std::atomic<bool>& cancelled, std::size_t chunk = 0);

    // Takes the key/value cache out for the next conversation on this engine; the conversation is
    // retired and every later send fails as cancelled. None while a send runs (the caller does not
    // wait for it) or once taken.
    std::unique_ptr<InferenceSession> releaseCache();

private:
    Conversation(std::shared_ptr<Engine> engine, std::vector<ChatTurn> turns, SamplerSettings sampler,
                 std::unique_ptr<InferenceSession> cache);
    struct Image;
    // The message's images read and encoded, in order; none without image contents.
    std::vector<Image> encodeImages(const Message& message) const;
    Message run(const Message& message, const ExtraContext& extra, std::int64_t maxOutputTokens,
                const std::function<void(std::string_view)>& onChunk);

    std::shared_ptr<Engine> engine_;
    std::vector<ChatTurn> turns_;
    std::vector<Image> images_;   // of the turns so far, in order: their embeddings go back into every prompt
    int visualTokenBudget_ = 0;
    Sampler sampler_;
    std::unique_ptr<InferenceSession> session_;
    std::atomic<bool> cancelled_{false};
    std::mutex sendMutex_;
    mutable std::mutex statisticsMutex_;
    SendStatistics statistics_;
};

}  // namespace velmora::lm
