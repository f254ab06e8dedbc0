#include "account/account_http_session.h"

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace velmora::account {

namespace {

bool isPublicIPv4(std::uint32_t a) {
    struct Block {
        std::uint32_t network;
        int prefix;
    };
    // Addresses that never lead to the public internet.
    static constexpr std::array<Block, 15> blocks{{
        {0x00000000, 8},   // this network
        {0x0A000000, 8},   // private
        {0x64400000, 10},  // shared (carrier-grade NAT)
        {0x7F000000, 8},   // loopback
        {0xA9FE0000, 16},  // link-local
        {0xAC100000, 12},  // private
        {0xC0000000, 24},  // protocol assignments
        {0xC0000200, 24},  // documentation
        {0xC0586300, 24},  // 6to4 relay
        {0xC0A80000, 16},  // private
        {0xC6120000, 15},  // benchmarking
        {0xC6336400, 24},  // documentation
        {0xCB007100, 24},  // documentation
        {0xE0000000, 4},   // multicast
        {0xF0000000, 4},   // reserved and broadcast
    }};
    for (const auto& block : blocks) {
        const std::uint32_t mask = ~std::uint32_t{0} << (32 - block.prefix);
        if ((a & mask) == block.network) return false;
    }
    return true;
}

bool isPublicIPv6(const std::uint8_t (&b)[16]) {
    static constexpr std::uint8_t mappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    static constexpr std::uint8_t zeros[16] = {};
    const auto embeddedIPv4 = [&] {
        return (std::uint32_t{b[12]} << 24) | (std::uint32_t{b[13]} << 16) | (std::uint32_t{b[14]} << 8) | b[15];
    };
    if (std::memcmp(b, mappedPrefix, 12) == 0) return isPublicIPv4(embeddedIPv4());
    if (std::memcmp(b, zeros, 12) == 0) return false;  // unspecified, loopback, IPv4-compatible
    if ((b[0] & 0xFE) == 0xFC) return false;             // unique local
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return false;  // link-local
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0) return false;  // site-local
    if (b[0] == 0xFF) return false;                           // multicast
    if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0D && b[3] == 0xB8) return false;  // documentation
    // NAT64 and 6to4 carry an IPv4 address that decides.
    if (b[0] == 0x00 && b[1] == 0x64 && b[2] == 0xFF && b[3] == 0x9B) return isPublicIPv4(embeddedIPv4());
    if (b[0] == 0x20 && b[1] == 0x02) {
        return isPublicIPv4((std::uint32_t{b[2]} << 24) | (std::uint32_t{b[3]} << 16) | (std::uint32_t{b[4]} << 8) | b[5]);
    }
    return true;
}

}  // namespace

bool isPublicAddress(const sockaddr& address) {
    if (address.sa_family == AF_INET) {
        sockaddr_in v4;
        std::memcpy(&v4, &address, sizeof v4);
        return isPublicIPv4(ntohl(v4.sin_addr.s_addr));
    }
    if (address.sa_family == AF_INET6) {
        sockaddr_in6 v6;
        std::memcpy(&v6, &address, sizeof v6);
        return isPublicIPv6(v6.sin6_addr.s6_addr);
    }
    return false;
}

}  // namespace velmora::account
