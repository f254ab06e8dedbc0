#include "app/worker.h"

#include <QGlobalStatic>

namespace velmora::app {
namespace {

// Programs empty it before main returns (finishWorkers); at exit it holds no thread.
Q_GLOBAL_STATIC(QThreadPool, workers)

// Its threads mostly wait on the network or run a generation that spreads its own work over the
// cores, so it may hold more of them than there are cores; the bound only keeps a burst of
// downloads from starting a thread each.
struct LongWorkPool final : QThreadPool {
    LongWorkPool() { setMaxThreadCount(8); }
};
Q_GLOBAL_STATIC(LongWorkPool, longWorkers)

}  // namespace

QThreadPool* workerPool() { return workers(); }

QThreadPool* longWorkPool() { return longWorkers(); }

void finishWorkers() {
    // Qt 6 ends the pools' threads once the work is done. The long work first: its last steps
    // can still queue short work.
    longWorkPool()->waitForDone();
    workers()->waitForDone();
}

}  // namespace velmora::app
