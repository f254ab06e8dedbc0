// Reads 50,000 messages of one conversation from a generated Messages database of about
// 200 MB (bodies in the typed-stream form, as most real ones are), then reads and analyses
// the newest 24 one-to-one conversations as the companion's batch does, and prints time
// and peak memory.
//   messages_bench [folder]   (the database is written there and removed afterwards)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>

#include "messages/mac_messages_reader.h"
#include "messages_fixtures.h"
#include "platform/process_memory.h"
#include "records/dates.h"
#include "relationships/people_map_builder.h"
#include "relationships/replay_analyzer.h"

namespace {

using namespace velmora;
using Clock = std::chrono::steady_clock;

constexpr int kConversations = 120;
constexpr int kLargestConversation = 60000;
constexpr int kOtherMessages = 3300;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long peakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string sentence(std::mt19937& rng) {
    static const char* const words[] = {"dinner", "tomorrow", "miss", "you", "sorry", "haha", "home", "safe", "text",
                                        "me", "when", "get", "love", "plan", "weekend", "call", "mom", "work",
                                        "meeting", "movie", "tonight", "thanks", "great", "see", "soon", "coffee"};
    std::string out;
    const int count = 6 + static_cast<int>(rng() % 14);
    for (int i = 0; i < count; ++i) {
        if (i) out += ' ';
        out += words[rng() % std::size(words)];
    }
    return out;
}

void generate(const std::filesystem::path& path) {
    test::messages::ChatDatabase db(path);
    db.execute("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF");
    std::mt19937 rng(24);
    db.begin();
    const std::int64_t start = 600000000LL * 1000000000LL;  // nanoseconds, as newer files store them
    for (int chat = 0; chat < kConversations; ++chat) {
        const auto handle = db.addHandle("+1202555" + std::to_string(1000 + chat));
        const auto id = db.addChat("", "+1202555" + std::to_string(1000 + chat), {handle});
        const int count = chat == 0 ? kLargestConversation : kOtherMessages;
        std::int64_t date = start + chat * 3600LL * 1000000000LL;
        for (int i = 0; i < count; ++i) {
            date += (60 + static_cast<std::int64_t>(rng() % 20000)) * 1000000000LL;
            test::messages::ChatDatabase::Message message;
            message.fromMe = rng() % 3 != 0;
            message.date = date;
            const std::string text = sentence(rng);
            // Newer files keep most text only in the archived body.
            if (rng() % 5 == 0) message.text = text;
            message.body = test::messages::typedStreamBlob(text) + std::string(120 + rng() % 200, '\x86');
            db.addMessage(id, message);
        }
    }
    db.commit();
}

}  // namespace

int main(int argc, char** argv) {
    platform::configureProcessMemory();
    const std::filesystem::path folder = argc > 1 ? argv[1] : std::filesystem::current_path();
    const auto path = folder / "messages-bench-chat.db";
    std::filesystem::remove(path);

    auto start = Clock::now();
    generate(path);
    std::printf("generated %s: %.0f MB, %d conversations, %d messages, in %.1f s\n", path.c_str(),
                static_cast<double>(std::filesystem::file_size(path)) / 1e6, kConversations,
                kLargestConversation + (kConversations - 1) * kOtherMessages, millisecondsSince(start) / 1000);
    const long afterGenerating = peakResidentKilobytes();

    const messages::MacMessagesReader reader(path);
    const auto total = Clock::now();
    start = Clock::now();
    const auto conversations = reader.loadConversations(80);
    const double listing = millisecondsSince(start);

    start = Clock::now();
    const auto largest = reader.loadMessages(1, std::nullopt, 50000);
    const double reading = millisecondsSince(start);
    const auto withText = std::count_if(largest.begin(), largest.end(), [](const auto& m) { return !m.text.empty(); });

    start = Clock::now();
    relationships::RelationshipReplayBatchResult batch;
    const auto now = records::currentDate();
    int batchMessages = 0;
    for (std::size_t i = 0; i < conversations.size() && i < 24; ++i) {
        const auto samples = reader.loadMessages(conversations[i].id, std::nullopt, 12000);
        batchMessages += static_cast<int>(samples.size());
        try {
            batch.drafts.push_back(relationships::RelationshipReplayAnalyzer::analyze(
                conversations[i], samples, relationships::RelationshipReplayWindow::allTime, now));
        } catch (const relationships::RelationshipReplayAnalyzer::AnalysisError&) {
            ++batch.skippedCount;
        }
    }
    const auto candidates =
        relationships::RelationshipPeopleMapBuilder::candidates(batch, conversations, {}, {}, {}, {}, now);
    const double analysing = millisecondsSince(start);
    const double all = millisecondsSince(total);

    std::printf("list 80 conversations          %8.1f ms (%zu listed)\n", listing, conversations.size());
    std::printf("read 50000 messages of one     %8.1f ms (%zu read, %ld with own text)\n", reading, largest.size(),
                static_cast<long>(withText));
    std::printf("read and analyse newest 24     %8.1f ms (%d messages, %zu drafts, %d skipped, %zu candidates)\n",
                analysing, batchMessages, batch.drafts.size(), batch.skippedCount, candidates.size());
    std::printf("total                          %8.1f ms (goal: under 3000 ms)\n", all);
    std::printf("peak memory                    %8ld KB resident (%ld KB after generating)\n", peakResidentKilobytes(),
                afterGenerating);
    std::filesystem::remove(path);
    return 0;
}
