#include "inference/private_inference_progress_receiver.h"

#include <gtest/gtest.h>

#include <deque>

namespace velmora::inference {
namespace {

// Work posted to the stand-in main thread waits until the test runs it.
struct PostedWork {
    std::deque<std::function<void()>> queue;
    PrivateInferenceProgressReceiver::Executor executor() {
        return [this](std::function<void()> work) { queue.push_back(std::move(work)); };
    }
    void runAll() {
        while (!queue.empty()) {
            auto work = std::move(queue.front());
            queue.pop_front();
            work();
        }
    }
};

TEST(PrivateInferenceProgressReceiver, DeliversBoundedUpdatesToTheRegisteredHandlerOnTheMainThread) {
    PostedWork main;
    PrivateInferenceProgressReceiver receiver(main.executor());
    std::vector<std::string> seen;
    receiver.registerHandler("A", [&](const std::string& text) { seen.push_back("A:" + text.substr(0, 8)); });

    const std::string exact(524288, 'x');
    std::string multibyte;
    while (multibyte.size() < 524288) multibyte += "\u00e9";   // under the limit in characters, over it in bytes
    multibyte += "\u00e9";
    receiver.inferenceDidUpdate("A", "first");
    receiver.inferenceDidUpdate("A", exact);
    receiver.inferenceDidUpdate("A", exact + "y");
    receiver.inferenceDidUpdate("A", multibyte);
    receiver.inferenceDidUpdate("B", "nobody listens");
    EXPECT_TRUE(seen.empty());   // nothing runs on the caller's thread
    main.runAll();
    EXPECT_EQ(seen, (std::vector<std::string>{"A:first", "A:xxxxxxxx"}));

    // Replacing and removing handlers.
    seen.clear();
    receiver.registerHandler("A", [&](const std::string& text) { seen.push_back("A2:" + text); });
    receiver.inferenceDidUpdate("A", "second");
    receiver.removeHandler("A");
    receiver.inferenceDidUpdate("A", "after removal");
    receiver.removeHandler("missing");
    main.runAll();
    EXPECT_EQ(seen, (std::vector<std::string>{"A2:second"}));
}

}  // namespace
}  // namespace velmora::inference
