#include "deflate.hpp"

#include <cmath>

#include <zlib.h>

#include "morla_utils/panic.hpp"

namespace platform_pdf::detail {

std::string deflate_bytes(std::string_view data, int level) {
    z_stream z{};
    if (deflateInit(&z, level) != Z_OK) morla_utils::panic("zlib could not start compressing");
    std::string out;
    out.resize(deflateBound(&z, static_cast<uLong>(data.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&z, Z_FINISH);
    if (rc != Z_STREAM_END) {
        deflateEnd(&z);
        morla_utils::panic("zlib could not compress a stream");
    }
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string ascii_hex(std::string_view data) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(data.size() * 2 + data.size() / 32 + 2);
    std::size_t col = 0;
    for (unsigned char c : data) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
        if (++col == 32) {
            out += '\n';
            col = 0;
        }
    }
    out += '>';
    return out;
}

}  // namespace platform_pdf::detail
