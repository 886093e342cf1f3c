// GCC 12 raises some warnings falsely once it has inlined the standard library's string and
// vector code at high optimisation: overlaps and sizes in a string copy that cannot happen
// (STRING_COPY), bounds of a short string's or a vector's storage (BOUNDS), the size of a store
// through a pointer it cannot follow (STORE_SIZE).
// KV_FALSE_WARNINGS_BEGIN(kind) and KV_FALSE_WARNINGS_END bracket the one statement that
// triggers them, for that kind only; other compilers see nothing.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#define KV_PRAGMA(x) _Pragma(#x)
#define KV_FALSE_WARNINGS_BEGIN(kind) KV_PRAGMA(GCC diagnostic push) KV_FALSE_WARNINGS_##kind
#define KV_FALSE_WARNINGS_END KV_PRAGMA(GCC diagnostic pop)
#define KV_FALSE_WARNINGS_STRING_COPY \
  KV_PRAGMA(GCC diagnostic ignored "-Wrestrict") KV_PRAGMA(GCC diagnostic ignored "-Wstringop-overflow")
#define KV_FALSE_WARNINGS_BOUNDS \
  KV_PRAGMA(GCC diagnostic ignored "-Warray-bounds") KV_PRAGMA(GCC diagnostic ignored "-Wstringop-overread")
#define KV_FALSE_WARNINGS_STORE_SIZE KV_PRAGMA(GCC diagnostic ignored "-Wstringop-overflow")
#else
#define KV_FALSE_WARNINGS_BEGIN(kind)
#define KV_FALSE_WARNINGS_END
#endif
