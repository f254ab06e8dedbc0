#include "app/worker.h"

#include <QGlobalStatic>

namespace velmora::app {
namespace {

// Programs empty it before main returns (finishWorkers); at exit it holds no thread.
Q_GLOBAL_STATIC(QThreadPool, workers)

}  // namespace

QThreadPool* workerPool() { return workers(); }

void finishWorkers() {
    // Qt 6 ends the pool's threads once the work is done.
    workers()->waitForDone();
}

}  // namespace velmora::app
