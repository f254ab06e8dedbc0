#include "app/workspace/background_work_gate.h"

#include <cmath>

namespace velmora::app {

bool canStartBackgroundWork(const BackgroundWorkConditions& c) {
    if (!c.userRequested && !c.allowsAutomaticBackgroundWork) return false;
    if (c.busy) return false;
    if (!std::isfinite(c.availableStorageGB) || c.availableStorageGB < kMinimumFreeStorageGBForBackgroundWork) {
        return false;
    }
    if (c.thermalState != ThermalState::nominal && c.thermalState != ThermalState::fair) return false;
    return !c.lowPowerMode;
}

}  // namespace velmora::app
