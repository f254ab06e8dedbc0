#include "app/chat/image_request.h"

#include <algorithm>
#include <string>

#include "assistant/text.h"
#include "app/chat/chat_text.h"

namespace velmora::app::chat {

namespace {

constexpr std::string_view kPrefixes[] = {"/image ", "image:", "draw me ", "make me a picture", "make a picture"};
constexpr std::string_view kVerbs[] = {"generate", "make", "create", "draw", "paint", "render", "imagine", "design"};
// The verbs' forms that are not made with an ending.
constexpr std::string_view kIrregularForms[] = {"made", "drew", "drawn"};
constexpr std::string_view kNouns[] = {"image",   "picture",   "pic",    "photo",   "illustration", "drawing",
                                       "wallpaper", "avatar", "sticker", "poster", "visual"};

bool isOneOf(std::string_view word, const auto& list) {
    return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

// A verb in any of its forms: "creates", "generated", "making", "drew", and done again
// ("redesign", "remade").
bool isVerb(std::string_view word) {
    const auto isForm = [](std::string_view w) {
        if (isOneOf(w, kIrregularForms)) return true;
        for (const std::string_view verb : kVerbs) {
            const bool silentE = verb.ends_with('e');
            const std::string stem(silentE ? verb.substr(0, verb.size() - 1) : verb);
            if (w == verb || w == std::string(verb) + "s" || w == stem + "ed" || w == stem + "ing") return true;
        }
        return false;
    };
    return isForm(word) || (word.size() > 4 && word.starts_with("re") && isForm(word.substr(2)));
}

// A noun also counts in its plural ("pictures", "pics"), and a photo as a photograph.
bool isNoun(std::string_view word) {
    if (word == "photograph" || word == "photographs") return true;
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
        verb = verb || isVerb(word);
        noun = noun || isNoun(word);
    }
    return verb && noun;
}

}  // namespace velmora::app::chat
