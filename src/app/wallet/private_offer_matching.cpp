#include "private_offer_matching.h"

namespace velmora::app {

wallet::LocalPrivateOfferSignalSnapshot privateOfferSignals(const vault::LocalDataVault* vault) {
    return wallet::LocalPrivateOfferMatcher::signals(vault);
}

}  // namespace velmora::app
