#include "start_up.h"

#include <QCoroTask>

#include "app/local_app_session.h"

namespace velmora {

void runWindowStartUp(app::Workspace& workspace) { QCoro::connect(workspace.windowShown(), &workspace.appModel(), [] {}); }

}  // namespace velmora
