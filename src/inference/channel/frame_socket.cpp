#include "inference/channel/frame_socket.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace velmora::inference {
namespace {

constexpr char kMoreFollows = 'M';
constexpr char kLastRecord = 'E';

bool sendRecord(int fd, char flag, std::string_view payload, std::span<const int> descriptors) {
    iovec parts[2] = {{&flag, 1}, {const_cast<char*>(payload.data()), payload.size()}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = payload.empty() ? 1 : 2;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFrameDescriptors)] = {};
    if (!descriptors.empty()) {
        if (descriptors.size() > kMaxFrameDescriptors) return false;
        const std::size_t bytes = sizeof(int) * descriptors.size();
        message.msg_control = control;
        message.msg_controllen = CMSG_SPACE(bytes);
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(bytes);
        std::memcpy(CMSG_DATA(header), descriptors.data(), bytes);
    }
    for (;;) {
        if (::sendmsg(fd, &message, MSG_NOSIGNAL) >= 0) return true;
        if (errno != EINTR) return false;
    }
}

void takeDescriptors(msghdr& message, std::vector<UniqueFd>& into) {
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
        const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
            into.emplace_back(fd);
        }
    }
}

}  // namespace

bool FrameSocket::send(std::string_view frame, std::span<const int> descriptors) {
    std::lock_guard lock(sendMutex_);
    std::size_t offset = 0;
    do {
        const std::size_t size = std::min(kFrameRecordPayloadBytes, frame.size() - offset);
        const bool last = offset + size == frame.size();
        if (!sendRecord(socket_.get(), last ? kLastRecord : kMoreFollows, frame.substr(offset, size),
                        offset == 0 ? descriptors : std::span<const int>{})) {
            return false;
        }
        offset += size;
    } while (offset < frame.size());
    return true;
}

std::optional<ReceivedFrame> FrameSocket::receive() {
    ReceivedFrame frame;
    std::string record(kFrameRecordPayloadBytes + 1, '\0');
    bool first = true;
    for (;;) {
        iovec part{record.data(), record.size()};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFrameDescriptors)] = {};
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        const ssize_t received = ::recvmsg(socket_.get(), &message, MSG_CMSG_CLOEXEC);
        if (received < 0 && errno == EINTR) continue;
        if (received <= 0) return std::nullopt;   // end of stream or a dead connection
        const std::size_t descriptorsBefore = frame.descriptors.size();
        takeDescriptors(message, frame.descriptors);
        const bool cutShort = (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0;
        const bool lateDescriptors = !first && frame.descriptors.size() != descriptorsBefore;
        const char flag = record[0];
        if (cutShort || lateDescriptors || (flag != kMoreFollows && flag != kLastRecord)) {
            frame.status = ReceivedFrame::Status::malformed;
        }
        const std::string_view payload(record.data() + 1, static_cast<std::size_t>(received) - 1);
        if (frame.status == ReceivedFrame::Status::complete) {
            if (frame.text.size() + payload.size() > kMaxFrameBytes) {
                frame.status = ReceivedFrame::Status::oversized;
            } else {
                frame.text.append(payload);
            }
        }
        first = false;
        if (flag != kMoreFollows) return frame;
    }
}

void FrameSocket::shutdown() noexcept { ::shutdown(socket_.get(), SHUT_RDWR); }

std::pair<UniqueFd, UniqueFd> seqpacketPair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
        throw std::system_error(errno, std::generic_category(), "socketpair");
    }
    return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

}  // namespace velmora::inference
