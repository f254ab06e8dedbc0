// The people screen's state: the projection kept in step with the controller through a
// debounced refresh computed on a worker, the selection, and the people as the views read them.
#include "relationships/image_codec.h"

#include <QCoroTask>
#include <QPointer>
#include <map>
#include <set>

#include "app/app_model.h"
#include "app/json_variant.h"
#include "app/messages/messages_facet.h"
#include "app/people/people_facet.h"
#include "app/people/dossier_rules.h"
#include "app/people/people_screen_rules.h"
#include "app/people/picture_urls.h"
#include "app/text_helpers.h"
#include "app/worker.h"
#include "app/workspace/workspace_facet.h"

namespace velmora::app {

using people::RelationshipMatrixPerson;

namespace {

std::string seconds(vault::Date date) {
    return std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(date.time_since_epoch()).count());
}

// What a projection hands back to the main thread.
struct ProjectionResult {
    std::vector<RelationshipMatrixPerson> people;
    std::vector<vault::UnifiedDataSourceSummary> unifiedSources;
    // Every photo of the people, as the thumbnails want them, and those read now.
    std::vector<std::string> photoIdentifiers;
    std::map<std::string, std::optional<QString>> thumbnails;
    std::map<std::string, QString> contactPictures;
};

QString dataURL(const QByteArray& bytes, const char* format) {
    return QStringLiteral("data:image/%1;base64,").arg(QLatin1String(format)) + QString::fromLatin1(bytes.toBase64());
}

}  // namespace

QString jpegURL(const relationships::image::RGBImage& picture) {
    const auto jpeg = relationships::image::encodeJPEG(picture, 90);
    return jpeg ? dataURL(QByteArray(jpeg->data(), static_cast<qsizetype>(jpeg->size())), "jpeg") : QString();
}

// The contact picture as a small square the views can show; empty when it does not decode.
QString contactPicture(const std::string& bytes) {
    const auto decoded = relationships::image::decode(bytes, 112);
    return decoded ? jpegURL(relationships::image::squareThumbnail(*decoded, 112)) : QString();
}

std::optional<QString> photoThumbnailURL(const relationships::RelationshipPhotoReferenceService& photos,
                                         const std::string& identifier) {
    const auto thumbnail = photos.thumbnail(identifier);
    auto url = thumbnail ? jpegURL(*thumbnail) : QString();
    return url.isEmpty() ? std::nullopt : std::optional(std::move(url));
}

// --- lifecycle --------------------------------------------------------------------------------

void PeopleFacet::watchProjectionRevision() {
    projectionTimer_ = new QTimer(this);
    projectionTimer_->setObjectName(QStringLiteral("peopleProjectionDebounce"));
    projectionTimer_->setSingleShot(true);
    projectionTimer_->setInterval(kProjectionDebounceMs);
    connect(projectionTimer_, &QTimer::timeout, this, [this] { startProjection(true); });
    for (auto signal : {&AppModel::relationshipPeopleChanged, &AppModel::localDataVaultChanged,
                        &AppModel::personalWorldModelChanged, &AppModel::personalizationChanged,
                        &AppModel::localSessionsChanged, &AppModel::messagesChanged}) {
        connect(&model_, signal, this, &PeopleFacet::checkProjectionRevision);
    }
    connect(portraits_, &AccountPortraits::imagesChanged, this, [this] {
        Q_EMIT projectionChanged();
        Q_EMIT selectionChanged();
    });
}

void PeopleFacet::checkProjectionRevision() {
    if (!screenShown_) return;  // showing the screen takes the revision afresh
    auto next = projectionRevision();
    if (next == revision_) return;
    revision_ = std::move(next);
    scheduleProjectionRefresh();
}

void PeopleFacet::setScreenShown(bool shown) {
    if (shown == screenShown_) return;
    screenShown_ = shown;
    portraits_->setShown(shown);
    if (shown) {
        revision_ = projectionRevision();
        scheduleProjectionRefresh();
        references()->connectIfAvailable();
    } else {
        // A pending refresh never runs; a late examples result is ignored.
        projectionTimer_->stop();
        ++projectionGeneration_;
        if (references_) references_->clearExamples();
    }
    Q_EMIT screenShownChanged();
}

ConnectionsMessagesReferenceController* PeopleFacet::references() {
    if (!references_) {
        references_ = model_.messagesCompanion()->makeReferenceController();
        references_->setParent(this);
        connect(references_, &ConnectionsMessagesReferenceController::referencesChanged, this, [this] {
            if (screenShown_) scheduleProjectionRefresh();
        });
        // The dossier shows the selected person's examples as they load, fail or clear.
        connect(references_, &ConnectionsMessagesReferenceController::examplesStateChanged, this,
                &PeopleFacet::dossierChanged);
    }
    return references_;
}

// The people dropped with the workspace (a lock, a sign-out, a clear) leave the screen at once,
// not when the next projection lands: it is built only while the screen is shown.
void PeopleFacet::forgetProjection() {
    ++projectionGeneration_;
    projected_.clear();
    unifiedSources_.clear();
    selectedPersonID_.reset();
    thumbnails_.clear();
    contactPictures_.clear();
    if (auto* messages = model_.messagesCompanion()) messages->forgetPhotoThumbnails();
    ++profileLookup_;
    Q_EMIT projectionChanged();
    Q_EMIT selectionChanged();
    loadSelectedExamples();
    if (screenShown_) {
        revision_ = projectionRevision();
        scheduleProjectionRefresh();
    }
}

void PeopleFacet::openSources() {
    model_.setProfileOpensSources(true);
    model_.setSelectedTab(AppModel::SignedInTab::profile);
}

void PeopleFacet::messagesDatabaseChanged() {
    if (!references_) return;  // the first one made reads the chosen database
    // A read under way on the old database publishes into the controller that goes away.
    references_->disconnect(this);
    references_->deleteLater();
    references_ = nullptr;
    Q_EMIT dossierChanged();
    if (!screenShown_) return;
    references()->connectIfAvailable();
    scheduleProjectionRefresh();
    loadSelectedExamples();
}

void PeopleFacet::scheduleProjectionRefresh() {
    ++projectionGeneration_;
    setPreparing(true);
    projectionTimer_->start();
}

bool PeopleFacet::isPreparingProjection() const { return isPreparingProjection_ || workspace_.isReadingVault(); }

void PeopleFacet::setPreparing(bool preparing) {
    if (preparing == isPreparingProjection_) return;
    isPreparingProjection_ = preparing;
    Q_EMIT preparingChanged();
}

people::PeopleProjectionInputs PeopleFacet::projectionInputs() const {
    const auto& priv = workspace_.privateState();
    people::PeopleProjectionInputs inputs;
    inputs.savedPeople = *people_;
    inputs.worldModel = priv.personalWorldModel.shared();
    inputs.sharedVault = priv.localDataVault.shared();
    if (priv.personalization && priv.personalization->user.profile && priv.personalization->user.profile->name) {
        inputs.ownerProfileName = *priv.personalization->user.profile->name;
    }
    inputs.mentionCandidates = relationshipMentionCandidates();
    if (references_) inputs.messagesReferences = references_->references();
    return inputs;
}

std::vector<std::string> PeopleFacet::projectionRevision() const {
    const auto& priv = workspace_.privateState();
    std::vector<std::string> key{"people"};
    for (const auto& person : *people_) key.push_back(person.id + ":" + seconds(person.updatedAt));
    key.emplace_back("mentions");
    for (const auto& mention : relationshipMentionCandidates()) {
        key.push_back(relationships::text::lowercased(mention.name) + ":" + seconds(mention.updatedAt) + ":" +
                      std::to_string(mention.mentionCount));
    }
    key.push_back("world:" + (priv.personalWorldModel ? seconds(priv.personalWorldModel->updatedAt) : std::string()));
    key.emplace_back("vault");
    if (priv.localDataVault) {
        for (const auto& source : priv.localDataVault->sources) {
            key.push_back(source.id + ":" + seconds(source.lastSyncedAt) + ":" + std::to_string(source.documentCount));
        }
    }
    key.emplace_back("velmora");
    if (priv.personalization) {
        key.insert(key.end(), priv.personalization->connectedSources.begin(),
                   priv.personalization->connectedSources.end());
    }
    return key;
}

void PeopleFacet::startProjection(bool debounced) {
    if (debounced && !screenShown_) return;
    const quint64 generation = ++projectionGeneration_;
    auto inputs = std::make_shared<people::PeopleProjectionInputs>(projectionInputs());
    std::vector<std::string> labels;
    if (const auto& p = workspace_.privateState().personalization) labels = p->connectedSources;
    // The pictures kept now; until this result is applied no other one changes them.
    std::set<std::string> known;
    for (const auto& [id, url] : thumbnails_.thumbnails()) known.insert(id);
    auto run = [](QPointer<PeopleFacet> self, quint64 generation, bool debounced,
                  std::shared_ptr<people::PeopleProjectionInputs> inputs, std::vector<std::string> labels,
                  std::set<std::string> known,
                  std::shared_ptr<const relationships::RelationshipPhotoReferenceService> photos) -> QCoro::Task<> {
        auto work = runOnWorker([inputs, labels, known, photos] {
            ProjectionResult result;
            result.people = people::buildPeople(*inputs);
            result.unifiedSources = vault::UnifiedDataSourceBuilder::build(labels, inputs->sources());
            std::vector<std::string> photoIdentifiers;
            for (const auto& person : result.people) {
                photoIdentifiers.insert(photoIdentifiers.end(), person.photoAssetIdentifiers.begin(),
                                        person.photoAssetIdentifiers.end());
                if (person.contactThumbnail) result.contactPictures.emplace(person.id, contactPicture(*person.contactThumbnail));
            }
            result.photoIdentifiers = relationships::wantedPhotoIdentifiers(photoIdentifiers);
            for (const auto& id : result.photoIdentifiers) {
                if (known.count(id)) continue;
                result.thumbnails.emplace(id, photos ? photoThumbnailURL(*photos, id) : std::nullopt);
            }
            return result;
        });
        auto result = co_await work;
        if (!self || self->projectionGeneration_ != generation) co_return;  // a newer one is on its way
        self->projected_ = std::move(result.people);
        self->contactPictures_ = std::move(result.contactPictures);
        self->unifiedSources_ = std::move(result.unifiedSources);
        // The pictures of people no longer shown go; those read for this result are kept.
        for (const auto& id : self->thumbnails_.load(result.photoIdentifiers)) {
            auto read = result.thumbnails.extract(id);
            self->thumbnails_.deliver(id, read ? std::move(read.mapped()) : std::nullopt);
        }
        const auto before = self->selectedPersonID_;
        self->selectedPersonID_ = people::reconcileSelection(before, self->projected_);
        // Settled unless another debounced refresh is already waiting.
        if (debounced || !self->projectionTimer_->isActive()) self->isPreparingProjection_ = false;
        Q_EMIT self->projectionChanged();
        Q_EMIT self->preparingChanged();
        Q_EMIT self->selectionChanged();
        self->loadSelectedExamples();
    };
    QCoro::connect(run(this, generation, debounced, std::move(inputs), std::move(labels), std::move(known),
                       photoReferences),
                   this, [] {});
}

void PeopleFacet::loadSelectedExamples() {
    if (!references_) return;
    const auto* person = people::selectedPerson(selectedPersonID_, projected_);
    references_->loadExamples(person ? person->messagesConversationID : std::nullopt);
}

// --- selection and flags ----------------------------------------------------------------------

// The person shown as selected: the chosen one, else the first.
QString PeopleFacet::selectedPersonID() const {
    const auto* person = people::selectedPerson(selectedPersonID_, projected_);
    return person ? toQString(person->id) : QString();
}

void PeopleFacet::selectPerson(const QString& personID) {
    std::optional<std::string> next;
    if (!personID.isEmpty()) next = personID.toStdString();
    if (next == selectedPersonID_) return;
    selectedPersonID_ = std::move(next);
    Q_EMIT selectionChanged();
    loadSelectedExamples();
}

QVariantMap PeopleFacet::selectedPersonVariant() const {
    const auto* person = people::selectedPerson(selectedPersonID_, projected_);
    return person ? personVariant(*person) : QVariantMap();
}

void PeopleFacet::setShowingMessagesSource(bool showing) {
    if (showing == isShowingMessagesSource_) return;
    isShowingMessagesSource_ = showing;
    Q_EMIT isShowingMessagesSourceChanged();
}

// --- the people as the views read them ---------------------------------------------------------

QString PeopleFacet::portraitOf(const RelationshipMatrixPerson& person) const {
    using Source = relationships::RelationshipPortraitSource;
    std::map<Source, QString> available;
    const auto images = portraits_->images();
    if (person.velmoraUserID) {
        const auto found = images.value(toQString(*person.velmoraUserID)).toString();
        if (!found.isEmpty()) available[Source::velmora] = found;
    }
    for (const auto& id : person.photoAssetIdentifiers) {
        const auto it = thumbnails_.thumbnails().find(id);
        if (it != thumbnails_.thumbnails().end()) {
            available[Source::photos] = it->second;
            break;
        }
    }
    if (const auto it = contactPictures_.find(person.id); it != contactPictures_.end() && !it->second.isEmpty()) {
        available[Source::contacts] = it->second;
    }
    std::set<Source> kinds;
    for (const auto& [kind, url] : available) kinds.insert(kind);
    const auto chosen = relationships::preferredPortrait(person.prefersVelmoraPhoto, kinds);
    return chosen ? available[*chosen] : QString();
}

QVariantMap PeopleFacet::personVariant(const RelationshipMatrixPerson& person) const {
    QVariantList chips;
    for (const auto& signal : person.signalChips) {
        chips.append(QVariantMap{{"id", toQString(signal.id)},
                                 {"title", toQString(signal.title)},
                                 {"systemImage", toQString(signal.systemImage)},
                                 {"isLocal", signal.isLocal}});
    }
    QStringList aliases;
    for (const auto& alias : person.aliases) aliases.append(toQString(alias));
    return {{"id", toQString(person.id)},
            {"name", toQString(person.name)},
            {"aliases", aliases},
            {"savedPersonID", person.savedPersonID ? toQString(*person.savedPersonID) : QString()},
            {"relationshipRole", toQString(std::string(records::rawValue(person.relationshipRole)))},
            {"isRoleConfirmed", person.isRoleConfirmed},
            {"roleLabel", toQString(people::roleLabel(person.relationshipRole, person.isRoleConfirmed))},
            {"nodeCaption", toQString(people::nodeCaption(person.relationshipRole, person.isRoleConfirmed))},
            {"initials", toQString(people::initials(person.name))},
            {"color", toQString(people::paletteHex(person.colorIndex))},
            {"portrait", portraitOf(person)},
            {"isConfirmed", person.isConfirmed},
            {"evidenceCount", person.evidenceCount},
            {"mentionCount", person.mentionCount},
            {"sentMessageCount", person.sentMessageCount},
            {"learningPreview", toQString(person.learningPreview)},
            {"subtitle", toQString(people::directoryRowSubtitle(person))},
            {"signals", chips}};
}

QVariantList PeopleFacet::peopleVariant() const {
    QVariantList list;
    for (const auto& person : projected_) list.append(personVariant(person));
    return list;
}

QVariantList PeopleFacet::canvasPeopleVariant() const {
    QVariantList list;
    const std::size_t count = std::min(projected_.size(), people::kMaximumCanvasNodes);
    for (std::size_t i = 0; i < count; ++i) {
        auto node = personVariant(projected_[i]);
        // Where the node sits, as fractions of the canvas.
        const auto [x, y] = people::nodePoint(static_cast<int>(i), static_cast<int>(count), 1, 1);
        node.insert(QStringLiteral("unitX"), x);
        node.insert(QStringLiteral("unitY"), y);
        list.append(node);
    }
    return list;
}

QVariantList PeopleFacet::directoryVariant() const {
    QVariantList sections;
    for (const auto group : people::visibleRelationshipGroups(projected_)) {
        QVariantList members;
        for (const auto* person : people::peopleIn(group, projected_)) members.append(personVariant(*person));
        const auto id = toQString(std::string(people::rawValue(group)));
        sections.append(QVariantMap{{"id", id},
                                    {"group", id},
                                    {"title", toQString(std::string(people::title(group)))},
                                    {"systemImage", toQString(std::string(people::systemImage(group)))},
                                    {"color", toQString(people::colorHex(group))},
                                    {"count", members.size()},
                                    {"people", members}});
    }
    return sections;
}

QString PeopleFacet::peopleArea() const {
    return toQString(people::peopleArea(isPreparingProjection(), !projected_.empty()));
}
QString PeopleFacet::canvasCaption() const { return toQString(people::canvasCaption(isPreparingProjection())); }
QString PeopleFacet::heroButtonTitle() const { return toQString(people::heroButtonTitle(!projected_.empty())); }

}  // namespace velmora::app
