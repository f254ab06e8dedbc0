#pragma once
#include <sys/types.h>

#include <filesystem>

#include "inference/channel/unique_fd.h"

// Where the service listens and who may talk to whom.
namespace velmora::inference {

// Folder of the service's socket: $XDG_RUNTIME_DIR, else a private folder "run" under the
// application's cache folder. Created 0700 when missing; refused unless it is a folder of this
// user that nobody else may enter.
std::filesystem::path serviceSocketFolder();
// serviceSocketFolder() / the service's name.
std::filesystem::path serviceSocketPath();

struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = 0;
};
// SO_PEERCRED of a connected AF_UNIX socket; throws std::system_error.
PeerCredentials peerCredentials(int socket);

// A listening SOCK_SEQPACKET socket bound at path; a stale socket left there is replaced.
UniqueFd listenAt(const std::filesystem::path& path);
// A SOCK_SEQPACKET connection to path; an invalid fd when nobody listens there.
UniqueFd connectTo(const std::filesystem::path& path);

}  // namespace velmora::inference
