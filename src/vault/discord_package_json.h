#pragma once
#include <cstdint>
#include <functional>
#include <istream>
#include <string>

// The JSON files of a message-service data package, read as they stream past: only the
// fields an import keeps are held, never a parse tree of the file.
namespace velmora::vault::discord_json {

struct ChannelInfo {
    std::string name;
    std::string type;  // a number as its digits
    std::string guildName;
};

struct Message {
    std::string timestamp;
    std::string contents;
};

// Each returns false for a file that is damaged, nested deeper than any package file, or
// not of its shape; what was handed on before that point stays with the caller to undo.
// A single string longer than `maxString` bytes (kept or not: the parser holds each string
// whole) refuses the import with `importTooLarge`.
// messages.json: an array of message objects ("Timestamp"/"timestamp", "Contents"/"contents").
bool readMessages(std::istream& input, std::uint64_t maxString, const std::function<void(Message&&)>& sink);
// index.json: an object of channel ids to names; names that are not text are passed over.
bool readIndex(std::istream& input, std::uint64_t maxString,
               const std::function<void(std::string&& id, std::string&& name)>& sink);
// channel.json: an object with "name", "type" and "guild": {"name"}.
bool readChannel(std::istream& input, std::uint64_t maxString, ChannelInfo& info);

}  // namespace velmora::vault::discord_json
