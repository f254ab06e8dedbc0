#pragma once
#include "messages/contact_resolver.h"

#include "app/messages/messages_companion_controller.h"
#include "app/messages/messages_reference_controller.h"

#include <QObject>
#include <QString>
#include <filesystem>
#include <memory>

namespace velmora::app {

class AppModel;

// The desktop Messages companion's entry: which Messages database and contacts source are
// read, and a fresh controller for each opening of the companion or the people screen.
class MessagesFacet final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString databasePath READ databasePath NOTIFY databasePathChanged)

public:
    explicit MessagesFacet(AppModel& model);

    // The home folder's "Library/Messages/chat.db" unless the user chose a copy.
    QString databasePath() const { return QString::fromStdString(databasePath_.string()); }
    Q_INVOKABLE void chooseDatabase(const QString& path);
    // The address book the contacts of the companion come from.
    void setContactsSource(std::shared_ptr<velmora::messages::ContactsSource> source);

    // Owned by the caller (QML takes them over).
    Q_INVOKABLE velmora::app::MessagesCompanionController* makeCompanionController();
    Q_INVOKABLE velmora::app::ConnectionsMessagesReferenceController* makeReferenceController();

    // The companion's analyses, read against the people, mentions and vault of the open workspace.
    Q_INVOKABLE void analyzeSelected(velmora::app::MessagesCompanionController* companion) const;
    Q_INVOKABLE void analyzeAll(velmora::app::MessagesCompanionController* companion) const;

signals:
    void databasePathChanged();

private:
    AppModel& model_;
    std::filesystem::path databasePath_;
    std::shared_ptr<velmora::messages::ContactsSource> contactsSource_;
};

}  // namespace velmora::app
