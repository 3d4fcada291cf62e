#pragma once

// The compression of the command log in a build without libzstd (the WebAssembly build): a
// context is never made, so every sealed block stays plain, as it does when memory is short, and
// none is ever decompressed.
#include <cstddef>

struct ZSTD_CCtx;

#define ZSTD_COMPRESSBOUND(size) (size)

inline ZSTD_CCtx* ZSTD_createCCtx() { return nullptr; }
inline std::size_t ZSTD_freeCCtx(ZSTD_CCtx*) { return 0; }
inline std::size_t ZSTD_sizeof_CCtx(const ZSTD_CCtx*) { return 0; }
// Nothing here succeeds.
inline unsigned ZSTD_isError(std::size_t) { return 0; }
inline std::size_t ZSTD_compressBound(std::size_t size) { return size; }
inline std::size_t ZSTD_compressCCtx(ZSTD_CCtx*, void*, std::size_t, const void*, std::size_t,
                                     int) {
  return 0;
}
inline std::size_t ZSTD_decompress(void*, std::size_t, const void*, std::size_t) { return 0; }
