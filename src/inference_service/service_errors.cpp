#include "inference_service/service_errors.h"

#include "inference/channel/private_inference_channel.h"
#include "inference/channel/text_trimming.h"
#include "lm/error.h"

namespace velmora::inference_service {
using inference::PrivateInferenceError;

PrivateInferenceError serviceError(const std::string& text) {
    return PrivateInferenceError(inference::serviceErrorDomain(), inference::kServiceErrorCode, text);
}

PrivateInferenceError bridgeError(const std::string& text) {
    return PrivateInferenceError(inference::bridgeErrorDomain(), inference::kBridgeErrorCode, text);
}

namespace {

void checkRequest(const inference::PrivateInferenceIPCRequest& r, bool needsContent) {
    using inference::trimmedWhitespaceAndNewlines;
    if (!inference::isUUIDText(r.requestID)) throw serviceError("The request identifier is not a UUID.");
    if (needsContent && trimmedWhitespaceAndNewlines(r.content).empty()) throw serviceError("The request has no content.");
    if (needsContent && trimmedWhitespaceAndNewlines(r.systemPrompt).empty()) {
        throw serviceError("The request has no system prompt.");
    }
    if (r.contextWindowTokens < 256 || r.contextWindowTokens > 65536) throw serviceError("The context window is out of bounds.");
    if (r.maxOutputTokens < 1 || r.maxOutputTokens > 8192) throw serviceError("The output limit is out of bounds.");
    if (r.topK < 1 || r.topK > 256) throw serviceError("Top-k is out of bounds.");
    // Written so that a value that is not a number fails too.
    if (!(r.topP >= 0 && r.topP <= 1)) throw serviceError("Top-p is out of bounds.");
    if (!(r.temperature >= 0 && r.temperature <= 2)) throw serviceError("The temperature is out of bounds.");
}

}  // namespace

void validate(const inference::PrivateInferenceIPCRequest& r) { checkRequest(r, true); }

void validatePreload(const inference::PrivateInferenceIPCRequest& r) { checkRequest(r, false); }

namespace {

std::int64_t codeForFamily(lm::ErrorFamily family) {
    switch (family) {
        case lm::ErrorFamily::engine: return 4210;
        case lm::ErrorFamily::conversation: return 4220;
        case lm::ErrorFamily::configuration: return 4230;
        case lm::ErrorFamily::tool: return 4240;
        case lm::ErrorFamily::message: return 4250;
    }
    return 4290;
}

std::int64_t codeFor(const std::exception_ptr& failure) {
    if (!failure) return 4290;
    try {
        std::rethrow_exception(failure);
    } catch (const RuntimeSetupError& e) {
        try {
            std::rethrow_exception(e.cause());
        } catch (const lm::LmError& cause) {
            if (cause.kind() == lm::ErrorKind::contextWindowExceeded) return inference::kContextWindowExceededCode;
            if (cause.family() != lm::ErrorFamily::engine) return codeForFamily(cause.family());
            switch (e.step()) {
                case RuntimeSetupError::Step::engineSettings: return 4211;
                case RuntimeSetupError::Step::engine: return 4212;
                case RuntimeSetupError::Step::conversation: return 4213;
                case RuntimeSetupError::Step::other: return 4210;
            }
        } catch (...) {
        }
        return 4290;
    } catch (const lm::LmError& e) {
        // A cancellation reported by the runtime is a cancellation, not a runtime fault.
        if (e.kind() == lm::ErrorKind::cancelled) return 4290;
        // The one runtime failure the app can tell the user how to mend.
        if (e.kind() == lm::ErrorKind::contextWindowExceeded) return inference::kContextWindowExceededCode;
        return codeForFamily(e.family());
    } catch (...) {
        return 4290;
    }
}

}  // namespace

PrivateInferenceError boundaryError(const std::exception_ptr& failure) {
    return PrivateInferenceError(inference::runtimeErrorDomain(), codeFor(failure), kRuntimeFailure);
}

}  // namespace velmora::inference_service
