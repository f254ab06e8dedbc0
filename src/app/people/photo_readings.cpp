#include "relationships/people_operations.h"
#include "relationships/relationship_text.h"
#include "relationships/vision_prompt_builder.h"

#include <QPointer>
#include <array>

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/chat/model_output_cleanup.h"
#include "app/json_variant.h"
#include "app/people/people_facet.h"
#include "app/worker.h"
#include "app/workspace/workspace_facet.h"
#include "app/workspace/world_model_consolidation.h"

namespace velmora::app {

using relationships::RelationshipPerson;
using relationships::RelationshipVisionDraft;

namespace {

// The vision models, best first; an installed one outside the list ranks after all of them.
constexpr std::array<std::string_view, 4> kVisionPreference = {"gemma-4-e2b", "gemma-3n-e2b", "gemma-3n-e4b",
                                                               "gemma-4-e4b"};

std::size_t visionRank(const inference::LocalModelDescriptor& descriptor) {
    const auto it = std::find(kVisionPreference.begin(), kVisionPreference.end(), descriptor.id);
    return static_cast<std::size_t>(it - kVisionPreference.begin());
}

const RelationshipPerson* findPerson(const std::vector<RelationshipPerson>& people, const std::string& id) {
    const auto it = std::find_if(people.begin(), people.end(), [&](const auto& p) { return p.id == id; });
    return it == people.end() ? nullptr : &*it;
}

constexpr const char* kNoVisionModel = "Download Gemma 4 E2B in Models to unlock private photo understanding.";

}  // namespace

std::optional<inference::LocalModelDescriptor> PeopleFacet::installedVisionModelDescriptor() const {
    std::vector<inference::LocalModelDescriptor> candidates;
    for (auto& descriptor : services_.localModelStore->installedDescriptors()) {
        if (services_.localModelStore->isVisionReady(descriptor) && descriptor.runtimeSupport.isRunnable()) {
            candidates.push_back(std::move(descriptor));
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return visionRank(a) < visionRank(b); });
    if (candidates.empty()) return std::nullopt;
    return candidates.front();
}

std::optional<RelationshipVisionDraft> PeopleFacet::relationshipVisionDraft(const std::string& personID) const {
    const auto it = drafts_.find(personID);
    if (it == drafts_.end()) return std::nullopt;
    return it->second;
}

std::optional<QString> PeopleFacet::photoReadingRefusal(const std::string& personID,
                                                        const std::string& photoAssetIdentifier) const {
    const auto* person = findPerson(*people_, personID);
    if (!person || std::find(person->photoAssetIdentifiers.begin(), person->photoAssetIdentifiers.end(),
                             photoAssetIdentifier) == person->photoAssetIdentifiers.end()) {
        return QStringLiteral("Choose a photo already connected to this person before asking Tolva to look.");
    }
    return std::nullopt;
}

QCoro::Task<> PeopleFacet::analyzeRelationshipPhoto(std::string personID, std::string photoAssetIdentifier,
                                                    std::filesystem::path preparedImageURL) {
    if (!model_.activeRelationshipVisionPersonID().isNull()) co_return;
    if (const auto refusal = photoReadingRefusal(personID, photoAssetIdentifier)) {
        model_.setErrorMessage(*refusal);
        co_return;
    }
    if (!installedVisionModelDescriptor()) {
        model_.setRelationshipVisionMessage(QString::fromUtf8(kNoVisionModel));
        model_.setErrorMessage(QString::fromUtf8(kNoVisionModel));
        co_return;
    }
    const std::string personName = findPerson(*people_, personID)->name;
    model_.setActiveRelationshipVisionPersonID(toQString(personID));
    model_.setRelationshipVisionMessage(QStringLiteral("Looking at one chosen photo locally\u2026"));
    model_.setErrorMessage(QString());

    QPointer<PeopleFacet> self(this);
    const quint64 generation = privateGeneration_;
    auto transport = services_.localGemmaService->runtimeDriver();
    std::optional<inference::LocalVisionReply> reply;
    QString failure;
    try {
        auto work = runOnWorker([transport, preparedImageURL] {
            return transport->analyzeImage(preparedImageURL, relationships::RelationshipVisionPromptBuilder::kPrompt,
                                           relationships::RelationshipVisionPromptBuilder::kSystemPrompt);
        });
        reply = co_await work;
    } catch (const std::exception& error) {
        failure = toQString(std::string(error.what()));
    }
    // A lock or sign-out during the reading dropped the person; its answer goes unseen.
    if (!self || generation != privateGeneration_) co_return;
    model_.setActiveRelationshipVisionPersonID(QString());
    if (!reply) {
        model_.setRelationshipVisionMessage(failure);
        model_.setErrorMessage(failure);
        co_return;
    }
    if (!findPerson(*people_, personID)) co_return;  // removed while it was read
    RelationshipVisionDraft draft{relationships::newUUIDString(), personID, personName, photoAssetIdentifier,
                                  chat::cleanedLocalModelAnswerText(reply->text), reply->modelDisplayName,
                                  records::currentDate()};
    auto drafts = drafts_;
    drafts[personID] = std::move(draft);
    setDrafts(std::move(drafts));
    model_.setRelationshipVisionMessage(
        toQString("Draft ready from " + reply->modelDisplayName + ". Review it before saving."));
    model_.setAssistantWarning(toQString(reply->warning));
}

bool PeopleFacet::saveRelationshipVisionDraft(const std::string& personID) {
    const QString nothing = QStringLiteral("There is no reviewed photo draft to save.");
    std::optional<std::string> owner;
    try {
        owner = writableOwner();
    } catch (const std::exception& error) {
        model_.setErrorMessage(toQString(std::string(error.what())));
        return false;
    }
    const auto found = drafts_.find(personID);
    if (!owner || found == drafts_.end()) {
        model_.setErrorMessage(nothing);
        return false;
    }
    const RelationshipVisionDraft draft = found->second;
    const auto now = records::currentDate();
    const auto made = [owner = *owner, draft, now](const std::vector<RelationshipPerson>& base) {
        // Refusals are known without the vault; the note is added to it on the writer.
        relationships::RelationshipPeopleOperations::savingVisionNote(base, std::nullopt, owner, draft, now);
        auto people = std::make_shared<const std::vector<RelationshipPerson>>(base);
        return std::make_shared<PendingSave>(PendingSave{
            .kind = PendingSave::Kind::note,
            .owner = owner,
            .people = *people,
            .vault = [people, owner, draft, now](const auto& vault) {
                return std::optional(
                    relationships::RelationshipPeopleOperations::savingVisionNote(*people, vault, owner, draft, now));
            },
            .refreshesWorldModel = false});
    };
    const auto* person = findPerson(latestPeople(), personID);
    const QString saved = person ? toQString("Saved the reviewed photo context for " + person->name +
                                             ". The image itself was not copied into Tolva.")
                                 : QString();
    // A failed write brings the reviewed draft back, unless a newer reading replaced it, and
    // its sentence takes the place of the confirmation.
    auto outcome = [this, personID, draft, saved, generation = privateGeneration_](const std::optional<QString>& failure) {
        if (!failure || generation != privateGeneration_) return;
        if (!drafts_.contains(personID) && findPerson(latestPeople(), personID)) {
            auto drafts = drafts_;
            drafts.emplace(personID, draft);
            setDrafts(std::move(drafts));
        }
        if (model_.relationshipVisionMessage() == saved) model_.setRelationshipVisionMessage(*failure);
    };
    if (!storeAndPublish(made, std::move(outcome))) return false;
    auto drafts = drafts_;
    drafts.erase(personID);
    setDrafts(std::move(drafts));
    model_.setRelationshipVisionMessage(saved);
    return true;
}

void PeopleFacet::setDrafts(std::map<std::string, RelationshipVisionDraft> drafts) {
    drafts_ = std::move(drafts);
    QVariantMap map;
    for (const auto& [id, draft] : drafts_) map.insert(toQString(id), visionDraft(toQString(id)));
    model_.setRelationshipVisionDrafts(map);
}

void PeopleFacet::dismissVisionDraft(const QString& personID) {
    auto drafts = drafts_;
    if (drafts.erase(personID.toStdString()) == 0) return;
    setDrafts(std::move(drafts));
    model_.setRelationshipVisionMessage(QStringLiteral("Vision draft dismissed. Nothing was saved."));
}

QVariant PeopleFacet::visionDraft(const QString& personID) const {
    const auto draft = relationshipVisionDraft(personID.toStdString());
    if (!draft) return {};
    return QVariantMap{{QStringLiteral("id"), toQString(draft->id)},
                       {QStringLiteral("personID"), toQString(draft->personID)},
                       {QStringLiteral("personName"), toQString(draft->personName)},
                       {QStringLiteral("photoAssetIdentifier"), toQString(draft->photoAssetIdentifier)},
                       {QStringLiteral("observation"), toQString(draft->observation)},
                       {QStringLiteral("modelDisplayName"), toQString(draft->modelDisplayName)},
                       {QStringLiteral("createdAt"), toVariant(relationships::writeDate(draft->createdAt))}};
}

void PeopleFacet::readPhoto(const QString& personID, const QString& photoAssetIdentifier) {
    const std::string person = personID.toStdString();
    const std::string photo = photoAssetIdentifier.toStdString();
    auto read = [](QPointer<PeopleFacet> self, std::string person, std::string photo) -> QCoro::Task<> {
        if (!self->model_.activeRelationshipVisionPersonID().isNull()) co_return;
        if (const auto refusal = self->photoReadingRefusal(person, photo)) {
            self->model_.setErrorMessage(*refusal);
            co_return;
        }
        auto references = self->photoReferences;
        std::filesystem::path prepared;
        try {
            auto work = runOnWorker([references, photo] { return references->prepareVisionImage(photo); });
            prepared = co_await work;
        } catch (const std::exception& error) {
            if (!self) co_return;
            self->model_.setRelationshipVisionMessage(toQString(std::string(error.what())));
            self->model_.setErrorMessage(toQString(std::string(error.what())));
            co_return;
        }
        if (self) co_await self->analyzeRelationshipPhoto(person, photo, prepared);
        references->removePreparedVisionImage(prepared);
    };
    QCoro::connect(read(this, person, photo), this, [] {});
}

}  // namespace velmora::app
