// Whether this build runs under LeakSanitizer (KOSA_LEAK_CHECKED), and its
// interface when it does.  LeakSanitizer looks for pointers to the heap only
// in memory it knows, so memory mapped by hand that holds such pointers must
// be registered with it.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define KOSA_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define KOSA_LEAK_CHECKED 1
#endif
#endif
#ifdef KOSA_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

// Whether this build runs under AddressSanitizer (KOSA_ADDRESS_CHECKED): the
// state then marks the unused ends of its arrays' slots unaddressable.
#if defined(__SANITIZE_ADDRESS__)
#define KOSA_ADDRESS_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOSA_ADDRESS_CHECKED 1
#endif
#endif
#ifdef KOSA_ADDRESS_CHECKED
#include <sanitizer/asan_interface.h>
#endif
