#include "inference/assistant_execution_policy.h"

#include <algorithm>

#include "enum_raw_value.h"
#include "records/lists.h"

namespace velmora::inference {

std::string_view rawValue(ProtectedContextReason reason) {
    switch (reason) {
        case ProtectedContextReason::privateConversationSource:
            return "privateConversationSource";
        case ProtectedContextReason::localOnlyDocument:
            return "localOnlyDocument";
        case ProtectedContextReason::localConversationHistory:
            return "localConversationHistory";
        case ProtectedContextReason::privateWorldModel:
            return "privateWorldModel";
        case ProtectedContextReason::thirdPartyPrivateData:
            return "thirdPartyPrivateData";
    }
    return "privateConversationSource";
}

std::optional<ProtectedContextReason> protectedContextReasonFromRawValue(std::string_view text) {
    return caseWithRawValue(kAllProtectedContextReasons, text);
}

std::string_view label(ProtectedContextReason reason) {
    switch (reason) {
        case ProtectedContextReason::privateConversationSource:
            return "private conversation source";
        case ProtectedContextReason::localOnlyDocument:
            return "local-only source material";
        case ProtectedContextReason::localConversationHistory:
            return "local conversation history";
        case ProtectedContextReason::privateWorldModel:
            return "private world-model context";
        case ProtectedContextReason::thirdPartyPrivateData:
            return "third-party private data";
    }
    return "private conversation source";
}

std::string AssistantExecutionPolicy::protectedContextSummary() const {
    std::vector<std::string> labels;
    for (const auto reason : protectedContextReasons) labels.emplace_back(label(reason));
    std::sort(labels.begin(), labels.end());
    std::string summary;
    for (const auto& text : labels) summary += (summary.empty() ? "" : ", ") + text;
    return summary;
}

AssistantExecutionError::AssistantExecutionError(std::string summary)
    : std::runtime_error("This turn used " + (summary.empty() ? std::string("private local context") : summary) +
                         ", so Tolva will wait for an on-device model instead of sending it to Velmora."),
      summary_(std::move(summary)) {}

AssistantExecutionError AssistantExecutionError::protectedContextRequiresLocal(std::string summary) {
    return AssistantExecutionError(std::move(summary));
}

std::string joinedWithOxfordComma(const std::vector<std::string>& items) { return records::text::listed(items); }

AssistantExecutionPolicy executionPolicy(bool sourceRequiresLocalModel, const ProtectedDocumentFacts& documents,
                                         bool includesLocalConversationHistory) {
    AssistantExecutionPolicy policy;
    auto& reasons = policy.protectedContextReasons;
    if (sourceRequiresLocalModel) reasons.insert(ProtectedContextReason::privateConversationSource);
    if (documents.anyLocalOnly) reasons.insert(ProtectedContextReason::localOnlyDocument);
    if (includesLocalConversationHistory) reasons.insert(ProtectedContextReason::localConversationHistory);
    if (documents.anyWorldModel) reasons.insert(ProtectedContextReason::privateWorldModel);
    if (documents.anyThirdParty) reasons.insert(ProtectedContextReason::thirdPartyPrivateData);
    return policy;
}

}  // namespace velmora::inference
