#pragma once
// The reads a workspace load runs off the main thread.
#include <QPointer>

#include "app/worker.h"
#include "app/workspace/workspace_facet.h"

namespace velmora::app {

template <class Read>
QCoro::Task<std::optional<std::invoke_result_t<Read&>>> WorkspaceFacet::readForLoad(Read read, quint64 load,
                                                                                    QThreadPool* pool) {
    QPointer<WorkspaceFacet> self(this);
    std::optional<std::invoke_result_t<Read&>> result;
    bool failed = false;
    try {
        auto work = runOnWorker(std::move(read), pool);
        result = co_await work;
    } catch (const std::exception&) {
        failed = true;
    }
    if (!self || load != loadGeneration_) co_return std::nullopt;
    if (failed) surfacePrivateMemoryAccessFailure(true);
    co_return result;
}

}  // namespace velmora::app
