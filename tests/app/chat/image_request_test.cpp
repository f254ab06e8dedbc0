#include "app/chat/image_request.h"

#include <gtest/gtest.h>

namespace velmora::app::chat {
namespace {

TEST(ImageRequest, WholeWordsAndExplicitPrefixes) {
    const struct {
        const char* message;
        bool isRequest;
    } cases[] = {
        {"make me a picture of x", true},
        {"Make me a picture", true},
        {"/image cat on a roof", true},
        {"image: sunset", true},
        {"draw me a fox", true},
        {"make a picture", true},
        {"design a poster", true},
        {"Can you generate an image of the sea?", true},
        {"please paint two pictures of my dog", true},
        {"create an avatar for me", true},
        {"  DRAW a sticker  ", true},
        // The verbs and nouns count in their inflected forms.
        {"I want a generated image of the coast", true},
        {"Tolva creates a poster for the party", true},
        {"redesign my poster", true},
        {"can you make a photograph of us", true},
        {"drawing pictures made by you", true},
        {"render two photos", true},
        // Ordinary turns that only contain the letters of a verb or a noun.
        {"let's make a picnic plan", false},
        {"she remade the schedule", false},
        {"the photographer will make it", false},
        {"Can you make sense of this topic?", false},
        {"make it epic", false},
        {"make it typical", false},
        {"the imagery of my dreams", false},
        {"topic only", false},
        {"picture", false},
        {"I saw a photo yesterday", false},
        {"", false},
        {"   ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(detectsLocalImageRequest(c.message), c.isRequest) << c.message;
}

}  // namespace
}  // namespace velmora::app::chat
