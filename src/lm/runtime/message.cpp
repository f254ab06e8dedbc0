#include "lm/runtime.h"

namespace velmora::lm {

Message Message::fromText(Role role, std::string text) {
    return Message{role, {Content{Content::Kind::text, std::move(text)}}};
}

Message Message::fromContents(Role role, std::vector<Content> contents) { return Message{role, std::move(contents)}; }

std::string Message::text() const {
    std::string joined;
    bool first = true;
    for (const auto& content : contents) {
        if (content.kind != Content::Kind::text) continue;
        if (!first) joined += ' ';
        joined += content.value;
        first = false;
    }
    return joined;
}

}  // namespace velmora::lm
