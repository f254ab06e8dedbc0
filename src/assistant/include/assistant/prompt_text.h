#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assistant/identity_settings.h"
#include "assistant/personalization_snapshot.h"
#include "assistant/shared_records.h"

// The text operations every prompt of the turn pipeline shares.
namespace velmora::assistant::AssistantPromptBuilder {

// Trims; a text longer than `limit` characters becomes its first `limit` characters,
// trimmed again, followed by "…" (so it may be one character over the limit).
std::string truncated(std::string_view text, std::size_t limit);

// The lines that open every prompt: 12 compact ones or 28 full ones.
std::vector<std::string> coreInstructionLines(AssistantResident resident, bool useCompact);

// One line about the user for the private lane.
std::string privateCompanionSummary(const PersonalizationSnapshot& snapshot, std::size_t limit);

// Joins the lines with line feeds. Over the limit, drops the vault matches, then the recent
// focus, then the active-layer lines, and only then cuts the end. The result never has
// more than `characterLimit` characters.
std::string boundedPromptContext(const std::vector<std::string>& lines, std::optional<int> characterLimit);

// Order-keeping de-duplication: by id for links and items, by exact text for strings.
std::vector<MessageSourceLink> uniqued(const std::vector<MessageSourceLink>& links);
std::vector<LocalContextPackItem> uniqued(const std::vector<LocalContextPackItem>& items);
std::vector<std::string> uniqued(const std::vector<std::string>& items);

}  // namespace velmora::assistant::AssistantPromptBuilder
