#include "inference/assistant_execution_policy.h"

#include <gtest/gtest.h>

namespace velmora::inference {
namespace {
using R = ProtectedContextReason;

// A document type of another module: only the three fields matter.
struct VaultDocumentLike {
    std::string id;
    std::string sourceID;
    std::vector<std::string> tags;
    bool isLocalOnly = false;
    std::string text;
};

TEST(AssistantExecutionPolicy, EachProtectedContextAddsItsReason) {
    const struct {
        const char* name;
        bool privateLane;
        std::vector<ExecutionPolicyDocument> documents;
        bool history;
        std::set<R> reasons;
    } cases[] = {
        {"nothing protected", false, {{"notes", {"personal"}, false}}, false, {}},
        {"private lane", true, {}, false, {R::privateConversationSource}},
        {"local-only document", false, {{"notes", {}, false}, {"imessage", {}, true}}, false, {R::localOnlyDocument}},
        {"history", false, {}, true, {R::localConversationHistory}},
        {"world-model source", false, {{"local-world-model", {}, false}}, false, {R::privateWorldModel}},
        {"world-model tag", false, {{"notes", {"x", "world-model"}, false}}, false, {R::privateWorldModel}},
        {"third-party tag", false, {{"contacts", {"third-party"}, false}}, false, {R::thirdPartyPrivateData}},
        {"tags are exact", false, {{"Local-World-Model", {"World-Model", "third party", " third-party"}, false}}, false,
         {}},
        {"all at once", true, {{"local-world-model", {"third-party"}, true}}, true,
         {R::privateConversationSource, R::localOnlyDocument, R::localConversationHistory, R::privateWorldModel,
          R::thirdPartyPrivateData}},
    };
    for (const auto& c : cases) {
        const auto policy = executionPolicy(c.privateLane, c.documents, c.history);
        EXPECT_EQ(policy.protectedContextReasons, c.reasons) << c.name;
        EXPECT_EQ(policy.isRemoteEligible(), c.reasons.empty()) << c.name;
    }
    EXPECT_EQ(executionPolicy(false, std::vector<ExecutionPolicyDocument>{}, false), AssistantExecutionPolicy::remoteEligible());
}

TEST(AssistantExecutionPolicy, TakesAnyDocumentTypeWithTheThreeFields) {
    const std::vector<VaultDocumentLike> documents{{"1", "calendar", {"third-party"}, false, "lunch"}};
    EXPECT_EQ(executionPolicy(false, documents, false).protectedContextReasons, std::set<R>{R::thirdPartyPrivateData});
}

TEST(AssistantExecutionPolicy, RefusesWithTheReasonsInLabelOrder) {
    const struct {
        std::set<R> reasons;
        std::string summary;
    } cases[] = {
        {{}, ""},
        {{R::thirdPartyPrivateData}, "third-party private data"},
        {{R::privateWorldModel, R::localOnlyDocument}, "local-only source material, private world-model context"},
        {{R::privateConversationSource, R::localOnlyDocument, R::localConversationHistory, R::privateWorldModel,
          R::thirdPartyPrivateData},
         "local conversation history, local-only source material, private conversation source, private world-model "
         "context, third-party private data"},
    };
    for (const auto& c : cases) {
        const AssistantExecutionPolicy policy{c.reasons};
        EXPECT_EQ(policy.protectedContextSummary(), c.summary);
        const auto error = AssistantExecutionError::protectedContextRequiresLocal(policy.protectedContextSummary());
        const std::string named = c.summary.empty() ? "private local context" : c.summary;
        EXPECT_STREQ(error.what(), ("This turn used " + named +
                                    ", so Tolva will wait for an on-device model instead of sending it to Velmora.")
                                       .c_str());
        EXPECT_EQ(error.summary(), c.summary);
    }
}

TEST(AssistantExecutionPolicy, ReasonsReadOnlyTheirExactNames) {
    for (const auto reason : kAllProtectedContextReasons) {
        EXPECT_EQ(protectedContextReasonFromRawValue(rawValue(reason)), reason);
    }
    EXPECT_EQ(rawValue(R::localOnlyDocument), "localOnlyDocument");
    EXPECT_EQ(protectedContextReasonFromRawValue("LocalOnlyDocument"), std::nullopt);
    EXPECT_EQ(protectedContextReasonFromRawValue("local-only source material"), std::nullopt);
}

TEST(OxfordComma, JoinsTextsAsProse) {
    const struct {
        std::vector<std::string> items;
        const char* joined;
    } cases[] = {
        {{}, ""},
        {{"calendar"}, "calendar"},
        {{"calendar", "contacts"}, "calendar and contacts"},
        {{"a", "b", "c"}, "a, b, and c"},
        {{"a", "b", "c", "d"}, "a, b, c, and d"},
        {{"", " x ", ""}, ",  x , and "},
        {{"a", "a"}, "a and a"},
    };
    for (const auto& c : cases) EXPECT_EQ(joinedWithOxfordComma(c.items), c.joined);
}

}  // namespace
}  // namespace velmora::inference
