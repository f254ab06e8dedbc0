#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "inference/device_capability.h"
#include "inference/local_model_descriptor.h"
#include "models/model_hub_errors.h"
#include "models/model_hub_settings.h"

namespace velmora::models {

namespace detail {
class HubConnection;
}

class ModelDiscoveryError final : public std::runtime_error {
public:
    enum class Kind { requestFailed, badResponse };
    static ModelDiscoveryError requestFailed(int status);
    static ModelDiscoveryError badResponse();
    Kind kind() const noexcept { return kind_; }
    int status() const noexcept { return status_; }

private:
    ModelDiscoveryError(Kind kind, int status, const std::string& message);
    Kind kind_;
    int status_;
};

// One repository of the hub's model list; every field is optional, a JSON null counts as absent.
struct HubModel {
    std::optional<std::string> id;
    std::optional<std::string> modelID;
    // A boolean stays one; any other present value is read as text (non-text as empty text).
    std::optional<std::variant<bool, std::string>> gated;
    std::optional<bool> isPrivate;
    std::optional<std::int64_t> downloads;
    std::optional<std::int64_t> likes;
    std::optional<std::string> lastModified;
    std::optional<std::string> pipelineTag;
    std::optional<std::string> libraryName;
    std::optional<std::vector<std::string>> tags;
    std::optional<std::vector<std::string>> siblings;  // file paths inside the repository
    std::optional<std::int64_t> usedStorage;
    std::optional<std::string> ggufArchitecture;       // from the model's GGUF summary

    std::optional<std::string> repoID() const;
};

// One hub file that passed every filter of the list.
struct RawCandidate {
    std::string repoID;
    std::string filePath;  // inside the repository
    std::string sourceURL;
    std::string downloadURL;
    std::string displayName;
    std::optional<double> inferredStorageGB;
    std::int64_t minimumMemoryGB = 4;
    bool requiresAccount = false;
    std::int64_t downloads = 0;
    std::int64_t likes = 0;
    std::optional<std::string> lastModified;
    std::optional<std::string> pipelineTag;
    std::vector<std::string> tags;
    std::optional<std::string> architecture;
    // The vision projector the repository publishes beside it, when it has one.
    std::optional<std::string> projectorPath;
};

// A public hub file recommended for this machine.
struct HardwareModelRecommendation {
    std::string repoID;
    std::string fileName;  // the file's own name: one plain path component
    std::string displayName;
    std::string sourceURL;
    std::string downloadURL;
    std::optional<double> estimatedStorageGB;
    std::int64_t minimumMemoryGB = 4;
    inference::ModelFit fit = inference::ModelFit::poor;
    bool requiresAccount = false;
    std::string reason;
    std::int64_t downloads = 0;
    std::int64_t likes = 0;
    std::optional<std::string> lastModified;
    // The vision projector to fetch beside the model, for a family whose pictures the runtime
    // reads; absent for text-only models.
    std::optional<std::string> projectorFileName;
    std::optional<std::string> projectorDownloadURL;

    friend bool operator==(const HardwareModelRecommendation&, const HardwareModelRecommendation&) = default;

    std::string id() const { return repoID + "#" + fileName; }
    std::optional<std::string> modifiedLabel() const;
    // Image-capable exactly when a projector was found.
    inference::LocalModelDescriptor localModelDescriptor() const;
    // What the model download service fetches for the projector; absent without one.
    std::optional<inference::LocalModelDescriptor> projectorDownloadDescriptor() const;
    // Lower-cased; letters, marks and digits kept, every other run turned into one "-".
    static std::string slug(std::string_view text);
};

// Looks on the model hub for public GGUF chat models the catalog does not list, whose
// architecture the runtime runs, and ranks the best five for this machine. Reads public
// listings only: no token, no user data. Keeps no state between runs.
class ModelDiscoveryService final {
public:
    explicit ModelDiscoveryService(ModelHubSettings settings = {});
    ~ModelDiscoveryService();

    // Throws the first search's error when every search failed, and ModelWorkCancelled.
    std::vector<HardwareModelRecommendation> discoverBetterFits(const inference::DeviceCapabilitySnapshot& snapshot,
                                                                const std::vector<inference::LocalModelDescriptor>& catalog,
                                                                std::stop_token stop = {}) const;

    // The steps, open to tests.
    static std::vector<HubModel> decodeModelList(std::string_view body);  // throws badResponse
    // Repository tree: file path to size in bytes; throws badResponse.
    static std::vector<std::pair<std::string, std::uint64_t>> decodeTree(std::string_view body);
    static std::set<std::string> knownCatalogPairs(const std::vector<inference::LocalModelDescriptor>& catalog);
    std::vector<RawCandidate> rawCandidates(const HubModel& model, const std::set<std::string>& known) const;
    static std::string displayName(std::string_view repoID, std::string_view filePath);
    static std::optional<double> parameterCountBillions(std::string_view text);
    static std::optional<double> inferredStorageGB(std::string_view text, std::optional<std::int64_t> usedStorageBytes,
                                                   std::size_t siblingCount);
    static std::int64_t inferredMinimumMemoryGB(std::string_view text);
    static inference::ModelFit fit(const inference::DeviceCapabilitySnapshot& snapshot, std::int64_t minimumMemoryGB,
                                   std::optional<double> storageGB);
    static int preliminaryScore(const RawCandidate& candidate, const inference::DeviceCapabilitySnapshot& snapshot);
    static int recommendationScore(const HardwareModelRecommendation& recommendation);
    static std::string reason(bool requiresAccount, std::optional<double> storageGB, std::int64_t minimumMemoryGB,
                              inference::ModelFit fit, const inference::DeviceCapabilitySnapshot& snapshot);

    static constexpr std::size_t kSizeChecks = 18;
    static constexpr std::size_t kRecommendations = 5;

private:
    std::vector<HubModel> fetchModelLists(std::stop_token stop) const;
    std::vector<HubModel> fetchModelList(const std::string& term, std::stop_token stop) const;
    std::optional<std::vector<std::pair<std::string, std::uint64_t>>> fetchTree(const std::string& repoID,
                                                                                std::stop_token stop) const;
    std::optional<double> fileSizeGB(const std::string& downloadURL, std::stop_token stop) const;
    std::optional<std::string> fileArchitecture(const std::string& downloadURL, std::stop_token stop) const;

    std::unique_ptr<detail::HubConnection> connection_;
};

}  // namespace velmora::models
