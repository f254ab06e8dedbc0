#include "app/failure_log.h"

#include <QtGlobal>

#include <cerrno>
#include <system_error>

#include "account/api_client_error.h"
#include "models/model_hub_errors.h"

namespace velmora::app {

void logFailureDetail(const std::exception& error) {
    const std::string* detail = nullptr;
    if (const auto* detailed = dynamic_cast<const models::ModelDetailedError*>(&error)) detail = &detailed->detail();
    if (const auto* account = dynamic_cast<const account::AccountTransportError*>(&error)) detail = &account->detail();
    if (detail && !detail->empty()) qWarning("%s (%s)", error.what(), detail->c_str());
}

bool isDiskFull(const std::exception& error) {
    const auto* system = dynamic_cast<const std::system_error*>(&error);
    if (!system) return false;
    const auto& code = system->code();
    if (code.category() != std::generic_category() && code.category() != std::system_category()) return false;
    return code.value() == ENOSPC || code.value() == EDQUOT;
}

std::string failureSentence(const std::exception& error) {
    if (!isDiskFull(error)) return error.what();
    qWarning("%s", error.what());
    return "The disk is full, so nothing was changed. Free up some space and try again.";
}

std::string settingNotSavedSentence(const std::exception& error) {
    qWarning("%s", error.what());
    return isDiskFull(error) ? "The disk is full, so the setting could not be saved. Free up some space and try again."
                             : "The setting could not be saved. Check that your preferences folder can be written and "
                               "try again.";
}

}  // namespace velmora::app
