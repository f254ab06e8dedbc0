#pragma once
#include <array>
#include <functional>
#include <string>

namespace velmora::ui {

// The pet's poses: sheet row, frames in the row and how long a random pose plays.
enum class TolvaPetAction { idle, waving, jumping, review, shoot };

struct TolvaPetPose {
    int spriteRow;
    int frameCount;
    double duration;  // seconds
};

TolvaPetPose poseOf(TolvaPetAction action);
std::string actionName(TolvaPetAction action);
inline constexpr std::array<TolvaPetAction, 3> kAutoplayActions{TolvaPetAction::waving, TolvaPetAction::jumping,
                                                               TolvaPetAction::shoot};
inline constexpr int kTicksBetweenRandomPoses = 34;

// Picks an index in [0, count); injectable so tests choose the pose.
using PetRandomSource = std::function<int(int count)>;
PetRandomSource systemPetRandomSource();

// The sprite's frame state, stepped once per tick. Plain value logic; the view drives the ticks.
struct TolvaPetSpriteState {
    TolvaPetAction action = TolvaPetAction::idle;
    int frameIndex = 0;
    int ticks = 0;

    // Thinking began or ended, or the view first appeared.
    void setThinking(bool thinking);
    // One tick; returns the random pose started on this tick, if any.
    bool advance(bool thinking, const PetRandomSource& random);
    // The random pose's time is up.
    void finishRandomPose(bool thinking);
};

// The pet window's typing presence in 0...1.
double presenceAfterDraftChange(double presence, int oldLength, int newLength);
double presenceAfterTap(double presence);
double presenceAfterDecayTick(double presence);

}  // namespace velmora::ui
