#include "app/chat/image_request.h"
#include "app/chat/model_output_cleanup.h"
#include "app/images/images_facet.h"

#include <QLocale>
#include <QPointer>
#include <QUuid>
#include <tuple>

#include "app/app_model.h"
#include "app/chat/chat_facet.h"
#include "app/json_variant.h"
#include "app/text_helpers.h"
#include "app/workspace/workspace_facet.h"
#include "platform/linux_wording.h"

namespace velmora::app {

namespace {

constexpr const char* kPlaceholderReply = "Making that locally...";
constexpr const char* kChatNegativePrompt = "low quality, blurry, distorted, extra fingers, text artifacts, watermark";
constexpr const char* kFallbackFailureReply = "The local image generation did not finish.";
constexpr std::size_t kDocumentsPerTurn = 5;

std::string newUUID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(); }

std::string lowered(std::string_view text) { return QString::fromUtf8(text.data(), text.size()).toLower().toStdString(); }

QString previewDate(const records::Date& date) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    const QLocale locale;
    return locale.toString(QDateTime::fromMSecsSinceEpoch(ms),
                           QStringLiteral("MMM d, ") + locale.timeFormat(QLocale::ShortFormat));
}

vault::LocalDataVaultDocument imageDocument(const records::LocalGeneratedImage& image) {
    const auto file = pngName(image.id);
    std::vector<std::string> lines{"Prompt: " + image.prompt};
    if (image.negativePrompt) lines.push_back("Negative prompt: " + *image.negativePrompt);
    if (!image.modelDisplayName.empty()) lines.push_back("Model: " + image.modelDisplayName);
    if (image.seed) lines.push_back("Seed: " + std::to_string(*image.seed));
    lines.push_back("Encrypted image record on this device: " + file);
    if (!image.laneTitle.empty()) lines.push_back("Lane: " + image.laneTitle);
    std::string body;
    for (const auto& line : lines) body += (body.empty() ? "" : "\n") + line;

    vault::LocalDataVaultDocument document;
    document.id = "generated-image-" + image.id;
    document.sourceID = "generated-images";
    document.sourceKind = vault::LocalDataVaultSourceKind::generatedImages;
    document.sourceTitle = "Local image library";
    document.title = image.prompt;
    document.subtitle = image.modelDisplayName.empty() ? std::string("Generated locally") : image.modelDisplayName;
    document.preview = "Generated " + previewDate(image.createdAt).toStdString() + " and encrypted as " + file + ".";
    document.body = std::move(body);
    document.tags = {"local", "image", "generated", image.modelDisplayName};
    document.updatedAt = image.createdAt;
    return document;
}

}  // namespace

QCoro::Task<> ImagesFacet::sendLocalImageRequest(std::string content, bool clearsDraftOnStart) {
    if (model_.phase() != AppModel::Phase::signedIn) {
        model_.setErrorMessage(QStringLiteral(
            "Image generation isn't available in the account-free workspace yet. You can keep chatting here."));
        co_return;
    }
    if (model_.selectedConversationSource() == QLatin1String("VELMORA") &&
        model_.selectedVelmoraReplyPath() == AppModel::VelmoraReplyPath::velmoraTolva) {
        model_.setSelectedConversationSource(QStringLiteral("PRIVATE_TOLVA"));
        model_.setSelectedVelmoraReplyPath(AppModel::VelmoraReplyPath::localTolva);
    }
    chat_.ensureActiveLocalSessionID();
    const auto timestamp = records::iso8601Text(records::currentDate());
    const auto userID = newUUID();
    const auto replyID = newUUID();
    if (clearsDraftOnStart) model_.setDraft(QString());

    model_.setIsSendingMessage(true);
    workspace_.pendingRetryContent = content;
    chat_.setRecoveryState(std::nullopt);
    model_.setErrorMessage(QString());
    model_.setAssistantWarning(QString());
    model_.setActiveThinkingSummary(QString());
    model_.setActiveThinkingHighlights({});
    auto bubbles = chat_.messagesValue();
    for (const auto& [id, role, text] : {std::tuple{userID, records::BubbleRole::user, content},
                                         std::tuple{replyID, records::BubbleRole::assistant, std::string(kPlaceholderReply)}}) {
        records::ChatBubble bubble;
        bubble.id = id;
        bubble.role = role;
        bubble.text = text;
        bubble.timestamp = timestamp;
        bubbles.push_back(std::move(bubble));
    }
    workspace_.publishMessages(std::move(bubbles));
    chat_.saveActiveLocalSessionIfNeeded();

    // Writes the final reply into the placeholder, wherever it now stands; none when it is gone.
    const auto finishReply = [this, replyID](const std::string& text,
                                             std::optional<records::LocalGeneratedImage> image) {
        auto current = chat_.messagesValue();
        for (auto& bubble : current) {
            if (bubble.id != replyID) continue;
            bubble.text = chat::cleanedLocalModelAnswerText(text);
            if (image) bubble.localImages = std::vector{*image};
            workspace_.publishMessages(std::move(current));
            return;
        }
    };

    if (!status_.isReady()) {
        model_.setIsSendingMessage(false);
        const auto name = shownImageModelName(inference::LocalImageModelDescriptor::recommended());
        model_.setLocalImageGenerationMessage(toQString("Download " + name + " first, then ask Tolva to make images."));
        finishReply(platform::linuxWording("I can make that locally once an image model is installed. Open Models and "
                                           "download {}. After that, ask me the same thing and I will save the image "
                                           "only inside this Mac workspace.",
                                           {name}),
                    std::nullopt);
        model_.setSelectedTab(AppModel::SignedInTab::models);
        chat_.saveActiveLocalSessionIfNeeded();
        co_return;
    }

    const auto prior = lastGeneratedLocalImageValue();
    QPointer<ImagesFacet> self(this);
    co_await generateLocalImage(toQString(content), QString::fromUtf8(kChatNegativePrompt));
    if (!self) co_return;
    model_.setIsSendingMessage(false);

    const auto image = lastGeneratedLocalImageValue();
    if (image && (!prior || prior->id != image->id)) {
        std::string duration;
        if (image->duration) duration = " in " + QString::number(*image->duration, 'f', 1).toStdString() + "s";
        finishReply("Made this locally with " + image->modelDisplayName + duration +
                        " and saved it to your local image library. I can reference it later in this private workspace.",
                    image);
        model_.setProviderLabel(QStringLiteral("Local image"));
        const auto& warnings = workspace_.hooks().assistantWarnings;
        model_.setAssistantWarning(warnings ? warnings(workspace_.soloThreadId.has_value()) : QString());
        chat_.saveActiveLocalSessionIfNeeded();
        co_return;
    }
    const auto message = model_.localImageGenerationMessage();
    finishReply(message.isEmpty() ? std::string(kFallbackFailureReply) : message.toStdString(), std::nullopt);
    chat_.saveActiveLocalSessionIfNeeded();
}

std::vector<vault::LocalDataVaultDocument> ImagesFacet::recentGeneratedImageDocuments(std::string_view text) const {
    if (model_.localGeneratedImages().isEmpty()) return {};
    const auto lower = lowered(text);
    bool wanted = chat::detectsLocalImageRequest(text);
    for (const char* word : {"image", "picture", "visual", "drawing", "generated"}) {
        wanted = wanted || lower.find(word) != std::string::npos;
    }
    wanted = wanted || model_.selectedConversationSource() == QLatin1String("PRIVATE_TOLVA");
    if (!wanted) return {};
    std::vector<vault::LocalDataVaultDocument> documents;
    for (const auto& image : localGeneratedImagesValue()) {
        if (documents.size() == kDocumentsPerTurn) break;
        documents.push_back(imageDocument(image));
    }
    return documents;
}

}  // namespace velmora::app
