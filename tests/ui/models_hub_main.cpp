// A local model hub for the program-level first-run test: it serves a tiny chat model under the
// catalog's recommended entry, prints its address, the certificate to trust and the model's name
// (one per line),
// and serves until its standard input closes.
//   ui-models-hub <work folder>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <string>

#include "models_hub.h"
#include "support/chat_model.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ui-models-hub <work folder>\n");
        return 2;
    }
    try {
        const std::filesystem::path model = std::filesystem::path(argv[1]) / "served.gguf";
        velmora::lm::test::writeChatModel(model, velmora::lm::test::chatModelSpec("gemma", true));
        std::ifstream in(model, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

        velmora::ui::test::ModelsHub hub;
        const auto& recommended = velmora::inference::LocalModelDescriptor::recommended();
        hub.serve(recommended, std::move(bytes));
        std::cout << hub.baseURL() << '\n'
                  << velmora::test::TestCertificate::shared().certificateFile << '\n'
                  << recommended.displayName << std::endl;
        std::cin.ignore(std::numeric_limits<std::streamsize>::max());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ui-models-hub: %s\n", error.what());
        return 1;
    }
}
