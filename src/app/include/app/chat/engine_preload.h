#pragma once
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace velmora::app {

class AppModel;
class AppServices;
class ChatFacet;
class WorkspaceFacet;

// Loads the active private model in the inference service while the application is idle after a
// workspace opens, so that the first private turn meets a loaded engine whose cache already holds the
// system prompt's stable part, as later turns do. The service keeps it as it keeps a finished turn's
// engine (dropped on memory pressure, its idle time-out and the connection's end). A lock, sign-out,
// another model or the model's removal stops a load in progress or drops what it loaded (with the
// connection the other facets abandon); a failure is only logged, and the first turn then loads.
class EnginePreload final : public QObject {
    Q_OBJECT

public:
    enum class State { idle, waiting, running, loaded, notLoaded };

    EnginePreload(AppModel& model, AppServices& services, WorkspaceFacet& workspace, ChatFacet& chat);
    ~EnginePreload() override;

    // How long the application stays ready and idle before the load starts.
    void setIdleDelay(std::chrono::milliseconds delay);
    State state() const { return state_; }
    // Loads started since the controller was made.
    int startedCount() const { return started_; }

Q_SIGNALS:
    void stateChanged();

private:
    // The model to load now, none while no private workspace is open and unlocked with a ready model.
    std::optional<std::string> readyModel() const;
    bool idle() const;
    void reconsider();
    void begin(const std::string& modelID);
    void stopRunning();
    void setState(State state);

    AppModel& model_;
    AppServices& services_;
    WorkspaceFacet& workspace_;
    ChatFacet& chat_;
    QTimer idleTimer_;
    State state_ = State::idle;
    int started_ = 0;
    // The model whose load has run (or whose turn loaded it) since the workspace last became ready.
    std::optional<std::string> doneModel_;
    // The load in progress: its model and its stop.
    std::optional<std::string> runningModel_;
    std::shared_ptr<std::stop_source> runningStop_;
};

}  // namespace velmora::app
