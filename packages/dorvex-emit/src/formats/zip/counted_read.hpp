#pragma once
// One entry of an ebook's files read under the archive limits: what is
// unpacked is counted as it arrives, never taken from a header, so an entry
// that lies about its size stops at the limit all the same.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dorvex_emit/book_folder.hpp"
#include "dorvex_emit/read_error.hpp"
#include "morla_utils/result.hpp"

namespace dorvex_emit::formats::zipread {

// zip.damaged: the entry's name, ": " and the read's own reason.
inline ReadError damaged_entry(std::string_view name, std::string_view reason) {
    std::string text(name);
    text += ": ";
    text += reason;
    return ReadError::with_text(ReadError::ZipDamaged, std::move(text));
}

// The limit that `size` bytes unpacked so far from entry `name` (`packed`
// bytes in the archive; none for a plain file) break, with `total` in the
// pass: the entry's size, then the pass's, then the ratio.
inline std::optional<ReadError> over_limits(const ArchiveLimits& limits, std::string_view name,
                                            std::uint64_t size, std::uint64_t total,
                                            std::optional<std::uint64_t> packed) {
    if (size > limits.max_entry) {
        return ReadError{ReadError::ZipEntryTooLarge, limits.max_entry, 0, std::string(name)};
    }
    if (total > limits.max_total) return ReadError::with_number(ReadError::ZipTooLarge, limits.max_total);
    if (packed && size > limits.ratio_from &&
        static_cast<unsigned __int128>(size) >
            static_cast<unsigned __int128>(limits.max_ratio) * static_cast<unsigned __int128>(*packed)) {
        return ReadError::with_text(ReadError::ZipRatio, std::string(name));
    }
    return std::nullopt;
}

// Reads entry `name` to its end through `pull(char* into, std::size_t room)`,
// which gives the bytes it put there (0 at the end) or its reason for
// failing, counting them into `total`. `expected` only sizes the first
// buffer.
template <class Pull>
morla_utils::Result<std::string, ReadError> read_counted(std::string_view name, const ArchiveLimits& limits,
                                                         std::uint64_t& total,
                                                         std::optional<std::uint64_t> packed,
                                                         std::uint64_t expected, Pull&& pull) {
    // Past this the entry is refused, so the buffer never grows beyond it.
    const std::uint64_t most = std::max(limits.max_entry, limits.max_entry + 1);
    constexpr std::uint64_t kFirst = 8u << 20;
    constexpr std::size_t kStep = 1u << 20;
    std::string out;
    // One byte more than expected, so the end is seen without growing.
    out.resize(static_cast<std::size_t>(std::min({expected, kFirst, limits.max_entry})) + 1);
    std::size_t len = 0;
    for (;;) {
        if (len == out.size()) {
            out.resize(static_cast<std::size_t>(
                std::min<std::uint64_t>(std::max<std::size_t>(out.size() * 2, 4096), most)));
        }
        // A step at a time, so each limit is met near where it is crossed.
        const morla_utils::Result<std::size_t, std::string> got =
            pull(out.data() + len, std::min<std::size_t>(out.size() - len, kStep));
        if (got.is_err()) return morla_utils::err(damaged_entry(name, got.error()));
        if (*got == 0) break;
        len += *got;
        total += *got;
        if (auto limit = over_limits(limits, name, len, total, packed))
            return morla_utils::err(std::move(*limit));
    }
    out.resize(len);
    if (out.capacity() - len > (len >> 2) + 65536) out.shrink_to_fit();
    return out;
}

}  // namespace dorvex_emit::formats::zipread
