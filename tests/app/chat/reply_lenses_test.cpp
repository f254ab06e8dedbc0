#include "app/chat/reply_lenses.h"

#include <gtest/gtest.h>

#include "assistant/text.h"

namespace velmora::app::chat {
namespace {

TEST(ReplyLenses, BuiltInTablesAndHints) {
    const auto& lenses = LocalPlaygroundReplyLens::defaults();
    ASSERT_EQ(lenses.size(), 10u);
    const char* ids[] = {"tender",       "builder",      "lore",     "playful",    "the-dance",
                         "the-box",      "orange-fate",  "signal-check", "survival", "clean-slate"};
    for (std::size_t i = 0; i < lenses.size(); ++i) {
        EXPECT_EQ(lenses[i].id, ids[i]);
        EXPECT_TRUE(lenses[i].instruction.starts_with("For this next local reply only, ")) << lenses[i].id;
        EXPECT_EQ(lenses[i].suppressesLocalThreadContext, lenses[i].id == "clean-slate");
        EXPECT_NE(lenses[i].activeHintDetail(), "Applies to your next local reply only.") << lenses[i].id;
    }
    EXPECT_EQ(assistant::text::length(lenses[0].instruction), 96u);
    EXPECT_EQ(assistant::text::length(lenses[9].instruction), 109u);
    EXPECT_EQ(lenses[9].activeHintDetail(), "Next reply ignores prior local thread memory.");
    LocalPlaygroundReplyLens other = lenses[0];
    other.id = "custom";
    EXPECT_EQ(other.activeHintDetail(), "Applies to your next local reply only.");

    const auto& starters = LocalPlaygroundStarter::defaults();
    ASSERT_EQ(starters.size(), 8u);
    EXPECT_EQ(starters.front().id, "whole-person-read");
    EXPECT_EQ(starters[4].title, "What's the thread?");
    EXPECT_EQ(starters.back().id, "survival-check");
    EXPECT_EQ(offeredStarter(starters, "honest-read")->prompt, "Give me an honest read on this, warm but direct.");
    EXPECT_FALSE(offeredStarter({}, "honest-read"));
    EXPECT_FALSE(offeredLens(lenses, "nope"));
}

TEST(ReplyLenses, SurvivalCardText) {
    LocalSurvivalPack empty;
    empty.footer = "Stay safe.";
    EXPECT_EQ(empty.shareText(),
              "Emergency quick card\nUse this first if things are stressful, service is weak, or battery is low.\n\n\n"
              "Full checklist:\nStay safe.\nIf available, call your local emergency number. In the U.S., call 911.");

    LocalSurvivalPack pack;
    pack.title = "not on the card";
    pack.handoffSteps = {"Call home", "Share location"};
    pack.checklist = {{"w", "Water", "Two litres a day"}};
    pack.footer = "End.";
    EXPECT_EQ(pack.shareText(),
              "Emergency quick card\nUse this first if things are stressful, service is weak, or battery is low.\n\n"
              "- Call home\n- Share location\n\nFull checklist:\nWater\nTwo litres a day\n\nEnd.\n"
              "If available, call your local emergency number. In the U.S., call 911.");
}

}  // namespace
}  // namespace velmora::app::chat
