#pragma once
#include <clocale>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "zip_writer.h"

// Exports in the shapes the services write today, made from their described structures.
namespace velmora::vault::test {

using OrderedJson = nlohmann::ordered_json;

// One message node of a conversation's mapping; `parts` may mix strings and objects.
inline OrderedJson messageNode(const char* id, const char* parent, const char* role, OrderedJson parts, double time,
                               const char* recipient = "all") {
    return {{"id", id},
            {"parent", parent ? OrderedJson(parent) : OrderedJson(nullptr)},
            {"children", OrderedJson::array()},
            {"message",
             {{"id", id},
              {"author", {{"role", role}, {"name", nullptr}, {"metadata", OrderedJson::object()}}},
              {"create_time", time},
              {"content", {{"content_type", "multimodal_text"}, {"parts", parts}}},
              {"status", "finished_successfully"},
              {"recipient", recipient}}}};
}

inline OrderedJson conversation(const char* title, double updated, const char* current, OrderedJson mapping) {
    return {{"title", title},   {"create_time", updated - 100}, {"update_time", updated},
            {"mapping", mapping}, {"current_node", current},      {"conversation_id", title}};
}

// A voice conversation (transcriptions beside audio pointers, in both part shapes).
inline OrderedJson voiceConversation() {
    OrderedJson spoken = OrderedJson::array(
        {{{"content_type", "audio_transcription"}, {"text", "Should we go to Porto in May?"}, {"direction", "in"}},
         {{"content_type", "audio_asset_pointer"}, {"asset_pointer", "sediment://file_1"}, {"size_bytes", 4410}}});
    OrderedJson answer = OrderedJson::array(
        {{{"content_type", "real_time_user_audio_video_asset_pointer"},
          {"audio_asset_pointer", {{"asset_pointer", "sediment://file_2"}}},
          {"audio_transcription", {{"text", "May is lovely in Porto."}, {"direction", "out"}}}}});
    OrderedJson image = OrderedJson::array({{{"content_type", "image_asset_pointer"}, {"asset_pointer", "file-3"}}, ""});
    return conversation("Porto by voice", 1714600000, "v3",
                        {{"v1", messageNode("v1", nullptr, "user", spoken, 1714599900)},
                         {"v2", messageNode("v2", "v1", "assistant", answer, 1714599910)},
                         {"v3", messageNode("v3", "v2", "user", image, 1714599920)}});
}

// A search answer with citation markers, and an image-generation call between the turns.
inline OrderedJson searchConversation() {
    return conversation(
        "Tram times", 1714700000, "s5",
        {{"s1", messageNode("s1", nullptr, "user", {"When does tram 28 run?"}, 1714699900)},
         {"s2", messageNode("s2", "s1", "assistant", {R"({"prompt":"a yellow tram"})"}, 1714699905, "t2uay3k.sj1i4kz")},
         {"s3", messageNode("s3", "s2", "tool", {"image generated"}, 1714699906)},
         {"s4", messageNode("s4", "s3", "assistant",
                            {"Every 10 minutes \xEE\x88\x80" "cite\xEE\x88\x82turn0search3\xEE\x88\x81. "
                             "\xEE\x88\x80" "filecite\xEE\x88\x82turn0file0\xEE\x88\x81 Start at Martim Moniz."},
                            1714699910)},
         {"s5", messageNode("s5", "s4", "user", {"Thanks"}, 1714699920)}});
}

inline OrderedJson secondShardConversation() {
    return conversation("Second shard", 1714800000, "x2",
                        {{"x1", messageNode("x1", nullptr, "user", {"Is this in the second file?"}, 1714799900)},
                         {"x2", messageNode("x2", "x1", "assistant", {"Yes."}, 1714799910)}});
}

// A split export: the shards listed out of order, an index and a manifest beside them,
// and a non-ASCII folder name.
inline std::vector<ZipEntry> shardedChatExport(const std::string& prefix = "") {
    return {
        {prefix + "conversations-001.json", OrderedJson::array({secondShardConversation()}).dump()},
        {prefix + "conversations-000.json", OrderedJson::array({voiceConversation(), searchConversation()}).dump()},
        {prefix + "conversations-index.json", R"({"shards":["conversations-000.json","conversations-001.json"]})"},
        {prefix + "export_manifest.json", R"({"files":2})"},
        {prefix + "user.json", R"({"email":"me@example.com"})"},
        {prefix + "Bilder für Ausflüge/tram.png", std::string(512, '\x89')},
    };
}

// A message-service package whose messages folder carries the given name, with the dates,
// orders and names of current packages.
inline std::vector<ZipEntry> currentMessagePackage(const std::string& messagesFolder, const std::string& prefix = "") {
    auto channel = [](const char* type, const char* name, const char* guild) {
        OrderedJson json = {{"id", "1"}, {"type", type}};
        if (name) json["name"] = name;
        if (guild) json["guild"] = {{"id", "999"}, {"name", guild}};
        return json.dump();
    };
    const std::string m = prefix + messagesFolder + "/";
    return {
        {prefix + "Account/user.json", R"({"username":"me","email":"me@example.com"})"},
        {prefix + "Servers/index.json", R"({"999":"Wandergruppe"})"},
        {prefix + "Servers/999/guild.json", R"({"id":"999","name":"Wandergruppe"})"},
        {m + "index.json",
         R"({"111":"Direct Message with mira#0","222":"général in Wandergruppe","333":null,"444":"None"})"},
        {m + "c111/channel.json", channel("DM", nullptr, nullptr)},
        {m + "c111/messages.json",  // newest first, no zone
         R"([{"ID":2,"Timestamp":"2022-09-09 00:14:25","Contents":"see you soon","Attachments":""},
             {"ID":1,"Timestamp":"2022-09-08 21:00:00","Contents":"are you free tomorrow?","Attachments":""}])"},
        {m + "c222/channel.json", channel("GUILD_TEXT", "général", "Wandergruppe")},
        {m + "c222/messages.json",
         R"([{"ID":4,"Timestamp":"2020-11-30 23:30:03.690000+00:00","Contents":"Trail at 8","Attachments":""},
             {"ID":3,"Timestamp":"2020-11-29 10:00:00.000000+00:00","Contents":"Who's coming?","Attachments":""}])"},
        {m + "c333/channel.json", channel("GROUP_DM", "Climbing crew", nullptr)},
        {m + "c333/messages.json", R"([{"ID":5,"Timestamp":"2023-01-02 10:00:00","Contents":"Bouldering tonight?"}])"},
        {m + "c444/channel.json", channel("GROUP_DM", nullptr, nullptr)},
        {m + "c444/messages.json", R"([{"ID":6,"Timestamp":"2021-06-01 08:00:00","Contents":"hello all"}])"},
    };
}

inline void writeFolder(const std::filesystem::path& folder, const std::vector<ZipEntry>& entries) {
    for (const auto& entry : entries) {
        std::filesystem::path path = folder / entry.name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << entry.data;
    }
}

// The process locale for one scope (the imports must not depend on it).
class ScopedProcessLocale {
public:
    explicit ScopedProcessLocale(const char* name) : previous_(std::setlocale(LC_ALL, nullptr)) {
        if (!std::setlocale(LC_ALL, name)) throw std::runtime_error(std::string("no locale ") + name);
    }
    ~ScopedProcessLocale() { std::setlocale(LC_ALL, previous_.c_str()); }

private:
    std::string previous_;
};

}  // namespace velmora::vault::test
