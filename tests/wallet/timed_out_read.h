#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "account/api_client_error.h"

namespace velmora::wallet::test {

// A read over a server that trickles its answer: it ends at the limit of the whole exchange,
// long before the answer would have, as the loading system's time-out with its own sentence.
template <class Result>
void expectTimedOut(std::future<Result>& read) {
    ASSERT_EQ(read.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    try {
        read.get();
        ADD_FAILURE() << "a trickled answer was read whole";
    } catch (const account::AccountTransportError& error) {
        EXPECT_EQ(error.kind(), account::AccountTransportError::Kind::timedOut);
        EXPECT_STREQ(error.what(), "The request timed out.");
    }
}

}  // namespace velmora::wallet::test
