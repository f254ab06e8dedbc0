#include "app/program_instance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <memory>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "inference/channel/service_endpoint.h"
#include "platform/app_identity.h"
#include "platform/crypto.h"
#include "platform/xdg.h"

namespace velmora::app {
namespace {

// The whole conversation: one fixed request, one fixed answer. Anything else ends it.
constexpr QByteArrayView kRequest = "open-main-window\n";
constexpr QByteArrayView kAnswer = "opened\n";
constexpr int kPeerIdleMilliseconds = 5000;

bool isSameUser(qintptr socket) {
    try {
        return socket >= 0 && inference::peerCredentials(static_cast<int>(socket)).uid == ::geteuid();
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace

ProgramInstance::Places ProgramInstance::standardPlaces() {
    Places places;
    places.dataFolder = platform::xdg::applicationSupportFolder();
    try {
        places.socketPath = socketPathFor(platform::xdg::privateRuntimeFolder(), places.dataFolder);
    } catch (const std::system_error& error) {
        qWarning("velmora-local: a later start cannot be handed over here: %s", error.what());
    }
    return places;
}

std::filesystem::path ProgramInstance::socketPathFor(const std::filesystem::path& socketFolder,
                                                     const std::filesystem::path& dataFolder) {
    // One name per data folder, however the path to it was spelled.
    std::error_code ignored;
    std::filesystem::path folder = std::filesystem::weakly_canonical(dataFolder, ignored);
    if (folder.empty()) folder = dataFolder.lexically_normal();
    return socketFolder / (std::string(platform::kBundleIdentifier) + ".instance." +
                           platform::crypto::sha256Hex(folder.string()).substr(0, 16));
}

ProgramInstance::ProgramInstance(Places places, std::chrono::milliseconds patience, QObject* parent)
    : QObject(parent) {
    const QString socketPath = QString::fromStdString(places.socketPath.string());
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (!socketPath.isEmpty() && handOver(socketPath, std::chrono::milliseconds(2000))) {
            role_ = Role::handedOver;
            return;
        }
        try {
            lock_ = platform::FolderLock::tryTake(places.dataFolder);
        } catch (const std::system_error& error) {
            // Not another copy: the folder itself is unusable, and the stores will say so.
            qWarning("velmora-local: the data folder cannot be locked: %s", error.what());
            break;
        }
        if (lock_) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            role_ = Role::dataFolderInUse;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!socketPath.isEmpty()) listen(socketPath);
}

ProgramInstance::~ProgramInstance() = default;

bool ProgramInstance::handOver(const QString& socketPath, std::chrono::milliseconds wait) {
    const int waitMs = static_cast<int>(wait.count());
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(waitMs)) return false;
    // A socket of another user in this folder is not the running copy.
    if (!isSameUser(socket.socketDescriptor())) return false;
    socket.write(kRequest.data(), kRequest.size());
    if (!socket.waitForBytesWritten(waitMs)) return false;
    QByteArray answer;
    while (answer.size() < kAnswer.size() && (socket.bytesAvailable() > 0 || socket.waitForReadyRead(waitMs))) {
        answer += socket.read(kAnswer.size() - answer.size());
    }
    return answer == kAnswer;
}

void ProgramInstance::listen(const QString& socketPath) {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // This copy holds the folder's lock: a socket left under its name is a crashed copy's.
    QLocalServer::removeServer(socketPath);
    if (!server_->listen(socketPath)) {
        qWarning("velmora-local: a later start cannot be handed over here: %s", qPrintable(server_->errorString()));
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) answer(peer);
    });
}

void ProgramInstance::answer(QLocalSocket* peer) {
    connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    if (!isSameUser(peer->socketDescriptor())) {
        peer->abort();
        peer->deleteLater();
        return;
    }
    QTimer::singleShot(kPeerIdleMilliseconds, peer, [peer] { peer->abort(); });
    auto heard = std::make_shared<QByteArray>();
    connect(peer, &QLocalSocket::readyRead, this, [this, peer, heard] {
        *heard += peer->read(kRequest.size() - heard->size());
        if (!kRequest.startsWith(*heard) || peer->bytesAvailable() > 0) {
            peer->abort();
            return;
        }
        if (heard->size() < kRequest.size()) return;
        Q_EMIT activationRequested();
        peer->write(kAnswer.data(), kAnswer.size());
        peer->disconnectFromServer();
    });
}

}  // namespace velmora::app
