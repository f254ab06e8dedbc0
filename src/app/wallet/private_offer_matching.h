#pragma once
// Included before any Qt header and compiled apart from Qt: the matcher names an operation
// "signals", which Qt defines as a keyword.
#include <vector>

#include "wallet/local_private_offer_matcher.h"

namespace velmora::app {

// The wallet facet's latest offer search.
struct PrivateOfferResults {
    std::vector<wallet::LocalPrivateOfferMatch> matches;
    wallet::LocalPrivateOfferSignalSnapshot snapshot;
};

wallet::LocalPrivateOfferSignalSnapshot privateOfferSignals(const vault::LocalDataVault* vault);

}  // namespace velmora::app
