// A local account server for the program-level sign-in test: it answers the sign-in with a
// phone code, prints its address and the certificate to trust (one per line), and serves until
// its standard input closes; then it prints each request it had, one "METHOD path" a line, the
// verification's with the code it carried.
//   ui-account-server
#include <cstdio>
#include <exception>
#include <iostream>
#include <limits>
#include <nlohmann/json.hpp>

#include "sign_in_server.h"

int main() {
    try {
        velmora::ui::test::SignInServer account;
        std::cout << account.server->baseURL() << '\n'
                  << velmora::test::TestCertificate::shared().certificateFile << std::endl;
        std::cin.ignore(std::numeric_limits<std::streamsize>::max());
        for (const auto& request : account.server->requests()) {
            std::cout << request.method << ' ' << request.target.substr(0, request.target.find('?'));
            if (request.target == "/user/verify") {
                const auto body = nlohmann::json::parse(request.body, nullptr, false);
                if (body.is_object() && body.contains("code") && body["code"].is_string()) {
                    std::cout << " code=" << body["code"].get<std::string>();
                }
            }
            std::cout << '\n';
        }
        std::cout.flush();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ui-account-server: %s\n", error.what());
        return 1;
    }
}
