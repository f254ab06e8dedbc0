#include "app/models/model_folder_watch.h"

#include <QDir>

namespace velmora::app {

ModelFolderWatch::ModelFolderWatch(std::filesystem::path modelsDirectory, std::function<void()> changed, QObject* parent)
    : QObject(parent), modelsDirectory_(std::move(modelsDirectory)), changed_(std::move(changed)) {
    settle_.setSingleShot(true);
    settle_.setInterval(300);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, &settle_, qOverload<>(&QTimer::start));
    connect(&settle_, &QTimer::timeout, this, [this] {
        watch();
        changed_();
    });
}

void ModelFolderWatch::watch() {
    QStringList wanted{QString::fromStdString(modelsDirectory_.parent_path().string())};
    std::error_code error;
    if (std::filesystem::is_directory(modelsDirectory_, error)) {
        wanted.append(QString::fromStdString(modelsDirectory_.string()));
        for (const auto& entry : std::filesystem::directory_iterator(modelsDirectory_, error)) {
            if (entry.is_directory(error)) wanted.append(QString::fromStdString(entry.path().string()));
        }
    }
    const QStringList watched = watcher_.directories();
    for (const auto& path : wanted) {
        if (!watched.contains(path) && QDir(path).exists()) watcher_.addPath(path);
    }
}

}  // namespace velmora::app
