#pragma once
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "inference/channel/private_inference_error.h"
#include "inference/channel/private_inference_ipc_records.h"
#include "inference/private_inference_service_connection.h"
#include "test_support/temp_folder.h"

namespace velmora::inference_service::test {

inference::PrivateInferenceIPCRequest sampleRequest(const std::string& content);

struct PreloadAnswer {
    std::optional<bool> loaded;
    std::optional<inference::PrivateInferenceError> error;
    bool undelivered = false;
};

struct DataAnswer {
    std::optional<std::string> data;
    std::optional<inference::PrivateInferenceError> error;
    bool undelivered = false;
};

// Records the partial texts that reach the application, in order.
class UpdateLog {
public:
    void add(const std::string& requestID, const std::string& text);
    std::vector<std::string> texts(const std::string& requestID);
    // Waits until some update for requestID arrived.
    bool waitFor(const std::string& requestID, std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<std::string, std::string>> updates_;
};

// A client connection on which each call can be awaited.
class Client {
public:
    explicit Client(inference::UniqueFd socket);
    ~Client();
    DataAnswer generate(const std::string& data, int modelFile);
    std::future<DataAnswer> generateLater(const std::string& data, int modelFile);
    DataAnswer analyzeImage(const std::string& data, int modelFile, int imageFile, int projectorFile = -1);
    std::future<PreloadAnswer> preloadLater(const std::string& data, int modelFile);
    void cancel(const std::string& requestID);
    void reset();   // returns once the service's queue has reached it
    bool runtimeStatus();
    void invalidate() { connection->invalidate(); }

    UpdateLog updates;
    std::shared_ptr<inference::PrivateInferenceServiceConnection> connection;

private:
    std::shared_ptr<inference::PrivateInferenceProgressReceiver> receiver_;
};

// A service object serving one end of a socket pair in this process, with the scripted bridge.
struct InProcessService {
    InProcessService();
    ~InProcessService();
    // A new connection served by a new service object.
    std::unique_ptr<Client> connect();
    // The raw other end of a new connection, for frames no client would send.
    inference::UniqueFd connectRaw();
    std::vector<std::string> workFolderEntries() const;
    inference::UniqueFd openModel() const;

    velmora::test::TempFolder dir;
    std::filesystem::path workFolder;
    std::filesystem::path modelFile;
};

}  // namespace velmora::inference_service::test
