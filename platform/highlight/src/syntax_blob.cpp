/*
 * Splits a blob into index entries and inflates entries one at a time. `read_blob_index` strips
 * the magic, cuts the index lines into fields and hands back the bytes that follow, which
 * `unpack_entry` takes together with one of the entries. The entries hold views of the blob, so
 * its bytes must outlive them.
 */
#include "syntax_blob.hpp"

#include <charconv>

#include <zlib.h>

namespace platform_highlight::detail {

namespace {

// Text that does not begin with a digit gives 0.
std::size_t number(std::string_view s) noexcept {
    std::size_t n = 0;
    std::from_chars(s.data(), s.data() + s.size(), n);
    return n;
}

}  // namespace

std::vector<BlobEntry> read_blob_index(std::string_view b, std::string_view magic, std::string_view& data) {
    std::vector<BlobEntry> out;
    if (!b.starts_with(magic)) return out;
    b.remove_prefix(magic.size());
    while (!b.empty()) {
        const std::size_t eol = b.find('\n');
        // A line without its newline means a truncated index: the entries read so far are dropped
        // and `data` is left untouched.
        if (eol == std::string_view::npos) return {};
        std::string_view line = b.substr(0, eol);
        b.remove_prefix(eol + 1);
        if (line.empty()) break;
        std::string_view fields[8];
        for (std::string_view& f : fields) {
            // Fields missing at the end of a line come out empty, and their numbers as 0.
            const std::size_t tab = line.find('\t');
            f = line.substr(0, tab);
            line = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
        }
        out.push_back(BlobEntry{fields[0], fields[1], fields[2], fields[3], fields[4], number(fields[5]),
                                number(fields[6]), number(fields[7])});
    }
    data = b;
    return out;
}

std::string unpack_entry(std::string_view data, const BlobEntry& e) {
    // Subtracting instead of adding `offset` and `packed` keeps a huge value from wrapping round
    // and passing.
    if (e.offset > data.size() || e.packed > data.size() - e.offset) return {};
    std::string out(e.size, '\0');
    uLongf size = static_cast<uLongf>(e.size);
    const int r =
        uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                   reinterpret_cast<const Bytef*>(data.data() + e.offset), static_cast<uLong>(e.packed));
    if (r != Z_OK || size != e.size) return {};
    return out;
}

}  // namespace platform_highlight::detail
