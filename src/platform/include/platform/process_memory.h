#pragma once

namespace velmora::platform {

// Keeps large buffers (whole protected documents, model metadata) in the heap between
// uses instead of returning them to the kernel after each one: on some virtual machines
// every fresh page costs microseconds, which would dominate reading a 10 MB document.
// Call once at the start of a program.
void configureProcessMemory();

// Small freed blocks go back to the heap's bins at once instead of piling up to be merged in
// one go. That merge holds the heap's lock, and a worker freeing a large encode's blocks held
// up the main thread's allocations, and so its frames, for over 100 ms. Call once at the start
// of a program with a user interface.
void keepHeapPausesShort();

}  // namespace velmora::platform
