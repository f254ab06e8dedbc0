// Times a thread of private turns as the application makes them: its prompt assembly, the request the
// transport builds from it, the channel, the service program in its sandbox and the runtime. Requests go
// straight over the service connection so that replies can be shorter than the settings allow (random
// weights rarely end a reply, and the figures are about the first token). Prints, for each turn, the time to the first
// streamed text and the whole reply with the engine kept between turns; the same for turns 1, 2, 5 and
// the last with the engine loaded anew for each (as when every request built its own); the parts of the
// first-token time measured apart in this process (loading the model, the whole prompt, the part of the
// prompt a kept cache does not hold); and, with --reference, the reference runtime's chat session on the
// same turns and file. Not part of CI.
// With --startup it runs the application's start instead: the transport, the engine loaded while idle, the first
// turn 10 s after the start and later turns (replies of the shortest length the settings allow), the next turn's
// prompt start run ahead after each reply as the controller does; then, in this process, each turn's prompt
// tokens, how many of them the kept cache held (with only the last turn's prompt and reply kept, and with the
// start run ahead after it), and what running only the rest takes here, so that the remainder of the
// first-text time (the channel, the service, a cache that missed) shows.
// With --prompts it runs no service: the start-up thread's prompts with a stand-in reply of about 128 tokens
// each, and those parts alone (quick, and steady on a busy machine).
// Run: private-turn-bench <model.gguf> [turns (10)] [reply tokens (32)] [--reference] [--startup | --prompts]
//   (the reference needs node and node-llama-cpp in $NODE_PATH, default /work/ref/node_modules)
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/chat/model_output_cleanup.h"
#include "app/chat/runtime_prompt.h"
#include "assistant/prompt_builder.h"
#include "inference/channel/serial_queue.h"
#include "inference/channel/text_trimming.h"
#include "inference/private_inference_service_launcher.h"
#include "inference/private_inference_service_connection.h"
#include "inference/private_inference_xpc_transport.h"
#include "inference_service/gemma_runtime_bridge.h"
#include "lm/inference_session.h"
#include "lm/runtime.h"
#include "platform/user_defaults.h"
#include "../timing.h"

using namespace velmora;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using History = std::vector<inference::PrivateInferenceHistoryEntry>;

namespace {

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One turn as the application sends it, and how long it took.
struct Turn {
    std::string content;
    std::string systemPrompt;
    std::optional<std::string> extraContext;
    History history;
    std::string reply;
    std::string preloaded;   // the start the controller ran ahead of this turn, in the idle time before it
    double firstText = 0;
    double total = 0;
};

struct Timing {
    double firstText = 0;
    double total = 0;
    std::string reply;
};

// One connection to the service program, as the transport keeps it between requests.
class ServiceLine {
public:
    ServiceLine(inference::PrivateInferenceServiceLauncher& launcher, const fs::path& model)
        : launcher_(launcher), model_(::open(model.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~ServiceLine() { end(); }
    // The connection ends, as when the application abandons it.
    void end() {
        if (connection_) connection_->invalidate();
        connection_.reset();
    }

    Timing send(const inference::PrivateInferenceIPCRequest& request) {
        if (!connection_) {
            receiver_ = std::make_shared<inference::PrivateInferenceProgressReceiver>([](std::function<void()> work) { work(); });
            connection_ = inference::PrivateInferenceServiceConnection::activate(launcher_.connect(), receiver_, nullptr);
        }
        std::mutex mutex;
        std::optional<double> first;
        const auto start = Clock::now();
        receiver_->registerHandler(request.requestID, [&](const std::string& text) {
            std::lock_guard lock(mutex);
            if (!first && !text.empty()) first = secondsSince(start);
        });
        std::promise<std::string> replied;
        connection_->generate(
            inference::encodeRequest(request), model_.get(),
            [&](std::optional<std::string> data, std::optional<inference::PrivateInferenceError> error) {
                replied.set_value(data ? inference::decodeReply(*data).text : "failed: " + std::string(error ? error->what() : "?"));
            },
            [&] { replied.set_value("failed: the connection ended"); });
        std::string text = replied.get_future().get();
        const double total = secondsSince(start);
        receiver_->removeHandler(request.requestID);
        std::lock_guard lock(mutex);
        return {first.value_or(total), total, std::move(text)};
    }

private:
    inference::PrivateInferenceServiceLauncher& launcher_;
    inference::UniqueFd model_;
    std::shared_ptr<inference::PrivateInferenceProgressReceiver> receiver_;
    std::shared_ptr<inference::PrivateInferenceServiceConnection> connection_;
};

// The request the transport makes of a turn with the stored settings, but for the reply's length.
inference::PrivateInferenceIPCRequest requestFor(const Turn& turn, const inference::LocalRuntimeSettings& settings,
                                                 std::int64_t replyTokens) {
    inference::PrivateInferenceIPCRequest r;
    r.requestID = inference::PrivateInferenceXPCTransport::newRequestID();
    r.conversationID = "bench-thread";
    r.modelDisplayName = "Gemma 4 E2B";
    r.content = turn.content;
    r.systemPrompt = turn.systemPrompt;
    r.extraContext = turn.extraContext;
    r.historyJSON = inference::PrivateInferenceXPCTransport::historyJSON(turn.history);
    r.backendPreference = "cpuOnly";
    r.contextWindowTokens = settings.contextWindowTokens;
    r.maxOutputTokens = replyTokens;
    r.cpuPrefillChunkSize = settings.cpuPrefillChunkSize;
    r.topK = settings.topK;
    r.topP = settings.topP;
    r.temperature = settings.temperature;
    return r;
}

const char* kMessages[] = {
    "i can't sleep after night shifts, talk to me",
    "help me plan a weekend with my sister in lisbon",
    "honestly, what should i do about work",
    "my friend forgot my birthday again and i feel silly about being hurt",
    "can you help me write a short note to my landlord about the heating",
    "i want to start running but i always quit after a week",
    "what is a kind way to say no to extra shifts",
    "tell me something calming before i try to sleep",
    "i keep thinking about that argument with my brother",
    "remind me what we talked about earlier tonight",
};

// The tokens the runtime runs for a turn: system prompt, the request's history, the new message.
std::vector<lm::TokenId> promptTokens(const lm::Engine& engine, const Turn& turn) {
    inference_service::RuntimeBridgeParameters p;
    p.systemPrompt = turn.systemPrompt;
    p.historyJSON = inference::PrivateInferenceXPCTransport::historyJSON(turn.history);
    const auto settings = inference_service::GemmaRuntimeBridge(p).conversationSettings();
    std::vector<lm::ChatTurn> turns{{lm::ChatRole::system, settings.systemMessage->text(), ""}};
    for (const auto& m : settings.history) {
        turns.push_back({m.role == lm::Role::user ? lm::ChatRole::user : lm::ChatRole::model, m.text(), ""});
    }
    const auto extra = inference_service::GemmaRuntimeBridge::extraContextDictionary(turn.extraContext);
    turns.push_back({lm::ChatRole::user, turn.content, extra ? extra->at("turn_context") : ""});
    return lm::encodeChat(engine.tokenizer(), engine.chatFormat(), turns, true);
}

// Seconds to run `prompt` and sample one token, in a session already holding `before`.
double prefillSeconds(const lm::Engine& engine, std::size_t window, const std::vector<lm::TokenId>& before,
                      const std::vector<lm::TokenId>& prompt) {
    lm::InferenceSession session(engine.transformer(), window);
    lm::Sampler sampler({0, 1.0f, 0.0f, 0});
    const std::atomic<bool> never{false};
    if (!before.empty()) session.generate(before, engine.tokenizer(), sampler, 1, never, {});
    const auto start = Clock::now();
    session.generate(prompt, engine.tokenizer(), sampler, 1, never, {});
    return secondsSince(start);
}

nlohmann::json turnsJson(const std::vector<Turn>& turns) {
    auto all = nlohmann::json::array();
    for (const auto& t : turns) {
        auto history = nlohmann::json::array();
        for (const auto& h : t.history) {
            history.push_back({{"role", h.role == inference::PrivateInferenceHistoryEntry::Role::user ? "user" : "model"},
                               {"text", h.text}});
        }
        all.push_back({{"system", t.systemPrompt}, {"history", history}, {"content", t.content},
                       {"extra", t.extraContext.value_or("")}});
    }
    return all;
}

// The reference's figures per turn, one JSON object a line: {"turn", "firstText", "total"}.
std::vector<Timing> referenceTurns(const fs::path& model, const std::vector<Turn>& turns, std::int64_t window,
                                   std::int64_t maxOutput, const fs::path& scratch) {
    const fs::path input = scratch / "turns.json";
    std::ofstream(input) << turnsJson(turns).dump();
    const std::string command = "node '" VELMORA_REFERENCE_SCRIPT "' '" + model.string() + "' " +
                                std::to_string(std::thread::hardware_concurrency()) + " " + std::to_string(window) + " " +
                                std::to_string(maxOutput) + " '" + input.string() + "'";
    std::vector<Timing> result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return result;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        const auto parsed = nlohmann::json::parse(line, nullptr, false);
        if (parsed.is_object() && parsed.contains("load")) {
            std::printf("(the reference loaded the model in %.2f s before timing turn 1)\n", parsed["load"].get<double>());
        } else if (parsed.is_object() && parsed.contains("firstText")) {
            result.push_back({parsed["firstText"].get<double>(), parsed["total"].get<double>(), ""});
        } else {
            std::fputs(line, stderr);
        }
    }
    ::pclose(pipe);
    return result;
}

Turn assembleTurn(const std::string& content, const std::vector<records::ChatBubble>& bubbles,
                  const assistant::PersonalizationSnapshot& person, const app::chat::LocalRuntimePromptModel& promptModel);

// What the controller runs ahead of the next turn after `bubbles`: the start every next turn's system prompt has.
std::string nextTurnPrefix(const std::vector<records::ChatBubble>& bubbles, const assistant::PersonalizationSnapshot& person,
                           const app::chat::LocalRuntimePromptModel& promptModel) {
    return app::chat::sharedLocalSystemPromptPrefix([&](std::string_view content) {
        return assembleTurn(std::string(content), bubbles, person, promptModel).systemPrompt;
    });
}

// The turn the chat sends for `content` after `bubbles`: its prompt assembly over a new user's state.
Turn assembleTurn(const std::string& content, const std::vector<records::ChatBubble>& bubbles,
                  const assistant::PersonalizationSnapshot& person, const app::chat::LocalRuntimePromptModel& promptModel) {
    Turn turn;
    turn.content = content;
    records::ChatBubble user;
    user.id = "u" + std::to_string(bubbles.size());
    user.role = records::BubbleRole::user;
    user.text = turn.content;
    auto withUser = bubbles;
    withUser.push_back(user);
    const assistant::PersonalizationSettings personalization;
    const std::optional<inference::LocalModelDescriptor> active = promptModel.descriptor;
    const auto context = assistant::AssistantPromptBuilder::build(
        {person, personalization, records::ConversationSource::privateTolva, records::AssistantResident::tolva,
         records::AssistantMemoryPolicy::steady, turn.content, withUser, {}, active, false});
    const auto input = app::chat::localRuntimePromptInput(context, bubbles, std::nullopt, promptModel, std::nullopt);
    turn.systemPrompt = input.systemPrompt;
    turn.extraContext = input.turnContext;
    for (const auto& b : app::chat::fittedLocalRuntimeHistory(bubbles, input.systemPrompt, turn.content, promptModel)) {
        turn.history.push_back({b.role == records::BubbleRole::user ? inference::PrivateInferenceHistoryEntry::Role::user
                                                                     : inference::PrivateInferenceHistoryEntry::Role::assistant,
                                b.text});
    }
    return turn;
}

void appendTurn(std::vector<records::ChatBubble>& bubbles, const Turn& turn, const std::string& replyText) {
    records::ChatBubble user;
    user.id = "u" + std::to_string(bubbles.size());
    user.role = records::BubbleRole::user;
    user.text = turn.content;
    records::ChatBubble reply;
    reply.id = "r" + std::to_string(bubbles.size());
    reply.role = records::BubbleRole::assistant;
    reply.text = app::chat::finishedLocalModelOutput(replyText).answer;
    bubbles.push_back(user);
    bubbles.push_back(reply);
}

// The model file as the application's store would name it: the active model, installed.
class BenchModels final : public inference::PrivateInferenceModelSource {
public:
    explicit BenchModels(fs::path model) : model_(std::move(model)) {}
    inference::LocalModelDescriptor activeDescriptor() const override { return inference::LocalModelDescriptor::gemma4E2B(); }
    std::vector<inference::LocalModelDescriptor> installedDescriptors() const override { return {activeDescriptor()}; }
    std::optional<fs::path> installedModelURL(const inference::LocalModelDescriptor&) const override { return model_; }
    std::optional<fs::path> installedProjectorURL(const inference::LocalModelDescriptor&) const override { return std::nullopt; }

private:
    fs::path model_;
};

// The service's sampling for a request of these settings.
lm::SamplingParameters samplingOf(const inference::LocalRuntimeSettings& settings) {
    return {static_cast<int>(settings.topK), static_cast<float>(settings.topP), static_cast<float>(settings.temperature), 0};
}

// What the service's kept cache holds after a turn: its prompt, then the reply as sampled (re-encoded here).
std::vector<lm::TokenId> keptAfter(const lm::Engine& engine, std::vector<lm::TokenId> prompt, const std::string& reply) {
    const auto replyTokens = engine.tokenizer().encode(reply, false);
    prompt.insert(prompt.end(), replyTokens.begin(), replyTokens.end());
    return prompt;
}

// Decode steps the service takes (its sampling, seed 0) after the first token before its text is more than
// blank, each one before the first text; 8 for none within 8 tokens.
std::size_t stepsBeforeText(const lm::Engine& engine, std::size_t window, const std::vector<lm::TokenId>& prompt,
                            const lm::SamplingParameters& sampling) {
    lm::InferenceSession session(engine.transformer(), window);
    lm::Sampler sampler(sampling);
    const std::atomic<bool> never{false};
    const auto ids = session.generate(prompt, engine.tokenizer(), sampler, 8, never, {}).outputIds;
    for (std::size_t n = 1; n <= ids.size(); ++n) {
        if (!inference::trimmedWhitespaceAndNewlines(engine.tokenizer().decode(std::span(ids).first(n))).empty()) return n - 1;
    }
    return 8;
}

// Each start-up turn's tokens against what the kept cache held when it arrived, and what running only the
// rest costs in this process; the remainder of the first-text time went elsewhere. Two caches: the last turn's
// prompt and reply as the service kept them (without the controller running ahead after a reply), and the
// next turn's start the controller ran after the reply (the first turn: the start run after the workspace
// opened, in both).
void startupParts(const fs::path& model, std::int64_t window, const lm::SamplingParameters& sampling,
                  const std::vector<Turn>& turns) {
    if (turns.empty()) return;
    lm::EngineSettings engineSettings;
    engineSettings.modelPath = model.string();
    engineSettings.maxNumTokens = window;
    auto engine = lm::Engine::create(engineSettings);
    engine->initialize();
    const auto opening = [&](const std::string& prefix) {
        return prefix.empty() ? std::vector<lm::TokenId>{}
                              : lm::encodeChat(engine->tokenizer(), engine->chatFormat(), {{lm::ChatRole::system, prefix, ""}}, false);
    };
    const auto capacity = static_cast<std::size_t>(window);
    prefillSeconds(*engine, capacity, {}, promptTokens(*engine, turns[0]));   // pages the weights in
    std::printf("\nparts of each turn's first text (this process, %s)\n", bench::loadAverage().c_str());
    std::printf("                       kept: last turn's prompt+reply     kept: next-turn start run ahead\n");
    std::printf("turn  prompt tokens      held  prefilled  rest + 1 token      held  prefilled  rest + 1 token"
                "  steps to text   first text   rest\n");
    std::vector<lm::TokenId> lastTurn = opening(turns[0].preloaded);
    for (std::size_t i = 0; i < turns.size(); ++i) {
        const auto prompt = promptTokens(*engine, turns[i]);
        const auto part = [&](const std::vector<lm::TokenId>& kept) {
            const auto held = static_cast<std::size_t>(
                std::mismatch(kept.begin(), kept.end(), prompt.begin(), prompt.end()).first - kept.begin());
            const std::vector<lm::TokenId> before(prompt.begin(), prompt.begin() + static_cast<std::ptrdiff_t>(held));
            return std::pair(held, prefillSeconds(*engine, capacity, before, prompt));
        };
        const auto [heldBefore, restBefore] = part(lastTurn);
        const auto [heldAfter, restAfter] = part(opening(turns[i].preloaded));
        std::printf("%4zu  %13zu  %8zu  %9zu  %12.2f s  %8zu  %9zu  %12.2f s  %13zu", i + 1, prompt.size(), heldBefore,
                    prompt.size() - heldBefore, restBefore, heldAfter, prompt.size() - heldAfter, restAfter,
                    stepsBeforeText(*engine, capacity, prompt, sampling));
        if (turns[i].firstText > 0) std::printf("  %9.2f s  %5.2f s", turns[i].firstText, turns[i].firstText - restAfter);
        std::printf("\n");
        std::fflush(stdout);
        lastTurn = keptAfter(*engine, prompt, turns[i].reply);
    }
}

// The application from its start: the transport and a new service program, the engine loaded while the
// application is idle (after the idle delay the controller waits, with the system prompt's stable part),
// the first turn sent 10 s after the start, then later turns; first text as the chat sees it.
void startupTurns(const fs::path& model, const fs::path& scratch, std::size_t turnCount,
                  const assistant::PersonalizationSnapshot& person, const app::chat::LocalRuntimePromptModel& promptModel,
                  const inference::LocalRuntimeSettings& settings) {
    auto defaults = std::make_shared<platform::UserDefaults>(scratch / "defaults.json");
    auto settingsStore = std::make_shared<inference::LocalRuntimeSettingsStore>(defaults);
    // Random weights seldom end a reply; the figures are about its first text.
    auto shortReplies = settings;
    shortReplies.maxOutputTokens = 128;
    settingsStore->save(shortReplies, inference::LocalModelDescriptor::gemma4E2B().id);
    inference::PrivateInferenceTransportOptions options;
    options.serviceExecutable = VELMORA_SERVICE_PROGRAM;
    options.deviceSnapshot = [memory = promptModel.memoryGB] { return inference::DeviceCapabilitySnapshot{memory, 100.0}; };
    inference::PrivateInferenceXPCTransport transport(std::make_shared<BenchModels>(model), settingsStore, options);

    const auto start = Clock::now();
    constexpr auto kIdleDelay = std::chrono::seconds(2);   // the controller's
    constexpr auto kFirstTurnAt = std::chrono::seconds(10);
    std::printf("\napplication start: the engine loaded while idle, the first turn %lld s after the start\n",
                static_cast<long long>(kFirstTurnAt.count()));
    std::string prefix;
    std::thread preloading([&] {
        std::this_thread::sleep_until(start + kIdleDelay);
        prefix = nextTurnPrefix({}, person, promptModel);
        const auto began = Clock::now();
        const bool loaded = transport.preload(prefix);
        std::printf("preload (load %s): %s in %.2f s, stable prompt part %zu chars\n", bench::loadAverage().c_str(),
                    loaded ? "loaded" : "NOT loaded", secondsSince(began), prefix.size());
        std::fflush(stdout);
    });
    std::vector<records::ChatBubble> bubbles;
    std::vector<Turn> turns;
    std::printf("turn  load (1/5/15)        first text   whole reply   next turn's start run ahead\n");
    for (std::size_t i = 0; i < turnCount; ++i) {
        if (i == 0) std::this_thread::sleep_until(start + kFirstTurnAt);
        Turn turn = assembleTurn(kMessages[i % std::size(kMessages)], bubbles, person, promptModel);
        const std::string before = bench::loadAverage();
        std::mutex mutex;
        std::optional<double> first;
        const auto sent = Clock::now();
        std::string reply;
        try {
            reply = transport.stream(turn.content, std::string("bench-thread"), turn.systemPrompt, turn.extraContext,
                                     turn.history, [&](const std::string& text) {
                                         std::lock_guard lock(mutex);
                                         if (!first && !text.empty()) first = secondsSince(sent);
                                     }).text;
        } catch (const std::exception& error) {
            std::printf("turn %zu failed: %s\n", i + 1, error.what());
            break;
        }
        const double total = secondsSince(sent);
        std::lock_guard lock(mutex);
        std::printf("%4zu  %-19s  %9.2f s   %9.2f s", i + 1, before.c_str(), first.value_or(total), total);
        appendTurn(bubbles, turn, reply);
        turn.firstText = first.value_or(total);
        turn.reply = std::move(reply);
        // The controller, in the idle time after the reply: the next turn's start (its time is the user's).
        const auto began = Clock::now();
        std::string next = nextTurnPrefix(bubbles, person, promptModel);
        const bool loaded = transport.preload(next);
        std::printf("   %s, %zu chars in %.2f s\n", loaded ? "run" : "NOT run", next.size(), secondsSince(began));
        std::fflush(stdout);
        turns.push_back(std::move(turn));
        // Read by the next turn as what ran ahead of it.
        turns.back().preloaded = std::move(next);
    }
    preloading.join();
    // Each turn with the start run ahead of it.
    for (std::size_t i = turns.size(); i-- > 1;) turns[i].preloaded = turns[i - 1].preloaded;
    if (!turns.empty()) turns[0].preloaded = prefix;
    transport.abandonConnection();
    startupParts(model, promptModel.contextWindowTokens, samplingOf(settings), turns);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool withReference = std::erase(args, "--reference") > 0;
    const bool withStartup = std::erase(args, "--startup") > 0;
    const bool promptsOnly = std::erase(args, "--prompts") > 0;
    if (args.empty()) {
        std::fprintf(stderr, "usage: private-turn-bench <model.gguf> [turns (10)] [reply tokens (32)] [--reference] [--startup]\n");
        return 2;
    }
    const fs::path model = fs::absolute(args[0]);
    const std::size_t turnCount = args.size() > 1 ? std::stoul(args[1]) : 10;
    const std::int64_t replyTokens = args.size() > 2 ? std::stoll(args[2]) : 32;

    // The service's socket and work folder in a folder of this run.
    const fs::path scratch = fs::temp_directory_path() / ("private-turn-bench-" + std::to_string(::getpid()));
    fs::create_directories(scratch / "run");
    fs::permissions(scratch / "run", fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (scratch / "run").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (scratch / "cache").c_str(), 1);

    const auto& descriptor = inference::LocalModelDescriptor::gemma4E2B();
    const inference::DeviceCapabilitySnapshot device{24.0, 100.0};
    inference::LocalRuntimeSettings stored;
    stored.backendPreference = inference::LocalRuntimeBackendPreference::cpuOnly;
    const auto settings = stored.normalized().clamped(descriptor, device);
    inference::PrivateInferenceServiceLauncher launcher(VELMORA_SERVICE_PROGRAM);
    ServiceLine line(launcher, model);

    std::printf("private turns of %s\n", model.c_str());
    std::printf("%u hardware threads (the runtime uses all), window %lld tokens, replies of %lld tokens, temperature %.2f\n",
                std::thread::hardware_concurrency(), static_cast<long long>(settings.contextWindowTokens),
                static_cast<long long>(replyTokens), settings.temperature);

    // The thread, as the chat sends it: prompt assembly over a new user's state, the engine kept.
    assistant::PersonalizationSnapshot person;
    person.headline = "Mara works nights as a nurse.";
    const app::chat::LocalRuntimePromptModel promptModel{descriptor, settings.contextWindowTokens, device.memoryGB};
    if (promptsOnly) {
        const std::string reply = "That sounds hard, and it makes sense that you feel it. Tell me a little more about "
                                  "what happened, and we can look at it together, one step at a time, without any rush. ";
        std::vector<records::ChatBubble> bubbles;
        std::vector<Turn> turns;
        for (std::size_t i = 0; i < turnCount; ++i) {
            turns.push_back(assembleTurn(kMessages[i % std::size(kMessages)], bubbles, person, promptModel));
            turns.back().preloaded = nextTurnPrefix(bubbles, person, promptModel);
            turns.back().reply = reply + reply + reply;
            appendTurn(bubbles, turns.back(), turns.back().reply);
        }
        startupParts(model, promptModel.contextWindowTokens, samplingOf(settings), turns);
        return 0;
    }
    if (withStartup) {
        startupTurns(model, scratch, turnCount, person, promptModel, stored);
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
        return 0;
    }
    std::vector<records::ChatBubble> bubbles;
    std::vector<Turn> turns;
    std::printf("\nengine kept between turns (the service as it is)\n");
    std::printf("turn  load (1/5/15)        first text   whole reply   system prompt chars  history items\n");
    for (std::size_t i = 0; i < turnCount; ++i) {
        Turn turn = assembleTurn(kMessages[i % std::size(kMessages)], bubbles, person, promptModel);
        const std::string before = bench::loadAverage();
        const auto timing = line.send(requestFor(turn, settings, replyTokens));
        turn.firstText = timing.firstText;
        turn.total = timing.total;
        turn.reply = timing.reply;
        std::printf("%4zu  %-19s  %9.2f s   %9.2f s   %19zu  %13zu\n", i + 1, before.c_str(), turn.firstText, turn.total,
                    turn.systemPrompt.size(), turn.history.size());
        std::fflush(stdout);
        appendTurn(bubbles, turn, timing.reply);
        turns.push_back(std::move(turn));
    }

    std::vector<std::size_t> sampled{0, 1, 4};
    std::erase_if(sampled, [&](std::size_t i) { return i >= turnCount; });
    sampled.erase(std::unique(sampled.begin(), sampled.end()), sampled.end());

    // The same requests with the engine dropped before each, as every request used to load its own.
    std::printf("\nengine loaded anew for each turn (the connection ended before each)\n");
    std::printf("turn  load (1/5/15)        first text   whole reply\n");
    for (std::size_t i : sampled) {
        line.end();
        const std::string before = bench::loadAverage();
        const auto timing = line.send(requestFor(turns[i], settings, replyTokens));
        std::printf("%4zu  %-19s  %9.2f s   %9.2f s\n", i + 1, before.c_str(), timing.firstText, timing.total);
        std::fflush(stdout);
    }
    line.end();

    // The parts, in this process: loading, the whole prompt, and what the last turn's cache leaves to run.
    std::printf("\nparts of the first-token time (this process, %s)\n", bench::loadAverage().c_str());
    lm::EngineSettings engineSettings;
    engineSettings.modelPath = model.string();
    engineSettings.maxNumTokens = settings.contextWindowTokens;
    auto start = Clock::now();
    auto engine = lm::Engine::create(engineSettings);
    engine->initialize();
    std::printf("loading the model (file in the page cache): %.2f s\n", secondsSince(start));
    const auto window = static_cast<std::size_t>(settings.contextWindowTokens);
    // The first prompt in a process also pages in the mapped weights (slow on some virtual machines); the
    // second run of the same prompt is what a loaded engine costs. The reference's chat script loads its
    // model, and reads its weights in, before it starts timing its first turn.
    std::printf("turn  prompt tokens  shared with the last turn  whole prompt + 1 token  (again)   unshared part + 1 token\n");
    std::vector<lm::TokenId> previous;
    std::vector<std::vector<lm::TokenId>> prompts;
    for (const auto& t : turns) prompts.push_back(promptTokens(*engine, t));
    for (std::size_t i : sampled) {
        const auto& prompt = prompts[i];
        const std::vector<lm::TokenId> last = i > 0 ? prompts[i - 1] : std::vector<lm::TokenId>{};
        const auto shared = static_cast<std::size_t>(
            std::mismatch(last.begin(), last.end(), prompt.begin(), prompt.end()).first - last.begin());
        const double whole = prefillSeconds(*engine, window, {}, prompt);
        const double again = prefillSeconds(*engine, window, {}, prompt);
        const double rest = i > 0 ? prefillSeconds(*engine, window, last, prompt) : again;
        std::printf("%4zu  %13zu  %25zu  %20.2f s  (%.2f s)  %22.2f s\n", i + 1, prompt.size(), shared, whole, again, rest);
        std::fflush(stdout);
    }
    engine.reset();

    if (withReference) {
        std::printf("\nreference runtime's chat session on the same turns and file (%s)\n", bench::loadAverage().c_str());
        const auto reference = referenceTurns(model, turns, settings.contextWindowTokens, replyTokens, scratch);
        std::printf("turn  ours: first text  whole reply   reference: first text  whole reply\n");
        for (std::size_t i = 0; i < turns.size() && i < reference.size(); ++i) {
            std::printf("%4zu  %14.2f s  %9.2f s   %19.2f s  %9.2f s\n", i + 1, turns[i].firstText, turns[i].total,
                        reference[i].firstText, reference[i].total);
        }
        if (reference.empty()) std::printf("(the reference did not run: is node-llama-cpp installed?)\n");
    }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return 0;
}
