// CRC-32 (the IEEE polynomial, as zlib and PNG compute it), to find a torn or damaged record.
#pragma once

#include <cstddef>
#include <cstdint>

// Chained as zlib's crc32: Crc32(b, n, Crc32(a, m)) is the CRC of a followed by b.
uint32_t Crc32(const void* data, std::size_t size, uint32_t previous = 0);
