// conversations.json and transcripts from arbitrary bytes: a clean refusal or conversations.
#include <cstdint>
#include <sstream>
#include <string>

#include "chat_export_conversation.h"
#include "vault/local_export_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream input(text);
    try {
        velmora::vault::chat_export::parseConversationsJSON(input, [](velmora::vault::chat_export::Conversation&&) {});
    } catch (const velmora::vault::LocalExportImportError&) {
    }
    std::istringstream transcript(text);
    velmora::vault::KeptText kept(std::uint64_t{1} << 20);
    try {
        velmora::vault::chat_export::parseTranscript(transcript, "fallback", std::nullopt, kept);
    } catch (const velmora::vault::LocalExportImportError&) {
    }
    return 0;
}
