#include "app/failure_log.h"

#include <QtGlobal>

#include "account/api_client_error.h"
#include "models/model_hub_errors.h"

namespace velmora::app {

void logFailureDetail(const std::exception& error) {
    const std::string* detail = nullptr;
    if (const auto* detailed = dynamic_cast<const models::ModelDetailedError*>(&error)) detail = &detailed->detail();
    if (const auto* account = dynamic_cast<const account::AccountTransportError*>(&error)) detail = &account->detail();
    if (detail && !detail->empty()) qWarning("%s (%s)", error.what(), detail->c_str());
}

}  // namespace velmora::app
