#pragma once
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <filesystem>
#include <functional>

namespace velmora::app {

// Watches the models folder (<Models>/<id>/<file>) so a model file placed there by hand is seen
// without a restart: the folder, each model's folder, and the parent while Models does not exist
// yet. A burst of changes (a copy in progress) is reported once it has settled.
class ModelFolderWatch : public QObject {
    Q_OBJECT

public:
    ModelFolderWatch(std::filesystem::path modelsDirectory, std::function<void()> changed, QObject* parent);
    // Starts (again) watching every folder that exists now.
    void watch();

private:
    std::filesystem::path modelsDirectory_;
    std::function<void()> changed_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
};

}  // namespace velmora::app
