// The setup, stance and memory policy cards: the setup figures, the stance of each mode and the
// policies' tiles and facts.
#include <gtest/gtest.h>

#include "profile/shaping_rules.h"

namespace velmora::ui::profile::rules {
namespace {

QVariantMap identity(const char* mode, const char* policy) {
    return {{"resident", "tolva"}, {"mode", mode}, {"memoryPolicy", policy}};
}

QStringList pairs(const QVariantList& stats) {
    QStringList out;
    for (const auto& stat : stats) out << stat.toMap().value("label").toString() + "=" + stat.toMap().value("value").toString();
    return out;
}

TEST(ShapingRules, TheSetupFiguresNameTheModeAndPolicyInForce) {
    EXPECT_EQ(pairs(setupStats(identity("companion", "steady"))),
              (QStringList{"Resident=Tolva", "Mode=Companion", "Memory=Steady memory", "Context=Velmora"}));
    EXPECT_EQ(pairs(setupStats(identity("lore", "deep"))),
              (QStringList{"Resident=Tolva", "Mode=Lore", "Memory=Deep memory", "Context=Velmora"}));
    // Nothing published yet reads as the stored defaults.
    EXPECT_EQ(pairs(setupStats({})),
              (QStringList{"Resident=Tolva", "Mode=Companion", "Memory=Steady memory", "Context=Velmora"}));
    EXPECT_EQ(setupIntro(), "Tolva runs locally on this computer, keeps your vault nearby, and adapts its stance "
                            "automatically from the conversation.");
}

TEST(ShapingRules, EachModeHasItsStance) {
    const std::pair<const char*, const char*> cases[] = {
        {"companion", "Keeps the conversation natural, close, and emotionally attuned without over-structuring every reply."},
        {"builder", "Shifts toward structure, sequencing, and making things real instead of staying purely reflective."},
        {"romantic", "Brings in chemistry reading, text help, and relational nuance when the user wants love-life depth."},
        {"strategy", "Leans direct and decisive, with stronger prioritization, risk reads, and next-step clarity."},
        {"lore", "Zooms out into the user's mythology, recurring patterns, personal canon, and emotional through-lines."},
    };
    for (const auto& [mode, description] : cases) EXPECT_EQ(stanceDescription(mode), description) << mode;
    EXPECT_EQ(currentStance("lore"), "Current stance: Lore");
    EXPECT_EQ(currentStance("strategy"), "Current stance: Strategy");
    EXPECT_EQ(currentStance("unknown"), "Current stance: Companion");
}

TEST(ShapingRules, PolicyTilesMarkTheCurrentPolicyAndItsBoxListsTheFacts) {
    const QVariantList tiles = memoryPolicyTiles("deep");
    ASSERT_EQ(tiles.size(), 3);
    const char* const expected[][3] = {{"light", "Light memory", "Keep it current and low-pressure"},
                                       {"steady", "Steady memory", "Carry the important thread"},
                                       {"deep", "Deep memory", "Hold the longer emotional arc"}};
    for (int i = 0; i < 3; ++i) {
        const QVariantMap tile = tiles[i].toMap();
        EXPECT_EQ(tile.value("policy"), expected[i][0]);
        EXPECT_EQ(tile.value("title"), expected[i][1]);
        EXPECT_EQ(tile.value("tagline"), expected[i][2]);
        EXPECT_EQ(tile.value("selected").toBool(), i == 2);
    }

    struct Case {
        const char* policy;
        const char* title;
        const char* description;
        QStringList details;
    };
    const Case cases[] = {
        {"light", "Light memory",
         "Best when you want the assistant fresh and flexible. It keeps the essentials nearby without dragging too much "
         "history into every reply.",
         {"Remembers active tasks, recent context, and only the clearest personal anchors.",
          "Summarizes in short scene-setting notes.", "Carries forward only what still feels active or clearly relevant.",
          "Lets the tone reset more easily between sessions."}},
        {"steady", "Steady memory",
         "Best default. It carries stable preferences, recurring context, and active emotional tone without overloading "
         "the answer.",
         {"Remembers stable preferences, important patterns, recurring people, and what is actively in motion.",
          "Summarizes in balanced continuity notes that keep context useful but legible.",
          "Carries forward preferences, current situations, and the emotional temperature of recent conversations.",
          "Keeps a familiar tone across sessions without sounding sticky or scripted."}},
        {"deep", "Deep memory",
         "Best when you want the assistant to keep more long-running context, patterns, and unresolved emotional texture "
         "alive across sessions.",
         {"Remembers patterns, unresolved threads, recurring dynamics, and emotionally meaningful details.",
          "Summarizes in richer narrative beats that preserve subtext and long arcs.",
          "Carries forward unfinished feelings, repeating stories, and the user's larger personal mythology.",
          "Lets emotional tone linger more intentionally across sessions."}},
    };
    for (const auto& c : cases) {
        const QVariantMap box = memoryPolicyDetails(c.policy);
        EXPECT_EQ(box.value("title"), c.title);
        EXPECT_EQ(box.value("description"), c.description);
        QStringList titles, details;
        for (const auto& fact : box.value("facts").toList()) {
            titles << fact.toMap().value("title").toString();
            details << fact.toMap().value("detail").toString();
        }
        EXPECT_EQ(titles, (QStringList{"Remembers", "Summarizes", "Carries forward", "Tone"})) << c.policy;
        EXPECT_EQ(details, c.details) << c.policy;
    }
}

}  // namespace
}  // namespace velmora::ui::profile::rules
