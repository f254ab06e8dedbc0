#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lifecontext/calendar_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace std::chrono;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const velmora::lifecontext::Date now{sys_days(year(2026) / 3 / 12)};
    (void)velmora::lifecontext::calendar_files::parse(text, "Fuzz", now - days(7), now + days(14), now - days(365));
    return 0;
}
