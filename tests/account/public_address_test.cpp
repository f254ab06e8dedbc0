#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include "account/account_http_session.h"

namespace velmora::account::test {
namespace {

bool publicAddress(const std::string& text) {
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    if (inet_pton(AF_INET, text.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        return isPublicAddress(reinterpret_cast<const sockaddr&>(v4));
    }
    EXPECT_EQ(inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr), 1) << text;
    v6.sin6_family = AF_INET6;
    return isPublicAddress(reinterpret_cast<const sockaddr&>(v6));
}

TEST(PublicAddress, OnlyInternetAddressesPass) {
    const std::vector<std::pair<std::string, bool>> table = {
        {"93.184.216.34", true},   {"8.8.8.8", true},        {"172.32.0.1", true},     {"100.128.0.1", true},
        {"2606:2800:220:1::1", true},
        {"127.0.0.1", false},      {"127.255.0.9", false},   {"10.1.2.3", false},      {"172.16.0.1", false},
        {"172.31.255.255", false}, {"192.168.1.1", false},   {"169.254.169.254", false}, {"100.64.0.1", false},
        {"0.0.0.0", false},        {"224.0.0.1", false},     {"255.255.255.255", false}, {"198.18.0.1", false},
        {"::1", false},            {"::", false},            {"fe80::1", false},       {"fd00::1", false},
        {"ff02::1", false},        {"::ffff:127.0.0.1", false}, {"::ffff:93.184.216.34", true},
        {"64:ff9b::a00:1", false}, {"2002:c0a8:101::1", false}, {"2001:db8::1", false},
    };
    for (const auto& [address, expected] : table) EXPECT_EQ(publicAddress(address), expected) << address;
}

}  // namespace
}  // namespace velmora::account::test
