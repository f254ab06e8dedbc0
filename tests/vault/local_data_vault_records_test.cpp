#include <gtest/gtest.h>

#include "vault/local_data_vault_coding.h"
#include "vault_fixtures.h"

namespace velmora::vault::test {
namespace {

using K = LocalDataVaultSourceKind;

LocalDataVault fullVault() {
    LocalDataVaultDocument full = makeDocument("d1", K::connectedApp, "Call with Mira", "We talked about Lisbon",
                                               at(3, 9));
    full.provider = ConnectionProvider::tazelCalls;
    full.subtitle = "42 minutes";
    full.tags = {"call", "third-party"};
    full.updatedAt = at(3, 9) + std::chrono::milliseconds(250);
    LocalDataVaultDocument bare = makeDocument("d2", K::memories, "Coffee", "Oat flat white");
    auto calls = makeSource("calls", K::connectedApp, at(4), {full});
    calls.provider = ConnectionProvider::tazelCalls;
    calls.rawPayload = nlohmann::ordered_json::parse(R"({"z":1,"a":[true,null,"x"]})");
    calls.interpretedTraits = std::vector<LocalTolvaTrait>{{"t1", "Curious", 0.835, "Asks a lot", {"e1", "e2"}}};
    auto memories = makeSource("memories", K::memories, at(2), {bare});
    memories.documentCount = 7;  // reported counts are kept as given
    return LocalDataVault{"owner@example.com", at(5), {calls, memories}};
}

TEST(LocalDataVaultRecords, KindsHaveTheirOrderNamesAndTitles) {
    ASSERT_EQ(kAllSourceKinds.size(), 16u);
    const std::vector<std::pair<K, std::pair<const char*, const char*>>> table = {
        {K::profile, {"profile", "Profile"}},
        {K::tolvaRead, {"tolvaRead", "Tolva's read"}},
        {K::localChatGPT, {"localChatGPT", "Private ChatGPT"}},
        {K::reminders, {"reminders", "Plans & reminders"}},
        {K::contacts, {"contacts", "People"}},
        {K::browserHistory, {"browserHistory", "Web rhythm"}},
        {K::connectedApp, {"connectedApp", "Connected app"}},
    };
    for (const auto& [kind, names] : table) {
        EXPECT_EQ(rawValue(kind), names.first);
        EXPECT_EQ(title(kind), names.second);
        EXPECT_EQ(sourceKindFromRawValue(names.first), kind);
    }
    EXPECT_EQ(kAllSourceKinds[15], K::connectedApp);
    EXPECT_FALSE(sourceKindFromRawValue("Profile"));  // case-sensitive
}

TEST(LocalDataVaultRecords, VaultRoundTripsThroughItsStoredText) {
    LocalDataVault vault = fullVault();
    std::string text = encodeVaultText(vault);
    EXPECT_EQ(decodeVaultText(text), vault);
    // Keys in field order; absent optional values left out.
    auto json = nlohmann::ordered_json::parse(text);
    std::vector<std::string> keys;
    for (const auto& item : json["sources"][0].items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "kind", "title", "subtitle", "provider", "lastSyncedAt",
                                              "recordCount", "documentCount", "summary", "documents", "rawPayload",
                                              "interpretedTraits"}));
    EXPECT_EQ(json["sources"][0]["provider"], "TAZEL_CALLS");
    EXPECT_EQ(json["sources"][0]["documents"][0]["updatedAt"], "2024-05-03T09:00:00.25Z");
    EXPECT_EQ(json["sources"][0]["rawPayload"].dump(), R"({"z":1,"a":[true,null,"x"]})");
    const auto& bare = json["sources"][1]["documents"][0];
    EXPECT_FALSE(bare.contains("subtitle"));
    EXPECT_FALSE(bare.contains("provider"));
    EXPECT_FALSE(bare.contains("updatedAt"));
    EXPECT_FALSE(json["sources"][1].contains("interpretedTraits"));
}

TEST(LocalDataVaultRecords, DecodingRejectsWhatItCannotRepresent) {
    const std::string good = encodeVaultText(fullVault());
    auto variant = [&](auto change) {
        auto json = nlohmann::ordered_json::parse(good);
        change(json);
        return json.dump();
    };
    const std::vector<std::pair<const char*, std::string>> bad = {
        {"not json", "{"},
        {"unknown kind", variant([](auto& j) { j["sources"][0]["kind"] = "Profile"; })},
        {"unknown provider", variant([](auto& j) { j["sources"][0]["provider"] = "tazelCalls"; })},
        {"missing id", variant([](auto& j) { j["sources"][0]["documents"][0].erase("id"); })},
        {"bad date", variant([](auto& j) { j["syncedAt"] = "yesterday"; })},
        {"count not integer", variant([](auto& j) { j["sources"][0]["recordCount"] = 1.5; })},
        {"tags not list", variant([](auto& j) { j["sources"][0]["documents"][0]["tags"] = "call"; })},
    };
    for (const auto& [name, text] : bad) {
        EXPECT_THROW(decodeVaultText(text), LocalDataVaultCodingError) << name;
    }
    // null reads as absent for the optional values
    auto withNulls = variant([](auto& j) {
        j["sources"][0]["documents"][0]["subtitle"] = nullptr;
        j["sources"][0]["interpretedTraits"] = nullptr;
    });
    LocalDataVault decoded = decodeVaultText(withNulls);
    EXPECT_FALSE(decoded.sources[0].documents[0].subtitle);
    EXPECT_FALSE(decoded.sources[0].interpretedTraits);
}

TEST(LocalDataVaultRecords, DatesRoundTripAndAcceptOffsets) {
    using namespace std::chrono;
    constexpr auto kept = records::SecondFraction::kept;
    const std::vector<std::pair<const char*, Date>> table = {
        {"2024-05-03T12:00:00Z", at(3)},
        {"2024-05-03T14:00:00+02:00", at(3)},
        {"2024-05-03T12:00:00.000Z", at(3)},
        {"2024-05-03T11:30:00-00:30", at(3)},
        {"2024-05-03T12:00:00.1234567891Z", at(3) + microseconds(123456)},  // past the microsecond: dropped
        {"1012-05-01T00:00:00Z", sys_days{year{1012} / May / 1}},
        {"0001-01-01T00:00:00.5Z", sys_days{year{1} / January / 1} + milliseconds(500)},
        {"9999-12-31T23:59:59.999999Z", sys_days{year{9999} / December / 31} + 23h + 59min + 59s + 999999us},
    };
    for (const auto& [text, date] : table) EXPECT_EQ(records::parseISO8601(text, kept), date) << text;
    for (const char* bad : {"2024-05-03", "2024-13-03T12:00:00Z", "2024-05-03T12:00:00", "2024-05-03T12:00:00Zx",
                            "2024-05-03T12:00:00.Z", "2024-05-03T12:00:00+0100"}) {
        EXPECT_FALSE(records::parseISO8601(bad, kept)) << bad;
    }
    for (Date odd : {at(3) + microseconds(123456), at(3) + milliseconds(250), sys_days{year{1012} / May / 1} + 7us}) {
        EXPECT_EQ(records::parseISO8601(records::iso8601Text(odd, kept), kept), odd);
    }
    EXPECT_EQ(records::iso8601Text(at(3) + milliseconds(250), kept), "2024-05-03T12:00:00.25Z");
}

// Far dates read without overflow, and a vault keeps them through a save.
TEST(LocalDataVaultRecords, VaultDatesOfAnyYearReadAndRoundTrip) {
    using namespace std::chrono;
    for (const char* syncedAt : {"1012-05-01T00:00:00Z", "0001-01-01T00:00:00Z", "9999-12-31T23:59:59.5Z"}) {
        std::string text = std::string(R"({"ownerKey":"o","syncedAt":")") + syncedAt + R"(","sources":[]})";
        LocalDataVault vault = decodeVaultText(text);
        EXPECT_EQ(records::iso8601Text(vault.syncedAt, records::SecondFraction::kept), syncedAt);
        EXPECT_EQ(decodeVaultText(encodeVaultText(vault)), vault) << syncedAt;
    }
    EXPECT_EQ(decodeVaultText(R"({"ownerKey":"o","syncedAt":"1012-05-01T00:00:00Z","sources":[]})").syncedAt,
              sys_days{year{1012} / May / 1});
    EXPECT_THROW(decodeVaultText(R"({"ownerKey":"o","syncedAt":"10000-01-01T00:00:00Z","sources":[]})"),
                 LocalDataVaultCodingError);
}

TEST(LocalDataVaultRecords, LocalOnlyRuleCoversPrefixProviderAndKinds) {
    struct Case {
        const char* name;
        K kind;
        const char* sourceID;
        std::optional<ConnectionProvider> provider;
        bool localOnly;
    };
    const std::vector<Case> table = {
        {"server memory", K::memories, "memories", std::nullopt, false},
        {"local- prefix", K::memories, "local-anything", std::nullopt, true},
        {"call transcripts", K::connectedApp, "connected-calls", ConnectionProvider::tazelCalls, true},
        {"other provider", K::connectedApp, "connected-yt", ConnectionProvider::youtube, false},
        {"chat export kind", K::localChatGPT, "x", std::nullopt, true},
        {"generated images", K::generatedImages, "x", std::nullopt, true},
        {"discord", K::discord, "x", std::nullopt, true},
        {"tolva read is not an on-device kind", K::tolvaRead, "tolva-read", std::nullopt, false},
        {"prefix is case-sensitive", K::profile, "Local-x", std::nullopt, false},
    };
    for (const auto& c : table) {
        auto document = makeDocument("d", c.kind, "t", "b", std::nullopt, c.sourceID);
        document.provider = c.provider;
        EXPECT_EQ(document.isLocalOnly(), c.localOnly) << c.name;
    }
}

TEST(LocalDataVaultRecords, SearchableTextJoinsPartsInOrder) {
    auto document = makeDocument("d", K::connectedApp, "Title", "Body");
    document.sourceTitle = "Calls";
    document.preview = "";
    document.tags = {"a", "b"};
    EXPECT_EQ(document.searchableText(), "Calls Title  Body a b");  // empty preview kept
    document.provider = ConnectionProvider::googleCalendar;
    document.subtitle = "Sub";
    EXPECT_EQ(document.searchableText(), "Calls Google Calendar Title Sub  Body a b");
}

TEST(LocalDataVaultRecords, TraitConfidenceLabelRoundsHalfAwayFromZero) {
    const std::vector<std::pair<double, const char*>> table = {
        {0.0, "0% match"}, {0.005, "1% match"}, {0.125, "13% match"}, {0.994, "99% match"}, {1.0, "100% match"}};
    for (const auto& [confidence, label] : table) {
        EXPECT_EQ((LocalTolvaTrait{"t", "T", confidence, "", {}}.confidenceLabel()), label) << confidence;
    }
}

TEST(LocalDataVaultRecords, DocumentsAndLookupsFollowSourceOrder) {
    LocalDataVault vault = fullVault();
    auto documents = vault.documents();
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(documents[0].id, "d1");
    EXPECT_EQ(documents[1].id, "d2");
    EXPECT_EQ(vault.tolvaReadBackup(), nullptr);
    vault.sources.push_back(makeSource("read-1", K::tolvaRead, at(1)));
    vault.sources.push_back(makeSource("read-2", K::tolvaRead, at(1)));
    ASSERT_NE(vault.tolvaReadBackup(), nullptr);
    EXPECT_EQ(vault.tolvaReadBackup()->id, "read-1");
}

TEST(LocalDataVaultRecords, ReplacingASourceKeepsNewestFirstStably) {
    LocalDataVault vault{"o", at(1), {makeSource("a", K::memories, at(5)), makeSource("b", K::traits, at(3)),
                                      makeSource("c", K::profile, at(3))}};
    struct Case {
        const char* name;
        LocalDataVaultSourceBackup source;
        std::vector<std::string> order;
    };
    const std::vector<Case> table = {
        {"new newest goes first", makeSource("n", K::discord, at(9)), {"n", "a", "b", "c"}},
        {"new oldest goes last", makeSource("n", K::discord, at(1)), {"a", "b", "c", "n"}},
        {"equal date keeps stored order", makeSource("n", K::discord, at(3)), {"a", "b", "c", "n"}},
        {"replaced source moves by its date", makeSource("a", K::memories, at(2)), {"b", "c", "a"}},
        {"replaced in place when date equal", makeSource("b", K::memories, at(3)), {"a", "b", "c"}},
    };
    for (const auto& c : table) {
        auto result = vault.replacingSource(c.source);
        std::vector<std::string> ids;
        for (const auto& s : result.sources) ids.push_back(s.id);
        EXPECT_EQ(ids, c.order) << c.name;
    }
    auto removed = vault.removingSource("b");
    ASSERT_EQ(removed.sources.size(), 2u);
    EXPECT_EQ(removed.sources[1].id, "c");
    EXPECT_EQ(vault.removingSource("missing"), vault);
}

}  // namespace
}  // namespace velmora::vault::test
