#include "storage/hugging_face_access_token_store.h"
#include "app/models/models_facet.h"

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/json_variant.h"
#include "app/worker.h"
#include "assistant/text.h"

namespace velmora::app {

namespace {

constexpr std::string_view kTokenPrefix = storage::HuggingFaceAccessTokenStore::kAccessTokenPrefix;


bool isGated(const inference::LocalModelDescriptor& d) {
    return d.downloadAccess == inference::LocalModelDownloadAccess::gatedHuggingFace;
}

std::string_view trimmed(std::string_view text, std::string_view characters) {
    const auto first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

constexpr std::string_view kBlanks = " \t\n\r\v\f";

}  // namespace

QString ModelsFacet::accessTokenPrefix() const {
    return QString::fromLatin1(kTokenPrefix.data(), static_cast<qsizetype>(kTokenPrefix.size()));
}

void ModelsFacet::publishAccessStates() {
    QVariantMap published;
    for (const auto& [id, value] : access_) published.insert(toQString(id), modelAccessStateValue(value.first, value.second));
    model_.setModelAccessStates(published);
}

void ModelsFacet::setAccessState(const std::string& id, ModelAccessState state, const QString& reason) {
    access_[id] = {state, reason};
    publishAccessStates();
}

void ModelsFacet::clearAccessStates() {
    access_.clear();
    publishAccessStates();
}

ModelAccessState ModelsFacet::accessState(const inference::LocalModelDescriptor& descriptor) const {
    if (!isGated(descriptor)) return ModelAccessState::notRequired;
    if (!model_.hasHuggingFaceAccessToken()) return ModelAccessState::needsToken;
    const auto found = access_.find(descriptor.id);
    return found == access_.end() ? ModelAccessState::unknown : found->second.first;
}

QCoro::Task<> ModelsFacet::refreshModelAccess(inference::LocalModelDescriptor descriptor, bool force) {
    const auto id = descriptor.id;
    if (!isGated(descriptor)) {
        setAccessState(id, ModelAccessState::notRequired);
        co_return;
    }
    if (!model_.hasHuggingFaceAccessToken()) {
        setAccessState(id, ModelAccessState::needsToken);
        co_return;
    }
    const auto current = accessState(descriptor);
    if (!force && (current == ModelAccessState::checking || current == ModelAccessState::approved)) co_return;
    setAccessState(id, ModelAccessState::checking);

    QPointer<ModelsFacet> self(this);
    const auto tokenStoreFailed = [&](const std::exception& error) {
        model_.setHasHuggingFaceAccessToken(false);
        access_.clear();
        setAccessState(id, ModelAccessState::needsToken);
        if (force) model_.setErrorMessage(toQString(std::string(error.what())));
    };
    std::optional<std::string> token;
    try {
        auto tokens = services_.huggingFaceAccessTokenStore;
        auto work = runOnWorker([tokens] { return tokens->loadToken(); });
        token = co_await work;
    } catch (const storage::HuggingFaceAccessTokenStoreError& error) {
        if (!self) co_return;
        tokenStoreFailed(error);
        co_return;
    } catch (const std::exception& error) {
        if (!self) co_return;
        setAccessState(id, ModelAccessState::unavailable, toQString(std::string(error.what())));
        co_return;
    }
    if (!self) co_return;
    if (!token || token->empty()) {
        model_.setHasHuggingFaceAccessToken(false);
        clearAccessStates();
        model_.setErrorMessage(toQString("The saved Hugging Face token is missing. Paste a fresh token that starts with " +
                                         std::string(kTokenPrefix) + " to use gated Gemma."));
        co_return;
    }
    try {
        auto downloads = services_.modelDownloadService;
        auto work = runOnWorker([downloads, descriptor, token] { return downloads->checkAccess(descriptor, token); });
        const auto result = co_await work;
        if (!self) co_return;
        switch (result.kind) {
            case models::ModelAccessCheckResult::Kind::approved: setAccessState(id, ModelAccessState::approved); break;
            case models::ModelAccessCheckResult::Kind::gated: setAccessState(id, ModelAccessState::gated); break;
            case models::ModelAccessCheckResult::Kind::unexpectedResponse:
                if (result.statusCode) {
                    setAccessState(id, ModelAccessState::unavailable,
                                   toQString("Could not verify access right now. Hugging Face returned HTTP " +
                                             std::to_string(*result.statusCode) + "."));
                } else {
                    setAccessState(id, ModelAccessState::unavailable);
                }
                break;
        }
    } catch (const std::exception& error) {
        if (!self) co_return;
        setAccessState(id, ModelAccessState::unavailable, toQString(std::string(error.what())));
    }
}

QCoro::Task<> ModelsFacet::refreshOfficialModelAccessIfNeeded(bool force) {
    QPointer<ModelsFacet> self(this);
    // A newer re-check, or a cancel, ends this one.
    const auto generation = ++accessRefreshGeneration_;
    for (const auto& d : officialIOSLocalModels()) {
        if (!isGated(d)) continue;
        co_await refreshModelAccess(d, force);
        if (!self || accessRefreshGeneration_ != generation) co_return;
    }
}

std::string ModelsFacet::normalizedHuggingFaceToken(std::string_view text) {
    auto token = trimmed(text, kBlanks);
    if (token.size() >= 7 && assistant::text::lowercased(std::string(token.substr(0, 7))) == "bearer ") {
        token = trimmed(token.substr(7), kBlanks);
    }
    return std::string(trimmed(token, "\"'` "));
}

bool ModelsFacet::looksLikeHuggingFaceToken(std::string_view text) {
    const auto token = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (!token.startsWith(QString::fromLatin1(kTokenPrefix.data(), kTokenPrefix.size())) || token.size() < 20) return false;
    for (const auto ch : token.toUcs4()) {
        const auto c = static_cast<char32_t>(ch);
        if (c != U'_' && !QChar::isLetterOrNumber(c)) return false;
    }
    return true;
}

void ModelsFacet::saveHuggingFaceAccessToken(const QString& input) {
    const auto token = normalizedHuggingFaceToken(input.toStdString());
    if (token.empty()) {
        model_.setErrorMessage(toQString("Paste the token from Hugging Face first. It should start with " +
                                         std::string(kTokenPrefix) + "."));
        return;
    }
    if (!looksLikeHuggingFaceToken(token)) {
        model_.setErrorMessage(toQString("That does not look like a Hugging Face token. Use a read token from " +
                                         huggingFaceTokensURL().toStdString() + "; it should start with " + std::string(kTokenPrefix) + "."));
        return;
    }
    try {
        services_.huggingFaceAccessTokenStore->saveToken(token);
    } catch (const std::exception& error) {
        // Saving replaces the old item first: a failed write may have removed the token that
        // worked, so the flag follows what the keychain now holds.
        bool stillStored = false;
        try {
            const auto kept = services_.huggingFaceAccessTokenStore->loadToken();
            stillStored = kept && !kept->empty();
        } catch (const std::exception&) {
        }
        if (!stillStored && model_.hasHuggingFaceAccessToken()) {
            model_.setHasHuggingFaceAccessToken(false);
            clearAccessStates();
        }
        model_.setErrorMessage(toQString(std::string(error.what())));
        return;
    }
    model_.setHasHuggingFaceAccessToken(true);
    clearAccessStates();
    model_.setErrorMessage(QString());
    start(refreshOfficialModelAccessIfNeeded(true));
}

void ModelsFacet::clearHuggingFaceAccessToken() {
    try {
        services_.huggingFaceAccessTokenStore->clearToken();
    } catch (const std::exception& error) {
        model_.setErrorMessage(toQString(std::string(error.what())));
        return;
    }
    model_.setHasHuggingFaceAccessToken(false);
    clearAccessStates();
    model_.setErrorMessage(QString());
}

}  // namespace velmora::app
