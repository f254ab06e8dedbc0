#include "inference/coalescing_storage_refresh.h"
#include "app/models/models_facet.h"

#include <QCoreApplication>

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/json_variant.h"

namespace velmora::app {

namespace {

QVariantMap reportVariant(const models::LocalStorageReport& report) {
    QVariantList items;
    for (const auto& item : report.modelItems) {
        items.push_back(QVariantMap{{"descriptor", ModelsFacet::descriptorVariant(item.descriptor)},
                                    {"bytes", static_cast<qlonglong>(item.bytes)},
                                    {"isActive", item.isActive}});
    }
    return {{"modelItems", items},
            {"localDataBytes", static_cast<qlonglong>(report.localDataBytes)},
            {"localSessionsBytes", static_cast<qlonglong>(report.localSessionsBytes)},
            {"temporaryDownloadsBytes", static_cast<qlonglong>(report.temporaryDownloadsBytes)}};
}

}  // namespace

void ModelsFacet::refreshLocalStorageReport() {
    const quint64 generation = ++storageGeneration_;
    const auto owners = sessionOwnerKeys();
    models::LocalStorageCountRequest request{*services_.localModelStore, services_.localModelStore->activeDescriptor(),
                                             {}, 0, {services_.modelDownloadService->downloadsRoot()}};
    if (services_.localImageDownloadService) {
        request.temporaryDownloadFolders.push_back(services_.localImageDownloadService->downloadsRoot());
    }
    std::optional<std::string> owner;
    if (!owners.empty()) {
        owner = owners.front();
        request.localDataPaths = {services_.localDataVaultStore->encryptedVaultURL(*owner),
                                  services_.localDataVaultStore->legacyVaultURL(*owner)};
        if (services_.relationshipPeopleStore) {
            request.localDataPaths.push_back(services_.relationshipPeopleStore->encryptedPeopleURL(*owner));
            request.localDataPaths.push_back(services_.relationshipPeopleStore->legacyPeopleURL(*owner));
        }
        request.localDataPaths.push_back(services_.personalWorldModelStore->encryptedURL(*owner));
        request.localDataPaths.push_back(services_.personalWorldModelStore->legacyURL(*owner));
        if (services_.localWalletStore) {
            request.localDataPaths.push_back(services_.localWalletStore->encryptedURL(*owner));
            request.localDataPaths.push_back(services_.localWalletStore->legacyURL(*owner));
        }
    }
    // The image models and the generated pictures (the library's index and pixels lie in its
    // output folder, so its own estimate is not added on top) count with or without an owner.
    if (services_.localImageLibraryStore) request.localDataPaths.push_back(services_.localImageLibraryStore->outputDirectory());
    if (services_.localImageModelStore) request.localDataPaths.push_back(services_.localImageModelStore->imageModelsDirectory());
    refreshDeviceCapability();
    refreshLocalModelStorageBlock();
    model_.setIsRefreshingLocalStorageReport(true);

    QPointer<ModelsFacet> self(this);
    auto sessions = services_.localConversationStore;
    storageRefresh_->schedule([self, generation, request = std::move(request), owner, sessions](std::stop_token stop) mutable {
        if (owner && sessions) request.localSessionsBytes = static_cast<std::int64_t>(sessions->storageSizeBytes(*owner, stop));
        auto report = models::countLocalStorage(request, stop);
        if (!report) return;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, generation, stop, report = std::move(*report)] {
            if (!self || stop.stop_requested() || self->storageGeneration_ != generation) return;
            self->report_ = report;
            self->model_.setLocalStorageReport(reportVariant(report));
            self->model_.setIsRefreshingLocalStorageReport(false);
        });
    });
}

void ModelsFacet::refreshLocalModelStorageBlock() {
    if (!block_) return;
    const double available = deviceCapability().availableStorageGB;
    block_ = models::LocalModelStorageBlock::evaluate(block_->descriptor, available);
    publishStorageBlock();
}

void ModelsFacet::cancelLocalStorageRefresh() {
    ++storageGeneration_;
    storageRefresh_->cancel();
    model_.setIsRefreshingLocalStorageReport(false);
}

void ModelsFacet::publishStorageBlock() {
    if (!block_) {
        model_.setLocalModelStorageBlock(QVariant());
        return;
    }
    model_.setLocalModelStorageBlock(QVariantMap{{"descriptor", descriptorVariant(block_->descriptor)},
                                                 {"requiredStorageGB", block_->requiredStorageGB},
                                                 {"availableStorageGB", block_->availableStorageGB},
                                                 {"shortMessage", toQString(block_->shortMessage())},
                                                 {"alertMessage", toQString(block_->alertMessage())}});
}

void ModelsFacet::clearStorageBlock(const inference::LocalModelDescriptor& descriptor) {
    if (!block_ || block_->descriptor.id != descriptor.id) return;
    block_.reset();
    publishStorageBlock();
}

}  // namespace velmora::app
