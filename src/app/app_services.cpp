#include "app/app_services.h"

#include "platform/app_identity.h"
#include "platform/xdg.h"

namespace velmora::app {

AppServices::AppServices(AppServiceDependencies d)
    : defaults(std::move(d.defaults)),
      keychain(std::move(d.keychain)),
      tokenStore(std::move(d.tokenStore)),
      localConversationStore(std::move(d.localConversationStore)),
      guestWorkspaceStore(std::move(d.guestWorkspaceStore)),
      environment(std::move(d.environment)) {
    if (!environment) environment = std::make_shared<LinuxPlatformEnvironment>();
    const auto runtime = platform::xdg::runtimeFolder();
    generatedImagePreviewFolder = d.generatedImagePreviewFolder.value_or(
        (runtime ? *runtime : platform::xdg::applicationCacheFolder()) / "TolvaGeneratedImagePreviews");
    openWithDefaultApplication = std::move(d.openWithDefaultApplication);
    apiClient = std::make_shared<account::VelmoraAPIClient>(d.accountBaseURL, tokenStore, std::move(d.apiSession));
    localModelStore = std::make_shared<inference::LocalModelStore>(inference::LocalModelDescriptor::catalog(),
                                                                   defaults, d.modelDirectory);
    localRuntimeSettingsStore = std::make_shared<inference::LocalRuntimeSettingsStore>(defaults);
    std::shared_ptr<inference::PrivateInferenceXPCTransport> transport;
    if (d.inferenceTransportOptions) {
        transport = std::make_shared<inference::PrivateInferenceXPCTransport>(localModelStore, localRuntimeSettingsStore,
                                                                              std::move(*d.inferenceTransportOptions));
    }
    localGemmaService = std::make_shared<inference::LocalGemmaBridgeService>(localModelStore, localRuntimeSettingsStore,
                                                                             std::move(transport));
    personalizationSettingsStore = std::make_shared<assistant::PersonalizationSettingsStore>(*defaults);
    assistantIdentitySettingsStore = std::make_shared<assistant::AssistantIdentitySettingsStore>(*defaults);
    const auto& base = d.privateStoreDirectory;
    localDataVaultStore = std::make_shared<vault::LocalDataVaultStore>(
        d.privateKeyProvider, base ? std::optional(*base / "DataVaults") : std::nullopt);
    relationshipPeopleStore = std::make_shared<relationships::RelationshipPeopleStore>(d.privateKeyProvider, base);
    personalWorldModelStore = std::make_shared<worldmodel::PersonalWorldModelStore>(base, d.privateKeyProvider);
    localWalletStore = std::make_shared<wallet::LocalWalletStore>(d.privateKeyProvider, base);
    readWalletBalances = std::move(d.walletBalanceReader);
    if (!readWalletBalances) {
        auto balances = std::make_shared<wallet::LocalWalletBalanceService>();
        readWalletBalances = [balances](const wallet::LocalWalletProfile& profile) { return balances->snapshot(profile); };
    }
    fetchOfferCatalog = std::move(d.offerCatalogFetcher);
    if (!fetchOfferCatalog) {
        // A service, and with it a session, for this one search only.
        fetchOfferCatalog = [](std::stop_token stop) { return wallet::LocalPrivateOfferCatalogService().fetchCatalog(stop); };
    }
    openWebPage = std::move(d.openWebPage);
    huggingFaceAccessTokenStore = std::make_shared<storage::HuggingFaceAccessTokenStore>(keychain);
    localModelBenchmarkStore = std::make_shared<inference::LocalModelBenchmarkStore>(defaults);
    const auto hub = d.modelHub.value_or(models::ModelHubSettings{});
    modelDownloadService = std::make_shared<models::ModelDownloadService>(hub, d.modelDownloadsRoot);
    modelDiscoveryService = std::make_shared<models::ModelDiscoveryService>(hub);
    localImageModelStore = std::make_shared<images::LocalImageModelStore>(
        *defaults, base ? std::optional(*base / "TolvaGemmaLocal") : std::nullopt);
    localImageDownloadService = std::make_shared<images::LocalImageModelDownloadService>(
        hub, d.modelDownloadsRoot ? std::optional(*d.modelDownloadsRoot / "images") : std::nullopt);
    localImageGenerationService = std::make_shared<images::LocalImageGenerationService>();
    localImageLibraryStore = std::make_shared<images::LocalImageLibraryStore>(d.privateKeyProvider, base);
    std::shared_ptr<lifecontext::ActiveWindowSource> windows =
        d.activeWindowSource ? d.activeWindowSource() : lifecontext::makeX11ActiveWindowSource();
    std::shared_ptr<lifecontext::CheckpointTimer> timer =
        d.checkpointTimer ? std::move(d.checkpointTimer) : lifecontext::makeThreadCheckpointTimer();
    activityTracker = std::make_shared<lifecontext::LocalActivityRhythmTracker>(
        std::make_shared<storage::ProtectedLocalDataStore>(d.privateKeyProvider),
        (base ? *base : platform::xdg::applicationSupportFolder()) / "LifeContext", std::move(windows),
        std::move(timer), records::currentDate, std::string(platform::kBundleIdentifier));
    localLifeContextService = std::make_shared<lifecontext::LocalLifeContextService>(
        defaults, d.lifeContextLocations.value_or(lifecontext::LifeContextLocations::standard()), activityTracker,
        d.lifeContextClock ? d.lifeContextClock : lifecontext::LocalLifeContextService::Clock(records::currentDate));
}

}  // namespace velmora::app
