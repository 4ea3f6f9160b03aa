/*
 * Builds a whole ZIP archive in memory as one string. stored_zip walks the map in name order,
 * appending each local header with its data to one buffer and the matching directory entry to a
 * second, which follows the last file before the end record. crc32 supplies the checksum that both
 * headers repeat.
 */
#pragma once
// A stored (uncompressed) ZIP archive of named files, for the tests.
#include <cstdint>
#include <map>
#include <string>

namespace dorvex_engine::fixtures {

inline std::uint32_t crc32(const std::string& s) {
    std::uint32_t c = 0xFFFFFFFFu;
    // Read as unsigned char, so a byte above 0x7F can't sign-extend into the upper bits of c.
    for (unsigned char b : s) {
        c ^= b;
        // 0u - (c & 1u) is a mask: all ones when the low bit is set, so the polynomial is XORed
        // in, else zero.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

inline std::string stored_zip(const std::map<std::string, std::string>& files) {
    // Low byte first, whatever the host's byte order: 0x04034b50 through u32 comes out as 50 4B 03
    // 04.
    auto u16 = [](std::string& o, std::uint32_t v) {
        o += static_cast<char>(v & 0xFF);
        o += static_cast<char>((v >> 8) & 0xFF);
    };
    auto u32 = [&](std::string& o, std::uint32_t v) {
        u16(o, v & 0xFFFF);
        u16(o, v >> 16);
    };
    std::string out, central;
    std::uint32_t count = 0;
    for (const auto& [name, data] : files) {
        // Taken before the local header is appended, since the directory entry must point at that
        // header's first byte.
        const auto offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = crc32(data);
        const auto size = static_cast<std::uint32_t>(data.size());
        u32(out, 0x04034b50);
        u16(out, 20);
        u16(out, 0);
        u16(out, 0);
        u16(out, 0);
        u16(out, 0);
        u32(out, crc);
        u32(out, size);
        u32(out, size);
        u16(out, static_cast<std::uint32_t>(name.size()));
        u16(out, 0);
        out += name;
        out += data;
        u32(central, 0x02014b50);
        u16(central, 20);
        u16(central, 20);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u32(central, crc);
        u32(central, size);
        u32(central, size);
        u16(central, static_cast<std::uint32_t>(name.size()));
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u32(central, 0);
        u32(central, offset);
        central += name;
        ++count;
    }
    // Must be read before central is appended: it is where the directory starts.
    const auto dir_offset = static_cast<std::uint32_t>(out.size());
    out += central;
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    u16(out, count);
    u16(out, count);
    u32(out, static_cast<std::uint32_t>(central.size()));
    u32(out, dir_offset);
    u16(out, 0);
    return out;
}

}  // namespace dorvex_engine::fixtures
