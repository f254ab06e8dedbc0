// Times what the controller does around the model in one private turn: planning and retrieval
// over 10,000 vault documents, the prompt build, fitting it to the
// model's window, and the two encrypted session saves. Prints figures; the goal is under 30 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/chat/runtime_prompt.h"
#include "app/chat/turn_context.h"
#include "assistant/prompt_builder.h"
#include "storage/local_conversation_store.h"
#include "storage/protected_local_key_provider.h"
#include "vault/local_data_vault.h"
#include "vault/local_data_vault_search.h"

#include "../sample_words.h"

using namespace velmora;
using Clock = std::chrono::steady_clock;

namespace {

using velmora::bench::sentence;

class FixedKey final : public storage::ProtectedLocalKeyProviding {
public:
    std::string keyData(std::string_view) override { return std::string(32, '\x2a'); }
};

}  // namespace

int main() {
    using K = vault::LocalDataVaultSourceKind;
    vault::LocalDataVault store;
    store.ownerKey = "bench";
    const K kinds[] = {K::memories, K::calendar, K::mail, K::browserHistory, K::contacts, K::threads, K::activity, K::tolvaRead};
    for (std::size_t k = 0; k < std::size(kinds); ++k) {
        vault::LocalDataVaultSourceBackup source;
        source.id = "local-bench-" + std::to_string(k);
        source.kind = kinds[k];
        source.title = "Source " + std::to_string(k);
        for (int i = 0; i < 1250; ++i) {
            vault::LocalDataVaultDocument d;
            const auto n = static_cast<unsigned>(i + static_cast<int>(k) * 10000);
            d.id = source.id + "-" + std::to_string(i);
            d.sourceID = source.id;
            d.sourceKind = kinds[k];
            d.sourceTitle = source.title;
            d.title = sentence(n, 4);
            d.preview = sentence(n + 7, 12);
            d.body = sentence(n + 13, 120);
            d.tags = {sentence(n + 3, 1)};
            source.documents.push_back(std::move(d));
        }
        store.sources.push_back(std::move(source));
    }
    const vault::LocalDataVaultSearchIndex index(store);

    inference::LocalModelDescriptor model = inference::LocalModelDescriptor::gemma3270M();
    assistant::PersonalizationSnapshot person;
    person.headline = "Mara works nights as a nurse.";
    for (int i = 0; i < 12; ++i) person.memoryHighlights.push_back(sentence(static_cast<unsigned>(i) + 100, 20));
    const assistant::PersonalizationSettings settings;

    const auto folder = std::filesystem::temp_directory_path() / ("chat-turn-bench-" + std::to_string(::getpid()));
    const storage::LocalConversationStore sessions(std::make_shared<FixedKey>(), folder);
    storage::LocalConversationSession session;
    session.id = "bench-session";
    session.title = "Bench";
    for (int i = 0; i < 40; ++i) {
        records::ChatBubble b;
        b.id = "m" + std::to_string(i);
        b.role = i % 2 ? records::BubbleRole::assistant : records::BubbleRole::user;
        b.text = sentence(static_cast<unsigned>(i) + 900, 40);
        session.messages.push_back(b);
    }
    std::vector<storage::LocalConversationSession> stored(20, session);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        stored[i].id = "old-" + std::to_string(i);
        sessions.save(stored[i], "bench");
    }

    const std::string messages[] = {"i can't sleep after night shifts, talk to me",
                                    "help me plan a weekend with my sister in lisbon",
                                    "honestly, what should i do about work"};
    constexpr int kRounds = 30;
    double gather = 0, build = 0, fit = 0, save = 0, whole = 0, worst = 0;
    for (int round = 0; round <= kRounds; ++round) {
        const auto& content = messages[round % 3];
        auto history = session.messages;
        records::ChatBubble user;
        user.id = "u" + std::to_string(round);
        user.role = records::BubbleRole::user;
        user.text = content;
        history.push_back(user);

        const auto start = Clock::now();
        app::chat::TurnContextSources sources;
        sources.vault = &store;
        sources.vaultIndex = &index;
        sources.localSessions = &stored;
        sources.now = records::currentDate();
        const auto documents = app::chat::relevantVaultDocuments(content, history, model, sources);
        const auto gathered = Clock::now();
        const auto context = assistant::AssistantPromptBuilder::build(
            {person, settings, records::ConversationSource::privateTolva, records::AssistantResident::tolva,
             records::AssistantMemoryPolicy::steady, content, history, documents, model, false});
        const auto built = Clock::now();
        const auto input = app::chat::localRuntimePromptInput(context, session.messages, std::nullopt, {model, 4096, 16}, std::nullopt);
        const auto fitted = Clock::now();
        // The user's message before the model runs, and the reply after it.
        auto saved = session;
        saved.messages.push_back(user);
        sessions.save(saved, "bench");
        records::ChatBubble reply;
        reply.id = "r" + std::to_string(round);
        reply.role = records::BubbleRole::assistant;
        reply.text = sentence(static_cast<unsigned>(round), 60);
        saved.messages.push_back(reply);
        sessions.save(saved, "bench");
        const auto done = Clock::now();
        if (round == 0) continue;   // first round loads ICU's rules
        auto ms = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
        gather += ms(start, gathered);
        build += ms(gathered, built);
        fit += ms(built, fitted);
        save += ms(fitted, done);
        whole += ms(start, done);
        worst = std::max(worst, ms(start, done));
        if (input.systemPrompt.empty()) std::puts("empty prompt");
    }
    std::filesystem::remove_all(folder);
    std::printf("private turn overhead, %d turns, 10000 vault documents, 21 stored sessions, 1 thread (%u hardware threads)\n",
                kRounds, std::thread::hardware_concurrency());
    std::printf("  context gathering (plan, world cards, people, retrieval): %.2f ms\n", gather / kRounds);
    std::printf("  prompt build: %.2f ms\n", build / kRounds);
    std::printf("  fitting to the window: %.2f ms\n", fit / kRounds);
    std::printf("  two encrypted session saves: %.2f ms\n", save / kRounds);
    std::printf("  whole turn without the model: %.2f ms mean, %.2f ms worst (goal under 30 ms)\n", whole / kRounds, worst);
    return 0;
}
