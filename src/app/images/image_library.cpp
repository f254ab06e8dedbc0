#include "platform/atomic_file.h"
#include "app/images/images_facet.h"

#include <QProcess>
#include <QTimer>
#include <QUuid>

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/chat/chat_facet.h"
#include "app/json_variant.h"
#include "app/text_helpers.h"
#include "app/workspace/workspace_facet.h"
#include "app/worker.h"

namespace velmora::app {

namespace fs = std::filesystem;

namespace {

std::optional<records::LocalGeneratedImage> imageFromVariant(const QVariant& value) {
    const auto json = jsonFromVariant(value);
    if (!json.is_object()) return std::nullopt;
    try {
        return records::LocalGeneratedImage::fromJSON(json);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::string ImagesFacet::localGeneratedImageFileName(const QDateTime& createdAt) {
    const auto uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8);
    return ("tolva-image-" + createdAt.toString(QStringLiteral("yyyyMMdd-HHmmss")) + "-" + uuid + ".png").toStdString();
}

fs::path ImagesFacet::localImageOutputDirectoryURL() const { return services_.localImageLibraryStore->outputDirectory(); }

fs::path ImagesFacet::ensureLocalImageOutputDirectory() const {
    const auto folder = localImageOutputDirectoryURL();
    platform::createPrivateDirectories(folder);
    return folder;
}

void ImagesFacet::openWithDefaultApplication(const fs::path& path) {
    if (services_.openWithDefaultApplication) {
        services_.openWithDefaultApplication(path);
        return;
    }
    // The path is one argument of its own: nothing in it is read by a shell.
    QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(path.string())});
}

void ImagesFacet::openGeneratedLocalImagesFolder() {
    try {
        openWithDefaultApplication(ensureLocalImageOutputDirectory());
    } catch (const std::exception& error) {
        model_.setLocalImageGenerationMessage(QString::fromUtf8(error.what()));
    }
}

std::vector<records::LocalGeneratedImage> ImagesFacet::localGeneratedImagesValue() const {
    std::vector<records::LocalGeneratedImage> list;
    for (const auto& item : model_.localGeneratedImages()) {
        if (auto image = imageFromVariant(item)) list.push_back(std::move(*image));
    }
    return list;
}

std::optional<records::LocalGeneratedImage> ImagesFacet::lastGeneratedLocalImageValue() const {
    if (!model_.lastGeneratedLocalImage().isValid()) return std::nullopt;
    return imageFromVariant(model_.lastGeneratedLocalImage());
}

void ImagesFacet::publishLibrary(const std::vector<records::LocalGeneratedImage>& list,
                                 const std::optional<std::string>& lastID) {
    QVariantList published;
    for (const auto& image : list) published.push_back(toVariant(image.toJSON()));
    model_.setLocalGeneratedImages(published);
    QVariant last;
    for (const auto& image : list) {
        if (!lastID || image.id == *lastID) {
            last = toVariant(image.toJSON());
            break;
        }
    }
    model_.setLastGeneratedLocalImage(last);
}

void ImagesFacet::loadLocalGeneratedImages() {
    std::vector<records::LocalGeneratedImage> list;
    try {
        list = services_.localImageLibraryStore->load(ownerKey());
    } catch (const std::exception&) {
        workspace_.surfacePrivateMemoryAccessFailure(true);
        return;
    }
    publishLibrary(list, std::nullopt);
}

void ImagesFacet::reportUnreadableImage(const records::LocalGeneratedImage& image) {
    model_.setLocalImageGenerationMessage(
        toQString("Tolva could not unlock " + pngName(image.id) + ". The protected file was left untouched."));
    workspace_.surfacePrivateMemoryAccessFailure(false);
}

std::optional<std::string> ImagesFacet::generatedLocalImageData(const records::LocalGeneratedImage& image) {
    try {
        return services_.localImageLibraryStore->imageData(image, ownerKey());
    } catch (const std::exception&) {
        reportUnreadableImage(image);
        return std::nullopt;
    }
}

void ImagesFacet::unlockGeneratedLocalImage(const QVariantMap& value) {
    if (const auto image = imageFromVariant(value)) start(unlockGeneratedLocalImage(*image));
}

QCoro::Task<> ImagesFacet::unlockGeneratedLocalImage(records::LocalGeneratedImage image) {
    QByteArray bytes;
    auto read = [store = services_.localImageLibraryStore, image, owner = ownerKey()] {
        return QByteArray::fromStdString(store->imageData(image, owner));
    };
    try {
        bytes = co_await runOnWorker(std::move(read));
    } catch (const std::exception&) {
        reportUnreadableImage(image);
    }
    Q_EMIT generatedLocalImageUnlocked(toQString(image.id), bytes);
}

QCoro::Task<> ImagesFacet::openGeneratedLocalImage(records::LocalGeneratedImage image) {
    QPointer<ImagesFacet> self(this);
    const auto generation = previewGeneration_;
    const auto name = "tolva-preview-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString() + ".png";
    const auto url = previewFolder_ / name;
    // Nothing is written when the picture cannot be read: the read fails first.
    enum class Failed { none, reading, writing };
    struct Outcome {
        Failed failed = Failed::none;
        std::string error;
    };
    auto write = [store = services_.localImageLibraryStore, image, owner = ownerKey(), folder = previewFolder_, url] {
        Outcome outcome;
        std::string bytes;
        try {
            bytes = store->imageData(image, owner);
        } catch (const std::exception&) {
            outcome.failed = Failed::reading;
            return outcome;
        }
        try {
            // A folder only this user can enter, a file only this user can read.
            platform::createPrivateDirectories(folder);
            fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
            platform::writeFileAtomically(url, bytes);
        } catch (const std::exception& error) {
            outcome = {Failed::writing, error.what()};
        }
        return outcome;
    };
    const auto outcome = co_await runOnWorker(std::move(write));
    if (!self) co_return;
    if (generation != previewGeneration_) {
        // Locked while it was written: the decrypted copy goes with the others.
        std::error_code ignored;
        fs::remove(url, ignored);
        if (previews_.empty()) fs::remove_all(previewFolder_, ignored);
        co_return;
    }
    if (outcome.failed == Failed::reading) {
        reportUnreadableImage(image);
        co_return;
    }
    if (outcome.failed == Failed::writing) {
        model_.setLocalImageGenerationMessage(QStringLiteral("Tolva could not make the short-lived preview: ") +
                                              QString::fromStdString(outcome.error));
        co_return;
    }
    previews_.insert(url);
    openWithDefaultApplication(url);
    QTimer::singleShot(previewLifetime, this, [this, url] {
        std::error_code ignored;
        fs::remove(url, ignored);
        previews_.erase(url);
    });
}

void ImagesFacet::openGeneratedLocalImage(const QVariantMap& value) {
    if (const auto image = imageFromVariant(value)) start(openGeneratedLocalImage(*image));
}

void ImagesFacet::clearGeneratedImagePreviews() {
    ++previewGeneration_;
    std::error_code ignored;
    for (const auto& url : previews_) fs::remove(url, ignored);
    previews_.clear();
    fs::remove_all(previewFolder_, ignored);
}

QCoro::Task<> ImagesFacet::deleteGeneratedLocalImage(records::LocalGeneratedImage image) {
    QPointer<ImagesFacet> self(this);
    // A lock or sign-out meanwhile: the library it was for is no longer shown.
    const auto dropped = generationStop_.get_token();
    auto remove = [store = services_.localImageLibraryStore, id = image.id, owner = ownerKey()] {
        return store->deleteImage(id, owner);
    };
    std::vector<records::LocalGeneratedImage> updated;
    try {
        updated = co_await runOnWorker(std::move(remove));
    } catch (const std::exception& error) {
        if (self && !dropped.stop_requested()) {
            model_.setLocalImageGenerationMessage(
                toQString("Tolva could not delete " + pngName(image.id) + ": " + error.what()));
        }
        co_return;
    }
    if (!self || dropped.stop_requested()) co_return;
    const auto last = lastGeneratedLocalImageValue();
    if (last && last->id == image.id) {
        // The newest remaining picture replaces a deleted last one.
        publishLibrary(updated, std::nullopt);
    } else {
        const auto kept = model_.lastGeneratedLocalImage();
        publishLibrary(updated, std::nullopt);
        model_.setLastGeneratedLocalImage(kept);
    }

    auto bubbles = chat_.messagesValue();
    bool changed = false;
    for (auto& bubble : bubbles) {
        if (!bubble.localImages) continue;
        const auto before = bubble.localImages->size();
        std::erase_if(*bubble.localImages, [&](const auto& i) { return i.id == image.id; });
        if (bubble.localImages->size() != before) changed = true;
        if (bubble.localImages->empty()) bubble.localImages.reset();
    }
    if (changed) workspace_.publishMessages(std::move(bubbles));
    chat_.saveActiveLocalSessionIfNeeded();
    model_.setLocalImageGenerationMessage(toQString("Deleted " + pngName(image.id) + " from this device."));
    models_.refreshLocalStorageReport();
}

void ImagesFacet::deleteGeneratedLocalImage(const QVariantMap& value) {
    if (const auto image = imageFromVariant(value)) start(deleteGeneratedLocalImage(*image));
}

}  // namespace velmora::app
