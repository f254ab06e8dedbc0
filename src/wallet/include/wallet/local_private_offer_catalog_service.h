#pragma once
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

#include "account/account_http_session.h"
#include "wallet/local_private_offer_catalog.h"

namespace velmora::wallet {

// Refusals of a catalog download; what() is the fixed sentence shown to the user.
class LocalPrivateOfferCatalogError final : public std::runtime_error {
public:
    enum class Kind { httpFailure, invalidResponse, responseTooLarge, incompatibleCatalog, privacyBoundaryChanged };

    static LocalPrivateOfferCatalogError httpFailure(int status);
    static LocalPrivateOfferCatalogError invalidResponse();
    static LocalPrivateOfferCatalogError responseTooLarge();
    static LocalPrivateOfferCatalogError incompatibleCatalog();
    static LocalPrivateOfferCatalogError privacyBoundaryChanged();

    Kind kind() const noexcept { return kind_; }
    int status() const noexcept { return status_; }
    friend bool operator==(const LocalPrivateOfferCatalogError& a, const LocalPrivateOfferCatalogError& b) {
        return a.kind_ == b.kind_ && a.status_ == b.status_;
    }

private:
    LocalPrivateOfferCatalogError(Kind kind, int status, const std::string& message);
    Kind kind_;
    int status_;
};

// Downloads the one generic offer catalog: a GET that names nothing about the user, over
// its own session (https only, no redirects followed, no cookies, no cache, 10-second
// time-outs, the body capped at 512,000 bytes while it arrives). Keeps only safe offers.
class LocalPrivateOfferCatalogService final {
public:
    static constexpr std::string_view kDefaultCatalogURL =
        "https://offers.velmora.app/api/partners/velmora-local/catalog";
    static constexpr std::size_t kMaximumResponseBytes = 512'000;
    static constexpr std::size_t kMaximumOffers = 50;
    // However slowly the bytes arrive, a read ends after this.
    static constexpr std::chrono::milliseconds kWholeExchangeLimit{60'000};

    explicit LocalPrivateOfferCatalogService(std::string catalogURL = std::string(kDefaultCatalogURL),
                                             std::optional<std::filesystem::path> testCertificateAuthorityFile = {},
                                             std::chrono::milliseconds wholeExchange = kWholeExchangeLimit);

    // Throws LocalPrivateOfferCatalogError, or the transport's account::AccountTransportError
    // unchanged (offline, time-out, TLS, stop).
    LocalPrivateOfferCatalog fetchCatalog(std::stop_token stop = {}) const;

    static bool isSafeOffer(const LocalPrivateOffer& offer);

private:
    std::shared_ptr<const account::AccountHTTPSession> session_;
    std::string catalogURL_;
};

}  // namespace velmora::wallet
