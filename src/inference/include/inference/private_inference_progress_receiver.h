#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace velmora::inference {

// The application's end of the progress interface: partial texts from the service are handed,
// by request identifier, to the handler of a streaming request on the main thread.
// Core code has no main thread of its own, so the controller passes the executor that posts
// work there (the Qt main loop); the receiver never waits for a handler.
class PrivateInferenceProgressReceiver final {
public:
    using Executor = std::function<void(std::function<void()>)>;
    using Handler = std::function<void(const std::string& partialText)>;

    explicit PrivateInferenceProgressReceiver(Executor mainThread);

    // The client operation the service calls; the partial text is the whole text so far.
    void inferenceDidUpdate(const std::string& requestID, std::string partialText);
    // Replaces any handler under the same identifier.
    void registerHandler(const std::string& requestID, Handler handler);
    void removeHandler(const std::string& requestID);

private:
    Executor mainThread_;
    std::mutex mutex_;
    std::map<std::string, Handler> handlers_;
};

}  // namespace velmora::inference
