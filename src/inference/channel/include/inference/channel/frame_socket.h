#pragma once
#include <cstddef>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "inference/channel/unique_fd.h"

// One message of the inference channel is one JSON frame on a connected AF_UNIX SOCK_SEQPACKET
// socket. A frame larger than one record travels as several records, each starting with a
// byte that says whether more follow, so that the default socket buffers suffice; file
// handles ride on the frame's first record as SCM_RIGHTS.
namespace velmora::inference {

inline constexpr std::size_t kFrameRecordPayloadBytes = 60 * 1024;
// Any frame whose payloads respect the channel limits fits, even with every byte escaped.
inline constexpr std::size_t kMaxFrameBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kMaxFrameDescriptors = 4;

struct ReceivedFrame {
    enum class Status {
        complete,   // text holds the whole frame
        oversized,  // the frame exceeded kMaxFrameBytes; text holds what came before the limit
        malformed,  // a record broke the framing (cut short, too many descriptors, bad flag byte)
    };
    Status status = Status::complete;
    std::string text;
    std::vector<UniqueFd> descriptors;
};

class FrameSocket final {
public:
    explicit FrameSocket(UniqueFd socket) : socket_(std::move(socket)) {}

    // Sends one frame; safe from several threads. False when the peer is gone.
    bool send(std::string_view frame, std::span<const int> descriptors = {});
    // Blocks for the next frame; nullopt once the connection has ended.
    std::optional<ReceivedFrame> receive();
    // Ends the connection both ways; a blocked receive() returns nullopt.
    void shutdown() noexcept;
    int fd() const noexcept { return socket_.get(); }

private:
    UniqueFd socket_;
    std::mutex sendMutex_;
};

// A connected SOCK_SEQPACKET pair (close-on-exec), for tests and in-process use.
std::pair<UniqueFd, UniqueFd> seqpacketPair();

}  // namespace velmora::inference
