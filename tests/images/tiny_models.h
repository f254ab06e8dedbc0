#pragma once
#include <filesystem>

#include "images/random_model_writer.h"
#include "test_support/temp_folder.h"

namespace velmora::images::testing {

// The two tiny random-weight models (SD 1.x and SD 2.x variants), written once per test program.
struct TinyModels {
    test::TempFolder folder;
    std::filesystem::path first = folder / "sd1", second = folder / "sd2";
    TinyModels() {
        writeRandomModel(first, RandomModelSpec::tiny(false));
        auto spec = RandomModelSpec::tiny(true);
        spec.halfPrecision = true;
        spec.seed = 2;
        writeRandomModel(second, spec);
    }
    static const TinyModels& shared() {
        static const TinyModels models;
        return models;
    }
};

}  // namespace velmora::images::testing
