#include "start_up.h"

#include <QCoroTask>

#include "app/local_app_session.h"
#include "app/workspace/workspace_facet.h"

namespace velmora {
namespace {

QCoro::Task<> startUp(app::Workspace& workspace) {
    co_await workspace.appModel().workspace()->bootstrapIfNeeded(workspace.appLock().isUnlocked());
    co_await workspace.appUpdater().refreshAvailability();
}

}  // namespace

void runWindowStartUp(app::Workspace& workspace) { QCoro::connect(startUp(workspace), &workspace.appModel(), [] {}); }

}  // namespace velmora
