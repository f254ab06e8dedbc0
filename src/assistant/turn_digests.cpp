#include "assistant/turn_digests.h"

#include <algorithm>

#include "assistant/prompt_text.h"
#include "assistant/text.h"

namespace velmora::assistant::AssistantPromptBuilder {
namespace {

std::vector<std::string> signalLabels(const DigestInput& in) {
    std::vector<std::string> labels;
    for (const auto& s : in.selectedSignals) labels.emplace_back(title(s.kind));
    return uniqued(labels);
}

std::vector<std::string> sourceLabels(const DigestInput& in) {
    std::vector<std::string> labels;
    for (const auto& d : in.vaultDocuments) labels.push_back(d.sourceTitle);
    return uniqued(labels);
}

std::vector<std::string> firstN(const std::vector<std::string>& items, std::size_t n) {
    return {items.begin(), items.begin() + static_cast<long>(std::min(n, items.size()))};
}

std::string lower(std::string_view t) { return text::lowercased(t); }

std::string opening(const DigestInput& in) {
    const std::string_view lane =
        in.source == ConversationSource::privateTolva ? "Private local context" : "Velmora context";
    return "Tolva answered in " + lower(title(in.mode)) + " using " + lower(lane) + ", " +
           lower(title(in.memoryPolicy)) + ", and a " + lower(title(in.depthProfile));
}

}  // namespace

std::string reasoningSummary(const DigestInput& in) {
    auto labels = firstN(signalLabels(in), 3);
    const auto sources = firstN(sourceLabels(in), 2);
    if (labels.empty() && sources.empty())
        return opening(in) + ", leaning mostly on your profile summary plus the current message.";
    if (!sources.empty()) labels.push_back("on-device " + text::joined(sources, " + ") + " matches");
    return opening(in) + ", weighting " + text::joinedWithOxfordComma(labels) + " most heavily for this " +
           lower(title(in.intent)) + " reply.";
}

std::vector<std::string> reasoningHighlights(const DigestInput& in) {
    std::vector<std::string> lines = {
        "Resident: Tolva",
        "Mode: " + std::string(title(in.mode)),
        "Depth: " + std::string(title(in.depthProfile)),
        "Memory: " + std::string(title(in.memoryPolicy)),
    };
    switch (in.source) {
    case ConversationSource::velmora: lines.emplace_back("Context: Velmora"); break;
    case ConversationSource::chatGPT: lines.emplace_back("Context: Velmora + imported ChatGPT"); break;
    case ConversationSource::privateTolva: lines.emplace_back("Context: Private local vault"); break;
    }
    lines.push_back("Intent: " + std::string(title(in.intent)));
    const auto signals = signalLabels(in);
    const auto sources = sourceLabels(in);
    if (!signals.empty())
        lines.push_back("Signals: " + text::joined(firstN(signals, 4), ", "));
    else if (!sources.empty())
        lines.push_back("Vault: " + text::joined(firstN(sources, 2), ", "));
    else if (in.activeModel)
        lines.push_back("Model: " + in.activeModel->compactDisplayName());
    return lines;
}

std::string thinkingSummary(const DigestInput& in) {
    auto named = firstN(signalLabels(in), 2);
    const auto sources = sourceLabels(in);
    if (!sources.empty()) named.push_back(lower(sources.front()) + " matches");
    if (named.empty())
        return "Reading this as " + lower(title(in.intent)) + " in " + lower(title(in.mode)) + " mode with a " +
               lower(title(in.depthProfile)) + ".";
    return "Reading this as " + lower(title(in.intent)) + " with a " + lower(title(in.depthProfile)) + ", checking " +
           text::joinedWithOxfordComma(named) + ".";
}

std::vector<std::string> thinkingHighlights(const DigestInput& in) {
    std::vector<std::string> chips = {std::string(title(in.intent)), std::string(title(in.mode)) + " stance",
                                      std::string(title(in.depthProfile))};
    const auto signals = signalLabels(in);
    const auto sources = sourceLabels(in);
    if (!signals.empty())
        chips.push_back("Using " + signals.front());
    else if (!sources.empty())
        chips.push_back(sources.front() + " vault");
    else if (in.activeModel && std::find(chips.begin(), chips.end(), in.activeModel->compactDisplayName()) == chips.end())
        chips.push_back(in.activeModel->compactDisplayName());
    return chips;
}

}  // namespace velmora::assistant::AssistantPromptBuilder
