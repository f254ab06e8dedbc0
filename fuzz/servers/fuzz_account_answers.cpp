// Any body the account server could answer with, read the ways the client reads its answers:
// the texts built from a failure's body, and each payload inside its envelope. A body that does
// not read ends in responseDecodingFailed and nothing else.
#include <cstddef>
#include <cstdint>
#include <string>

#include "account/api_client_error.h"
#include "account/response_messages.h"
#include "answer_decoding.h"
#include "records/account_payloads.h"
#include "records/person_profile.h"
#include "records/server_thread_payloads.h"
#include "records/token_pair.h"

namespace {

using velmora::account::APIClientError;
using velmora::account::VelmoraAPIClient;
namespace detail = velmora::account::detail;
namespace records = velmora::records;

template <class Read>
void readEnvelope(const VelmoraAPIClient::AcceptedResponse& response, Read read) {
    try {
        (void)detail::decodeEnvelopeData(response, read);
    } catch (const APIClientError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    namespace messages = velmora::account::response_messages;
    (void)messages::errorMessage(body);
    (void)messages::applicationFailureMessage(body);
    (void)messages::decodingFailureMessage(200, body, "The data is not valid JSON.");

    const VelmoraAPIClient::AcceptedResponse response{200, body};
    readEnvelope(response, &records::TokenPair::fromJSON);
    readEnvelope(response, &records::VelmoraUser::fromJSON);
    readEnvelope(response, &records::UserProfile::fromJSON);
    readEnvelope(response, &records::ThreadListPayload::fromJSON);
    readEnvelope(response, &records::ThreadMessagesPayload::fromJSON);
    readEnvelope(response, &records::SendThreadMessagePayload::fromJSON);
    readEnvelope(response, &records::VelmoraPersonProfile::fromJSON);
    readEnvelope(response, [](const records::Json& value, std::string_view path) {
        return records::readList(value, path, &records::VelmoraTrait::fromJSON);
    });
    readEnvelope(response, [](const records::Json& value, std::string_view path) {
        return records::ObjectReader(value, std::string(path)).list("memories", &records::VelmoraMemory::fromJSON);
    });
    readEnvelope(response, [](const records::Json& value, std::string_view path) {
        return records::readList(value, path, &records::ConnectionSummary::fromJSON);
    });
    try {
        (void)detail::decodeAnswer(response, &records::AuthEnvelope::fromJSON);
    } catch (const APIClientError&) {
    }
    return 0;
}
