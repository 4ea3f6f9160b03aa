#pragma once
// The blob of built-in definitions: a magic line, index lines
// ("kind\tname\tscope\text,ext\thidden\toffset\tpacked\tsize"), a blank line,
// then each entry's bytes deflated (zlib) on their own, offsets counting
// from the byte after the blank line.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform_highlight::detail {

struct BlobEntry {
    std::string_view kind, name, scope, extensions, hidden;
    std::size_t offset = 0, packed = 0, size = 0;
};

// The entries and, in `data`, the bytes after the index; none when the blob
// does not begin with `magic` or its index is cut short.
std::vector<BlobEntry> read_blob_index(std::string_view blob, std::string_view magic, std::string_view& data);

// An entry's bytes, or none when they do not inflate to its size.
std::string unpack_entry(std::string_view data, const BlobEntry& e);

}  // namespace platform_highlight::detail
