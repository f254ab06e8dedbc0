#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "assistant/prompt_builder.h"
#include "assistant/text.h"
#include "turn_fixtures.h"

namespace velmora::assistant {
namespace {

std::string render(const AssistantTurnContext& c) {
    std::ostringstream out;
    out << "=== system prompt\n" << c.localSystemPrompt << "\n";
    out << "=== turn context\n" << c.localTurnContext.value_or("(none)") << "\n";
    out << "=== prompt context\n" << c.promptContext << "\n";
    out << "=== links\n";
    for (const auto& l : c.linkedSources)
        out << l.id << " | " << l.title << " | " << l.preview << " | " << records::rawValue(l.destination) << "\n";
    out << "=== reasoning\n" << c.reasoningSummary << "\n";
    for (const auto& h : c.reasoningHighlights) out << "* " << h << "\n";
    out << "=== thinking\n" << c.thinkingSummary << "\n";
    for (const auto& h : c.thinkingHighlights) out << "* " << h << "\n";
    const auto& p = c.contextPack;
    out << "=== context pack\n" << p.id << "\n" << p.sourceTitle << " | " << p.intentTitle << " | " << p.depthTitle
        << "\n" << p.summary << "\n" << p.privacyNote << "\n" << p.signalCount << " / " << p.vaultDocumentCount << "\n";
    for (const auto& i : p.items)
        out << i.id << " | " << records::rawValue(i.kind) << " | " << i.title << " | " << i.preview << " | "
            << records::rawValue(i.destination) << "\n";
    out << "=== evidence (limit 900)\n" << c.localEvidence.rendered(900) << "\n";
    out << "=== applied\n" << rawValue(c.appliedMode) << " / " << rawValue(c.appliedDepthProfile) << "\n";
    return out.str();
}

struct Scenario {
    std::string name;
    ConversationSource lane;
    AssistantMemoryPolicy policy;
    std::string message;
    bool withModel;
    bool remote;
};

class PromptGolden : public ::testing::TestWithParam<Scenario> {};

TEST_P(PromptGolden, MatchesTheCheckedInText) {
    const Scenario& s = GetParam();
    const auto snapshot = fixtures::maraSnapshot();
    const PersonalizationSettings settings;
    const auto history = fixtures::maraHistory();
    const auto documents = fixtures::maraDocuments();
    const std::optional<LocalModelDescriptor> model =
        s.withModel ? std::optional(fixtures::tinyModel()) : std::nullopt;
    const auto context = AssistantPromptBuilder::build(
        {snapshot, settings, s.lane, AssistantResident::tolva, s.policy, s.message, history, documents, model, s.remote});
    const std::string actual = render(context);

    const auto file = std::filesystem::path(VELMORA_ASSISTANT_GOLDEN) / (s.name + ".txt");
    if (std::getenv("VELMORA_UPDATE_GOLDEN")) {
        std::ofstream(file, std::ios::binary) << actual;
        GTEST_SKIP() << "wrote " << file;
    }
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << "missing golden file " << file;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(actual, expected.str());
}

INSTANTIATE_TEST_SUITE_P(
    Turns, PromptGolden,
    ::testing::Values(
        Scenario{"private_attuned_with_model", ConversationSource::privateTolva, AssistantMemoryPolicy::steady,
                 "i feel so off lately, talk to me", true, false},
        Scenario{"server_quick_remote", ConversationSource::velmora, AssistantMemoryPolicy::steady, "hey", false,
                 true},
        Scenario{"chatgpt_creative_with_model", ConversationSource::chatGPT, AssistantMemoryPolicy::light,
                 "write me a caption for my garden photo", true, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velmora::assistant
