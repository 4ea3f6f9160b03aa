/*
 * Splits delimited text into records, one per call, in a single forward pass over the data. The
 * fields of a record are joined without separators in one string, with the end offset of each kept
 * beside it, so `a,b` becomes `ab` with ends 1 and 2. The record loop consumes delimiters and line
 * ends, while the field reader stops in front of them.
 */
#include "morla_utils/csv.hpp"

#include <cstring>

#include "morla_utils/utf8.hpp"

namespace morla_utils::csv {

// Checked field by field because the joined text could hide a character split between two fields.
bool Fields::valid_utf8(std::size_t first) const noexcept {
    for (std::size_t i = first; i < size(); ++i)
        if (!utf8::is_valid(field(i))) return false;
    return true;
}

// A quote used as the delimiter turns quoting off, as the two roles would clash.
Reader::Reader(std::string_view data, char delimiter, bool quoting) noexcept
    : data_(data), delim_(delimiter), quoting_(quoting && delimiter != '"') {
    if (data_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
}

// Appends to `out` without clearing it. `start` receives the record's byte offset, counted after
// skipped blank lines and including a byte order mark.
bool Reader::next(Fields& out, std::size_t* start) {
    // Blank lines hold no record.
    while (pos_ < data_.size() && (data_[pos_] == '\n' || data_[pos_] == '\r')) ++pos_;
    if (pos_ >= data_.size()) return false;
    if (start) *start = pos_;
    while (true) {
        read_field(out.text);
        out.ends.push_back(out.text.size());
        if (pos_ >= data_.size()) return true;
        const char c = data_[pos_++];
        if (c == delim_) {
            if (pos_ >= data_.size()) {  // a delimiter at the very end opens one empty field
                out.ends.push_back(out.text.size());
                return true;
            }
            continue;
        }
        // A line end; CR LF counts as one.
        if (c == '\r' && pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
        return true;
    }
}

// Reads up to (not over) the delimiter or line end that ends the field.
void Reader::read_field(std::string& out) {
    if (quoting_ && pos_ < data_.size() && data_[pos_] == '"') {
        ++pos_;
        while (pos_ < data_.size()) {
            const std::size_t quote = data_.find('"', pos_);
            // An unclosed quote takes the rest of the data, line ends included.
            if (quote == std::string_view::npos) {
                out.append(data_.substr(pos_));
                pos_ = data_.size();
                return;
            }
            out.append(data_.substr(pos_, quote - pos_));
            pos_ = quote + 1;
            // A doubled quote stands for one: `"a""b"` reads as a"b.
            if (pos_ < data_.size() && data_[pos_] == '"') {
                out.push_back('"');
                ++pos_;
                continue;
            }
            break;  // the closing quote
        }
    }
    // Text after a closing quote still belongs to the field, so `"a"b` reads as ab.
    const std::size_t from = pos_;
    const char* p = data_.data() + pos_;
    const char* const end = data_.data() + data_.size();
    const char d = delim_;
    // Eight bytes at a time up to the first delimiter or line end.
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    // Sets the high bit of each zero byte. A borrow can also mark bytes above a real zero, but the
    // lowest mark is exact, and only that one is used.
    const auto zero_bytes = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    const std::uint64_t dd = kOnes * static_cast<unsigned char>(d);
    while (end - p >= 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        const std::uint64_t hits =
            zero_bytes(v ^ dd) | zero_bytes(v ^ (kOnes * '\n')) | zero_bytes(v ^ (kOnes * '\r'));
        if (hits) {
            // On a little-endian machine the lowest mark is the earliest byte: bit 31 gives 31 / 8
            // = 3.
            p += __builtin_ctzll(hits) / 8;
            goto found;
        }
        p += 8;
    }
    while (p != end && *p != d && *p != '\n' && *p != '\r') ++p;
found:
    pos_ = static_cast<std::size_t>(p - data_.data());
    out.append(data_.substr(from, pos_ - from));
}

}  // namespace morla_utils::csv
