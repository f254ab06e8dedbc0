#pragma once
#include <string_view>

namespace velmora::app::chat {

// Whether a message asks for a picture: an explicit prefix ("/image ", "image:", "draw me ",
// "make me a picture", "make a picture"), or a making verb and a picture noun both present
// as whole words in any of their forms ("generated image", "creates a poster"); "make sense of
// this topic" and "make it epic" are ordinary turns.
bool detectsLocalImageRequest(std::string_view message);

}  // namespace velmora::app::chat
