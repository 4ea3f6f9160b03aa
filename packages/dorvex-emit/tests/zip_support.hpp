/*
 * Gives archives back as plain byte strings, so a caller can keep, cut or patch them without
 * touching the disk. `stored` lays out each header field in order through `put`, and
 * `empty_entries` feeds it generated names. `get` and `set` read and overwrite fields in the same
 * little-endian layout; `declare_size` uses them to alter a finished archive. No state is shared
 * between calls.
 */
#pragma once
// ZIP archives made in memory for the tests and benchmarks: with libzip as
// a writer, or byte by byte where an archive must say what no writer would.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <zip.h>
#include <zlib.h>

#include "morla_library/foundations/collections/bytes.hpp"

namespace zip_support {

struct Part {
    std::string name;
    std::string data;
    bool store = false;
    zip_uint16_t encryption = ZIP_EM_NONE;
};

// The archive libzip writes for `parts`; empty when it refuses.
inline std::string written(const std::vector<Part>& parts) {
    zip_error_t e;
    zip_error_init(&e);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &e);
    // `zip_close` gives up the archive's reference to the source. This extra one keeps the written
    // buffer readable afterwards, until `zip_source_free` drops it.
    zip_source_keep(src);
    zip_t* z = zip_open_from_source(src, ZIP_CREATE | ZIP_TRUNCATE, &e);
    for (const Part& p : parts) {
        // With 0 as the last argument libzip neither copies nor frees the bytes. It reads them at
        // `zip_close`, so `parts` must stay unchanged until then.
        zip_source_t* s = zip_source_buffer(z, p.data.data(), p.data.size(), 0);
        const zip_int64_t i = zip_file_add(z, p.name.c_str(), s, ZIP_FL_ENC_UTF_8);
        if (p.store) zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
        if (p.encryption != ZIP_EM_NONE) {
            zip_file_set_encryption(z, static_cast<zip_uint64_t>(i), p.encryption, "secret");
        }
    }
    std::string out;
    if (zip_close(z) == 0 && zip_source_open(src) == 0) {
        zip_source_seek(src, 0, SEEK_END);
        out.resize(static_cast<std::size_t>(zip_source_tell(src)));
        zip_source_seek(src, 0, SEEK_SET);
        zip_source_read(src, out.data(), out.size());
        zip_source_close(src);
    }
    zip_source_free(src);
    zip_error_fini(&e);
    return out;
}

// Lowest byte first: 0x04034b50 in 4 bytes becomes 50 4B 03 04. Higher bytes that don't fit in `n`
// are dropped; `n` is at most 8.
inline void put(std::string& s, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Starts at the highest byte; the cast to `uint8_t` stops a negative `char` from filling the upper
// bits. The caller keeps `at + n` within the string.
inline std::uint64_t get(std::string_view s, std::size_t at, int n) {
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

// Overwrites in place, so the length and every offset after the field stay valid.
inline void set(std::string& s, std::size_t at, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i)
        s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct Raw {
    std::string name;
    std::string data;
};

// Stored entries byte by byte, the end record plain or ZIP64; `listed`
// replaces the count the end records give.
inline std::string stored(const std::vector<Raw>& entries, bool zip64 = false, std::uint64_t listed = ~0ull) {
    std::string out, cd;
    for (const Raw& e : entries) {
        const auto crc =
            crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()));
        // Taken before the local header is appended, because the directory entry must point at
        // that header's first byte.
        const std::uint64_t offset = out.size();
        put(out, 0x04034b50, 4);
        put(out, 20, 2);
        put(out, 0, 2);
        put(out, 0, 2);
        put(out, 0, 2);
        put(out, 0x21, 2);
        put(out, crc, 4);
        put(out, e.data.size(), 4);
        put(out, e.data.size(), 4);
        put(out, e.name.size(), 2);
        put(out, 0, 2);
        out += e.name;
        out += e.data;
        put(cd, 0x02014b50, 4);
        put(cd, 20, 2);
        put(cd, 20, 2);
        put(cd, 0, 2);
        put(cd, 0, 2);
        put(cd, 0, 2);
        put(cd, 0x21, 2);
        put(cd, crc, 4);
        put(cd, e.data.size(), 4);
        put(cd, e.data.size(), 4);
        put(cd, e.name.size(), 2);
        put(cd, 0, 2);
        put(cd, 0, 2);
        put(cd, 0, 2);
        put(cd, 0, 2);
        put(cd, 0, 4);
        put(cd, offset, 4);
        cd += e.name;
    }
    const std::uint64_t cd_offset = out.size();
    // All bits set means "not given", so every other count, 0 included, can be claimed falsely.
    const std::uint64_t n = listed == ~0ull ? entries.size() : listed;
    out += cd;
    if (zip64) {
        const std::uint64_t end64 = out.size();
        put(out, 0x06064b50, 4);
        // The bytes after this field: 2 + 2 + 4 + 4 + 4 * 8 = 44.
        put(out, 44, 8);
        put(out, 45, 2);
        put(out, 45, 2);
        put(out, 0, 4);
        put(out, 0, 4);
        put(out, n, 8);
        put(out, n, 8);
        put(out, cd.size(), 8);
        put(out, cd_offset, 8);
        put(out, 0x07064b50, 4);
        put(out, 0, 4);
        put(out, end64, 8);
        put(out, 1, 4);
    }
    put(out, 0x06054b50, 4);
    put(out, 0, 2);
    put(out, 0, 2);
    // Full fields send a reader to the ZIP64 record for the real values. Without `zip64` only 16
    // bits of the count remain: 70,000 entries would read as 4,464.
    put(out, zip64 ? 0xFFFF : n, 2);
    put(out, zip64 ? 0xFFFF : n, 2);
    put(out, zip64 ? 0xFFFFFFFF : cd.size(), 4);
    put(out, zip64 ? 0xFFFFFFFF : cd_offset, 4);
    put(out, 0, 2);
    return out;
}

// `count` empty entries, named in order.
inline std::string empty_entries(std::size_t count, bool zip64 = false) {
    std::vector<Raw> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        Raw& e = entries.emplace_back();
        e.name = std::to_string(i);
        e.name += ".txt";
    }
    return stored(entries, zip64);
}

// Sets the unpacked size that the first entry's headers give (archives
// without a comment, as `written` makes them).
inline void declare_size(std::string& zip, std::uint32_t size) {
    // The end record is 22 bytes when no comment follows, and the directory's offset is at byte 16
    // of it. A shorter string, such as the empty result of a refused write, would make this
    // subtraction wrap.
    const std::size_t end = zip.size() - 22;
    // In a directory entry the unpacked size is at byte 24 and the local header's offset at 42; in
    // the local header that size is at 22. Both copies change, while the data, checksum and packed
    // size stay as they were.
    const std::size_t cd = static_cast<std::size_t>(get(zip, end + 16, 4));
    set(zip, cd + 24, size, 4);
    set(zip, static_cast<std::size_t>(get(zip, cd + 42, 4)) + 22, size, 4);
}

inline morla_library::foundations::bytes::Bytes bytes_of(std::string_view s) {
    return morla_library::foundations::bytes::Bytes(std::vector<std::uint8_t>(s.begin(), s.end()));
}

}  // namespace zip_support
