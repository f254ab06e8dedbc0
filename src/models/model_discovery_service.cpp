#include "models/model_discovery_service.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <regex>

#include "hub_connection.h"
#include "inference/local_model_store.h"
#include "models/gguf_architecture.h"
#include "records/number_text.h"

namespace velmora::models {
using detail::HubRequest;
using detail::HubResponse;
using inference::DeviceCapabilitySnapshot;
using inference::ModelFit;

namespace {

constexpr double kGiB = 1073741824.0;
constexpr std::string_view kSearchTerms[] = {"litertlm", "litert-lm", "gemma-4", "gemma-3-270m", "codegemma"};
constexpr std::string_view kTrustedPublishers[] = {"google", "litert-community"};
constexpr std::string_view kModelSuffix = ".gguf";
// The longest name a discovered file or repository part may have: each becomes a file or folder
// name (with ".partial" while it downloads, and inside the model's id), and common file systems
// hold 255 bytes per name.
constexpr std::size_t kLongestName = 120;
// Projector, importance-matrix and draft-head files are not chat models on their own.
constexpr std::string_view kCompanionMarkers[] = {"mmproj", "imatrix", "draft"};
constexpr std::string_view kDeviceBuildMarkers[] = {"-web.", "_web.", "-gpu.", "_gpu.", "qualcomm",
                                                    "mediatek", "tensor_g", "tensor-g", "intel_", "intel-"};
constexpr std::size_t kHeaderBytes = 256 * 1024;  // enough for the keys before the vocabulary
// The model families whose projector files the runtime's vision encoder reads.
constexpr std::string_view kVisionArchitectures[] = {"gemma4"};
// Among several projectors of one repository, the most precise is taken.
constexpr std::string_view kProjectorPrecisions[] = {"f32", "f16", "bf16", "q8"};

std::string lowercased(std::string_view text) {
    std::string result(text);
    for (auto& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\v\f");
    return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> pieces(std::string_view text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto slash = text.find('/', start);
        const auto end = slash == std::string_view::npos ? text.size() : slash;
        if (end > start) result.emplace_back(text.substr(start, end - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return result;
}

std::string encoded(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string result;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
            result += c;
        } else {
            result += '%';
            result += kHex[byte >> 4];
            result += kHex[byte & 0x0F];
        }
    }
    return result;
}

std::string withoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

std::string joinedPath(const std::string& base, const std::vector<std::string>& segments) {
    std::string url = withoutTrailingSlash(base);
    for (const auto& segment : segments) url += "/" + encoded(segment);
    return url;
}


bool isTrustedPublisher(std::string_view repoID) {
    const auto parts = pieces(repoID);
    const std::string owner = parts.empty() ? std::string() : lowercased(parts.front());
    return std::find(std::begin(kTrustedPublishers), std::end(kTrustedPublishers), owner) !=
           std::end(kTrustedPublishers);
}

bool isGGUFModel(const HubModel& model) {
    if (model.libraryName && lowercased(*model.libraryName) == "gguf") return true;
    if (model.tags && std::any_of(model.tags->begin(), model.tags->end(),
                                  [](const auto& tag) { return contains(lowercased(tag), "gguf"); })) {
        return true;
    }
    return model.siblings && std::any_of(model.siblings->begin(), model.siblings->end(), [](const auto& name) {
               return lowercased(name).ends_with(kModelSuffix);
           });
}

bool isUsefulChatCandidate(const HubModel& model) {
    const std::string pipeline = lowercased(model.pipelineTag.value_or(""));
    if (pipeline == "feature-extraction" || pipeline == "text-embedding") return false;
    std::vector<std::string> tags;
    for (const auto& tag : model.tags.value_or(std::vector<std::string>{})) tags.push_back(lowercased(tag));
    for (const auto& tag : tags) {
        if (contains(tag, "embedding") || contains(tag, "feature-extraction")) return false;
    }
    std::string joined = lowercased(model.repoID().value_or(""));
    for (const auto& tag : tags) joined += " " + tag;
    for (const char* word : {"functiongemma", "function-calling", "mobile-actions", "tiny-garden"}) {
        if (contains(joined, word)) return false;
    }
    if (pipeline == "text-generation") return true;
    for (const auto& tag : tags) {
        for (const char* word : {"text-generation", "instruct", "chat", "qwen", "gemma", "phi", "deepseek"}) {
            if (contains(tag, word)) return true;
        }
    }
    return false;
}

// "-00001-of-00003.gguf": one shard of a split model.
std::optional<std::pair<int, int>> shardOf(std::string_view lowerName) {
    static const std::regex pattern(R"(-(\d{5})-of-(\d{5})\.gguf$)");
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_search(lowerName.begin(), lowerName.end(), match, pattern)) return std::nullopt;
    return std::pair(std::stoi(match[1].str()), std::stoi(match[2].str()));
}

bool isChatModelFile(const std::string& path) {
    const std::string lower = lowercased(path);
    if (!lower.ends_with(kModelSuffix)) return false;
    for (const auto marker : kCompanionMarkers) {
        if (contains(lower, marker)) return false;
    }
    for (const auto marker : kDeviceBuildMarkers) {
        if (contains(lower, marker)) return false;
    }
    // The runtime reads one file: a model split into shards is taken whole or not at all,
    // and no single shard stands for it.
    if (const auto shard = shardOf(lower)) return shard->first == 1 && shard->second == 1;
    return true;
}

// A mixture-of-experts build, which the runtime refuses: named by its active parameters
// ("26B-A4B", "30B-A3B"), its experts ("8x7B", "MoE") or its family (Mixtral).
bool isMixtureOfExperts(std::string_view repoAndPath) {
    static const std::regex pattern(R"((^|[^a-z0-9])(a\d+(\.\d+)?b|\d+x\d+(\.\d+)?b|moe|mixtral)([^a-z0-9]|$))");
    const std::string lower = lowercased(repoAndPath);
    return std::regex_search(lower, pattern);
}

// A repository path made of plain file names only, so it can become segments of an address,
// each short enough for the file system to hold.
bool hasPlainSegments(std::string_view path) {
    const auto segments = pieces(path);
    return !segments.empty() && std::all_of(segments.begin(), segments.end(), [](const auto& segment) {
        return inference::isPlainPathComponent(segment) && segment.size() <= kLongestName;
    });
}

// The projector ("mmproj...gguf") a repository publishes, the most precise first.
std::optional<std::string> projectorIn(const std::vector<std::string>& siblings) {
    std::optional<std::string> best;
    std::size_t bestRank = std::size(kProjectorPrecisions);
    for (const auto& path : siblings) {
        const std::string lower = lowercased(path);
        const auto slash = lower.rfind('/');
        const std::string name = slash == std::string::npos ? lower : lower.substr(slash + 1);
        if (!name.starts_with("mmproj") || !name.ends_with(kModelSuffix) || !hasPlainSegments(path)) continue;
        // The precision is one of the name's words ("bf16" is not "f16").
        std::size_t rank = std::size(kProjectorPrecisions);
        std::string word;
        for (const char c : name.substr(0, name.size() - kModelSuffix.size()) + "-") {
            if (c != '-' && c != '_' && c != '.') {
                word += c;
                continue;
            }
            for (std::size_t i = 0; i < std::size(kProjectorPrecisions); ++i) {
                if (word == kProjectorPrecisions[i]) rank = std::min(rank, i);
            }
            word.clear();
        }
        if (!best || rank < bestRank) {
            best = path;
            bestRank = rank;
        }
    }
    return best;
}

std::string fileNameOf(std::string_view path) {
    const auto parts = pieces(path);
    return parts.empty() ? std::string() : parts.back();
}

std::string pairKey(std::string_view repoID, std::string_view path) {
    return lowercased(repoID) + "#" + lowercased(path);
}

// The path of an absolute address, without query or fragment.
std::string pathOf(std::string_view url) {
    const auto scheme = url.find("://");
    if (scheme == std::string_view::npos) return {};
    const auto slash = url.find('/', scheme + 3);
    if (slash == std::string_view::npos) return {};
    auto path = url.substr(slash);
    path = path.substr(0, path.find_first_of("?#"));
    return std::string(path);
}

}  // namespace

ModelDiscoveryError::ModelDiscoveryError(Kind kind, int status, const std::string& message)
    : std::runtime_error(message), kind_(kind), status_(status) {}

ModelDiscoveryError ModelDiscoveryError::requestFailed(int status) {
    return {Kind::requestFailed, status,
            "Hugging Face returned HTTP " + std::to_string(status) + " while checking for model fits."};
}

ModelDiscoveryError ModelDiscoveryError::badResponse() {
    return {Kind::badResponse, 0, "Tolva could not read the Hugging Face model list right now."};
}

std::optional<std::string> HardwareModelRecommendation::modifiedLabel() const {
    if (!lastModified || lastModified->empty()) return std::nullopt;
    return lastModified->substr(0, 10);
}

std::string HardwareModelRecommendation::slug(std::string_view text) {
    std::string result;
    bool pendingDash = false;
    std::int32_t offset = 0;
    const auto length = static_cast<std::int32_t>(text.size());
    while (offset < length) {
        UChar32 c;
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), offset, length, c);
        if (c >= 0) c = u_tolower(c);
        const std::int32_t mask = c < 0 ? 0 : U_GET_GC_MASK(c);
        if (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) {
            if (pendingDash && !result.empty()) result += '-';
            pendingDash = false;
            char buffer[4];
            std::int32_t written = 0;
            UBool error = false;
            U8_APPEND(reinterpret_cast<std::uint8_t*>(buffer), written, 4, c, error);
            (void)error;  // a code point always fits four bytes
            result.append(buffer, static_cast<std::size_t>(written));
        } else {
            pendingDash = true;
        }
    }
    return result;
}

inference::LocalModelDescriptor HardwareModelRecommendation::localModelDescriptor() const {
    inference::LocalModelDescriptor d;
    d.id = "discovered-" + slug(repoID + "-" + fileName);
    d.displayName = displayName;
    d.fileName = fileName;
    d.tagline = "Found for this device. Public download, no account needed.";
    d.recommendation = reason;
    d.sourceURL = sourceURL;
    d.downloadURL = downloadURL;
    d.downloadAccess = inference::LocalModelDownloadAccess::publicDirect;
    d.minimumMemoryGB = minimumMemoryGB;
    d.estimatedStorageGB = estimatedStorageGB.value_or(1.0);
    d.runtimeSupport = inference::LocalModelStore::customModelRuntimeSupport();
    d.supportsImage = projectorDownloadURL.has_value();
    return d;
}

std::optional<inference::LocalModelDescriptor> HardwareModelRecommendation::projectorDownloadDescriptor() const {
    if (!projectorFileName || !projectorDownloadURL) return std::nullopt;
    inference::LocalModelDescriptor d = localModelDescriptor();
    d.fileName = *projectorFileName;
    d.downloadURL = *projectorDownloadURL;
    d.estimatedStorageGB = 1.0;  // the listing gives no size; a projector is about a gigabyte at most
    return d;
}

ModelDiscoveryService::ModelDiscoveryService(ModelHubSettings settings)
    : connection_(std::make_unique<detail::HubConnection>(std::move(settings))) {}

ModelDiscoveryService::~ModelDiscoveryService() = default;

std::set<std::string> ModelDiscoveryService::knownCatalogPairs(
    const std::vector<inference::LocalModelDescriptor>& catalog) {
    std::set<std::string> known;
    for (const auto& d : catalog) {
        const auto source = pieces(pathOf(d.sourceURL));
        if (source.size() >= 2) known.insert(pairKey(source[0] + "/" + source[1], d.fileName));
        // The file a catalog entry downloads, wherever it lies: <owner>/<name>/resolve/<rev>/<path>.
        if (d.downloadURL) {
            const auto download = pieces(pathOf(*d.downloadURL));
            if (download.size() >= 5 && download[2] == "resolve") {
                std::string path;
                for (std::size_t i = 4; i < download.size(); ++i) path += (path.empty() ? "" : "/") + download[i];
                known.insert(pairKey(download[0] + "/" + download[1], path));
                known.insert(pairKey(download[0] + "/" + download[1], d.fileName));
            }
        }
    }
    return known;
}

std::string ModelDiscoveryService::displayName(std::string_view repoID, std::string_view filePath) {
    const auto repoPieces = pieces(repoID);
    std::string repoTitle = repoPieces.empty() ? std::string(repoID) : repoPieces.back();
    std::string fileTitle;
    const std::string lower = lowercased(filePath);
    for (std::size_t i = 0; i < filePath.size();) {
        if (lower.compare(i, kModelSuffix.size(), kModelSuffix) == 0) {
            i += kModelSuffix.size();
        } else {
            fileTitle += filePath[i++];
        }
    }
    for (std::string* title : {&repoTitle, &fileTitle}) {
        std::replace(title->begin(), title->end(), '_', ' ');
        std::replace(title->begin(), title->end(), '-', ' ');
    }
    return fileTitle.size() < repoTitle.size() ? repoTitle : fileTitle;
}

std::optional<double> ModelDiscoveryService::parameterCountBillions(std::string_view text) {
    static const std::regex pattern(R"((\d+(?:\.\d+)?)\s*([bm])\b)", std::regex::icase);
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_search(text.begin(), text.end(), match, pattern)) return std::nullopt;
    const auto value = records::text::parsedNumber(match[1].str());
    if (!value) return std::nullopt;
    return std::tolower(static_cast<unsigned char>(match[2].str()[0])) == 'm' ? *value / 1000.0 : *value;
}

std::optional<double> ModelDiscoveryService::inferredStorageGB(std::string_view text,
                                                               std::optional<std::int64_t> usedStorageBytes,
                                                               std::size_t siblingCount) {
    if (usedStorageBytes && *usedStorageBytes > 0) {
        return std::max(static_cast<double>(*usedStorageBytes) / static_cast<double>(std::max<std::size_t>(siblingCount, 1)) / kGiB, 0.1);
    }
    const auto count = parameterCountBillions(text);
    if (!count || *count <= 0) return std::nullopt;
    const std::string lower = lowercased(text);
    double factor = 0.85;
    if (contains(lower, "int4") || contains(lower, "mixed") || contains(lower, "q4")) {
        factor = 0.62;
    } else if (contains(lower, "q8") || contains(lower, "int8")) {
        factor = 1.05;
    }
    return std::max(*count * factor + 0.12, 0.1);
}

std::int64_t ModelDiscoveryService::inferredMinimumMemoryGB(std::string_view text) {
    const auto count = parameterCountBillions(text);
    if (!count || *count < 0.9) return 4;
    if (*count < 2.5) return 6;
    if (*count < 5) return 8;
    if (*count < 8) return 10;
    return 12;
}

ModelFit ModelDiscoveryService::fit(const DeviceCapabilitySnapshot& snapshot, std::int64_t minimumMemoryGB,
                                    std::optional<double> storageGB) {
    const double memoryHeadroom = snapshot.memoryGB - static_cast<double>(minimumMemoryGB);
    const double storageHeadroom = snapshot.availableStorageGB - (storageGB ? *storageGB + 3.0 : 5.5);
    if (memoryHeadroom >= 1.5 && storageHeadroom >= 1.0) return ModelFit::good;
    if (memoryHeadroom >= 0 && storageHeadroom >= 0) return ModelFit::caution;
    return ModelFit::poor;
}

int ModelDiscoveryService::preliminaryScore(const RawCandidate& c, const DeviceCapabilitySnapshot& snapshot) {
    int score = 0;
    switch (fit(snapshot, c.minimumMemoryGB, c.inferredStorageGB)) {
        case ModelFit::good: score += 80; break;
        case ModelFit::caution: score += 40; break;
        case ModelFit::poor: break;
    }
    score += c.requiresAccount ? -25 : 25;
    score += static_cast<int>(std::min<std::int64_t>(c.downloads / 100, 20));
    score += static_cast<int>(std::min<std::int64_t>(2 * c.likes, 16));
    score += static_cast<int>(std::max<std::int64_t>(14 - c.minimumMemoryGB, 0));
    if (c.inferredStorageGB) score += static_cast<int>(5 * (4.5 - std::min(4.5, *c.inferredStorageGB)));
    if (isTrustedPublisher(c.repoID)) score += 40;
    return score;
}

int ModelDiscoveryService::recommendationScore(const HardwareModelRecommendation& r) {
    int score = r.requiresAccount ? -30 : 30;
    score += r.fit == ModelFit::good ? 100 : 55;
    score += static_cast<int>(std::min<std::int64_t>(r.downloads / 100, 22));
    score += static_cast<int>(std::min<std::int64_t>(2 * r.likes, 18));
    score += static_cast<int>(std::max<std::int64_t>(14 - r.minimumMemoryGB, 0));
    if (r.estimatedStorageGB) score += static_cast<int>(6 * (4.5 - std::min(4.5, *r.estimatedStorageGB)));
    return score;
}

std::string ModelDiscoveryService::reason(bool requiresAccount, std::optional<double> storageGB,
                                          std::int64_t minimumMemoryGB, ModelFit fit,
                                          const DeviceCapabilitySnapshot& snapshot) {
    std::vector<std::string> parts{requiresAccount ? "Needs account approval" : "No-account public file"};
    if (storageGB) parts.push_back(records::text::fixed(*storageGB, 1) + " GB estimated");
    parts.push_back(std::to_string(minimumMemoryGB) + " GB RAM floor");
    const double needed = storageGB ? *storageGB + 2.0 : 4.5;
    if (snapshot.availableStorageGB < needed) {
        parts.push_back("free " + records::text::fixed(needed - snapshot.availableStorageGB, 1) + " GB more before downloading");
    } else if (fit == ModelFit::good) {
        parts.push_back("fits this hardware with headroom");
    } else if (fit == ModelFit::caution) {
        parts.push_back("may work, but close apps first");
    } else {
        parts.push_back("not a good fit here");
    }
    std::string joined;
    for (const auto& part : parts) joined += (joined.empty() ? "" : " \xE2\x80\xA2 ") + part;
    return joined;
}

std::vector<RawCandidate> ModelDiscoveryService::rawCandidates(const HubModel& model,
                                                               const std::set<std::string>& known) const {
    if (model.isPrivate.value_or(false)) return {};
    if (model.gated) {
        if (const bool* flag = std::get_if<bool>(&*model.gated); flag && *flag) return {};
        if (const auto* text = std::get_if<std::string>(&*model.gated)) {
            const std::string value = lowercased(trimmed(*text));
            if (!value.empty() && value != "false") return {};
        }
    }
    const auto repoID = model.repoID();
    if (!repoID) return {};
    // The repository becomes two checked path segments of an address, never more.
    const auto repoPieces = pieces(*repoID);
    if (repoPieces.size() != 2 || !hasPlainSegments(*repoID)) return {};
    if (!isTrustedPublisher(*repoID) || !model.siblings || !isGGUFModel(model) || !isUsefulChatCandidate(model)) {
        return {};
    }
    const std::string base = connection_->settings().hubBaseURL;
    std::vector<std::string> files;
    for (const auto& path : *model.siblings) {
        if (!isChatModelFile(path) || known.count(pairKey(*repoID, path)) || !hasPlainSegments(path)) continue;
        if (isMixtureOfExperts(*repoID + " " + path)) continue;
        // The model's id ("discovered-" and both names) names its folder as well.
        if (repoID->size() + path.size() + 12 > 255) continue;
        files.push_back(path);
    }
    const auto projector = projectorIn(*model.siblings);
    std::vector<RawCandidate> candidates;
    for (const auto& path : files) {
        std::vector<std::string> segments = repoPieces;
        segments.insert(segments.end(), {"resolve", "main"});
        for (auto& piece : pieces(path)) segments.push_back(piece);
        const std::string text = *repoID + " " + path;
        RawCandidate c;
        c.repoID = *repoID;
        c.filePath = path;
        c.sourceURL = joinedPath(base, repoPieces);
        c.downloadURL = joinedPath(base, segments) + "?download=true";
        c.displayName = displayName(*repoID, fileNameOf(path));
        c.inferredStorageGB = inferredStorageGB(text, model.usedStorage, files.size());
        c.minimumMemoryGB = inferredMinimumMemoryGB(text);
        c.downloads = model.downloads.value_or(0);
        c.likes = model.likes.value_or(0);
        c.lastModified = model.lastModified;
        c.pipelineTag = model.pipelineTag;
        c.tags = model.tags.value_or(std::vector<std::string>{});
        c.architecture = model.ggufArchitecture;
        c.projectorPath = projector;
        candidates.push_back(std::move(c));
    }
    return candidates;
}

std::vector<HubModel> ModelDiscoveryService::fetchModelList(const std::string& term, std::stop_token stop) const {
    HubRequest request;
    request.url = withoutTrailingSlash(connection_->settings().hubBaseURL) + "/api/models?search=" + encoded(term) +
                  "&filter=gguf&limit=80&full=true";
    request.accept = "application/json";
    request.timeout = connection_->settings().listTimeout;
    request.maximumBodyBytes = connection_->settings().maximumListBytes;
    const HubResponse response = connection_->send(request, stop);
    if (response.status < 100) throw ModelDiscoveryError::badResponse();
    if (response.status < 200 || response.status >= 300) {
        throw ModelDiscoveryError::requestFailed(static_cast<int>(response.status));
    }
    return decodeModelList(response.body);
}

std::vector<HubModel> ModelDiscoveryService::fetchModelLists(std::stop_token stop) const {
    std::map<std::string, HubModel> byID;
    std::exception_ptr firstError;
    bool anySuccess = false;
    for (const auto term : kSearchTerms) {
        try {
            for (auto& model : fetchModelList(std::string(term), stop)) {
                if (const auto id = model.repoID()) byID.insert_or_assign(*id, std::move(model));
            }
            anySuccess = true;
        } catch (const ModelWorkCancelled&) {
            throw;
        } catch (const std::exception&) {
            if (!firstError) firstError = std::current_exception();
        }
    }
    if (!anySuccess) {
        if (firstError) std::rethrow_exception(firstError);
        throw ModelDiscoveryError::badResponse();
    }
    std::vector<HubModel> models;
    for (auto& [id, model] : byID) models.push_back(std::move(model));
    return models;
}

std::optional<std::vector<std::pair<std::string, std::uint64_t>>> ModelDiscoveryService::fetchTree(
    const std::string& repoID, std::stop_token stop) const {
    HubRequest request;
    request.url = joinedPath(connection_->settings().hubBaseURL, {"api", "models"}) + "/" + 
                  [&] {
                      std::string path;
                      for (const auto& piece : pieces(repoID)) path += (path.empty() ? "" : "/") + encoded(piece);
                      return path;
                  }() +
                  "/tree/main?recursive=true";
    request.accept = "application/json";
    request.timeout = connection_->settings().listTimeout;
    request.maximumBodyBytes = connection_->settings().maximumListBytes;
    try {
        const HubResponse response = connection_->send(request, stop);
        if (response.status < 200 || response.status >= 300) return std::nullopt;
        return decodeTree(response.body);
    } catch (const ModelWorkCancelled&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<double> ModelDiscoveryService::fileSizeGB(const std::string& downloadURL, std::stop_token stop) const {
    HubRequest request;
    request.url = downloadURL;
    request.head = true;
    request.timeout = connection_->settings().sizeCheckTimeout;
    try {
        const HubResponse response = connection_->send(request, stop);
        if (response.status < 200 || response.status >= 400) return std::nullopt;
        // A redirect that was not followed carries its own small length; only the linked size counts then.
        std::optional<std::string> size = response.header("x-linked-size");
        if (response.status < 300 && response.header("content-length")) size = response.header("content-length");
        if (!size || size->empty() || !std::all_of(size->begin(), size->end(), ::isdigit)) return std::nullopt;
        const auto bytes = records::text::parsedNumber(*size);
        return bytes ? std::optional(*bytes / kGiB) : std::nullopt;
    } catch (const ModelWorkCancelled&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> ModelDiscoveryService::fileArchitecture(const std::string& downloadURL,
                                                                   std::stop_token stop) const {
    HubRequest request;
    request.url = downloadURL;
    request.range = "bytes=0-" + std::to_string(kHeaderBytes - 1);
    request.accept = "application/octet-stream";
    request.timeout = connection_->settings().sizeCheckTimeout;
    std::string head;
    const detail::BodySink sink = [&](const HubResponse&, std::string_view data) {
        head.append(data.substr(0, kHeaderBytes - std::min(head.size(), kHeaderBytes)));
        return head.size() < kHeaderBytes;  // a server that ignores the range is cut off here
    };
    try {
        connection_->send(request, stop, &sink);
    } catch (const ModelWorkCancelled&) {
        throw;
    } catch (const std::exception&) {
        // What arrived before a failure may still hold the key.
    }
    return ggufArchitecture(head);
}

std::vector<HardwareModelRecommendation> ModelDiscoveryService::discoverBetterFits(
    const DeviceCapabilitySnapshot& snapshot, const std::vector<inference::LocalModelDescriptor>& catalog,
    std::stop_token stop) const {
    const auto known = knownCatalogPairs(catalog);
    const auto models = fetchModelLists(stop);

    std::vector<RawCandidate> candidates;
    std::set<std::string> seen;
    for (const auto& model : models) {
        for (auto& candidate : rawCandidates(model, known)) {
            if (seen.insert(pairKey(candidate.repoID, candidate.filePath)).second) candidates.push_back(std::move(candidate));
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(), [&](const auto& a, const auto& b) {
        return preliminaryScore(a, snapshot) > preliminaryScore(b, snapshot);
    });

    std::map<std::string, std::optional<std::vector<std::pair<std::string, std::uint64_t>>>> trees;
    std::vector<HardwareModelRecommendation> recommendations;
    for (std::size_t i = 0; i < std::min(candidates.size(), kSizeChecks); ++i) {
        const RawCandidate& c = candidates[i];
        if (snapshot.memoryGB < static_cast<double>(c.minimumMemoryGB)) continue;
        const auto architecture = c.architecture ? c.architecture : fileArchitecture(c.downloadURL, stop);
        if (!architecture || !runtimeRunsArchitecture(*architecture)) continue;

        if (!trees.count(c.repoID)) trees[c.repoID] = fetchTree(c.repoID, stop);
        std::optional<double> size;
        if (const auto& tree = trees[c.repoID]) {
            for (const auto& [path, bytes] : *tree) {
                if (path == c.filePath) size = static_cast<double>(bytes) / kGiB;
            }
        }
        if (!size) size = fileSizeGB(c.downloadURL, stop);
        const auto storage = size ? size : c.inferredStorageGB;
        const ModelFit grade = fit(snapshot, c.minimumMemoryGB, storage);
        HardwareModelRecommendation r;
        r.repoID = c.repoID;
        r.fileName = fileNameOf(c.filePath);
        r.displayName = c.displayName;
        r.sourceURL = c.sourceURL;
        r.downloadURL = c.downloadURL;
        r.estimatedStorageGB = storage;
        r.minimumMemoryGB = c.minimumMemoryGB;
        r.fit = grade;
        r.requiresAccount = c.requiresAccount;
        r.reason = reason(c.requiresAccount, storage, c.minimumMemoryGB, grade, snapshot);
        r.downloads = c.downloads;
        r.likes = c.likes;
        r.lastModified = c.lastModified;
        if (c.projectorPath && std::find(std::begin(kVisionArchitectures), std::end(kVisionArchitectures), *architecture) !=
                                   std::end(kVisionArchitectures)) {
            std::vector<std::string> segments = pieces(c.repoID);
            segments.insert(segments.end(), {"resolve", "main"});
            for (auto& piece : pieces(*c.projectorPath)) segments.push_back(piece);
            r.projectorFileName = fileNameOf(*c.projectorPath);
            r.projectorDownloadURL = joinedPath(connection_->settings().hubBaseURL, segments) + "?download=true";
        }
        recommendations.push_back(std::move(r));
    }
    std::stable_sort(recommendations.begin(), recommendations.end(),
                     [](const auto& a, const auto& b) { return recommendationScore(a) > recommendationScore(b); });
    if (recommendations.size() > kRecommendations) recommendations.resize(kRecommendations);
    return recommendations;
}

}  // namespace velmora::models
