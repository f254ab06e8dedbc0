#include "ui/pet_motion.h"

#include <gtest/gtest.h>

namespace velmora::ui {
namespace {

PetRandomSource always(int pick) {
    return [pick](int) { return pick; };
}

TEST(PetSprite, PosesHaveTheirRowsFramesAndDurations) {
    struct Case {
        TolvaPetAction action;
        TolvaPetPose pose;
    };
    const std::vector<Case> cases{
        {TolvaPetAction::idle, {0, 6, 1.1}},    {TolvaPetAction::waving, {3, 4, 1.0}},
        {TolvaPetAction::jumping, {4, 5, 1.15}}, {TolvaPetAction::review, {8, 6, 1.1}},
        {TolvaPetAction::shoot, {8, 6, 1.3}},
    };
    for (const auto& c : cases) {
        const TolvaPetPose pose = poseOf(c.action);
        EXPECT_EQ(pose.spriteRow, c.pose.spriteRow) << actionName(c.action);
        EXPECT_EQ(pose.frameCount, c.pose.frameCount) << actionName(c.action);
        EXPECT_DOUBLE_EQ(pose.duration, c.pose.duration) << actionName(c.action);
    }
}

TEST(PetSprite, FramesCycleAndARandomPoseStartsEvery34thTick) {
    TolvaPetSpriteState state;
    state.setThinking(false);
    for (int tick = 1; tick < 34; ++tick) {
        EXPECT_FALSE(state.advance(false, always(1)));
        EXPECT_EQ(state.frameIndex, tick % 6);
        EXPECT_EQ(state.action, TolvaPetAction::idle);
    }
    EXPECT_TRUE(state.advance(false, always(1)));
    EXPECT_EQ(state.action, TolvaPetAction::jumping);
    EXPECT_EQ(state.frameIndex, 0);
    for (int tick = 0; tick < 7; ++tick) state.advance(false, always(1));
    EXPECT_EQ(state.frameIndex, 7 % 5);
    state.finishRandomPose(false);
    EXPECT_EQ(state.action, TolvaPetAction::idle);
    EXPECT_EQ(state.frameIndex, 0);
}

TEST(PetSprite, EachAutoplayPoseCanBeChosen) {
    const std::vector<TolvaPetAction> expected{TolvaPetAction::waving, TolvaPetAction::jumping, TolvaPetAction::shoot};
    for (int pick = 0; pick < 3; ++pick) {
        TolvaPetSpriteState state;
        state.ticks = 33;
        EXPECT_TRUE(state.advance(false, always(pick)));
        EXPECT_EQ(state.action, expected[static_cast<size_t>(pick)]);
    }
}

TEST(PetSprite, ThinkingHoldsTheReviewPose) {
    TolvaPetSpriteState state;
    state.ticks = 33;
    state.advance(false, always(0));
    ASSERT_EQ(state.action, TolvaPetAction::waving);
    state.frameIndex = 2;

    state.setThinking(true);  // thinking begins during a random pose
    EXPECT_EQ(state.action, TolvaPetAction::review);
    EXPECT_EQ(state.frameIndex, 0);
    state.finishRandomPose(true);  // its time runs out while thinking
    EXPECT_EQ(state.action, TolvaPetAction::review);

    state.ticks = 67;  // the 68th tick is a multiple of 34
    EXPECT_FALSE(state.advance(true, always(0)));
    EXPECT_EQ(state.action, TolvaPetAction::review);
    EXPECT_EQ(state.frameIndex, 1);

    state.setThinking(false);
    EXPECT_EQ(state.action, TolvaPetAction::idle);
    EXPECT_EQ(state.frameIndex, 0);
}

TEST(PetPresence, RisesWithTypingDecaysWithTicksAndStaysInRange) {
    struct Case {
        const char* name;
        double presence;
        int oldLength;
        int newLength;
        double expected;
    };
    const std::vector<Case> cases{
        {"one character", 0, 0, 1, 0.092},
        {"same length edit", 0, 5, 5, 0.092},
        {"paste of 17", 0, 0, 17, 0.28},
        {"paste of 40 is capped", 0, 0, 40, 0.28},
        {"deletion", 0.5, 5, 4, 0.5},
        {"clearing after send", 0.3, 12, 0, 0.3},
        {"never above one", 0.95, 0, 3, 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(presenceAfterDraftChange(c.presence, c.oldLength, c.newLength), c.expected, 1e-9) << c.name;
    }
    EXPECT_NEAR(presenceAfterTap(0.5), 0.74, 1e-9);
    EXPECT_DOUBLE_EQ(presenceAfterTap(0.9), 1.0);

    double presence = 1.0;
    int ticks = 0;
    while (presence > 0) {
        presence = presenceAfterDecayTick(presence);
        ++ticks;
    }
    EXPECT_EQ(ticks, 19);
    EXPECT_DOUBLE_EQ(presenceAfterDecayTick(0), 0);
}

}  // namespace
}  // namespace velmora::ui
