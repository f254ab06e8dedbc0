#include "platform/process_memory.h"

#include <malloc.h>

namespace velmora::platform {

void configureProcessMemory() {
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
}

void keepHeapPausesShort() { mallopt(M_MXFAST, 0); }

}  // namespace velmora::platform
