#pragma once
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <thread>

#include "inference/channel/frame_socket.h"

namespace velmora::inference {

// One end of a channel connection: a reader thread hands every incoming frame to the frame
// handler and, once, tells the end handler that the connection is over (peer closed, peer
// died, or close() here). Handlers run on the reader thread.
class ChannelPeer final {
public:
    using FrameHandler = std::function<void(ReceivedFrame)>;
    using EndHandler = std::function<void()>;

    explicit ChannelPeer(UniqueFd socket);
    ~ChannelPeer();   // closes and waits for the reader, unless called from a handler
    ChannelPeer(const ChannelPeer&) = delete;
    ChannelPeer& operator=(const ChannelPeer&) = delete;

    void start(FrameHandler onFrame, EndHandler onEnd);
    bool send(std::string_view frame, std::span<const int> descriptors = {});
    void close() noexcept;
    int fd() const noexcept;

private:
    std::shared_ptr<FrameSocket> socket_;
    std::thread reader_;
};

}  // namespace velmora::inference
