#include <gtest/gtest.h>

#include "app/model_access_state.h"

namespace velmora::app {
namespace {

TEST(ModelAccessState, Details) {
    EXPECT_EQ(modelAccessDetail(modelAccessStateValue(ModelAccessState::unavailable, "Hub offline.")), "Hub offline.");
    EXPECT_EQ(modelAccessDetail(modelAccessStateValue(ModelAccessState::unavailable, "")), "");
    EXPECT_EQ(modelAccessDetail(modelAccessStateValue(ModelAccessState::unavailable)),
              "The app could not verify access right now.");
    EXPECT_TRUE(modelAccessDetail(modelAccessStateValue(ModelAccessState::notRequired)).isNull());
    EXPECT_EQ(modelAccessDetail(modelAccessStateValue(ModelAccessState::gated)),
              "Token saved, but this repo still needs browser approval on Hugging Face.");
    EXPECT_NE(modelAccessStateValue(ModelAccessState::unavailable, "a"),
              modelAccessStateValue(ModelAccessState::unavailable, "b"));
}

}  // namespace
}  // namespace velmora::app
