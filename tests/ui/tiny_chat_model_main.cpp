// Writes the tests' tiny random-weight chat model as a GGUF file, for the program-level test that
// drives velmora-local: ui-tiny-chat-model <file>
#include <cstdio>
#include <exception>

#include "support/chat_model.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ui-tiny-chat-model <file>\n");
        return 2;
    }
    try {
        velmora::lm::test::writeChatModel(argv[1], velmora::lm::test::chatModelSpec("gemma", true));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ui-tiny-chat-model: %s\n", error.what());
        return 1;
    }
    return 0;
}
