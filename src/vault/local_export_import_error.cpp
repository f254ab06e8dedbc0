#include "vault/local_export_import.h"

namespace velmora::vault {
namespace {

const char* sentence(LocalExportImportError::Kind kind) {
    using Kind = LocalExportImportError::Kind;
    switch (kind) {
        case Kind::unreadableFile:
            return "The selected file could not be read.";
        case Kind::notChatExport:
            return "This file doesn't look like a ChatGPT export. Choose the ZIP from ChatGPT's data export, its "
                   "conversations.json, or a text or Markdown transcript.";
        case Kind::incompleteChatExport:
            return "Part of this ChatGPT export is missing, so nothing was imported. Choose the whole ZIP or its "
                   "unpacked folder.";
        case Kind::notMessagePackage:
            return "This doesn't look like a Discord data package. Choose the ZIP Discord sent you, or its unpacked "
                   "folder.";
        case Kind::noChatConversations:
            return "The export holds no conversations with text to import.";
        case Kind::noSentMessages:
            return "The Discord package holds no sent messages with text to import.";
        case Kind::unsafeArchiveEntry:
            return "The archive contains a link, an absolute path or a path leading outside it, so nothing was "
                   "imported.";
        case Kind::archiveTooLarge:
            return "The export is larger than Tolva can import safely, so nothing was imported.";
        case Kind::malformedArchive:
            return "The archive is damaged or incomplete, so nothing was imported.";
        case Kind::cancelled:
            return "The import was stopped before it finished, so nothing was imported.";
        case Kind::importTooLarge:
            return "The export holds more text than Tolva can keep from one import, so nothing was imported.";
    }
    return "The selected file could not be read.";
}

}  // namespace

LocalExportImportError::LocalExportImportError(Kind kind) : std::runtime_error(sentence(kind)), kind_(kind) {}

}  // namespace velmora::vault
