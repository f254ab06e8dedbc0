#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lifecontext/vcard_contacts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& card : velmora::lifecontext::vcard::parse(text)) (void)velmora::lifecontext::vcard::contextPerson(card);
    return 0;
}
