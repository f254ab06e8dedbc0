#pragma once
#include <exception>
#include <stdexcept>
#include <string>

#include "inference/channel/private_inference_error.h"
#include "inference/channel/private_inference_ipc_records.h"

// Validation of requests and the errors the service reports.
namespace velmora::inference_service {

inline constexpr const char* kRequestBudgetExceeded = "The private inference request exceeded its bounded IPC budget.";
inline constexpr const char* kVisionBudgetExceeded = "The private vision request exceeded its bounded IPC budget.";
inline constexpr const char* kResultBudgetExceeded = "The private inference result exceeded its bounded IPC budget.";
inline constexpr const char* kNoResult = "The on-device model returned no result.";
inline constexpr const char* kRuntimeFailure = "The private on-device runtime could not complete this request.";

// A service error: the ".private-inference" domain, code 4101.
inference::PrivateInferenceError serviceError(const std::string& text);
// A bridge error: the ".litertlm-mac" domain, code 2101.
inference::PrivateInferenceError bridgeError(const std::string& text);

// The generation was cancelled before it produced its result.
class GenerationCancelled final : public std::runtime_error {
public:
    GenerationCancelled() : std::runtime_error("The generation was cancelled.") {}
};

// A runtime failure of the engine family, with the set-up step it happened in.
class RuntimeSetupError final : public std::runtime_error {
public:
    enum class Step { engineSettings, engine, conversation, other };
    RuntimeSetupError(Step step, std::exception_ptr cause, const std::string& message)
        : std::runtime_error(message), step_(step), cause_(std::move(cause)) {}
    Step step() const noexcept { return step_; }
    const std::exception_ptr& cause() const noexcept { return cause_; }

private:
    Step step_;
    std::exception_ptr cause_;
};

// Refuses a request that fails any of the checks, with a service error; never changes it.
void validate(const inference::PrivateInferenceIPCRequest& request);
// The same checks for a preload, which carries no user message and may carry no system prompt.
void validatePreload(const inference::PrivateInferenceIPCRequest& request);

// Any failure as the runtime boundary error the application receives: code by kind of failure,
// always the one fixed text.
inference::PrivateInferenceError boundaryError(const std::exception_ptr& failure);

}  // namespace velmora::inference_service
