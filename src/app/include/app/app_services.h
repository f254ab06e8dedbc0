#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "account/account_http_session.h"
#include "account/velmora_api_client.h"
#include "assistant/identity_settings.h"
#include "assistant/personalization_settings.h"
#include "images/local_image_generation_service.h"
#include "images/local_image_library_store.h"
#include "images/local_image_model_download_service.h"
#include "images/local_image_model_store.h"
#include "inference/device_capability.h"
#include "lifecontext/life_context_service.h"
#include "inference/local_gemma_bridge_service.h"
#include "inference/local_model_benchmark.h"
#include "inference/local_model_store.h"
#include "inference/local_runtime_settings_store.h"
#include "inference/private_inference_xpc_transport.h"
#include "models/model_discovery_service.h"
#include "models/model_download_service.h"
#include "models/model_hub_settings.h"
#include "platform/keychain.h"
#include "platform/user_defaults.h"
#include "relationships/relationship_people_store.h"
#include "storage/hugging_face_access_token_store.h"
#include "storage/keychain_token_store.h"
#include "storage/local_conversation_store.h"
#include "storage/local_guest_workspace_store.h"
#include "storage/protected_local_key_provider.h"
#include "vault/local_data_vault_store.h"
#include "worldmodel/personal_world_model_store.h"
#include "wallet/local_private_offer_catalog_service.h"
#include "wallet/local_wallet_balance_service.h"
#include "wallet/local_wallet_store.h"

#include "app/platform_environment.h"

namespace velmora::app {

// What the workspace hands the controller. Production fills it from the desktop's keyring,
// preferences and the account server address; tests give in-memory and temporary stand-ins.
struct AppServiceDependencies {
    std::shared_ptr<platform::UserDefaults> defaults;
    std::shared_ptr<platform::GenericPasswordKeychain> keychain;
    std::shared_ptr<storage::TokenStore> tokenStore;
    std::shared_ptr<const account::AccountHTTPSession> apiSession;
    std::string accountBaseURL;
    std::shared_ptr<storage::LocalConversationStore> localConversationStore;
    std::shared_ptr<storage::LocalGuestWorkspaceStore> guestWorkspaceStore;
    // None: every encrypted store keeps its default folder.
    std::optional<std::filesystem::path> privateStoreDirectory;
    std::shared_ptr<storage::ProtectedLocalKeyProviding> privateKeyProvider;
    // None: the models' default folder (tests only set it).
    std::optional<std::filesystem::path> modelDirectory;
    // Where decrypted image previews are written; emptied at every start. None: a private
    // folder in the user's runtime folder (memory-backed), else in the application's cache
    // folder (never the shared /tmp).
    std::optional<std::filesystem::path> generatedImagePreviewFolder;
    // Opens a file or folder with the desktop's default application; empty uses xdg-open.
    std::function<void(const std::filesystem::path&)> openWithDefaultApplication;
    // How this machine's memory, storage, temperature and power are read.
    std::shared_ptr<PlatformEnvironment> environment;
    // How the inference transport starts the service; none: the program installed beside the
    // application (tests point it at the built service, or at a missing one).
    std::optional<inference::PrivateInferenceTransportOptions> inferenceTransportOptions;
    // The model hub and where downloads are written; none: the real hub and the cache folder.
    std::optional<models::ModelHubSettings> modelHub;
    std::optional<std::filesystem::path> modelDownloadsRoot;
    // Reads one wallet's balances; empty reads the public chain API.
    std::function<wallet::LocalWalletSnapshot(const wallet::LocalWalletProfile&)> walletBalanceReader;
    // Where the life-context sources are read; none: the user's own folders.
    std::optional<lifecontext::LifeContextLocations> lifeContextLocations;
    // The time the life-context sources are read at; empty: the system clock.
    lifecontext::LocalLifeContextService::Clock lifeContextClock;
    // Which application is in front; empty asks the X11 desktop (none on Wayland). A factory
    // that returns null leaves activity tracking unavailable.
    std::function<std::shared_ptr<lifecontext::ActiveWindowSource>()> activeWindowSource;
    // The activity tracker's checkpoint timer; none: a timer thread.
    std::shared_ptr<lifecontext::CheckpointTimer> checkpointTimer;
    // Downloads the offer catalog for one search; empty uses a new catalog service each time.
    std::function<wallet::LocalPrivateOfferCatalog(std::stop_token)> offerCatalogFetcher;
    // Opens a web page in the browser; empty uses the desktop's (the workspace fills it).
    std::function<void(const std::string& url)> openWebPage;
};

// The controller's service graph, created once in a fixed order: account client, model
// store, runtime settings, on-device bridge with its transport, personalization and identity
// settings, vault, saved people, world model, model-hub token, benchmarks, model downloads and
// discovery, then the image model store, image download, image generation and image library, and
// last the activity tracker and the life-context service.
class AppServices final {
public:
    explicit AppServices(AppServiceDependencies dependencies);
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    std::shared_ptr<platform::UserDefaults> defaults;
    std::shared_ptr<platform::GenericPasswordKeychain> keychain;
    std::shared_ptr<storage::TokenStore> tokenStore;
    std::shared_ptr<account::VelmoraAPIClient> apiClient;
    std::shared_ptr<inference::LocalModelStore> localModelStore;
    std::shared_ptr<inference::LocalRuntimeSettingsStore> localRuntimeSettingsStore;
    // Owns the inference transport (its runtimeDriver); the controller reaches the service only through it.
    std::shared_ptr<inference::LocalGemmaBridgeService> localGemmaService;
    std::shared_ptr<assistant::PersonalizationSettingsStore> personalizationSettingsStore;
    std::shared_ptr<assistant::AssistantIdentitySettingsStore> assistantIdentitySettingsStore;
    std::shared_ptr<storage::LocalConversationStore> localConversationStore;
    std::shared_ptr<storage::LocalGuestWorkspaceStore> guestWorkspaceStore;
    std::shared_ptr<vault::LocalDataVaultStore> localDataVaultStore;
    std::shared_ptr<relationships::RelationshipPeopleStore> relationshipPeopleStore;
    std::shared_ptr<worldmodel::PersonalWorldModelStore> personalWorldModelStore;
    std::shared_ptr<storage::HuggingFaceAccessTokenStore> huggingFaceAccessTokenStore;
    std::shared_ptr<inference::LocalModelBenchmarkStore> localModelBenchmarkStore;
    std::shared_ptr<models::ModelDownloadService> modelDownloadService;
    std::shared_ptr<models::ModelDiscoveryService> modelDiscoveryService;
    std::shared_ptr<wallet::LocalWalletStore> localWalletStore;
    std::function<wallet::LocalWalletSnapshot(const wallet::LocalWalletProfile&)> readWalletBalances;
    std::function<wallet::LocalPrivateOfferCatalog(std::stop_token)> fetchOfferCatalog;
    std::function<void(const std::string& url)> openWebPage;
    std::shared_ptr<PlatformEnvironment> environment;
    std::filesystem::path generatedImagePreviewFolder;
    std::function<void(const std::filesystem::path&)> openWithDefaultApplication;
    std::shared_ptr<images::LocalImageModelStore> localImageModelStore;
    std::shared_ptr<images::LocalImageModelDownloadService> localImageDownloadService;
    std::shared_ptr<images::LocalImageGenerationService> localImageGenerationService;
    std::shared_ptr<images::LocalImageLibraryStore> localImageLibraryStore;
    std::shared_ptr<lifecontext::LocalActivityRhythmTracker> activityTracker;
    std::shared_ptr<lifecontext::LocalLifeContextService> localLifeContextService;
};

}  // namespace velmora::app
