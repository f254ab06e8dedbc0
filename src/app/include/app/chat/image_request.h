#pragma once
#include <string_view>

namespace velmora::app::chat {

// Whether a message asks for a picture: an explicit prefix ("/image ", "image:", "draw me ",
// "make me a picture", "make a picture"), or a making verb and a picture noun both present
// as whole words ("make sense of this topic" is an ordinary turn).
bool detectsLocalImageRequest(std::string_view message);

}  // namespace velmora::app::chat
