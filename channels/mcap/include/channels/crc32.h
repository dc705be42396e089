// The CRC-32 of zlib, PNG and MCAP (reflected polynomial 0xEDB88320), computed in steps.
#pragma once

#include <cstdint>
#include <string_view>

namespace torvane {

class Crc32 {
public:
    void Update(std::string_view bytes);
    std::uint32_t Value() const { return ~state_; }

    static std::uint32_t Of(std::string_view bytes) {
        Crc32 crc;
        crc.Update(bytes);
        return crc.Value();
    }

private:
    std::uint32_t state_ = 0xFFFFFFFFu;
};

} // namespace torvane
