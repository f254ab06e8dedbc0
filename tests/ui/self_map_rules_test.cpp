// The self map and account context cards over snapshots and vault sources as the controller
// publishes them (the same conversions the views read).
#include <gtest/gtest.h>

#include "app/vault/vault_facet.h"
#include "app/workspace/personalization_variant.h"
#include "profile/self_map_rules.h"

namespace velmora::ui::profile::rules {
namespace {

using Kind = vault::LocalDataVaultSourceKind;

vault::LocalDataVaultSourceBackup source(const std::string& id, Kind kind, const std::string& title, int records = 0) {
    vault::LocalDataVaultSourceBackup s;
    s.id = id;
    s.kind = kind;
    s.title = title;
    s.recordCount = records;
    return s;
}

QVariantList published(const std::vector<vault::LocalDataVaultSourceBackup>& sources) {
    QVariantList list;
    for (const auto& s : sources) list.append(app::VaultFacet::sourceVariant(s));
    return list;
}

QVariantMap published(const assistant::PersonalizationSnapshot& snapshot) {
    return app::personalizationVariant(snapshot);
}

records::VelmoraContextMemory memory(const std::string& summary) { return {"m-" + summary, summary}; }

TEST(SelfMapRules, FriendlyMemoryTextDropsMarkersAndDoubleSpacesInOnePass) {
    struct Case {
        QString summary, shown;
    };
    const std::vector<Case> cases{
        {"User: loves  the sea Assistant: noted", "loves the sea noted"},
        {"User:I  Assistant: walk", "I  walk"},  // 2 + 1 spaces meet: two remain
        {"a   b", "a  b"},        // three spaces: one pair replaced, two remain
        {"a    b", "a  b"},       // four spaces: two pairs, two remain
        {"a Assistant:  b", "a  b"},  // the marker's spaces meet: three, then two
        {"  User: \n Assistant:  \t", "A small memory anchor Tolva can use when it helps."},
        {"", "A small memory anchor Tolva can use when it helps."},
        {"user: lower case stays", "user: lower case stays"},
        {"ASSISTANT: shouting stays", "ASSISTANT: shouting stays"},
        {"\n  Walks at dawn.\n", "Walks at dawn."},
    };
    for (const auto& c : cases) EXPECT_EQ(friendlyMemorySummary(c.summary), c.shown) << c.summary.toStdString();
}

TEST(SelfMapRules, TilesTakeTheirCountsAndDetailsInTheirOrderOfPreference) {
    struct Tile {
        QString value, detail;
    };
    struct Case {
        const char* name;
        assistant::PersonalizationSnapshot snapshot;
        std::vector<vault::LocalDataVaultSourceBackup> sources;
        Tile memories, traits, sources_, privateLocal;
    };
    auto snapshot = [](auto&& change) {
        assistant::PersonalizationSnapshot s;
        change(s);
        return s;
    };
    auto read = source("local-tolva-read", Kind::tolvaRead, "Tolva's read");
    read.interpretedTraits = std::vector<vault::LocalTolvaTrait>{{"t1", "Night owl", 0.7, "", {}},
                                                                 {"t2", "Curious", 0.6, "", {}}};
    const std::vector<Case> cases{
        {"empty lists, no vault", snapshot([](auto&) {}), {},
         {"0", "Personal anchors appear here after sync."},
         {"0", "Signals Tolva can use with uncertainty."},
         {"0", "Connected context stays legible."},
         {"Ready", "Add a private ChatGPT export if you want."}},
        {"three apps, five vault sources",
         snapshot([](auto& s) {
             s.connectedSources = {"YouTube", "Pinterest", "Photos"};
             s.contextBundle.memories = {memory("User: tea at four"), memory("second")};
             s.contextBundle.standoutTraits = {{"s1", "Steady", 0.9, "Temperament"}};
             s.totalTraitCount = 40;
         }),
         {source("profile", Kind::profile, "Profile"), source("traits", Kind::traits, "Traits", 12),
          source("memories", Kind::memories, "Memories"), source("threads", Kind::threads, "Threads"),
          source("local-chatgpt-export", Kind::localChatGPT, "ChatGPT export")},
         {"2", "tea at four"}, {"40", "Steady"}, {"5", "YouTube"},
         {"On", "ChatGPT import stays on this computer."}},
        {"the read's trait comes before standout traits; more trait records than synced",
         snapshot([](auto& s) {
             s.contextBundle.standoutTraits = {{"s1", "Steady", 0.9, std::nullopt}};
             s.totalTraitCount = 3;
         }),
         {read, source("traits", Kind::traits, "Traits", 9)},
         {"0", "Personal anchors appear here after sync."}, {"9", "Night owl"}, {"2", "Tolva's read"},
         {"Ready", "Add a private ChatGPT export if you want."}},
        {"a traits source of 0 records does not lower the synced count",
         snapshot([](auto& s) { s.totalTraitCount = 7; }), {source("traits", Kind::traits, "Traits", 0)},
         {"0", "Personal anchors appear here after sync."}, {"7", "Signals Tolva can use with uncertainty."},
         {"1", "Traits"}, {"Ready", "Add a private ChatGPT export if you want."}},
    };
    for (const auto& c : cases) {
        const QVariantList tiles = selfMapTiles(published(c.snapshot), published(c.sources));
        ASSERT_EQ(tiles.size(), 4) << c.name;
        const std::vector<std::pair<QString, Tile>> expected{{"Memories", c.memories},
                                                             {"Traits", c.traits},
                                                             {"Sources", c.sources_},
                                                             {"Private local", c.privateLocal}};
        for (int i = 0; i < 4; ++i) {
            const QVariantMap tile = tiles[i].toMap();
            EXPECT_EQ(tile.value("title").toString(), expected[i].first) << c.name;
            EXPECT_EQ(tile.value("value").toString(), expected[i].second.value) << c.name << " " << i;
            EXPECT_EQ(tile.value("detail").toString(), expected[i].second.detail) << c.name << " " << i;
        }
    }
    const QVariantList tiles = selfMapTiles({}, {});
    QStringList symbols;
    for (const auto& tile : tiles) symbols << tile.toMap().value("symbol").toString();
    EXPECT_EQ(symbols, QStringList({"sparkles", "person.crop.circle.badge.checkmark", "square.grid.2x2.fill", "lock.fill"}));
}

TEST(SelfMapRules, TraitRecordCountPrefersTheVaultsTraitsSource) {
    assistant::PersonalizationSnapshot s;
    s.totalTraitCount = 40;
    EXPECT_EQ(traitRecordCount(published(s), {}), 40);
    EXPECT_EQ(traitRecordCount(published(s), published({source("traits", Kind::traits, "Traits", 0)})), 0);
    EXPECT_EQ(traitRecordCount(published(s), published({source("a", Kind::memories, "M", 5),
                                                        source("traits", Kind::traits, "Traits", 55),
                                                        source("traits-2", Kind::traits, "Traits", 3)})),
              55);
    EXPECT_EQ(traitRecordCount({}, {}), 0);
}

TEST(SelfMapRules, StandoutTraitsLine) {
    struct Case {
        int shown, total;
        QString line;
    };
    const QString all = "All synced standout traits are surfaced here.";
    const std::vector<Case> cases{
        {12, 40, "Showing 12 of 40 synced traits. The full trait graph stays searchable in your local vault."},
        {0, 1500, "Showing 0 of 1500 synced traits. The full trait graph stays searchable in your local vault."},
        {40, 40, all},
        {0, 0, all},
        {5, 2, all},
    };
    for (const auto& c : cases) EXPECT_EQ(standoutTraitsLine(c.shown, c.total), c.line) << c.shown << "/" << c.total;

    assistant::PersonalizationSnapshot s;
    s.totalTraitCount = 3;
    s.contextBundle.standoutTraits = {{"a", "Warm", 1, std::nullopt}, {"b", "Bold", 1, ""}};
    EXPECT_EQ(standoutTraitsLine(published(s)),
              "Showing 2 of 3 synced traits. The full trait graph stays searchable in your local vault.");
    const QVariantList tiles = standoutTraits(published(s));
    ASSERT_EQ(tiles.size(), 2);
    EXPECT_EQ(tiles[0].toMap(), (QVariantMap{{"id", "a"}, {"name", "Warm"}, {"category", ""}}));
    EXPECT_EQ(tiles[1].toMap().value("category").toString(), "");
}

TEST(SelfMapRules, AccountContextCardsReadTheSnapshot) {
    assistant::PersonalizationSnapshot s;
    s.totalTraitCount = 4;
    s.connectedSources = {"YouTube", "Photos"};
    s.lifeThreads = {"Sailing", "Pottery", "Jazz"};
    s.contextBundle.recaps = {{"r1", "Harbour week", "Planned the regatta."}};
    s.contextBundle.profileFacts = {{"f1", "Home", "Lisbon"}, {"f2", "Work", "Boat builder"}};
    s.contextBundle.memories = {memory("User: hi"), memory("Assistant:")};

    QStringList stats;
    for (const auto& pair : pulseStats(published(s), published({source("traits", Kind::traits, "Traits", 9)}))) {
        stats << pair.toMap().value("label").toString() + "=" + pair.toMap().value("value").toString();
    }
    EXPECT_EQ(stats, QStringList({"Traits=9", "Recaps=1", "Apps=2", "Life threads=3"}));

    EXPECT_EQ(continuityLine(published(s)), QString());
    s.recentSoloThread = records::RecentSoloThread{{}, {}, "User: see you Saturday"};
    EXPECT_EQ(continuityLine(published(s)), "Recent Velmora continuity: User: see you Saturday");  // verbatim

    EXPECT_EQ(factRows(published(s))[1].toMap(), (QVariantMap{{"id", "f2"}, {"title", "Work"}, {"detail", "Boat builder"}}));
    EXPECT_EQ(recapRows(published(s))[0].toMap(),
              (QVariantMap{{"id", "r1"}, {"title", "Harbour week"}, {"detail", "Planned the regatta."}}));
    const QVariantList anchors = memoryAnchors(published(s));
    ASSERT_EQ(anchors.size(), 2);
    EXPECT_EQ(anchors[0].toMap().value("text").toString(), "hi");
    EXPECT_EQ(anchors[1].toMap().value("text").toString(), "A small memory anchor Tolva can use when it helps.");
}

TEST(SelfMapRules, LinkedChatGPTCardNeedsTopicsOrInstructions) {
    struct Case {
        std::vector<std::string> topics;
        std::optional<std::string> instructions;
        bool shown;
        QString topicsLine, instructionsText;
    };
    const std::vector<Case> cases{
        {{}, std::nullopt, false, "", ""},
        {{}, "", false, "", ""},
        {{}, "Answer briefly.", true, "", "Answer briefly."},
        {{"Sailing", "Bread"}, std::nullopt, true, "Sailing, Bread", ""},
        {{"Sailing"}, "  Be kind.  ", true, "Sailing", "  Be kind.  "},
    };
    for (const auto& c : cases) {
        assistant::PersonalizationSnapshot s;
        s.chatGPTTopics = c.topics;
        s.chatGPTCustomInstructions = c.instructions;
        const QVariantMap card = linkedChatGPT(published(s));
        EXPECT_EQ(card.value("shown").toBool(), c.shown) << c.topicsLine.toStdString();
        EXPECT_EQ(card.value("topics").toString(), c.topicsLine);
        EXPECT_EQ(card.value("instructions").toString(), c.instructionsText);
    }
}

}  // namespace
}  // namespace velmora::ui::profile::rules
