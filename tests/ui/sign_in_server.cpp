#include "sign_in_server.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

namespace velmora::ui::test {
namespace {

using velmora::test::RecordedRequest;
using velmora::test::Reply;

std::string envelope(const nlohmann::ordered_json& data) {
    return nlohmann::ordered_json{{"success", true}, {"data", data}}.dump();
}

void waitWhile(const std::atomic<bool>& hold) {
    for (int i = 0; i < 400 && hold; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
}

}  // namespace

SignInServer::SignInServer() {
    server = std::make_unique<velmora::test::LocalHTTPSServer>([this](const RecordedRequest& request) {
        const nlohmann::ordered_json user{{"id", "user-1"}, {"phone", "+15551234567"}, {"createdAt", "2024-01-01T00:00:00Z"}};
        const std::string path = request.target.substr(0, request.target.find('?'));
        if (path == "/user/signup") {
            waitWhile(holdSignup);
            return Reply(200, envelope(nullptr));
        }
        if (path == "/user/verify") {
            waitWhile(holdVerify);
            if (verifyStatus != 200) return Reply(verifyStatus, R"({"success":false,"message":"Invalid code."})");
            return Reply(200, envelope({{"user", user}, {"tokens", {{"accessToken", "A2"}, {"refreshToken", "R2"}}}}));
        }
        if (path == "/user/me") return Reply(200, envelope(user));
        if (path == "/user/refresh") {
            return Reply(200, envelope({{"accessToken", "A3"}, {"refreshToken", "R3"}, {"expiresIn", 3600}}));
        }
        if (path == "/user/signout") return Reply(200, envelope(nullptr));
        if (path == "/user/profile") return Reply(200, envelope({{"id", "profile-1"}}));
        if (path == "/user/traits" || path == "/user/memories" || path == "/threads") {
            return Reply(200, envelope(nlohmann::ordered_json::array()));
        }
        return Reply(404, R"({"success":false,"message":"Not found."})");
    });
}

}  // namespace velmora::ui::test
