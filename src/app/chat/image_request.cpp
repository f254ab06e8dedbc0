#include "app/chat/image_request.h"

#include <algorithm>
#include <string>

#include "assistant/text.h"
#include "app/chat/chat_text.h"

namespace velmora::app::chat {

namespace {

constexpr std::string_view kPrefixes[] = {"/image ", "image:", "draw me ", "make me a picture", "make a picture"};
constexpr std::string_view kVerbs[] = {"generate", "make", "create", "draw", "paint", "render", "imagine", "design"};
constexpr std::string_view kNouns[] = {"image",   "picture",   "pic",    "photo",   "illustration", "drawing",
                                       "wallpaper", "avatar", "sticker", "poster", "visual"};

bool isOneOf(std::string_view word, const auto& list) {
    return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

// A noun also counts in its plain plural ("pictures", "pics").
bool isNoun(std::string_view word) {
    if (isOneOf(word, kNouns)) return true;
    return word.size() > 1 && word.back() == 's' && isOneOf(word.substr(0, word.size() - 1), kNouns);
}

}  // namespace

bool detectsLocalImageRequest(std::string_view message) {
    const std::string t = assistant::text::lowercased(assistant::text::trimmed(message));
    if (t.empty()) return false;
    for (const auto prefix : kPrefixes) {
        if (t.starts_with(prefix)) return true;
    }
    bool verb = false;
    bool noun = false;
    for (const auto& word : text::words(t)) {
        verb = verb || isOneOf(word, kVerbs);
        noun = noun || isNoun(word);
    }
    return verb && noun;
}

}  // namespace velmora::app::chat
