#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

namespace velmora::images::layout {

// The entries of a model folder in the diffusers layout that the pipeline reads.
inline constexpr std::string_view kModelIndex = "model_index.json";
inline constexpr std::string_view kSchedulerConfig = "scheduler/scheduler_config.json";
inline constexpr std::string_view kVocabulary = "tokenizer/vocab.json";
inline constexpr std::string_view kMerges = "tokenizer/merges.txt";
inline constexpr std::string_view kTextEncoderConfig = "text_encoder/config.json";
inline constexpr std::string_view kUNetConfig = "unet/config.json";
inline constexpr std::string_view kVaeConfig = "vae/config.json";
// Present only where the model publishes a safety checker.
inline constexpr std::string_view kSafetyCheckerConfig = "safety_checker/config.json";

// The weights of a component folder ("text_encoder", "unet", "vae", "safety_checker"): the full-precision file when
// present, else the half-precision one; none when neither exists.
std::optional<std::filesystem::path> weightsFile(const std::filesystem::path& modelFolder, std::string_view component);
// Whether the folder holds a safety checker (its config or its weights).
bool hasSafetyChecker(const std::filesystem::path& modelFolder);

}  // namespace velmora::images::layout
