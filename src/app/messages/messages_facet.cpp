#include "app/messages/messages_facet.h"

#include "messages/mac_messages_reader.h"
#include "platform/user_defaults.h"
#include "platform/xdg.h"
#include "records/enum_coding.h"
#include "relationships/person_context_builder.h"
#include "relationships/relationship_text.h"

#include <QCoroTask>
#include <QPointer>

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/failure_log.h"
#include "app/json_variant.h"
#include "app/messages/messages_companion_controller.h"
#include "app/messages/messages_reference_controller.h"
#include "app/messages/vcard_contacts_source.h"
#include "app/people/people_facet.h"
#include "app/people/picture_urls.h"
#include "app/worker.h"
#include "app/workspace/workspace_facet.h"

namespace velmora::app {
namespace {

using ContactsKind = MacMessagesContactsAccessState::Kind;

// The long title of a role as the notices write it.
std::string roleTitle(RelationshipRole role) {
    return role == RelationshipRole::unconfirmed ? "Not sure yet" : relationships::roleLabel(role);
}

}  // namespace

MessagesFacet::MessagesFacet(AppModel& model)
    : QObject(&model),
      model_(model),
      databasePath_(velmora::messages::MacMessagesReader::defaultDatabasePath()),
      contactsSource_(std::make_shared<VCardContactsSource>(platform::xdg::dataHome())) {
    // Plain copies of chat.db that a killed read left behind.
    velmora::messages::removeStalePrivateCopies();
    if (const auto& defaults = model_.services().defaults) {
        if (const auto chosen = defaults->string(kDatabasePathKey); chosen && !chosen->empty()) databasePath_ = *chosen;
    }
    checkDatabase();
}

void MessagesFacet::checkDatabase() {
    auto run = [](QPointer<MessagesFacet> self, quint64 check, std::filesystem::path path) -> QCoro::Task<> {
        auto work = runOnWorker([path] {
            std::error_code error;
            return std::filesystem::exists(path, error);
        });
        const bool found = co_await work;
        if (!self || self->databaseCheck_ != check || found == self->databaseFound_) co_return;
        self->databaseFound_ = found;
        Q_EMIT self->databaseFoundChanged();
    };
    QCoro::connect(run(this, ++databaseCheck_, databasePath_), this, [] {});
}

QUrl MessagesFacet::databaseFolder() const {
    return QUrl::fromLocalFile(QString::fromStdString(velmora::messages::MacMessagesReader::defaultDatabasePath().parent_path().string()));
}

QString MessagesFacet::defaultDatabasePath() const {
    return QString::fromStdString(velmora::messages::MacMessagesReader::defaultDatabasePath().string());
}

void MessagesFacet::chooseDatabase(const QString& path) {
    const std::filesystem::path chosen = path.isEmpty() ? velmora::messages::MacMessagesReader::defaultDatabasePath()
                                                        : std::filesystem::path(path.toStdString());
    if (const auto& defaults = model_.services().defaults) {
        // The database chosen is read all the same; only the next start forgets it.
        try {
            defaults->set(kDatabasePathKey, path.isEmpty() ? std::string() : chosen.string());
        } catch (const std::exception& error) {
            model_.setErrorMessage(toQString(settingNotSavedSentence(error) +
                                             " Velmora Local reads the chosen database until it closes."));
        }
    }
    if (chosen == databasePath_) return;
    databasePath_ = chosen;
    checkDatabase();
    Q_EMIT databasePathChanged();
}

void MessagesFacet::setContactsSource(std::shared_ptr<velmora::messages::ContactsSource> source) {
    contactsSource_ = source ? std::move(source) : std::make_shared<velmora::messages::NoContactsSource>();
}

MessagesCompanionController* MessagesFacet::makeCompanionController(QObject* owner) {
    return new MessagesCompanionController(std::make_shared<velmora::messages::MacMessagesReader>(databasePath_),
                                           std::make_shared<velmora::messages::MacMessagesContactResolver>(contactsSource_),
                                           MessagesCompanionController::fixtureModeFromEnvironment(), owner);
}

ConnectionsMessagesReferenceController* MessagesFacet::makeReferenceController() {
    return new ConnectionsMessagesReferenceController(
        std::make_shared<velmora::messages::MacMessagesReader>(databasePath_),
        std::make_shared<velmora::messages::MacMessagesContactResolver>(contactsSource_),
        ConnectionsMessagesReferenceController::fixtureModeFromEnvironment());
}

void MessagesFacet::analyzeSelected(MessagesCompanionController* companion) const {
    if (companion) companion->analyzeSelectedConversation(model_.people()->relationshipMentionCandidates());
}

void MessagesFacet::analyzeAll(MessagesCompanionController* companion) const {
    if (!companion) return;
    // The builder reads only the documents that never left this device, from the shared vault.
    companion->analyzeAllConversations(model_.people()->peopleValue(), model_.people()->relationshipMentionCandidates(),
                                       model_.workspace()->privateState().localDataVault.shared());
}

void MessagesFacet::useDatabase(MessagesCompanionController* companion, const QUrl& file) {
    if (!file.isLocalFile()) return;
    chooseDatabase(file.toLocalFile());
    if (!companion) return;
    companion->setSource(std::make_shared<velmora::messages::MacMessagesReader>(databasePath_));
    companion->connect();
}

void MessagesFacet::reconnectChosenDatabase(MessagesCompanionController* companion) const {
    if (!companion || databasePath_ == velmora::messages::MacMessagesReader::defaultDatabasePath()) return;
    std::error_code error;
    if (!std::filesystem::exists(databasePath_, error)) {
        // The card names the path under this sentence.
        companion->setAccessState({MessagesCompanionController::AccessState::Kind::failed,
                                   "The Messages database you chose is no longer there. Choose it again, or choose "
                                   "another copy."});
        return;
    }
    companion->connect();
}

void MessagesFacet::syncSelectedPerson(MessagesCompanionController* companion) const {
    if (!companion) return;
    const auto selected = companion->selectedConversationID();
    if (!selected) {
        companion->applyPerson(std::nullopt, std::nullopt, std::nullopt);
        return;
    }
    std::optional<std::string> suggestion;
    for (const auto& conversation : companion->conversations()) {
        if (conversation.id != *selected) continue;
        const auto presentation = companion->contactPresentation(conversation);
        if (presentation && presentation->contactNames.size() == 1) suggestion = presentation->contactNames.front();
        break;
    }
    companion->applyPerson(model_.people()->relationshipPerson(*selected), selected, suggestion);
    companion->applyPeopleMapRoleSuggestionIfNeeded(*selected);
}

void MessagesFacet::startAutomaticPeopleMapIfReady(MessagesCompanionController* companion) const {
    if (!companion) return;
    if (companion->accessState().kind != MessagesCompanionController::AccessState::Kind::connected) return;
    if (companion->hasAutomaticallyBuiltPeopleMap() || companion->isAnalyzing()) return;
    if (companion->analyzableConversationCount() == 0) return;
    switch (companion->contactsAccessState().kind) {
        case ContactsKind::notRequested:
            // Asked once by itself; after an answer, only the user asks again.
            if (!companion->hasAnsweredContactsRequest()) companion->requestContactPresentations();
            return;
        case ContactsKind::available: buildPeopleMap(companion); return;
        default: return;
    }
}

void MessagesFacet::buildPeopleMap(MessagesCompanionController* companion) const {
    if (!companion) return;
    companion->setHasAutomaticallyBuiltPeopleMap(true);
    analyzeAll(companion);
}

namespace {

// The confirmation shown when a change was taken, withdrawn when its write then fails: the
// failure's sentence takes its place, unless something newer is shown by then.
class NoticeWithdrawal {
public:
    NoticeWithdrawal(MessagesCompanionController* companion, std::string fallback, std::function<void()> giveBack = {})
        : companion_(companion), fallback_(std::move(fallback)), giveBack_(std::move(giveBack)) {}

    PeopleFacet::SaveOutcome outcome() const {
        return [companion = companion_, shown = shown_, fallback = fallback_,
                giveBack = giveBack_](const std::optional<QString>& failure) {
            if (!failure || !companion) return;
            if (giveBack) giveBack();
            if (companion->notice() == *shown) {
                companion->setNotice(failure->isEmpty() ? fallback : failure->toStdString());
            }
        };
    }
    // The confirmation is on screen now.
    void shown() const { *shown_ = companion_->notice(); }

private:
    QPointer<MessagesCompanionController> companion_;
    std::string fallback_;
    std::function<void()> giveBack_;
    std::shared_ptr<std::optional<std::string>> shown_ = std::make_shared<std::optional<std::string>>();
};

}  // namespace

bool MessagesFacet::savePersonLink(MessagesCompanionController* companion, qint64 conversationID) {
    if (!companion) return false;
    const std::string fallback = "Tolva could not connect this person yet.";
    const NoticeWithdrawal withdrawal(companion, fallback);
    const bool saved = model_.people()->saveRelationshipPerson(
        companion->personName(), companion->parsedAliases(), conversationID, companion->photoAssetIdentifiers(),
        companion->selectedRelationshipRole(), withdrawal.outcome());
    if (!saved) {
        const QString reason = model_.errorMessage();
        companion->setNotice(reason.isEmpty() ? fallback : reason.toStdString());
        return false;
    }
    companion->markPersonConnected();
    withdrawal.shown();
    refreshPhotoReferences(companion);
    return true;
}

bool MessagesFacet::saveReplay(MessagesCompanionController* companion) {
    if (!companion || !companion->draft()) return false;
    const auto draft = *companion->draft();
    const auto selection = companion->selectedInsightIDs();
    const int count = static_cast<int>(selection.size());
    const std::string fallback = "Tolva could not save this person yet.";
    // The review comes back as it was, unless the user has moved on to another one.
    const NoticeWithdrawal withdrawal(companion, fallback, [companion = QPointer(companion), draft, selection] {
        if (!companion || companion->draft() || companion->isShowingBatchResults() ||
            companion->selectedConversationID() != draft.conversationID) {
            return;
        }
        companion->setDraft(draft);
        companion->setSelectedInsightIDs(selection);
    });
    const bool saved = model_.people()->saveRelationshipReplay(draft, selection, companion->personName(),
                                                               companion->parsedAliases(),
                                                               companion->photoAssetIdentifiers(),
                                                               companion->selectedRelationshipRole(), withdrawal.outcome());
    if (!saved) {
        const QString reason = model_.errorMessage();
        companion->setNotice(reason.isEmpty() ? fallback : reason.toStdString());
        return false;
    }
    companion->markSaved(count);
    withdrawal.shown();
    refreshPhotoReferences(companion);
    return true;
}

bool MessagesFacet::savePeopleMap(MessagesCompanionController* companion) {
    if (!companion) return false;
    const std::string fallback = "Tolva could not save this map yet.";
    const NoticeWithdrawal withdrawal(companion, fallback);
    const auto count = model_.people()->saveRelationshipPeopleMap(companion->peopleMapCandidates(), withdrawal.outcome());
    if (!count) {
        const QString reason = model_.errorMessage();
        companion->setNotice(reason.isEmpty() ? fallback : reason.toStdString());
        return false;
    }
    companion->markPeopleMapSaved(*count);
    withdrawal.shown();
    return true;
}

bool MessagesFacet::updatePersonRole(MessagesCompanionController* companion, const QString& personID,
                                     const QString& role) {
    if (!companion) return false;
    const auto parsed = records::fromRawValue<RelationshipRole>(role.toStdString());
    std::string name;
    for (const auto& person : model_.people()->peopleValue()) {
        if (person.id == personID.toStdString()) name = person.name;
    }
    const std::string fallback = "Tolva could not update that relationship yet.";
    const NoticeWithdrawal withdrawal(companion, fallback);
    if (parsed && model_.people()->updateRelationshipPersonRole(personID.toStdString(), *parsed, withdrawal.outcome())) {
        companion->setNotice("Tolva will remember " + name + " as " +
                             relationships::text::lowercased(roleTitle(*parsed)) + ".");
        withdrawal.shown();
        return true;
    }
    const QString reason = model_.errorMessage();
    companion->setNotice(reason.isEmpty() || !parsed ? fallback : reason.toStdString());
    return false;
}

void MessagesFacet::focusMentionedPerson(MessagesCompanionController* companion, const QString& name) const {
    if (!companion) return;
    for (const auto& candidate : model_.people()->relationshipMentionCandidates()) {
        if (toQString(candidate.name) == name) {
            companion->focusMentionedPerson(candidate);
            return;
        }
    }
}

QUrl MessagesFacet::picturesFolder() const {
    const auto& photos = model_.people()->photoReferences;
    const auto folder = photos ? photos->picturesFolder()
                               : relationships::RelationshipPhotoReferenceService::defaultPicturesFolder();
    return QUrl::fromLocalFile(QString::fromStdString(folder.string()));
}

QUrl MessagesFacet::contactsFolder() const {
    return QUrl::fromLocalFile(QString::fromStdString((platform::xdg::dataHome() / "contacts").string()));
}

namespace {

QString quotedName(const std::filesystem::path& file) {
    return QStringLiteral("\u201c") + QString::fromStdString(file.filename().string()) + QStringLiteral("\u201d");
}

// Why picked files were not connected, in one line; empty when all were.
QString pickRefusal(const std::vector<std::filesystem::path>& outside, const std::vector<std::filesystem::path>& unread,
                    const std::filesystem::path& pictures) {
    QStringList parts;
    const QString folder = QString::fromStdString(pictures.string());
    if (outside.size() == 1) {
        parts << QStringLiteral("%1 is not in your pictures folder (%2), so Tolva could not find it again later. Move "
                                "it there, then choose it again.")
                     .arg(quotedName(outside.front()), folder);
    } else if (!outside.empty()) {
        parts << QStringLiteral("%1 files are not in your pictures folder (%2), so Tolva could not find them again "
                                "later. Move them there, then choose them again.")
                     .arg(outside.size())
                     .arg(folder);
    }
    if (unread.size() == 1) {
        parts << QStringLiteral("%1 is not a picture Tolva can read (JPEG, PNG, WebP or HEIC).").arg(quotedName(unread.front()));
    } else if (!unread.empty()) {
        parts << QStringLiteral("%1 files are not pictures Tolva can read (JPEG, PNG, WebP or HEIC).").arg(unread.size());
    }
    return parts.join(QLatin1Char(' '));
}

}  // namespace

void MessagesFacet::addPickedPhotos(MessagesCompanionController* companion, const QList<QUrl>& files) {
    QCoro::connect(pickPhotos(companion, files), this, [] {});
}

QCoro::Task<> MessagesFacet::pickPhotos(QPointer<MessagesCompanionController> companion, QList<QUrl> files) {
    const auto photos = model_.people()->photoReferences;
    if (!photos || !companion) co_return;
    std::vector<std::filesystem::path> paths;
    for (const QUrl& url : files) {
        if (url.isLocalFile()) paths.emplace_back(url.toLocalFile().toStdString());
    }
    struct Judged {
        QStringList identifiers;
        std::vector<std::filesystem::path> outside, unread;
    };
    // Each path is looked at on disk (links, the file's kind): on a worker.
    auto judge = [photos, paths] {
        using Outcome = relationships::RelationshipPhotoReferenceService::PickedFile::Outcome;
        Judged judged;
        for (const auto& path : paths) {
            if (judged.identifiers.size() == kPhotosPerPick) break;
            const auto picked = photos->identifyPickedFile(path);
            switch (picked.outcome) {
                case Outcome::identified: judged.identifiers << toQString(picked.identifier); break;
                case Outcome::outsidePictures: judged.outside.push_back(path); break;
                case Outcome::notAPicture: judged.unread.push_back(path); break;
            }
        }
        return judged;
    };
    QPointer<MessagesFacet> self(this);
    Judged judged = co_await runOnWorker(std::move(judge));
    if (!self || !companion) co_return;
    if (!judged.identifiers.isEmpty()) companion->addPhotoItems(judged.identifiers);
    const QString refusal = pickRefusal(judged.outside, judged.unread, photos->picturesFolder());
    if (!refusal.isEmpty()) companion->setNotice(refusal.toStdString());
}

void MessagesFacet::refreshPhotoReferences(MessagesCompanionController* companion) {
    std::vector<std::string> identifiers;
    for (const auto& person : model_.people()->peopleValue()) {
        identifiers.insert(identifiers.end(), person.photoAssetIdentifiers.begin(), person.photoAssetIdentifiers.end());
    }
    if (companion) {
        const auto form = companion->photoAssetIdentifiers();
        identifiers.insert(identifiers.end(), form.begin(), form.end());
    }
    loadPhotoThumbnails(identifiers);
}

void MessagesFacet::loadPhotoThumbnails(const std::vector<std::string>& identifiers) {
    const auto photos = model_.people()->photoReferences;
    std::vector<std::string> missing;
    // Without a reader of the pictures nothing can be shown, so nothing is kept either.
    if (photos) {
        missing = thumbnails_.load(identifiers);
    } else {
        thumbnails_.clear();
    }
    publishPhotoThumbnails();
    if (missing.empty()) return;
    auto run = [](QPointer<MessagesFacet> self, std::vector<std::string> missing,
                  std::shared_ptr<const relationships::RelationshipPhotoReferenceService> photos,
                  quint64 generation) -> QCoro::Task<> {
        auto work = runOnWorker([missing, photos] {
            std::vector<std::pair<std::string, std::optional<QString>>> out;
            for (const auto& identifier : missing) out.emplace_back(identifier, photoThumbnailURL(*photos, identifier));
            return out;
        });
        auto loaded = co_await work;
        if (!self || generation != self->thumbnailGeneration_) co_return;
        bool changed = false;
        for (auto& [identifier, url] : loaded) {
            if (self->thumbnails_.deliver(identifier, std::move(url))) changed = true;
        }
        if (changed) self->publishPhotoThumbnails();
    };
    QCoro::connect(run(this, std::move(missing), photos, thumbnailGeneration_), this, [] {});
}

void MessagesFacet::publishPhotoThumbnails() {
    QVariantMap shown;
    for (const auto& [identifier, url] : thumbnails_.thumbnails()) shown.insert(toQString(identifier), url);
    photoThumbnails_ = std::move(shown);
    Q_EMIT photoThumbnailsChanged();
}

void MessagesFacet::forgetPhotoThumbnails() {
    ++thumbnailGeneration_;
    thumbnails_.clear();
    if (photoThumbnails_.isEmpty()) return;
    photoThumbnails_.clear();
    Q_EMIT photoThumbnailsChanged();
}

}  // namespace velmora::app
