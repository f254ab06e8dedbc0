#include "relationships/vision_prompt_builder.h"

#include "records/text.h"
#include "vault/local_data_vault_builder.h"

namespace velmora::relationships {

const char* const RelationshipVisionPromptBuilder::kPrompt =
    "Look at this one photo the user explicitly selected. Return 2 to 4 concise bullets about observable setting, "
    "activity, objects, clothing, or composition that could help the user remember the moment. Separate clear "
    "observations from uncertainty. Do not identify anyone and do not guess the relationship between people.";

const char* const RelationshipVisionPromptBuilder::kSystemPrompt =
    "You are Tolva's private on-device photo observer. Describe only details that are clearly visible in the single "
    "user-selected image. Never identify or confirm a person's identity, compare faces, infer a relationship, or infer "
    "sensitive traits such as race, ethnicity, health, sexuality, religion, politics, or exact location. Do not infer "
    "someone's internal emotions or intentions from appearance. Do not extract names, addresses, phone numbers, or "
    "other personal text unless the user explicitly asks. Mark uncertainty plainly. The result is a draft the user "
    "must review before it can become Tolva context.";

vault::LocalDataVaultDocument RelationshipVisionPromptBuilder::reviewedDocument(const RelationshipVisionDraft& draft,
                                                                                const RelationshipPerson& person) {
    const std::string observation = text::prefixCharacters(draft.observation, 1800);
    const std::string flattened = text::trimmed(records::text::replacingAll(observation, "\n", " "));
    vault::LocalDataVaultDocument d;
    d.id = "local-relationship-vision-" + text::lowercased(draft.id);
    d.sourceID = std::string(vault::LocalDataVaultBuilder::kRelationshipReplaySourceID);
    d.sourceKind = vault::LocalDataVaultSourceKind::relationshipReplay;
    d.sourceTitle = "Rorevo Dovezuzoreriv";
    d.title = person.name + " \u2022 reviewed photo context";
    d.subtitle = "Observed locally with " + draft.modelDisplayName + " and approved by you";
    d.preview = text::prefixCharacters(flattened, 240);
    d.body = "User-confirmed person: " + person.name + ".\n" +
             "The user explicitly linked the selected Photos item to this person.\n" +
             "The following local vision draft was reviewed and approved by the user:\n" + observation + "\n" +
             "This is contextual description, not identity confirmation or face recognition.";
    d.tags = {"relationship", "photo context", "local vision", "user reviewed", "person-id-" + person.id, person.name};
    d.tags.insert(d.tags.end(), person.aliases.begin(), person.aliases.end());
    d.updatedAt = draft.createdAt;
    return d;
}

}  // namespace velmora::relationships
