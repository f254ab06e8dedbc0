#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace velmora::vault::test {

// conversations.json with two conversations: the first with a system message, an abandoned
// branch and a non-text part; the second without a current node, title or update time.
inline std::string twoConversationsJSON() {
    using Json = nlohmann::ordered_json;
    auto node = [](const char* id, const char* parent, const char* role, Json parts, double time) {
        Json n = {{"id", id}, {"parent", parent ? Json(parent) : Json(nullptr)}, {"children", Json::array()}};
        if (role) {
            n["message"] = {{"id", id},
                            {"author", {{"role", role}, {"name", nullptr}}},
                            {"create_time", time},
                            {"content", {{"content_type", "text"}, {"parts", parts}}},
                            {"metadata", {{"x", {1, 2, 3}}}}};
        } else {
            n["message"] = nullptr;
        }
        return n;
    };
    Json first = {
        {"title", "Lisbon trip ideas"},
        {"create_time", 1714557600.0},
        {"update_time", 1714561200.5},
        {"mapping",
         {{"root", node("root", nullptr, nullptr, nullptr, 0)},
          {"n1", node("n1", "root", "system", Json::array({""}), 1714557600)},
          {"n2", node("n2", "n1", "user", Json::array({"Where should we eat in Lisbon?"}), 1714557700)},
          {"n3", node("n3", "n2", "assistant", Json::array({"Try Time Out Market."}), 1714557710)},
          {"n3b", node("n3b", "n2", "assistant", Json::array({"An abandoned branch"}), 1714557705)},
          {"n4", node("n4", "n3", "user", Json::array({"Thanks!", {{"asset_pointer", "file-x"}}}), 1714557800)}}},
        {"moderation_results", Json::array()},
        {"current_node", "n4"},
        {"id", "conv-a"},
    };
    Json second = {
        {"title", ""},
        {"create_time", 1714600000},
        {"update_time", nullptr},
        {"mapping",
         {{"b2", node("b2", "b1", "assistant", Json::array({"Hello again"}), 1714600020)},
          {"b1", node("b1", nullptr, "user", Json::array({"Hi ünïcödé"}), 1714600010)},
          {"b3", node("b3", "b2", "tool", Json::array({"tool output"}), 1714600030)}}},
        {"id", "conv-b"},
    };
    return Json::array({first, second}).dump(2);
}

inline std::string discordChannelJSON(const char* id, const char* type, const char* name, const char* guild) {
    nlohmann::ordered_json channel = {{"id", id}, {"type", type}};
    if (name) channel["name"] = name;
    if (guild) channel["guild"] = {{"id", "999"}, {"name", guild}};
    else channel["recipients"] = {"111", "222"};
    return channel.dump();
}

}  // namespace velmora::vault::test
