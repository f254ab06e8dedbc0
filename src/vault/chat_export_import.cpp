#include <algorithm>

#include "chat_export_conversation.h"
#include "export_files.h"
#include "import_text.h"
#include "vault/local_export_import.h"

namespace velmora::vault {
namespace {

using Error = LocalExportImportError;
using chat_export::Conversation;

constexpr std::string_view kConversationsFile = "conversations.json";

bool isTranscriptName(std::string_view path) {
    std::string extension = export_files::lowerExtension(path);
    return extension == "txt" || extension == "md" || extension == "markdown";
}

std::string stem(std::string_view path) {
    std::string name(export_files::baseName(path));
    auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Collects documents as conversations stream past.
class ChatDocuments {
public:
    void add(Conversation&& conversation) {
        if (conversation.turns.empty()) return;
        LocalDataVaultDocument document;
        std::size_t ordinal = documents_.size() + 1;
        document.id = std::string(kLocalChatGPTSourceID) + "-" + std::to_string(ordinal);
        document.sourceID = std::string(kLocalChatGPTSourceID);
        document.sourceKind = LocalDataVaultSourceKind::localChatGPT;
        document.sourceTitle = std::string(title(LocalDataVaultSourceKind::localChatGPT));
        std::string heading = import_text::trim(conversation.title);
        document.title = heading.empty() ? "Untitled conversation" : heading;
        document.subtitle = std::to_string(conversation.turns.size()) +
                            (conversation.turns.size() == 1 ? " message" : " messages");
        std::size_t size = 0;
        for (const auto& turn : conversation.turns) size += turn.text.size() + 12;
        document.body.reserve(size);
        const chat_export::Turn* firstUser = nullptr;
        std::optional<Date> newest;
        for (const auto& turn : conversation.turns) {
            if (!document.body.empty()) document.body += "\n\n";
            document.body += turn.fromUser ? "User: " : "Assistant: ";
            document.body += turn.text;
            if (turn.fromUser && !firstUser) firstUser = &turn;
            if (turn.at && (!newest || *turn.at > *newest)) newest = turn.at;
        }
        document.preview = import_text::preview(firstUser ? firstUser->text : conversation.turns.front().text);
        document.tags = {"chatgpt", "imported", "local"};
        document.updatedAt = conversation.updatedAt ? conversation.updatedAt
                                                    : newest ? newest : conversation.createdAt;
        messages_ += static_cast<int>(conversation.turns.size());
        documents_.push_back(std::move(document));
    }

    LocalDataVaultSourceBackup source(const std::string& fileName, Date now) && {
        if (documents_.empty()) throw Error(Error::Kind::noChatConversations);
        LocalDataVaultSourceBackup source;
        source.id = std::string(kLocalChatGPTSourceID);
        source.kind = LocalDataVaultSourceKind::localChatGPT;
        source.title = std::string(title(LocalDataVaultSourceKind::localChatGPT));
        source.subtitle = fileName;
        source.lastSyncedAt = now;
        source.recordCount = messages_;
        source.documentCount = static_cast<int>(documents_.size());
        source.summary = std::to_string(documents_.size()) +
                         (documents_.size() == 1 ? " conversation" : " conversations") + " from " + fileName +
                         " are indexed on this device. Nothing was analyzed during import; only your active local "
                         "model reads them when you ask.";
        source.documents = std::move(documents_);
        return source;
    }

private:
    std::vector<LocalDataVaultDocument> documents_;
    int messages_ = 0;
};

void readTranscript(const std::string& path, std::istream& contents, Date modifiedAt, ChatDocuments& documents,
                    bool& sawTurns) {
    std::string text = export_files::readAll(contents);
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    if (!import_text::isValidUTF8(text)) return;
    for (auto& conversation : chat_export::parseTranscript(text, stem(path), modifiedAt)) {
        sawTurns = true;
        documents.add(std::move(conversation));
    }
}

// Plain files: JSON when the first visible character opens an array or object, else a transcript.
void readPlain(const std::filesystem::path& file, const LocalExportReadLimits& limits, ChatDocuments& documents) {
    bool sawTurns = false;
    export_files::readPlainFile(file, limits, [&](const std::string& path, std::istream& contents, Date modifiedAt) {
        if (contents.peek() == 0xEF) contents.ignore(3);  // byte-order mark
        contents >> std::ws;
        int first = contents.peek();
        if (first == '[' || first == '{') {
            chat_export::parseConversationsJSON(contents, [&](Conversation&& c) { documents.add(std::move(c)); });
            sawTurns = true;
            return;
        }
        readTranscript(path, contents, modifiedAt, documents, sawTurns);
    });
    if (!sawTurns) throw Error(Error::Kind::notChatExport);
}

void readArchive(const std::filesystem::path& file, const LocalExportReadLimits& limits, ChatDocuments& documents) {
    bool sawConversations = false;
    bool sawTurns = false;
    ChatDocuments transcripts;
    export_files::readZipArchive(
        file, limits,
        [&](std::string_view path) {
            if (export_files::baseName(path) == kConversationsFile) return !sawConversations;
            return !sawConversations && isTranscriptName(path);
        },
        [&](const std::string& path, std::istream& contents, Date modifiedAt) {
            if (export_files::baseName(path) == kConversationsFile) {
                sawConversations = true;
                chat_export::parseConversationsJSON(contents, [&](Conversation&& c) { documents.add(std::move(c)); });
                return;
            }
            readTranscript(path, contents, modifiedAt, transcripts, sawTurns);
        });
    if (!sawConversations) {
        if (!sawTurns) throw Error(Error::Kind::notChatExport);
        documents = std::move(transcripts);
    }
}

}  // namespace

LocalDataVaultSourceBackup LocalChatGPTExportImporter::importFile(const std::filesystem::path& file, Date now,
                                                                  const LocalExportReadLimits& limits) {
    ChatDocuments documents;
    if (export_files::lowerExtension(file.filename().string()) == "zip") {
        readArchive(file, limits, documents);
    } else {
        readPlain(file, limits, documents);
    }
    return std::move(documents).source(file.filename().string(), now);
}

}  // namespace velmora::vault
