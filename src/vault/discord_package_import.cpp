#include <algorithm>
#include <map>

#include "csv_rows.h"
#include "discord_package_json.h"
#include "export_files.h"
#include "import_text.h"
#include "kept_text.h"
#include "sent_messages.h"
#include "vault/local_export_import.h"

namespace velmora::vault {
namespace {

using Error = LocalExportImportError;

struct Channel {
    std::string name;        // from channel.json
    std::string guildName;   // from channel.json
    std::string type;        // from channel.json, as text
    std::string indexName;   // from the messages folder's index.json
    SentMessages messages;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Channel folders are "c" + the channel id in newer packages and the bare id in older ones.
bool isChannelFolder(std::string_view name) {
    if (name.starts_with('c')) name.remove_prefix(1);
    return !name.empty() && std::all_of(name.begin(), name.end(), isDigit);
}

std::string channelKey(std::string_view folder) {
    if (folder.size() > 1 && folder[0] == 'c') folder.remove_prefix(1);
    return std::string(folder);
}

// Where a file sits in the package. The messages folder is found by what it holds
// (index.json beside channel folders), as packages name it in the account's language
// ("messages", "Messages", "Nachrichten", ...).
struct PackagePath {
    enum class Role { other, index, channelInfo, messagesJSON, messagesCSV } role = Role::other;
    std::string folder;   // the path of the messages folder
    std::string channel;  // the channel id
    bool namedMessages = false;  // the folder is called "messages"
};

PackagePath classify(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    auto join = [&parts](std::size_t count) {
        std::string folder;
        for (std::size_t i = 0; i < count; ++i) folder += std::string(parts[i]) + "/";
        return folder;
    };
    std::size_t n = parts.size();
    if (n >= 2 && parts[n - 1] == "index.json") {
        return {PackagePath::Role::index, join(n - 1), {}, import_text::lower(parts[n - 2]) == "messages"};
    }
    if (n < 3 || !isChannelFolder(parts[n - 2])) return {};
    PackagePath where{PackagePath::Role::other, join(n - 2), channelKey(parts[n - 2]), false};
    if (parts[n - 1] == "channel.json") where.role = PackagePath::Role::channelInfo;
    else if (parts[n - 1] == "messages.json") where.role = PackagePath::Role::messagesJSON;
    else if (parts[n - 1] == "messages.csv") where.role = PackagePath::Role::messagesCSV;
    return where;
}

// Packages write "2024-05-01 08:00:00.123000+00:00", older ones with a "T", and newer ones
// "2022-09-09 00:14:25" without a zone, which is UTC.
std::optional<Date> parseTimestamp(std::string text) {
    if (text.size() > 10 && text[10] == ' ') text[10] = 'T';
    std::size_t zone = 19;
    if (zone < text.size() && text[zone] == '.') {
        ++zone;
        while (zone < text.size() && isDigit(text[zone])) ++zone;
    }
    if (text.size() >= 19 && zone == text.size()) text += 'Z';
    return records::parseISO8601(text, records::SecondFraction::kept);
}

bool isLinkStart(std::string_view text) {
    std::string lowered = import_text::lower(text.substr(0, 8));
    return lowered.starts_with("http://") || lowered.starts_with("https://") || lowered.starts_with("www.");
}

// The message text without links and without mention or emoji markup that carries ids:
// "<@123>", "<#456>" and "<@&789>" are dropped, "<:smile:123>" becomes ":smile:".
std::string cleanContents(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        bool wordStart = i == 0 || text[i - 1] == ' ' || text[i - 1] == '\n' || text[i - 1] == '(';
        if (wordStart && isLinkStart(text.substr(i))) {
            while (i < text.size() && text[i] != ' ' && text[i] != '\n') ++i;
            continue;
        }
        if (text[i] == '<') {
            auto close = text.find('>', i);
            if (close != std::string_view::npos && close - i < 100) {
                std::string_view inner = text.substr(i + 1, close - i - 1);
                bool markup = !inner.empty() && (inner[0] == '@' || inner[0] == '#' || inner[0] == ':' ||
                                                 inner.starts_with("a:") || inner.starts_with("t:"));
                if (markup) {
                    if (inner[0] == ':' || inner.starts_with("a:")) {
                        auto nameStart = inner.find(':');
                        auto nameEnd = inner.find(':', nameStart + 1);
                        if (nameEnd != std::string_view::npos) out.append(inner.substr(nameStart, nameEnd - nameStart + 1));
                    }
                    i = close + 1;
                    continue;
                }
            }
        }
        out += text[i++];
    }
    // Removed markup leaves runs of blanks behind.
    std::string collapsed;
    for (char c : out) {
        bool blank = c == ' ' || c == '\t';
        if (blank && !collapsed.empty() && (collapsed.back() == ' ' || collapsed.back() == '\n')) continue;
        if (c == '\n' && !collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
        collapsed += blank ? ' ' : c;
    }
    return import_text::trim(collapsed);
}

class PackageReader {
public:
    bool wants(std::string_view path) const { return classify(path).role != PackagePath::Role::other; }

    explicit PackageReader(std::uint64_t maxKeptBytes) : kept_(maxKeptBytes) {}

    void visit(const std::string& path, std::istream& contents) {
        PackagePath where = classify(path);
        if (where.role != PackagePath::Role::index || where.namedMessages) sawPackageFile_ = true;
        switch (where.role) {
            case PackagePath::Role::messagesCSV:
                readMessages(channels_[{where.folder, where.channel}], [&](Channel& channel) {
                    return readCSV(contents, channel);
                });
                break;
            case PackagePath::Role::messagesJSON:
                readMessages(channels_[{where.folder, where.channel}], [&](Channel& channel) {
                    return discord_json::readMessages(contents, kept_.remaining(), [&](discord_json::Message&& message) {
                        addMessage(channel, message.timestamp, message.contents);
                    });
                });
                break;
            case PackagePath::Role::index: {
                auto& names = indexNames_[where.folder];
                discord_json::readIndex(contents, kept_.remaining(), [&](std::string&& id, std::string&& name) {
                    kept_.addRecord(id.size() + name.size());
                    names[std::move(id)] = std::move(name);
                });
                break;
            }
            case PackagePath::Role::channelInfo: {
                discord_json::ChannelInfo info;
                if (!discord_json::readChannel(contents, kept_.remaining(), info)) break;
                kept_.addRecord(info.name.size() + info.type.size() + info.guildName.size());
                Channel& channel = channels_[{where.folder, where.channel}];
                channel.name = std::move(info.name);
                channel.type = std::move(info.type);
                channel.guildName = std::move(info.guildName);
                break;
            }
            case PackagePath::Role::other:
                break;
        }
    }

    LocalDataVaultSourceBackup source(const std::string& packageName, Date now) {
        if (!sawPackageFile_) throw Error(Error::Kind::notMessagePackage);
        std::vector<LocalDataVaultDocument> documents;
        int messageCount = 0;
        std::vector<Channel*> withMessages;
        for (auto& [key, channel] : channels_) {
            if (channel.messages.empty()) continue;
            // Only the index beside the channel folders names them; another folder's
            // index.json (the servers list) does not.
            if (auto folder = indexNames_.find(key.first); folder != indexNames_.end()) {
                if (auto name = folder->second.find(key.second); name != folder->second.end()) {
                    channel.indexName = name->second;
                }
            }
            withMessages.push_back(&channel);
        }
        for (Channel* channel : withMessages) channel->messages.sortByTime();
        const auto newest = [](const Channel* channel) { return channel->messages.at(channel->messages.size() - 1); };
        // Newest conversation first.
        std::stable_sort(withMessages.begin(), withMessages.end(),
                         [&newest](const Channel* a, const Channel* b) { return newest(a) > newest(b); });
        for (Channel* channel : withMessages) {
            LocalDataVaultDocument document;
            document.id = std::string(kLocalDiscordPackageSourceID) + "-" + std::to_string(documents.size() + 1);
            document.sourceID = std::string(kLocalDiscordPackageSourceID);
            document.sourceKind = LocalDataVaultSourceKind::discord;
            document.sourceTitle = std::string(title(LocalDataVaultSourceKind::discord));
            auto [heading, tag] = channelTitle(*channel);
            document.title = heading;
            const SentMessages& messages = channel->messages;
            const std::size_t count = messages.size();
            document.subtitle = std::to_string(count) + (count == 1 ? " sent message" : " sent messages");
            document.body = body(messages);
            document.preview = import_text::preview(messages.text(count - 1));
            document.tags = {"discord", "local", "sent", tag};
            document.updatedAt = newest(channel);
            channel->messages = {};  // its text now lives in the body
            messageCount += static_cast<int>(count);
            documents.push_back(std::move(document));
        }
        if (documents.empty()) throw Error(Error::Kind::noSentMessages);
        LocalDataVaultSourceBackup source;
        source.id = std::string(kLocalDiscordPackageSourceID);
        source.kind = LocalDataVaultSourceKind::discord;
        source.title = std::string(title(LocalDataVaultSourceKind::discord));
        source.subtitle = packageName;
        source.lastSyncedAt = now;
        source.recordCount = messageCount;
        source.documentCount = static_cast<int>(documents.size());
        source.summary = std::to_string(messageCount) + (messageCount == 1 ? " sent message" : " sent messages") +
                         " in " + std::to_string(documents.size()) +
                         (documents.size() == 1 ? " conversation" : " conversations") +
                         " are indexed on this device. Incoming messages, links, attachments, IDs and account "
                         "details were left out.";
        source.documents = std::move(documents);
        return source;
    }

private:
    // The title and the kind tag of a channel: server channels "#name · Server", direct
    // conversations by the package's own index name, without user-name discriminators.
    static std::pair<std::string, std::string> channelTitle(const Channel& channel) {
        bool direct = channel.type == "1" || channel.type == "DM" || channel.type == "3" || channel.type == "GROUP_DM" ||
                      channel.indexName.starts_with("Direct Message");
        if (!direct && !channel.name.empty()) {
            std::string heading = "#" + channel.name;
            if (!channel.guildName.empty()) heading += " · " + channel.guildName;
            return {heading, "server-channel"};
        }
        std::string heading = withoutDiscriminators(channel.indexName);
        bool group = channel.type == "3" || channel.type == "GROUP_DM";
        if ((heading.empty() || heading == "None") && group) heading = import_text::trim(channel.name);
        if (heading.empty() || heading == "None") heading = direct ? "Direct messages" : "Discord conversation";
        return {heading, direct ? "direct-message" : "server-channel"};
    }

    // "name#1234" from older accounts and "name#0" from accounts with the new unique names.
    static std::string withoutDiscriminators(const std::string& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            std::size_t digits = 0;
            while (text[i] == '#' && i + 1 + digits < text.size() && isDigit(text[i + 1 + digits])) ++digits;
            bool discriminator = (digits == 4 || (digits == 1 && text[i + 1] == '0'));
            if (discriminator) {
                i += digits;
                continue;
            }
            out += text[i];
        }
        return import_text::trim(out);
    }

    // One line a message, "[YYYY-MM-DD] " before dated ones, in a body sized once.
    static std::string body(const SentMessages& messages) {
        constexpr std::size_t kDay = 10;
        std::size_t bytes = messages.size() - 1;
        for (std::size_t i = 0; i < messages.size(); ++i) {
            bytes += messages.text(i).size() + (messages.at(i) ? kDay + 3 : 0);
        }
        std::string body;
        body.reserve(bytes);
        for (std::size_t i = 0; i < messages.size(); ++i) {
            if (i > 0) body += '\n';
            if (const auto at = messages.at(i)) {
                body += '[';
                body.append(records::iso8601Text(*at), 0, kDay);
                body += "] ";
            }
            body += messages.text(i);
        }
        return body;
    }

    // A damaged file loses only its own channel's messages, also those read before the damage.
    template <typename Read>
    static void readMessages(Channel& channel, Read read) {
        const SentMessages::Mark before = channel.messages.mark();
        if (!read(channel)) channel.messages.dropTo(before);
    }

    void addMessage(Channel& channel, const std::string& timestamp, const std::string& contents) {
        const std::string text = cleanContents(contents);
        if (text.empty()) return;
        kept_.addRecord(text.size());
        channel.messages.add(parseTimestamp(timestamp), text);
    }

    // Row by row, holding only the "Timestamp" and "Contents" fields of one row; a contents
    // field longer than what the import may still keep is refused while it is read.
    bool readCSV(std::istream& contents, Channel& channel) {
        CSVRows rows(contents);
        std::vector<std::string> fields;
        constexpr std::size_t kHeaderColumns = 256;  // far past the package's four
        constexpr std::uint64_t kHeaderName = 64;
        if (rows.next(fields, std::vector<std::uint64_t>(kHeaderColumns, kHeaderName), {}) == 0) return true;
        const auto column = [&fields](std::string_view name) {
            const auto found = std::find(fields.begin(), fields.end(), name);
            return static_cast<std::size_t>(found - fields.begin());
        };
        const std::size_t timeColumn = column("Timestamp");
        const std::size_t contentColumn = column("Contents");
        if (contentColumn >= fields.size()) return true;
        constexpr std::uint64_t kTimestamp = 64;
        std::vector<std::uint64_t> caps(std::max(timeColumn < fields.size() ? timeColumn : 0, contentColumn) + 1, 0);
        if (timeColumn < fields.size()) caps[timeColumn] = kTimestamp;
        const auto tooLong = [&](std::size_t at) {
            if (at == contentColumn) throw Error(Error::Kind::importTooLarge);
        };
        fields.clear();
        for (;;) {
            caps[contentColumn] = kept_.remaining() + 1;
            const std::size_t count = rows.next(fields, caps, tooLong);
            if (count == 0) break;
            if (contentColumn >= count) continue;
            const std::string& text = fields[contentColumn];
            const std::string& timestamp = timeColumn < count ? fields[timeColumn] : std::string();
            if (!import_text::isValidUTF8(text) || !import_text::isValidUTF8(timestamp)) return false;
            addMessage(channel, timestamp, text);
        }
        return true;
    }

    KeptText kept_;
    std::map<std::pair<std::string, std::string>, Channel> channels_;  // by messages folder and channel id
    std::map<std::string, std::map<std::string, std::string>> indexNames_;  // by messages folder
    bool sawPackageFile_ = false;
};

}  // namespace

LocalDataVaultSourceBackup LocalDiscordPackageImporter::importPackage(const std::filesystem::path& package, Date now,
                                                                      const LocalExportReadLimits& limits) {
    PackageReader reader(limits.maxKeptBytes);
    auto wants = [&reader](std::string_view path) { return reader.wants(path); };
    auto visit = [&reader](const std::string& path, std::istream& contents, Date) { reader.visit(path, contents); };
    std::error_code ec;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(package, ec))) {
        export_files::readFolder(package, limits, wants, visit);
    } else if (export_files::lowerExtension(package.filename().string()) == "zip") {
        export_files::readZipArchive(package, limits, wants, visit);
    } else if (std::filesystem::exists(package, ec)) {
        throw Error(Error::Kind::notMessagePackage);
    } else {
        throw Error(Error::Kind::unreadableFile);
    }
    return reader.source(package.filename().string(), now);
}

}  // namespace velmora::vault
