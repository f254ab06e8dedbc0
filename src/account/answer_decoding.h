#pragma once
#include <string>
#include <utility>

#include "account/api_client_error.h"
#include "account/response_messages.h"
#include "account/velmora_api_client.h"
#include "records/json_coding.h"

// Reading an accepted answer into its record; shared by the client's source files.
namespace velmora::account::detail {

// read(json) gives the record; any failure to read becomes responseDecodingFailed.
template <class Read>
auto decodeAnswer(const VelmoraAPIClient::AcceptedResponse& response, Read&& read) {
    std::string description;
    try {
        const records::Json json = records::parseJSON(response.body);
        return std::forward<Read>(read)(json);
    } catch (const records::DecodingError& error) {
        description = error.what();
    } catch (const records::Json::exception&) {
        // The JSON library's own text names its internals, not what the user can act on.
        description = "The data is not in the expected format.";
    }
    throw APIClientError::responseDecodingFailed(
        response_messages::decodingFailureMessage(response.status, response.body, description));
}

// The "data" of an Envelope, read with read(value, path).
template <class Read>
auto decodeEnvelopeData(const VelmoraAPIClient::AcceptedResponse& response, Read read) {
    return decodeAnswer(response, [&](const records::Json& json) { return records::readEnvelope(json, read).data; });
}

}  // namespace velmora::account::detail
