#include <gtest/gtest.h>

#include "wallet/local_wallet_records.h"

namespace velmora::wallet {
namespace {

// 41 characters: "SP" and 39 of the c32 alphabet.
const std::string kMainnet = "SP2J6ZY48GV1EZ5V2V5RB9MP66SW86PYKKNRV9EJ7";
const std::string kTestnet = "ST2J6ZY48GV1EZ5V2V5RB9MP66SW86PYKKQ9H6DPR";

std::string ofLength(std::string prefix, std::size_t length) {
    prefix.resize(length, '7');
    return prefix;
}

TEST(LocalWalletRecords, AddressRule) {
    struct Case {
        std::string text;
        LocalWalletNetwork network;
        bool accepted;
    };
    std::string lower = kMainnet;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const Case cases[] = {
        {kMainnet, LocalWalletNetwork::mainnet, true},
        {" \n" + lower + " \n", LocalWalletNetwork::mainnet, true},
        {" \n" + lower + " \n", LocalWalletNetwork::testnet, false},
        {kTestnet, LocalWalletNetwork::testnet, true},
        {kTestnet, LocalWalletNetwork::mainnet, false},
        {ofLength("SM", 40), LocalWalletNetwork::mainnet, true},
        {ofLength("SN", 40), LocalWalletNetwork::testnet, true},
        {ofLength("SN", 40), LocalWalletNetwork::mainnet, false},
        {ofLength("SP", 27), LocalWalletNetwork::mainnet, false},
        {ofLength("SP", 28), LocalWalletNetwork::mainnet, true},
        {ofLength("SP", 50), LocalWalletNetwork::mainnet, true},
        {ofLength("SP", 51), LocalWalletNetwork::mainnet, false},
        {ofLength("SPO", 40), LocalWalletNetwork::mainnet, false},
        {ofLength("SPI", 40), LocalWalletNetwork::mainnet, false},
        {ofLength("SPL", 40), LocalWalletNetwork::mainnet, false},
        {ofLength("SPU", 40), LocalWalletNetwork::mainnet, false},
        // "ß" upper-cases to "SS" under full case mapping; it is still not an address.
        {ofLength("SP\xC3\x9F", 40), LocalWalletNetwork::mainnet, false},
        {"", LocalWalletNetwork::mainnet, false},
    };
    for (const auto& c : cases) EXPECT_EQ(accepts(c.network, c.text), c.accepted) << c.text;
}

TEST(LocalWalletRecords, ExplorerLinkAndShortAddress) {
    EXPECT_EQ(explorerURL(LocalWalletNetwork::testnet, "  st1abc "),
              "https://explorer.hiro.so/address/ST1ABC?chain=testnet");
    LocalWalletProfile profile;
    profile.address = ofLength("SP", 18);
    EXPECT_EQ(profile.shortAddress(), profile.address);
    profile.address = kMainnet;
    EXPECT_EQ(profile.shortAddress(), "SP2J6ZY48\u2026NRV9EJ7");
}

TEST(LocalWalletRecords, AmountNormalisingGroupingAndFormatting) {
    EXPECT_EQ(LocalWalletAsset::normalizedAtomicAmount(" 000123\n"), "123");
    EXPECT_EQ(LocalWalletAsset::normalizedAtomicAmount("000"), "0");
    EXPECT_EQ(LocalWalletAsset::normalizedAtomicAmount("12a"), std::nullopt);
    EXPECT_EQ(LocalWalletAsset::normalizedAtomicAmount(""), std::nullopt);
    EXPECT_EQ(LocalWalletAsset::normalizedAtomicAmount(std::string(100, '9')), std::string(100, '9'));
    EXPECT_EQ(LocalWalletAsset::normalizedAtomicAmount(std::string(101, '9')), std::nullopt);
    // Numerals outside ASCII are refused: "½", "²" and Arabic-Indic three.
    for (const char* numeral : {"1\xC2\xBD", "\xC2\xB2", "\xD9\xA3"}) {
        EXPECT_EQ(LocalWalletAsset::normalizedAtomicAmount(numeral), std::nullopt) << numeral;
    }

    EXPECT_EQ(LocalWalletAsset::grouped("1234567"), "1,234,567");
    EXPECT_EQ(LocalWalletAsset::grouped("999"), "999");
    EXPECT_EQ(LocalWalletAsset::grouped("1000"), "1,000");
    EXPECT_EQ(LocalWalletAsset::grouped("abc"), "0");

    struct Case {
        std::string amount;
        int decimals;
        std::string text;
    };
    const Case cases[] = {
        {"1234567", 6, "1.234567"},
        {"1000000", 6, "1"},
        {"5", 6, "0.000005"},
        {"5", 8, "<0.000001"},
        {"123456789", 8, "1.234567\u2026"},
        {"12345678900", 8, "123.456789"},
        {"12345678000", 8, "123.45678"},
        {"1234567", 0, "1,234,567"},
        {"1234567000", 3, "1,234,567"},
        {"500000001", 8, "5\u2026"},
        {"", 6, "0"},
        {"x1", 6, "0"},
        {std::string(101, '1'), 6, "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalWalletAsset::formattedAtomicAmount(c.amount, c.decimals, 6), c.text) << c.amount;
    }
    EXPECT_EQ(LocalWalletAsset::formattedAtomicAmount("5", 8, 0), "<0.1");
}

TEST(LocalWalletRecords, AssetIdentityAndDisplay) {
    LocalWalletAsset stx{LocalWalletAsset::Kind::native, "Stacks", "STX", "1500000", std::nullopt, std::nullopt, true};
    EXPECT_EQ(stx.displayAmount(), "1,500,000 atomic");
    EXPECT_EQ(stx.id(), "native:STX");
    auto other = stx;
    other.amountAtomic = "7";
    EXPECT_EQ(other.id(), stx.id());
    stx.decimals = 6;
    EXPECT_EQ(stx.displayAmount(), "1.5");
    LocalWalletAsset token{LocalWalletAsset::Kind::fungible, "A", "A", "1", 0, "SP1.a::a", false};
    EXPECT_EQ(token.id(), "SP1.a::a");
}

TEST(LocalWalletRecords, ProfileCoding) {
    const auto json = Json::parse(R"({"id":"w1","name":"Main","address":")" + kMainnet +
                                  R"(","network":"mainnet","createdAt":"2025-01-02T03:04:05Z"})");
    const auto profile = LocalWalletProfile::fromJSON(json, "");
    EXPECT_EQ(profile.network, LocalWalletNetwork::mainnet);
    EXPECT_EQ(profile.toJSON().dump(), json.dump());
    EXPECT_EQ(LocalWalletProfile::fromJSON(profile.toJSON(), ""), profile);

    for (const char* key : {"id", "name", "address", "network", "createdAt"}) {
        auto broken = json;
        broken.erase(key);
        EXPECT_THROW(LocalWalletProfile::fromJSON(broken, ""), records::DecodingError) << key;
    }
    for (const char* network : {"Mainnet", "devnet"}) {
        auto broken = json;
        broken["network"] = network;
        EXPECT_THROW(LocalWalletProfile::fromJSON(broken, ""), records::DecodingError) << network;
    }
    auto numeric = json;
    numeric["name"] = 5;
    EXPECT_THROW(LocalWalletProfile::fromJSON(numeric, ""), records::DecodingError);
}

TEST(LocalWalletRecords, ValidationTexts) {
    EXPECT_STREQ(LocalWalletValidationError::invalidAddress(LocalWalletNetwork::mainnet).what(),
                 "That does not look like a Stacks mainnet public address. Check the network and paste the public "
                 "address only.");
    EXPECT_STREQ(LocalWalletValidationError::missingName().what(),
                 "Give this wallet a short name so it is easy to recognize.");
}

}  // namespace
}  // namespace velmora::wallet
