#include "ui/pet_motion.h"

#include <algorithm>
#include <memory>
#include <random>

namespace velmora::ui {

TolvaPetPose poseOf(TolvaPetAction action) {
    switch (action) {
    case TolvaPetAction::idle: return {0, 6, 1.1};
    case TolvaPetAction::waving: return {3, 4, 1.0};
    case TolvaPetAction::jumping: return {4, 5, 1.15};
    case TolvaPetAction::review: return {8, 6, 1.1};
    case TolvaPetAction::shoot: return {8, 6, 1.3};
    }
    return {0, 6, 1.1};
}

std::string actionName(TolvaPetAction action) {
    switch (action) {
    case TolvaPetAction::idle: return "idle";
    case TolvaPetAction::waving: return "waving";
    case TolvaPetAction::jumping: return "jumping";
    case TolvaPetAction::review: return "review";
    case TolvaPetAction::shoot: return "shoot";
    }
    return "idle";
}

PetRandomSource systemPetRandomSource() {
    return [engine = std::make_shared<std::mt19937>(std::random_device{}())](int count) {
        return std::uniform_int_distribution<int>(0, count - 1)(*engine);
    };
}

void TolvaPetSpriteState::setThinking(bool thinking) {
    action = thinking ? TolvaPetAction::review : TolvaPetAction::idle;
    frameIndex = 0;
}

bool TolvaPetSpriteState::advance(bool thinking, const PetRandomSource& random) {
    ++ticks;
    frameIndex = (frameIndex + 1) % poseOf(action).frameCount;
    if (thinking || ticks % kTicksBetweenRandomPoses != 0) return false;
    const int count = static_cast<int>(kAutoplayActions.size());
    const int pick = std::clamp(random(count), 0, count - 1);
    action = kAutoplayActions[static_cast<size_t>(pick)];
    frameIndex = 0;
    return true;
}

void TolvaPetSpriteState::finishRandomPose(bool thinking) {
    if (thinking) return;
    action = TolvaPetAction::idle;
    frameIndex = 0;
}

double presenceAfterDraftChange(double presence, int oldLength, int newLength) {
    if (newLength < oldLength) return presence;
    const int delta = newLength - oldLength;
    const double step = std::min(std::max(delta, 1) * 0.012 + 0.08, 0.28);
    return std::min(presence + step, 1.0);
}

double presenceAfterTap(double presence) { return std::min(presence + 0.24, 1.0); }

double presenceAfterDecayTick(double presence) {
    return presence > 0 ? std::max(presence - 0.055, 0.0) : presence;
}

}  // namespace velmora::ui
