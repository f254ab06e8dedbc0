#pragma once
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <mutex>
#include <string>

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/chat/chat_facet.h"
#include "app/workspace/workspace_facet.h"
#include "storage/protected_local_key_provider.h"
#include "../app_test_fixture.h"

namespace velmora::app::test {

// The conversation store's keys, which a test can hold back: while closed, every store
// operation that needs the key waits (on its worker) until the gate opens again.
class GatedKeys final : public storage::ProtectedLocalKeyProviding {
public:
    explicit GatedKeys(std::shared_ptr<storage::ProtectedLocalKeyProviding> keys) : keys_(std::move(keys)) {}
    std::string keyData(std::string_view ownerKey) override;
    void close();
    void open();
    // Operations waiting at the closed gate now.
    int waiting() const;

private:
    std::shared_ptr<storage::ProtectedLocalKeyProviding> keys_;
    mutable std::mutex mutex_;
    std::condition_variable opened_;
    bool closed_ = false;
    int waiting_ = 0;
};

// A controller whose active model is Gemma 3 270M; its file is what the test writes there.
struct ChatHome {
    AppTestHome home;
    std::unique_ptr<velmora::test::LocalHTTPSServer> server;
    std::unique_ptr<Workspace> workspace;
    // Answers the test gives before the usual ones (set before open).
    std::function<std::optional<velmora::test::Reply>(const velmora::test::RecordedRequest&)> routes;
    // The inference service program (set before open); none: a stub when the runtime is to be
    // available, else a missing program.
    std::optional<std::filesystem::path> serviceProgram;
    // The keys of the controller's conversation store.
    std::shared_ptr<GatedKeys> sessionKeys;

    std::filesystem::path modelFile() const;
    // Opens the guest workspace, or the account's when signedIn (with the solo thread "solo-1").
    void open(bool signedIn, bool runtimeAvailable = true);
    AppModel& model() const { return workspace->appModel(); }
    ChatFacet& chat() const { return *model().chat(); }
    WorkspaceFacet& facet() const { return *model().workspace(); }
    AppServices& services() const { return model().services(); }
    // Requests the fake account server received at the solo thread's messages endpoint.
    int postedMessages() const;
};

records::ChatBubble bubble(records::BubbleRole role, std::string text);

}  // namespace velmora::app::test
