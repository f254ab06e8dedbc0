#include "chat_test_fixture.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "inference/local_model_descriptor.h"
#include "storage/local_conversation_store.h"

namespace velmora::app::test {

namespace {

std::string envelope(const nlohmann::ordered_json& data) {
    return nlohmann::ordered_json{{"success", true}, {"data", data}}.dump();
}

nlohmann::ordered_json threadMessage(const std::string& id, const std::string& sender, const std::string& content) {
    return {{"id", id},          {"threadId", "solo-1"},           {"senderType", sender},
            {"content", content}, {"createdAt", "2024-01-01T00:00:00Z"}, {"updatedAt", "2024-01-01T00:00:00Z"}};
}

}  // namespace

std::string GatedKeys::keyData(std::string_view ownerKey) {
    std::unique_lock lock(mutex_);
    ++waiting_;
    opened_.wait(lock, [this] { return !closed_; });
    --waiting_;
    lock.unlock();
    return keys_->keyData(ownerKey);
}

void GatedKeys::close() {
    const std::lock_guard lock(mutex_);
    closed_ = true;
}

void GatedKeys::open() {
    {
        const std::lock_guard lock(mutex_);
        closed_ = false;
    }
    opened_.notify_all();
}

int GatedKeys::waiting() const {
    const std::lock_guard lock(mutex_);
    return waiting_;
}

records::ChatBubble bubble(records::BubbleRole role, std::string text) {
    records::ChatBubble b;
    b.id = text + "-id";
    b.role = role;
    b.text = std::move(text);
    return b;
}

std::filesystem::path ChatHome::modelFile() const {
    const auto& d = inference::LocalModelDescriptor::gemma3270M();
    return home.folder / "models" / "Models" / d.id / d.fileName;
}

void ChatHome::open(bool signedIn, bool runtimeAvailable) {
    server = std::make_unique<velmora::test::LocalHTTPSServer>([routes = routes](const velmora::test::RecordedRequest& request) {
        if (routes) {
            if (auto reply = routes(request)) return *reply;
        }
        const std::string path = request.target.substr(0, request.target.find('?'));
        if (path == "/user/me") {
            return velmora::test::Reply(
                200, envelope({{"id", "user-1"}, {"phone", "+15551234567"}, {"createdAt", "2024-01-01T00:00:00Z"}}));
        }
        if (path == "/user/traits" || path == "/user/memories" || path == "/threads") {
            return velmora::test::Reply(200, envelope(nlohmann::ordered_json::array()));
        }
        if (path == "/chat/threads/solo-1/messages" && request.method == "POST") {
            const auto content = nlohmann::json::parse(request.body).value("content", "");
            return velmora::test::Reply(200, envelope({{"threadId", "solo-1"},
                                                       {"message", threadMessage("u-1", "USER", content)},
                                                       {"assistantMessage", threadMessage("b-1", "BOT", "Server says hi")}}));
        }
        return velmora::test::Reply(404, R"({"success":false,"message":"Not found."})");
    });
    if (signedIn) home.storeTokens();
    auto deps = home.dependencies(server->baseURL());
    sessionKeys = std::make_shared<GatedKeys>(std::make_shared<storage::KeychainProtectedLocalKeyProvider>(home.keychain));
    deps.localConversationStore = std::make_shared<storage::LocalConversationStore>(sessionKeys, home.folder / "data");
    if (serviceProgram) {
        deps.inferenceTransportOptions = AppTestHome::serviceAt(*serviceProgram);
    } else if (runtimeAvailable) {
        deps.inferenceTransportOptions = AppTestHome::serviceAt(home.stubService());
    }
    workspace = std::make_unique<Workspace>(deps, Workspace::Desktop{home.authenticator, [](const std::string&) {}});
    runTask(facet().bootstrapIfNeeded(true));
    if (signedIn) facet().soloThreadId = "solo-1";
}

int ChatHome::postedMessages() const { return static_cast<int>(server->requestsTo("/chat/threads/").size()); }

}  // namespace velmora::app::test
