#pragma once

// 1 when the program is built with AddressSanitizer, whichever compiler built it: gcc says so
// with __SANITIZE_ADDRESS__, clang 14 only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef VELMORA_ADDRESS_SANITIZER
#define VELMORA_ADDRESS_SANITIZER 0
#endif
