#pragma once
#include <QObject>
#include <functional>
#include <map>
#include <string>

#include "models/model_download_service.h"
#include "models/transfer_rate.h"

namespace velmora::app {

struct ModelTransferState;

// Turns a download's reports of bytes received into the states a row shows (the bytes of the
// total, the recent speed and the time left at it), published at most ten times a second so a
// fast download does not flood the page with redraws; the latest figures always follow, also
// when the transfer pauses. Used on the main thread only.
class DownloadProgressPacer {
public:
    using Publish = std::function<void(const std::string& id, ModelTransferState state)>;
    // stillRunning: whether the download is still one to show progress for (a stop in progress
    // is never overwritten). owner: timers end with it.
    DownloadProgressPacer(QObject* owner, Publish publish, std::function<bool(const std::string& id)> stillRunning);

    // A new transfer under this id measures its speed afresh.
    void restart(const std::string& id);
    void report(const std::string& id, const models::DownloadProgress& received);
    void forget(const std::string& id);

private:
    QObject* owner_;
    Publish publish_;
    std::function<bool(const std::string&)> stillRunning_;
    std::map<std::string, models::TransferRate> rates_;
    std::map<std::string, models::TransferRate::Clock::time_point> lastPublishedAt_;
    std::map<std::string, models::DownloadProgress> pending_;
};

}  // namespace velmora::app
