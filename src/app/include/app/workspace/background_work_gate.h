#pragma once
#include "app/platform_environment.h"

namespace velmora::app {

// What the background-work gate looks at, read at one moment on the main thread.
struct BackgroundWorkConditions {
    bool userRequested = false;
    bool allowsAutomaticBackgroundWork = false;
    // A turn, benchmark, image, import or consolidation runs, or the composer holds text.
    bool busy = false;
    double availableStorageGB = 0;
    ThermalState thermalState = ThermalState::nominal;
    bool lowPowerMode = false;
};

inline constexpr double kMinimumFreeStorageGBForBackgroundWork = 4.0;

// Heavy work starts only when asked for (or allowed automatically), nothing else is busy,
// and the machine has room, is not hot and is not saving power.
bool canStartBackgroundWork(const BackgroundWorkConditions& conditions);

}  // namespace velmora::app
