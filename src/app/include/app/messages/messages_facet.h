#pragma once
#include "messages/contact_resolver.h"
#include "relationships/photo_thumbnail_cache.h"

#include "app/messages/messages_companion_controller.h"
#include "app/messages/messages_reference_controller.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <filesystem>
#include <memory>

namespace velmora::app {

class AppModel;

// The desktop Messages companion's entry: which Messages database and contacts source are
// read, a fresh controller for each opening of the companion or the people screen, and the
// companion screen's flows that join its controller with the saved people (syncing the person
// form, the automatic people map, saving and its confirmations, Photos picks and thumbnails).
class MessagesFacet final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString databasePath READ databasePath NOTIFY databasePathChanged)
    Q_PROPERTY(QString defaultDatabasePath READ defaultDatabasePath CONSTANT)
    Q_PROPERTY(QUrl databaseFolder READ databaseFolder CONSTANT)
    // Whether a file is at databasePath, as last looked (on a worker); the companion leads with
    // choosing a copy while none is.
    Q_PROPERTY(bool databaseFound READ databaseFound NOTIFY databaseFoundChanged)
    Q_PROPERTY(QUrl picturesFolder READ picturesFolder CONSTANT)
    Q_PROPERTY(QUrl contactsFolder READ contactsFolder CONSTANT)
    Q_PROPERTY(QVariantMap photoThumbnails READ photoThumbnails NOTIFY photoThumbnailsChanged)

public:
    explicit MessagesFacet(AppModel& model);

    // Where the remembered choice of a Messages database copy is kept.
    static constexpr const char* kDatabasePathKey = "MessagesCompanionDatabasePath";
    // At most this many photos come from one use of the picker.
    static constexpr int kPhotosPerPick = 12;

    // The home folder's "Library/Messages/chat.db" unless the user chose a copy.
    QString databasePath() const { return QString::fromStdString(databasePath_.string()); }
    QString defaultDatabasePath() const;
    // The folder of the usual database: where its chooser opens.
    QUrl databaseFolder() const;
    // The choice is remembered; an empty path goes back to the default.
    Q_INVOKABLE void chooseDatabase(const QString& path);
    bool databaseFound() const { return databaseFound_; }
    // Looks again whether the database is there (a copy may have been put in place meanwhile).
    Q_INVOKABLE void checkDatabase();
    // The address book the contacts of the companion come from.
    void setContactsSource(std::shared_ptr<velmora::messages::ContactsSource> source);

    // Owned by owner when one is given (a screen keeps its controller), else by the caller.
    Q_INVOKABLE velmora::app::MessagesCompanionController* makeCompanionController(QObject* owner = nullptr);
    Q_INVOKABLE velmora::app::ConnectionsMessagesReferenceController* makeReferenceController();

    // The companion's analyses, read against the people, mentions and vault of the open workspace.
    Q_INVOKABLE void analyzeSelected(velmora::app::MessagesCompanionController* companion) const;
    Q_INVOKABLE void analyzeAll(velmora::app::MessagesCompanionController* companion) const;

    // A chosen copy of a Messages database (from the file chooser): remembered, and the
    // companion connects to it.
    Q_INVOKABLE void useDatabase(velmora::app::MessagesCompanionController* companion, const QUrl& file);
    // A copy the user chose before stays connected: each new companion reads it at once, or says
    // that it is no longer where it was. Nothing happens while the usual path is in use.
    Q_INVOKABLE void reconnectChosenDatabase(velmora::app::MessagesCompanionController* companion) const;
    // Fills the person form for the selected conversation: the saved person linked to it, else
    // the one contact name of its conversation.
    Q_INVOKABLE void syncSelectedPerson(velmora::app::MessagesCompanionController* companion) const;
    // Starts the batch people map once per screen, when connected with an eligible conversation
    // and contacts available; asks for contacts first when they were never asked for.
    Q_INVOKABLE void startAutomaticPeopleMapIfReady(velmora::app::MessagesCompanionController* companion) const;
    // The build button: the same batch, whenever pressed.
    Q_INVOKABLE void buildPeopleMap(velmora::app::MessagesCompanionController* companion) const;

    // Saves and their confirmations; a refusal puts the controller's reason (or the fixed
    // sentence) in the companion's message line and keeps the form.
    Q_INVOKABLE bool savePersonLink(velmora::app::MessagesCompanionController* companion, qint64 conversationID);
    Q_INVOKABLE bool saveReplay(velmora::app::MessagesCompanionController* companion);
    Q_INVOKABLE bool savePeopleMap(velmora::app::MessagesCompanionController* companion);
    Q_INVOKABLE bool updatePersonRole(velmora::app::MessagesCompanionController* companion, const QString& personID,
                                      const QString& role);
    // "Connect" on a name heard in the local chats.
    Q_INVOKABLE void focusMentionedPerson(velmora::app::MessagesCompanionController* companion,
                                          const QString& name) const;

    QUrl picturesFolder() const;
    // Where the address books (.vcf files) the companion matches are read from.
    QUrl contactsFolder() const;
    // Photos picked in the chooser: the identifiers of the first 12 pictures of the pictures
    // folder, worked out from their paths on a worker, join the form; a file elsewhere (which could
    // not be found again) or not a picture is refused in the companion's message line.
    Q_INVOKABLE void addPickedPhotos(velmora::app::MessagesCompanionController* companion, const QList<QUrl>& files);
    QCoro::Task<> pickPhotos(QPointer<MessagesCompanionController> companion, QList<QUrl> files);
    // Thumbnails as data URLs by identifier, of the photos asked for last; each read once, a photo
    // that could not be read is read again at the next refresh.
    QVariantMap photoThumbnails() const { return photoThumbnails_; }
    // Every saved person's photos and the form's, read on a worker; the others are dropped.
    Q_INVOKABLE void refreshPhotoReferences(velmora::app::MessagesCompanionController* companion);
    // The saved people went (a lock, a sign-out, a clear): so do the thumbnails of their photos,
    // and a read still running publishes nothing.
    void forgetPhotoThumbnails();

Q_SIGNALS:
    void databasePathChanged();
    void databaseFoundChanged();
    void photoThumbnailsChanged();

private:
    void loadPhotoThumbnails(const std::vector<std::string>& identifiers);
    void publishPhotoThumbnails();

    AppModel& model_;
    std::filesystem::path databasePath_;
    bool databaseFound_ = false;
    // Only the latest look publishes.
    quint64 databaseCheck_ = 0;
    std::shared_ptr<velmora::messages::ContactsSource> contactsSource_;
    relationships::PhotoThumbnailCache<QString> thumbnails_;
    // What the views read: thumbnails_ as it was last published.
    QVariantMap photoThumbnails_;
    quint64 thumbnailGeneration_ = 0;
};

}  // namespace velmora::app
