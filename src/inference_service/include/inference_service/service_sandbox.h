#pragma once
#include <filesystem>

namespace velmora::inference_service {

// Confines the calling process (and every thread it starts afterwards). Files: Landlock limits
// access by path to `ownFolder` and what lies beneath it (read and write); descriptors already held
// stay usable. Where the
// kernel has no Landlock, one line on standard error says so and the rest still applies. System
// calls: a seccomp filter lets no socket of any family but AF_UNIX be created, and no io_uring,
// which could create one behind the filter's back; no program can be started (execve), no other
// process traced or read (ptrace, process_vm_*), and no socket connected: the service only
// accepts. Each refusal is EACCES. Throws std::system_error when the sandbox cannot be set up.
void installServiceSandbox(const std::filesystem::path& ownFolder);

}  // namespace velmora::inference_service
