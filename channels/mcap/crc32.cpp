// Eight table look-ups per eight bytes ("slicing by 8"): a chunk of telemetry is checked at
// memory speed rather than a byte per step.
#include "channels/crc32.h"

#include <array>
#include <cstddef>

namespace torvane {
namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;
constexpr std::size_t kSlices = 8;

using Tables = std::array<std::array<std::uint32_t, 256>, kSlices>;

// Table 0 holds the register after one byte's eight shifts; table n holds that same result carried
// on through n zero bytes.
constexpr Tables MakeTables() {
    Tables tables{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? (crc >> 1) ^ kPolynomial : crc >> 1;
        tables[0][byte] = crc;
    }
    for (std::size_t slice = 1; slice < kSlices; ++slice) {
        for (std::size_t byte = 0; byte < 256; ++byte) {
            const std::uint32_t previous = tables[slice - 1][byte];
            tables[slice][byte] = (previous >> 8) ^ tables[0][previous & 0xFFu];
        }
    }
    return tables;
}

constexpr Tables kTables = MakeTables();

// Through unsigned char, since a negative char would sign-extend and spoil the table index.
std::uint32_t Byte(const char* at, std::size_t i) {
    return static_cast<unsigned char>(at[i]);
}

} // namespace

void Crc32::Update(std::string_view bytes) {
    std::uint32_t crc = state_;
    const char* at = bytes.data();
    std::size_t left = bytes.size();
    while (left >= kSlices) {
        // The register folds into the first four bytes, assembled low byte first whatever the
        // host's byte order. Byte 0 has seven bytes after it and so uses table 7; byte 7 uses
        // table 0.
        const std::uint32_t low =
            crc ^ (Byte(at, 0) | Byte(at, 1) << 8 | Byte(at, 2) << 16 | Byte(at, 3) << 24);
        crc = kTables[7][low & 0xFFu] ^ kTables[6][(low >> 8) & 0xFFu] ^
              kTables[5][(low >> 16) & 0xFFu] ^ kTables[4][low >> 24] ^ kTables[3][Byte(at, 4)] ^
              kTables[2][Byte(at, 5)] ^ kTables[1][Byte(at, 6)] ^ kTables[0][Byte(at, 7)];
        at += kSlices;
        left -= kSlices;
    }
    // The tail goes bytewise: 19 bytes take two rounds of eight and three steps here. The state is
    // stored uninverted so another Update can carry on from it.
    for (std::size_t i = 0; i < left; ++i)
        crc = (crc >> 8) ^ kTables[0][(crc ^ Byte(at, i)) & 0xFFu];
    state_ = crc;
}

} // namespace torvane
