#include "inference/channel/channel_peer.h"

namespace velmora::inference {

ChannelPeer::ChannelPeer(UniqueFd socket) : socket_(std::make_shared<FrameSocket>(std::move(socket))) {}

ChannelPeer::~ChannelPeer() {
    close();
    if (!reader_.joinable()) return;
    // The reader keeps its own share of the socket, so it can finish on its own.
    if (reader_.get_id() == std::this_thread::get_id()) {
        reader_.detach();
    } else {
        reader_.join();
    }
}

void ChannelPeer::start(FrameHandler onFrame, EndHandler onEnd) {
    reader_ = std::thread([socket = socket_, onFrame = std::move(onFrame), onEnd = std::move(onEnd)] {
        while (auto frame = socket->receive()) onFrame(std::move(*frame));
        onEnd();
    });
}

bool ChannelPeer::send(std::string_view frame, std::span<const int> descriptors) {
    return socket_->send(frame, descriptors);
}

void ChannelPeer::close() noexcept { socket_->shutdown(); }

int ChannelPeer::fd() const noexcept { return socket_->fd(); }

}  // namespace velmora::inference
