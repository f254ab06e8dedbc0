#include "test_support/account_server.h"

#include <nlohmann/json.hpp>

namespace velmora::test {
namespace {

using Json = nlohmann::ordered_json;

std::string envelope(const Json& data) { return Json{{"success", true}, {"data", data}}.dump(); }

Reply ok(const Json& data) { return Reply(200, envelope(data)); }

Json user() {
    return Json{{"id", AccountServer::kUserID},
                {"email", "ann@example.com"},
                {"phone", "+15551234567"},
                {"createdAt", "2024-01-01T00:00:00Z"},
                {"updatedAt", "2024-01-01T00:00:00Z"},
                {"profile", {{"id", "profile-1"}, {"name", AccountServer::kDisplayName}, {"occupation", "Harbour pilot"}}}};
}

Json trait(const std::string& id, const std::string& name, const std::string& category, double value) {
    return Json{{"id", id},
                {"userId", AccountServer::kUserID},
                {"traitId", "t-" + id},
                {"value", value},
                {"trait", {{"id", "t-" + id}, {"name", name}, {"category", category}}}};
}

Json memory(const std::string& id, const std::string& value, const std::string& category) {
    return Json{{"id", id}, {"userId", AccountServer::kUserID}, {"value", value}, {"category", category}, {"source", "CHAT"}};
}

Json message(const std::string& id, const std::string& thread, const std::string& sender, const std::string& content,
             const std::string& at) {
    return Json{{"id", id},         {"threadId", thread}, {"senderType", sender},
                {"content", content}, {"createdAt", at},    {"updatedAt", at}};
}

Json thread(const std::string& id, const std::string& type, const std::string& updatedAt) {
    return Json{{"id", id},
                {"type", type},
                {"participants", Json::array({{{"userId", "tolva"}, {"name", "Tolva"}}})},
                {"unreadCount", 0},
                {"createdAt", "2024-04-01T10:00:00Z"},
                {"updatedAt", updatedAt}};
}

Json page(const std::string& id, const Json& messages) {
    return Json{{"threadId", id}, {"messages", messages}, {"participants", Json::array()}, {"hasMore", false}};
}

Json connection(bool withData) {
    Json summary{{"id", "c-photos"},   {"userId", AccountServer::kUserID}, {"provider", "PHOTOS"}, {"status", "CONNECTED"},
                 {"createdAt", "2024-01-01T00:00:00Z"}, {"updatedAt", "2024-01-02T00:00:00Z"}};
    if (withData) {
        summary["data"] = {{"provider", "PHOTOS"},
                           {"data", {{"items", Json::array({{{"title", "Harbour at dawn"}}, {{"title", "Lido lanes"}}})}}}};
    }
    return summary;
}

}  // namespace

AccountServer::AccountServer()
    : server_(std::make_unique<LocalHTTPSServer>([this](const RecordedRequest& request) { return answer(request); })) {}

AccountServer::~AccountServer() {
    // Held requests end before the server's threads are joined.
    releaseVaultFetch();
    server_.reset();
}

void AccountServer::holdVaultFetch() {
    const std::lock_guard lock(mutex_);
    held_ = true;
}

void AccountServer::releaseVaultFetch() {
    {
        const std::lock_guard lock(mutex_);
        held_ = false;
    }
    released_.notify_all();
}

Reply AccountServer::answer(const RecordedRequest& request) {
    const std::string& target = request.target;
    const bool vaultOnly = target == "/chat/threads?page=1&limit=40&type=ALL" || target == "/chat/memories?page=1&limit=120";
    if (vaultOnly) {
        std::unique_lock lock(mutex_);
        ++waiting_;
        released_.wait(lock, [this] { return !held_; });
        --waiting_;
        if (vaultStatus != 200) return Reply(vaultStatus, R"({"success":false,"message":"The vault could not be read."})");
    }
    if (target == "/user/me") return ok(user());
    if (target == "/user/refresh") return ok({{"accessToken", "A3"}, {"refreshToken", "R3"}, {"expiresIn", 3600}});
    if (target == "/user/verify") return ok({{"user", user()}, {"tokens", {{"accessToken", "A2"}, {"refreshToken", "R2"}}}});
    if (target == "/user/signout" || target == "/user/signup") return ok(nullptr);
    if (target == "/user/traits") {
        return ok(Json::array({trait("tr-2", "Steady", "VALUES", 0.4), trait("tr-1", "Curious", "PERSONALITY", 0.8)}));
    }
    if (target.starts_with("/chat/memories?")) {
        return ok({{"memories", Json::array({memory("m1", kMemory, "hobby"),
                                             memory("m2", "Prefers quiet mornings before work", "routine")})}});
    }
    if (target == "/data-connections") return ok(Json::array({connection(false)}));
    if (target == "/data-connections/PHOTOS") return ok(connection(true));
    if (target.starts_with("/chat/threads?page=1&limit=1&type=SOLO")) {
        return ok({{"threads", Json::array({thread("solo-1", "SOLO", "2024-05-03T08:00:00Z")})}});
    }
    if (target == "/chat/threads?page=1&limit=40&type=ALL") {
        return ok({{"threads", Json::array({thread("solo-1", "SOLO", "2024-05-03T08:00:00Z"),
                                            thread("plans-2", "MULTI", "2024-05-01T10:00:00Z")})}});
    }
    if (target.starts_with("/chat/threads/solo-1/messages")) {
        return ok(page("solo-1", Json::array({message("s2", "solo-1", "BOT", "Of course. Tomorrow morning?",
                                                      "2024-05-03T08:00:05Z"),
                                              message("s1", "solo-1", "USER", kThreadMessage, "2024-05-03T08:00:00Z")})));
    }
    if (target.starts_with("/chat/threads/plans-2/messages")) {
        return ok(page("plans-2", Json::array({message("p1", "plans-2", "USER", "Weekend plans: the coast path",
                                                       "2024-05-01T10:00:00Z")})));
    }
    return Reply(404, R"({"success":false,"message":"Not found."})");
}

}  // namespace velmora::test
