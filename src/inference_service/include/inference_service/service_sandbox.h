#pragma once

namespace velmora::inference_service {

// Loads the service's seccomp filter into the calling process (and every thread it starts
// afterwards): no socket of any family but AF_UNIX can be created, and no io_uring, which
// could create one behind the filter's back; no program can be started (execve), no other
// process traced or read (ptrace, process_vm_*), and no socket connected: the service only
// accepts. Each is refused with EACCES. Throws std::system_error when it cannot be loaded.
void installServiceSandbox();

}  // namespace velmora::inference_service
