#include <algorithm>
#include <map>
#include <optional>

#include "chat_export_conversation.h"
#include "export_files.h"
#include "import_text.h"
#include "kept_text.h"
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

std::uint64_t textBytes(const Conversation& conversation) {
    std::uint64_t bytes = conversation.id.size() + conversation.title.size();
    for (const auto& turn : conversation.turns) bytes += turn.text.size() + KeptText::kPerRecord;
    return bytes;
}

// Collects documents as conversations stream past, within what one import may keep.
class ChatDocuments {
public:
    void add(Conversation&& conversation, KeptText& kept) {
        std::erase_if(conversation.turns, [](chat_export::Turn& turn) {
            turn.text = import_text::withoutCitations(turn.text);
            return turn.text.find_first_not_of(" \t\r\n") == std::string::npos;
        });
        if (conversation.turns.empty()) return;
        LocalDataVaultDocument document;
        std::size_t ordinal = documents_.size() + 1;
        document.id = std::string(kLocalChatGPTSourceID) + "-" + std::to_string(ordinal);
        document.sourceID = std::string(kLocalChatGPTSourceID);
        document.sourceKind = LocalDataVaultSourceKind::localChatGPT;
        document.sourceTitle = std::string(title(LocalDataVaultSourceKind::localChatGPT));
        std::string heading = import_text::trim(import_text::withoutCitations(conversation.title));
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
        kept.addRecord(document.body.size() + document.title.size() + document.preview.size());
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
                    KeptText& kept, bool& sawTurns) {
    const std::uint64_t before = kept.kept();
    auto conversations = chat_export::parseTranscript(contents, stem(path), modifiedAt, kept);
    // The turns become documents, which count the same text again.
    kept.release(kept.kept() - before);
    for (auto& conversation : conversations) {
        sawTurns = true;
        documents.add(std::move(conversation), kept);
    }
}

// "conversations-000.json": the number of one shard of a split export.
std::optional<int> shardNumber(std::string_view path) {
    std::string_view name = export_files::baseName(path);
    constexpr std::string_view kPrefix = "conversations-";
    constexpr std::string_view kSuffix = ".json";
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return std::nullopt;
    std::string_view digits = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    if (digits.empty() || digits.size() > 6) return std::nullopt;
    int number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    return number;
}

std::string_view folderOf(std::string_view path) {
    auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// The files of one export, from an archive, a folder or files picked beside each other:
// conversations.json, or every shard of a split export in number order, or else text and
// Markdown transcripts.
class ExportReader {
public:
    explicit ExportReader(std::uint64_t maxKeptBytes) : kept_(maxKeptBytes) {}

    bool wants(std::string_view path) const {
        if (export_files::baseName(path) == kConversationsFile) return !sawConversations_;
        if (shardNumber(path)) return !sawConversations_ && (!shardFolder_ || *shardFolder_ == folderOf(path));
        return !sawConversations_ && shards_.empty() && isTranscriptName(path);
    }

    void visit(const std::string& path, std::istream& contents, Date modifiedAt) {
        if (export_files::baseName(path) == kConversationsFile) {
            sawConversations_ = true;
            chat_export::parseConversationsJSON(contents, [&](Conversation&& c) { documents_.add(std::move(c), kept_); });
        } else if (auto number = shardNumber(path)) {
            shardFolder_ = std::string(folderOf(path));
            auto& shard = shards_[*number];
            chat_export::parseConversationsJSON(contents, [&](Conversation&& c) {
                kept_.add(textBytes(c));
                shard.push_back(std::move(c));
            });
        } else {
            readTranscript(path, contents, modifiedAt, transcripts_, kept_, sawTurns_);
        }
    }

    ChatDocuments documents() && {
        if (sawConversations_) return std::move(documents_);
        if (!shards_.empty()) {
            // A missing shard would silently drop its conversations from the import.
            int expected = 0;
            for (auto& [number, conversations] : shards_) {
                if (number != expected++) throw Error(Error::Kind::incompleteChatExport);
                for (auto& conversation : conversations) {
                    kept_.release(textBytes(conversation));
                    documents_.add(std::move(conversation), kept_);
                }
                conversations.clear();
            }
            return std::move(documents_);
        }
        if (!sawTurns_) throw Error(Error::Kind::notChatExport);
        return std::move(transcripts_);
    }

private:
    KeptText kept_;
    ChatDocuments documents_;
    ChatDocuments transcripts_;
    std::map<int, std::vector<Conversation>> shards_;
    std::optional<std::string> shardFolder_;
    bool sawConversations_ = false;
    bool sawTurns_ = false;
};

// One shard picked alone brings the others of its folder with it.
std::vector<std::filesystem::path> shardsBeside(const std::filesystem::path& shard) {
    std::vector<std::pair<int, std::filesystem::path>> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(shard.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        auto number = shardNumber(it->path().filename().string());
        if (number && it->is_regular_file(ec)) found.emplace_back(*number, it->path());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::filesystem::path> files;
    for (auto& [number, path] : found) files.push_back(std::move(path));
    if (files.empty()) files.push_back(shard);
    return files;
}

// Plain files: JSON when the first visible character opens an array or object, else a transcript.
ChatDocuments readPlain(const std::filesystem::path& file, const LocalExportReadLimits& limits) {
    if (shardNumber(file.filename().string())) {
        ExportReader reader(limits.maxKeptBytes);
        export_files::readPlainFiles(shardsBeside(file), limits, [&](const std::string& path, std::istream& contents,
                                                                     Date modifiedAt) {
            reader.visit(path, contents, modifiedAt);
        });
        return std::move(reader).documents();
    }
    KeptText kept(limits.maxKeptBytes);
    ChatDocuments documents;
    bool sawTurns = false;
    export_files::readPlainFiles({file}, limits, [&](const std::string& path, std::istream& contents, Date modifiedAt) {
        if (contents.peek() == 0xEF) contents.ignore(3);  // byte-order mark
        contents >> std::ws;
        int first = contents.peek();
        if (first == '[' || first == '{') {
            chat_export::parseConversationsJSON(contents, [&](Conversation&& c) { documents.add(std::move(c), kept); });
            sawTurns = true;
            return;
        }
        readTranscript(path, contents, modifiedAt, documents, kept, sawTurns);
    });
    if (!sawTurns) throw Error(Error::Kind::notChatExport);
    return documents;
}

}  // namespace

LocalDataVaultSourceBackup LocalChatGPTExportImporter::importFile(const std::filesystem::path& file, Date now,
                                                                  const LocalExportReadLimits& limits) {
    std::error_code ec;
    bool folder = std::filesystem::is_directory(std::filesystem::symlink_status(file, ec));
    if (!folder && export_files::lowerExtension(file.filename().string()) != "zip") {
        return readPlain(file, limits).source(file.filename().string(), now);
    }
    ExportReader reader(limits.maxKeptBytes);
    auto wants = [&reader](std::string_view path) { return reader.wants(path); };
    auto visit = [&reader](const std::string& path, std::istream& contents, Date modifiedAt) {
        reader.visit(path, contents, modifiedAt);
    };
    if (folder) export_files::readFolder(file, limits, wants, visit);
    else export_files::readZipArchive(file, limits, wants, visit);
    return std::move(reader).documents().source(file.filename().string(), now);
}

}  // namespace velmora::vault
