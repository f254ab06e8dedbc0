#pragma once
#include <atomic>
#include <memory>
#include <string>

#include "test_support/local_https_server.h"

namespace velmora::ui::test {

// A local HTTPS account server answering the sign-in with a phone code and what the
// controller asks once signed in (the account, its profile, traits, memories and threads, all
// empty). A held route answers only once released (or after ten seconds), so the busy states
// can be looked at.
struct SignInServer {
    std::atomic<int> verifyStatus{200};
    std::atomic<bool> holdSignup{false};
    std::atomic<bool> holdVerify{false};
    std::unique_ptr<velmora::test::LocalHTTPSServer> server;

    SignInServer();
    int count(const std::string& target) const { return static_cast<int>(server->requestsTo(target).size()); }
};

}  // namespace velmora::ui::test
