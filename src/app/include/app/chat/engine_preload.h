#pragma once
#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

namespace velmora::app {

class AppModel;
class AppServices;
class ChatFacet;
class WorkspaceFacet;

// Loads the active private model in the inference service while the application is idle, and runs into
// its kept cache the start every next private turn's system prompt has whatever the user writes (the stable
// part and the thread's recent conversation): first after a workspace opens, then again after each turn and
// whenever the thread or what the prompt reads changes, so that a turn runs only its own part. A start
// already run is not run again. The service keeps the engine as it keeps a finished turn's (dropped on
// memory pressure, its idle time-out and the connection's end). A lock, sign-out, another model or the
// model's removal stops a load in progress or drops what it loaded (with the connection the other facets
// abandon); a failure is only logged, and the turn then loads.
class EnginePreload final : public QObject {
    Q_OBJECT

public:
    enum class State { idle, waiting, running, loaded, notLoaded };

    EnginePreload(AppModel& model, AppServices& services, WorkspaceFacet& workspace, ChatFacet& chat);
    ~EnginePreload() override;

    // How long the application stays ready and idle before the first load starts; after a turn or a change
    // the wait is this or a short settling time, whichever is less.
    void setIdleDelay(std::chrono::milliseconds delay);
    State state() const { return state_; }
    // Preloads sent to the service since the controller was made.
    int startedCount() const { return started_; }
    // The prompt start the service's cache holds from the last finished preload, if any since ready.
    std::optional<std::string> preloadedPrefix() const;

Q_SIGNALS:
    void stateChanged();

private:
    // The model to load now, none while no private workspace is open and unlocked with a ready model.
    std::optional<std::string> readyModel() const;
    bool idle() const;
    void changed();
    void reconsider();
    void begin(const std::string& modelID);
    QCoro::Task<> run(std::string modelID, std::shared_ptr<std::stop_source> stop);
    void finish(const std::shared_ptr<std::stop_source>& stop, State state);
    void stopRunning();
    void setState(State state);

    AppModel& model_;
    AppServices& services_;
    WorkspaceFacet& workspace_;
    ChatFacet& chat_;
    QTimer idleTimer_;
    std::chrono::milliseconds idleDelay_;
    State state_ = State::idle;
    int started_ = 0;
    // Something the next turn's prompt reads has changed since the last run began.
    bool stale_ = true;
    // The model a preload or a turn has loaded since the workspace last became ready.
    std::optional<std::string> warmModel_;
    // The model and prompt start of the last finished preload.
    std::optional<std::pair<std::string, std::string>> done_;
    // The load in progress: its model and its stop.
    std::optional<std::string> runningModel_;
    std::shared_ptr<std::stop_source> runningStop_;
};

}  // namespace velmora::app
