#pragma once
#include <QObject>
#include <QString>
#include <chrono>
#include <filesystem>
#include <optional>

#include "platform/folder_lock.h"

class QLocalServer;
class QLocalSocket;

namespace velmora::app {

// One running copy of the program per data folder. The first copy holds the folder's lock and
// listens on a socket in this user's private runtime folder; a copy started later hands its
// start over to it (the first opens its main window, or its lock gate) and ends. Only a peer of
// the same user is answered or handed to.
class ProgramInstance final : public QObject {
    Q_OBJECT

public:
    enum class Role {
        primary,           // this copy runs the workspace
        handedOver,        // a running copy took the start over; this one ends
        dataFolderInUse,   // another copy holds the data folder and does not answer: nothing is opened
    };

    struct Places {
        std::filesystem::path dataFolder;
        std::filesystem::path socketPath;  // empty where there is no private runtime folder
    };
    // The application's data folder and the socket named after it.
    static Places standardPlaces();
    static std::filesystem::path socketPathFor(const std::filesystem::path& socketFolder,
                                               const std::filesystem::path& dataFolder);

    // How long a copy waits for one that holds the folder but does not answer yet: a copy started
    // at the same moment takes the lock a little before it listens.
    static constexpr std::chrono::milliseconds kPatience{10'000};

    explicit ProgramInstance(Places places, std::chrono::milliseconds patience = kPatience,
                             QObject* parent = nullptr);
    ~ProgramInstance() override;

    Role role() const { return role_; }

    // Asks the copy listening at socketPath to open its main window; true once it said it did.
    static bool handOver(const QString& socketPath, std::chrono::milliseconds wait);

Q_SIGNALS:
    // A later copy was started: the main window is to come up.
    void activationRequested();

private:
    void listen(const QString& socketPath);
    void answer(QLocalSocket* peer);

    Role role_ = Role::primary;
    std::optional<platform::FolderLock> lock_;
    QLocalServer* server_ = nullptr;
};

}  // namespace velmora::app
