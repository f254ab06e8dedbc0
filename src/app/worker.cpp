#include "app/worker.h"

#include <QGlobalStatic>

namespace velmora::app {
namespace {

// Destroyed at exit like Qt's own pool, after waiting for what still runs.
Q_GLOBAL_STATIC(QThreadPool, workers)

}  // namespace

QThreadPool* workerPool() { return workers(); }

}  // namespace velmora::app
