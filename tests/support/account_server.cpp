#include "test_support/account_server.h"

#include <nlohmann/json.hpp>

namespace velmora::test {
namespace {

using Json = nlohmann::ordered_json;

std::string envelope(const Json& data) { return Json{{"success", true}, {"data", data}}.dump(); }

Reply ok(const Json& data) { return Reply(200, envelope(data)); }

using Account = AccountServer::Account;

Json user(const Account& a) {
    return Json{{"id", a.id},
                {"email", a.email},
                {"phone", a.phone},
                {"createdAt", "2024-01-01T00:00:00Z"},
                {"updatedAt", "2024-01-01T00:00:00Z"},
                {"profile", {{"id", std::string("profile-") + a.id}, {"name", a.name}, {"occupation", a.occupation}}}};
}

Json trait(const Account& a, const std::string& id, const std::string& name, const std::string& category, double value) {
    return Json{{"id", id},
                {"userId", a.id},
                {"traitId", "t-" + id},
                {"value", value},
                {"trait", {{"id", "t-" + id}, {"name", name}, {"category", category}}}};
}

Json memory(const Account& a, const std::string& id, const std::string& value, const std::string& category) {
    return Json{{"id", id}, {"userId", a.id}, {"value", value}, {"category", category}, {"source", "CHAT"}};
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

Json connection(const Account& a, bool withData) {
    Json summary{{"id", "c-photos"},   {"userId", a.id}, {"provider", "PHOTOS"}, {"status", "CONNECTED"},
                 {"createdAt", "2024-01-01T00:00:00Z"}, {"updatedAt", "2024-01-02T00:00:00Z"}};
    if (withData) {
        summary["data"] = {{"provider", "PHOTOS"},
                           {"data", {{"items", Json::array({{{"title", a.photoTitle}}, {{"title", "Lido lanes"}}})}}}};
    }
    return summary;
}

}  // namespace

const AccountServer::Account& AccountServer::first() {
    static const Account account{kUserID, "ann@example.com", "+15551234567", kDisplayName, "Harbour pilot", kMemory,
                                 "Prefers quiet mornings before work", kThreadMessage, "Weekend plans: the coast path",
                                 "Harbour at dawn", "A2", "R2", "A3", "R3"};
    return account;
}

const AccountServer::Account& AccountServer::second() {
    static const Account account{kSecondUserID, "bea@example.com", kSecondPhone, kSecondDisplayName, "Glass blower",
                                 kSecondMemory, "Keeps Thursday evenings for the choir", kSecondThreadMessage,
                                 "Weekend plans: the reed beds", "Canal at noon", "B2", "S2", "B3", "S3"};
    return account;
}

const AccountServer::Account& AccountServer::accountOf(const RecordedRequest& request) {
    const Account& b = second();
    const std::string authorization = request.header("authorization");
    for (const char* token : {b.accessToken, b.refreshedAccess}) {
        if (authorization == std::string("Bearer ") + token) return b;
    }
    // The sign-in names the phone; a refresh names its refresh token.
    for (const char* mark : {b.phone, b.refreshToken, b.refreshedRefresh}) {
        if (request.body.find(std::string("\"") + mark + "\"") != std::string::npos) return b;
    }
    return first();
}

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
    const Account& a = accountOf(request);
    if (target == "/user/me") return ok(user(a));
    if (target == "/user/refresh") return ok({{"accessToken", a.refreshedAccess}, {"refreshToken", a.refreshedRefresh}, {"expiresIn", 3600}});
    if (target == "/user/verify") return ok({{"user", user(a)}, {"tokens", {{"accessToken", a.accessToken}, {"refreshToken", a.refreshToken}}}});
    if (target == "/user/signout" || target == "/user/signup") return ok(nullptr);
    if (target == "/user/traits") {
        return ok(Json::array({trait(a, "tr-2", "Steady", "VALUES", 0.4), trait(a, "tr-1", "Curious", "PERSONALITY", 0.8)}));
    }
    if (target.starts_with("/chat/memories?")) {
        return ok({{"memories", Json::array({memory(a, "m1", a.memory, "hobby"), memory(a, "m2", a.routine, "routine")})}});
    }
    if (target == "/data-connections") return ok(Json::array({connection(a, false)}));
    if (target == "/data-connections/PHOTOS") return ok(connection(a, true));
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
                                              message("s1", "solo-1", "USER", a.threadMessage, "2024-05-03T08:00:00Z")})));
    }
    if (target.starts_with("/chat/threads/plans-2/messages")) {
        return ok(page("plans-2", Json::array({message("p1", "plans-2", "USER", a.plansMessage, "2024-05-01T10:00:00Z")})));
    }
    return Reply(404, R"({"success":false,"message":"Not found."})");
}

}  // namespace velmora::test
