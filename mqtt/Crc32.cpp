/*
 * Computes a CRC-32 a byte at a time from a table built on the first call.
 */
#include "mqtt/Crc32.h"

#include <array>

namespace {

std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

} // namespace

uint32_t Crc32(const void* data, std::size_t size, uint32_t previous) {
    static const std::array<uint32_t, 256> table = MakeTable();
    const auto* p = static_cast<const unsigned char*>(data);
    // Undoes the final inversion of the call that gave previous, so the sum goes on; 0 starts from
    // all ones.
    uint32_t c = previous ^ 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}
