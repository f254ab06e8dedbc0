// The selected person's dossier as the views read it, and what its controls ask the controller
// to store: keepsakes, kept examples, the role, the photo preference, belief verdicts, the
// account link and the conversation about the person.
#include "records/enum_coding.h"
#include "relationships/people_conversation_draft.h"
#include "relationships/relationship_text.h"
#include "relationships/velmora_portrait_loader.h"
#include "worldmodel/consolidation_scheduling.h"

#include <QCoroTask>
#include <QPointer>

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/json_variant.h"
#include "app/messages/messages_reference_controller.h"
#include "app/people/dossier_rules.h"
#include "app/people/people_facet.h"
#include "app/people/people_screen_rules.h"
#include "app/worker.h"
#include "app/workspace/workspace_facet.h"
#include "app/workspace/world_model_consolidation.h"

namespace velmora::app {

using people::RelationshipMatrixPerson;
using relationships::RelationshipPerson;
using relationships::RelationshipRole;

namespace {

QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
QString day(relationships::Date date) { return q(relationships::abbreviatedDay(date)); }

// A verdict after a correction waits this long before the model is asked to consolidate.
constexpr std::chrono::milliseconds kCorrectionDebounce{1500};

QVariantMap keepsakeVariant(const relationships::RelationshipKeepsake& k) {
    return {{"id", q(k.id)},
            {"text", q(k.text)},
            {"sourceLabel", q(k.sourceLabel)},
            {"occurredAt", toVariant(relationships::writeDate(k.occurredAt))},
            {"dateText", day(k.occurredAt)},
            {"isEditable", people::isEditable(k)}};
}

QVariantMap kindVariant(vault::LocalDataVaultSourceKind kind) {
    return {{"title", q(people::sourceDisplayTitle(kind))}, {"symbol", q(people::sourceImage(kind))}};
}

QVariantMap evidenceVariant(const worldmodel::PersonalEvidence& e) {
    auto item = kindVariant(e.sourceKind);
    item.insert("content", q(e.content));
    return item;
}

}  // namespace

void PeopleFacet::watchDossier() {
    for (auto signal : {&PeopleFacet::selectionChanged, &PeopleFacet::projectionChanged}) {
        connect(this, signal, this, [this] {
            // Every newly selected person's sources group starts collapsed.
            const auto* person = people::selectedPerson(selectedPersonID_, projected_);
            const auto id = person ? std::optional(person->id) : std::nullopt;
            if (id != dossierPersonID_) {
                dossierPersonID_ = id;
                showsSourceDetails_ = false;
                showsAllSources_ = false;
            }
            Q_EMIT dossierChanged();
        });
    }
    connect(&model_, &AppModel::personalWorldModelChanged, this, &PeopleFacet::dossierChanged);
}

void PeopleFacet::setShowsSourceDetails(bool shows) {
    if (shows == showsSourceDetails_) return;
    showsSourceDetails_ = shows;
    Q_EMIT dossierChanged();
}

void PeopleFacet::setShowsAllSources(bool shows) {
    if (shows == showsAllSources_) return;
    showsAllSources_ = shows;
    Q_EMIT dossierChanged();
}

QVariantList PeopleFacet::roleChoices() {
    QVariantList list;
    for (const auto role : people::kRoleMenuOrder) {
        const auto shown = people::rolePresentation(role);
        list.append(QVariantMap{{"role", q(records::rawValue(role))}, {"title", q(shown.title)}, {"symbol", q(shown.symbol)}});
    }
    return list;
}

const RelationshipMatrixPerson* PeopleFacet::projectedPerson(const QString& personID) const {
    const auto id = personID.toStdString();
    for (const auto& person : projected_) {
        if (person.id == id) return &person;
    }
    return nullptr;
}

// --- what the dossier shows --------------------------------------------------------------------

QVariantMap PeopleFacet::dossierVariant() const {
    const auto* found = people::selectedPerson(selectedPersonID_, projected_);
    if (!found) return {};
    const auto& person = *found;
    auto out = personVariant(person);
    const bool linked = person.velmoraUserID.has_value();
    const auto preference = people::photoPreferenceTitle(linked, person.savedPersonID.has_value(), person.prefersVelmoraPhoto);
    const bool canHold = people::canHoldKeepsakes(person.savedPersonID, person.messagesConversationID);
    QStringList aliases;
    for (const auto& alias : person.aliases) aliases.append(q(alias));
    QVariantList keepsakes;
    for (const auto& k : person.keepsakes) keepsakes.append(keepsakeVariant(k));
    std::set<std::string> loaded;
    for (const auto& [id, url] : thumbnails_.thumbnails()) loaded.insert(id);
    QVariantList photos;
    for (const auto& id : people::linkedPhotoTiles(person.photoAssetIdentifiers, loaded)) {
        photos.append(QVariantMap{{"id", q(id)}, {"url", thumbnails_.thumbnails().at(id)}});
    }
    QVariantList moments;
    for (const auto& m : person.rememberedMoments) {
        moments.append(QVariantMap{{"id", q(m.id)},
                                   {"title", q(m.title)},
                                   {"text", q(m.text)},
                                   {"source", q(m.source)},
                                   {"isLocal", m.isLocal},
                                   {"updatedText", m.date ? QStringLiteral("Updated ") + day(*m.date) : QString()}});
    }
    const auto role = people::rolePresentation(person.relationshipRole);
    out.insert({{"aliasLine", q(people::aliasLine(person.aliases))},
                {"statusLine", q(people::heroStatusLine(person.isConfirmed, person.messagesConversationID,
                                                        person.mentionCount))},
                {"profileButtonTitle", q(people::profileButtonTitle(linked))},
                {"photoPreferenceTitle", preference ? q(*preference) : QString()},
                {"velmoraUserID", linked ? q(*person.velmoraUserID) : QString()},
                {"hasMessagesConversation", person.messagesConversationID.has_value()},
                {"canHoldKeepsakes", canHold},
                {"keepsakeButtonTitle", q(people::keepsakeButtonTitle(canHold))},
                {"keepsakes", keepsakes},
                {"photos", photos},
                {"moments", moments},
                {"showsEmptyStory", people::showsEmptyStory(person)},
                {"examples", examplesVariant(person)},
                {"roleBadgeText", q(people::roleBadgeText(person.relationshipRole, person.isRoleConfirmed))},
                {"roleSymbol", q(role.symbol)},
                {"roleColor", q(role.colorHex)},
                {"learning", learningVariant(person)},
                {"sources", sourcesVariant(person)}});
    return out;
}

QVariantMap PeopleFacet::examplesVariant(const RelationshipMatrixPerson& person) const {
    // Shown only for the person's own thread: another person's examples never appear here.
    if (!person.messagesConversationID || !references_) return {{"state", "none"}};
    const auto& state = references_->examplesState();
    if (state.kind == ExamplesState::Kind::idle || state.conversationID != *person.messagesConversationID) {
        return {{"state", "none"}};
    }
    switch (state.kind) {
        case ExamplesState::Kind::loading: return {{"state", "loading"}};
        case ExamplesState::Kind::failed: return {{"state", "failed"}, {"message", q(state.message)}};
        default: break;
    }
    QVariantList items;
    for (const auto& example : state.examples) {
        items.append(QVariantMap{{"id", q(example.id)},
                                 {"text", QStringLiteral("\u201c") + q(example.text) + QStringLiteral("\u201d")},
                                 {"dateText", day(example.sentAt)},
                                 {"isKept", people::containsKeepsake(person.keepsakes, example.id)}});
    }
    return {{"state", "loaded"}, {"items", items}};
}

QVariantMap PeopleFacet::learningVariant(const RelationshipMatrixPerson& person) const {
    const auto& model = workspace_.privateState().personalWorldModel;
    const auto* world = model ? &*model : nullptr;
    const auto beliefs = people::beliefsForSelection(world, person.entityID);
    QVariantList rows;
    for (std::size_t i = 0; i < beliefs.size() && i < people::kShownBeliefs; ++i) {
        const auto& belief = beliefs[i];
        const auto supporting = people::evidenceNamed(world, belief.evidenceForIDs);
        const auto against = people::evidenceNamed(world, belief.evidenceAgainstIDs);
        std::vector<vault::LocalDataVaultSourceKind> kinds;
        for (const auto& e : supporting) kinds.push_back(e.sourceKind);
        QVariantList chips, supportingList, againstList;
        for (const auto kind : people::uniqueKinds(kinds)) {
            if (chips.size() == 3) break;
            chips.append(kindVariant(kind));
        }
        for (const auto& e : supporting) supportingList.append(evidenceVariant(e));
        for (const auto& e : against) againstList.append(evidenceVariant(e));
        rows.append(QVariantMap{
            {"id", q(belief.id)},
            {"claim", q(belief.claim)},
            {"statusLabel", q(people::beliefStatusLabel(belief.status))},
            {"isConfirmed", belief.status == worldmodel::PersonalBeliefStatus::userConfirmed},
            {"updatedText", QStringLiteral("Updated ") + day(belief.lastUpdatedAt)},
            {"kinds", chips},
            {"supporting", supportingList},
            {"contradicting", againstList},
            {"confirmTitle", q(people::confirmButtonTitle(belief.userVerdict))},
            {"canConfirm", belief.userVerdict != worldmodel::PersonalBeliefUserVerdict::accurate}});
    }
    const auto role = people::rolePresentation(person.relationshipRole);
    return {{"chipText", q(people::learningChipText(person.isRoleConfirmed))},
            {"chipConfirmed", person.isRoleConfirmed},
            {"roleReadLabel", q(people::roleReadLabel(person.roleReasons))},
            {"roleSymbol", q(role.symbol)},
            {"roleColor", q(role.colorHex)},
            {"roleReadDetail", q(people::roleReadDetail(!beliefs.empty()))},
            {"beliefs", rows}};
}

QVariantMap PeopleFacet::sourcesVariant(const RelationshipMatrixPerson& person) const {
    const auto& sources = person.interactionSources;
    QVariantList lanes;
    const auto shown = people::visibleLaneCount(sources.size(), showsAllSources_);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& s = sources[i];
        const auto look = people::channelPresentation(s.channel);
        QStringList highlights;
        for (const auto& h : s.highlights) highlights.append(q(h));
        lanes.append(QVariantMap{{"id", q(s.id())},
                                 {"title", q(look.title)},
                                 {"symbol", q(look.symbol)},
                                 {"color", q(look.colorHex)},
                                 {"description", q(look.description)},
                                 {"countLabel", q(s.countLabel())},
                                 {"highlights", highlights},
                                 {"isLocal", s.includesLocalContext},
                                 {"isVelmora", s.includesVelmoraContext},
                                 {"showsExamples", people::laneShowsExamples(s.channel, person.messagesConversationID)}});
    }
    QVariantList coverage;
    for (const auto channel : people::missingCoverage(sources)) {
        const auto look = people::channelPresentation(channel);
        coverage.append(QVariantMap{{"id", q(records::rawValue(channel))}, {"title", q(look.title)}, {"symbol", q(look.symbol)}});
    }
    const auto toggle = people::laneToggleTitle(sources.size(), showsAllSources_);
    return {{"title", QStringLiteral("Behind your story with ") + q(person.name)},
            {"activeCount", QString::number(sources.size()) + QStringLiteral(" ACTIVE")},
            {"lanes", lanes},
            {"toggleTitle", toggle ? q(*toggle) : QString()},
            {"toggleSymbol", q(people::laneToggleSymbol(showsAllSources_))},
            {"coverage", coverage}};
}

// --- what the dossier stores ---------------------------------------------------------------------

std::optional<std::string> PeopleFacet::ensureSavedPerson(const RelationshipMatrixPerson& person) {
    if (person.savedPersonID) return person.savedPersonID;
    if (!person.messagesConversationID) return std::nullopt;
    if (const auto saved = relationshipPerson(*person.messagesConversationID)) return saved->id;
    if (!saveRelationshipPerson(person.name, person.aliases, *person.messagesConversationID,
                                person.photoAssetIdentifiers, std::nullopt)) {
        return std::nullopt;
    }
    const auto saved = relationshipPerson(*person.messagesConversationID);
    return saved ? std::optional(saved->id) : std::nullopt;
}

QString PeopleFacet::saveKeepsake(const QString& personID, const QString& keepsakeID, const QString& draft) {
    const auto ended = [this, personID](const std::optional<QString>& failure) {
        Q_EMIT keepsakeSaveEnded(personID, !failure, failure.value_or(QString()));
    };
    // The person may be saved first: the whole change waits for the people being read.
    if (afterPeopleRead(
            [=, this] {
                const auto refusal = storeKeepsake(personID, keepsakeID, draft, ended);
                if (!refusal.isEmpty()) Q_EMIT keepsakeSaveEnded(personID, false, refusal);
            },
            ended)) {
        return {};
    }
    return storeKeepsake(personID, keepsakeID, draft, ended);
}

QString PeopleFacet::storeKeepsake(const QString& personID, const QString& keepsakeID, const QString& draft,
                                   const SaveOutcome& ended) {
    // A refusal that leaves no sentence of its own must not show an older, unrelated one.
    model_.setErrorMessage(QString());
    const auto* person = projectedPerson(personID);
    auto savedID = person ? ensureSavedPerson(*person) : std::nullopt;
    // A person known only from Messages when the editor opened may have been saved by a first
    // attempt that failed later: its projection now goes by the saved id, so a retry finds it by
    // its thread.
    if (!person && personID.startsWith(QStringLiteral("messages:"))) {
        bool ok = false;
        const qint64 conversation = personID.mid(9).toLongLong(&ok);
        if (const auto saved = ok ? relationshipPerson(conversation) : std::nullopt) savedID = saved->id;
    }
    if (!savedID) {
        const auto error = model_.errorMessage();
        return error.isEmpty() ? QStringLiteral("Connect this person to a Messages thread first using Add person.") : error;
    }
    std::optional<relationships::RelationshipKeepsake> edited;
    if (!keepsakeID.isEmpty()) {
        const auto it = std::find_if(people_->begin(), people_->end(), [&](const auto& p) { return p.id == *savedID; });
        if (it != people_->end()) {
            for (const auto& k : it->keepsakes) {
                if (k.id == keepsakeID.toStdString()) edited = k;
            }
        }
        if (!edited) return QStringLiteral("This keepsake is no longer available. Close this editor and choose another moment.");
    }
    const auto keepsake = people::keepsakeFromDraft(draft.toStdString(), edited, records::currentDate());
    const bool editing = edited.has_value();
    if (updatePersonKeepsakes(
            *savedID, [keepsake, editing](RelationshipPerson& p) { people::applyKeepsake(p.keepsakes, keepsake, editing); },
            ended)) {
        return {};
    }
    const auto error = model_.errorMessage();
    return error.isEmpty() ? QStringLiteral("Could not save this keepsake. Try again.") : error;
}

void PeopleFacet::removeKeepsake(const QString& personID, const QString& keepsakeID) {
    const auto* person = projectedPerson(personID);
    if (!person || !person->savedPersonID) return;
    const auto id = keepsakeID.toStdString();
    updatePersonKeepsakes(*person->savedPersonID, [id](RelationshipPerson& p) { people::removeKeepsake(p.keepsakes, id); });
}

void PeopleFacet::keepExample(const QString& personID, const QString& exampleID) {
    if (afterPeopleRead([=, this] { keepExample(personID, exampleID); })) return;
    const auto* person = projectedPerson(personID);
    if (!person || !references_ || !person->messagesConversationID) return;
    const auto& state = references_->examplesState();
    if (state.kind != ExamplesState::Kind::loaded || state.conversationID != *person->messagesConversationID) return;
    const auto it = std::find_if(state.examples.begin(), state.examples.end(),
                                 [&](const auto& e) { return e.id == exampleID.toStdString(); });
    if (it == state.examples.end()) return;
    const ConnectionsMessageExample example = *it;
    const auto savedID = ensureSavedPerson(*person);
    if (!savedID) return;
    updatePersonKeepsakes(*savedID, [example](RelationshipPerson& p) { people::keepExample(p.keepsakes, example); });
}

void PeopleFacet::flipPhotoPreference(const QString& personID) {
    const auto* person = projectedPerson(personID);
    if (!person || !person->savedPersonID) return;
    togglePrefersVelmoraPhoto(q(*person->savedPersonID));
}

void PeopleFacet::chooseRole(const QString& personID, const QString& relationshipRole) {
    if (afterPeopleRead([=, this] { chooseRole(personID, relationshipRole); })) return;
    const auto* person = projectedPerson(personID);
    const auto role = records::fromRawValue<RelationshipRole>(relationshipRole.toStdString());
    if (!person || !role) return;
    switch (people::roleChoice(person->savedPersonID, person->messagesConversationID)) {
        case people::RoleChoice::openMessagesSource:
            setShowingMessagesSource(true);
            return;
        case people::RoleChoice::updateSavedPerson:
            updateRelationshipPersonRole(*person->savedPersonID, *role);
            break;
        case people::RoleChoice::savePersonFromThread:
            // A thread that already has a saved person keeps that person's name, aliases and
            // photos: only its role changes.
            if (const auto saved = relationshipPerson(*person->messagesConversationID)) {
                updateRelationshipPersonRole(saved->id, *role);
            } else {
                saveRelationshipPerson(person->name, person->aliases, *person->messagesConversationID,
                                       person->photoAssetIdentifiers, *role);
            }
            break;
    }
    refreshProjection();
}

// Through the world model's one writer, off the main thread, on the latest model: the verdict is
// saved and published even when it changes nothing; a failed save raises the alert and keeps the
// published model.
void PeopleFacet::applyWorldModelChange(WorkspaceFacet::WorldModelChange change) {
    if (const auto& current = workspace_.privateState().personalWorldModel) {
        auto write = [](QPointer<PeopleFacet> self, QCoro::Task<std::shared_ptr<const worldmodel::PersonalWorldModel>> written)
            -> QCoro::Task<> {
            try {
                co_await written;
            } catch (const std::exception&) {
                if (self) self->workspace_.surfacePrivateMemoryAccessFailure(true);
            }
        };
        QCoro::connect(write(this, workspace_.writeWorldModel(current->ownerKey, WorkspaceFacet::WorldModelSave::always,
                                                               std::move(change))),
                       this, [] {});
    }
    workspace_.worldModelConsolidation().schedule(WorldModelConsolidation::Trigger::userCorrection, kCorrectionDebounce);
}

void PeopleFacet::applyBeliefVerdict(const QString& beliefID, const QString& verdict) {
    const auto parsed = worldmodel::fromRawValue<worldmodel::PersonalBeliefUserVerdict>(verdict.toStdString());
    if (!parsed) return;
    applyWorldModelChange([verdict = *parsed, id = beliefID.toStdString(),
                           now = worldmodel::wholeSeconds(records::currentDate())](const auto& model) {
        return std::optional(worldmodel::withBeliefVerdict(model, verdict, id, now));
    });
}

void PeopleFacet::markBeliefOutdated(const QString& beliefID) {
    applyWorldModelChange([id = beliefID.toStdString(), now = worldmodel::wholeSeconds(records::currentDate())](
                              const auto& model) { return std::optional(worldmodel::withBeliefMarkedOutdated(model, id, now)); });
}

// --- the sheets ----------------------------------------------------------------------------------

QString PeopleFacet::conversationDraft(const QString& personID, const QString& opening,
                                       const QStringList& selectedKeepsakeIDs) const {
    const auto* person = projectedPerson(personID);
    std::set<std::string> selected;
    for (const auto& id : selectedKeepsakeIDs) selected.insert(id.toStdString());
    return q(relationships::PeopleConversationDraft::text(opening.toStdString(),
                                                          person ? person->keepsakes : decltype(person->keepsakes){},
                                                          selected));
}

void PeopleFacet::openConversationAbout(const QString& name, const QString& prompt) {
    QCoro::connect(preparePeopleConversation(name, prompt), this, [this](bool opened) {
        Q_EMIT peopleConversationOpened(opened, opened ? QString() : model_.errorMessage());
    });
}

bool PeopleFacet::confirmProfileLink(const QString& personID, const QString& profileID) {
    const auto* person = projectedPerson(personID);
    const auto savedID = person ? ensureSavedPerson(*person) : std::nullopt;
    if (!savedID) return false;
    const auto ended = [this, personID](const std::optional<QString>& failure) {
        Q_EMIT profileLinkSaveEnded(personID, !failure, failure.value_or(QString()));
    };
    return storeProfileLink(*savedID, profileID.toStdString(), ended);
}

void PeopleFacet::loadPeopleForLinking() {
    auto load = [](QPointer<PeopleFacet> self) -> QCoro::Task<> {
        QVariantList list;
        bool loaded = true;
        try {
            const auto participants = co_await self->velmoraPeopleForLinking();
            for (const auto& p : participants) {
                if (!p.userId) continue;
                list.append(QVariantMap{{"userID", q(*p.userId)}, {"name", p.name ? q(*p.name) : QString()}});
            }
        } catch (const std::exception&) {
            loaded = false;
        }
        if (self) Q_EMIT self->linkingPeopleLoaded(loaded, list);
    };
    QCoro::connect(load(this), this, [] {});
}

void PeopleFacet::lookUpProfile(const QString& lookupKey) {
    // Only the latest lookup answers; an earlier one still running is left to end unheard. The
    // profile answers as soon as it is read; its picture follows.
    const quint64 generation = ++profileLookup_;
    auto run = [](QPointer<PeopleFacet> self, quint64 generation, QString key,
                  std::shared_ptr<account::VelmoraAPIClient> client) -> QCoro::Task<> {
        auto read = runOnWorker([client, key = key.toStdString()]() -> std::optional<records::VelmoraPersonProfile> {
            try {
                return key.rfind("id:", 0) == 0 ? client->getPersonProfileByUserID(key.substr(3))
                                                : client->getPersonProfileBySharedLink(key.substr(4));
            } catch (const std::exception&) {
                return std::nullopt;
            }
        });
        const auto profile = co_await read;
        if (!self || self->profileLookup_ != generation) co_return;
        // "hasPhoto": a picture is still being fetched, and profilePictureLoaded follows.
        const QVariantMap shown = profile ? QVariantMap{{"id", q(profile->id)},
                                                        {"name", profile->name ? q(*profile->name) : QString()},
                                                        {"hasPhoto", profile->photoURL().has_value()}}
                                          : QVariantMap{};
        Q_EMIT self->profileLookedUp(key, shown, QString());
        if (!profile) co_return;
        auto load = runOnWorker([url = profile->photoURL()]() -> QString {
            if (!url) return {};
            const auto image = relationships::VelmoraPortraitLoader::load(*url);
            return image ? AccountPortraits::pictureURL(*image) : QString();
        });
        const QString picture = co_await load;
        if (!self || self->profileLookup_ != generation) co_return;
        Q_EMIT self->profilePictureLoaded(key, picture);
    };
    QCoro::connect(run(this, generation, lookupKey, services_.apiClient), this, [] {});
}

}  // namespace velmora::app
