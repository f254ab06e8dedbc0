#pragma once

namespace velmora::platform {

// Keeps large buffers (whole protected documents, model metadata) in the heap between
// uses instead of returning them to the kernel after each one: on some virtual machines
// every fresh page costs microseconds, which would dominate reading a 10 MB document.
// Call once at the start of a program.
void configureProcessMemory();

}  // namespace velmora::platform
