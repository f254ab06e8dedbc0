#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lifecontext/mail_metadata_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace std::chrono;
    namespace mail = velmora::lifecontext::mail_metadata;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const velmora::lifecontext::Date now{sys_days(year(2026) / 3 / 12)};
    const auto headers = mail::mboxHeaders(text);
    (void)mail::interactions(headers, false, now);
    (void)mail::interactions(headers, true, now);
    return 0;
}
