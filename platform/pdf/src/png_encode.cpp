// PNG writing for previews, converted pages, pasted pictures and images in
// web pages: our own chunk writer over zlib, so that rows are filtered once,
// the stored fallback needs no second encoder and a preview is written in
// the fewest channels that hold its pixels.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <zlib.h>

#include "platform_pdf/png.hpp"

namespace platform_pdf::png {

namespace {

using Bytes8 = std::vector<std::uint8_t>;

void put_be32(Bytes8& out, std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    out.insert(out.end(), b, b + 4);
}

void put_chunk(Bytes8& out, const char type[4], const std::uint8_t* body, std::size_t n) {
    put_be32(out, static_cast<std::uint32_t>(n));
    const std::size_t at = out.size();
    out.insert(out.end(), type, type + 4);
    if (n > 0) out.insert(out.end(), body, body + n);
    put_be32(out, static_cast<std::uint32_t>(crc32_z(0, out.data() + at, n + 4)));
}

// The image data into the file as IDAT chunks of at most 1 MiB, counted,
// so that the zlib stream needs no buffer of its own.
struct IdatWriter {
    static constexpr std::size_t kChunk = 1u << 20;
    Bytes8& out;
    Bytes8 buf = Bytes8(kChunk);
    std::size_t fill = 0;
    std::size_t total = 0;

    void flush() {
        if (fill == 0) return;
        put_chunk(out, "IDAT", buf.data(), fill);
        total += fill;
        fill = 0;
    }
    void put(const std::uint8_t* p, std::size_t n) {
        while (n > 0) {
            const std::size_t k = std::min(n, kChunk - fill);
            std::memcpy(buf.data() + fill, p, k);
            fill += k, p += k, n -= k;
            if (fill == kChunk) flush();
        }
    }
};

inline std::uint32_t magnitude(std::uint8_t v) noexcept {
    return v < 128 ? v : 256u - v;  // |v| as a signed byte
}

// Branch-free, so that the compiler can run it over many bytes at once.
inline std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) noexcept {
    const int ia = a, ib = b, ic = c;
    int pa = ib - ic, pb = ia - ic, pc = ia + ib - 2 * ic;
    pa = pa < 0 ? -pa : pa;
    pb = pb < 0 ? -pb : pb;
    pc = pc < 0 ? -pc : pc;
    const int bc = pb <= pc ? ib : ic;
    return static_cast<std::uint8_t>(((pa <= pb) & (pa <= pc)) ? ia : bc);
}

// Filters one row four ways (Sub, Up, Average, Paeth) and leaves the one
// with the smallest sum of magnitudes, its type byte first, in `best`.
template <std::size_t Bpp>
void filter_row(const std::uint8_t* row, const std::uint8_t* prior, std::size_t n,
                std::array<Bytes8, 4>& bufs, const std::uint8_t*& best) {
    std::uint8_t* sub = bufs[0].data() + 1;
    std::uint8_t* up = bufs[1].data() + 1;
    std::uint8_t* avg = bufs[2].data() + 1;
    std::uint8_t* pae = bufs[3].data() + 1;
    std::uint32_t s_sub = 0, s_up = 0, s_avg = 0, s_pae = 0;
    for (std::size_t i = 0; i < Bpp && i < n; ++i) {
        sub[i] = row[i];
        up[i] = static_cast<std::uint8_t>(row[i] - prior[i]);
        avg[i] = static_cast<std::uint8_t>(row[i] - (prior[i] >> 1));
        pae[i] = static_cast<std::uint8_t>(row[i] - prior[i]);  // Paeth of (0, b, 0) is b
    }
    for (std::size_t i = Bpp; i < n; ++i) {
        sub[i] = static_cast<std::uint8_t>(row[i] - row[i - Bpp]);
        up[i] = static_cast<std::uint8_t>(row[i] - prior[i]);
        avg[i] = static_cast<std::uint8_t>(row[i] - ((row[i - Bpp] + prior[i]) >> 1));
    }
    for (std::size_t i = Bpp; i < n; ++i)
        pae[i] = static_cast<std::uint8_t>(row[i] - paeth(row[i - Bpp], prior[i], prior[i - Bpp]));
    for (std::size_t i = 0; i < n; ++i) {
        s_sub += magnitude(sub[i]);
        s_up += magnitude(up[i]);
        s_avg += magnitude(avg[i]);
        s_pae += magnitude(pae[i]);
    }
    std::size_t k = 0;
    std::uint32_t s = s_sub;
    if (s_up < s) k = 1, s = s_up;
    if (s_avg < s) k = 2, s = s_avg;
    if (s_pae < s) k = 3;
    best = bufs[k].data();
}

using FilterFn = void (*)(const std::uint8_t*, const std::uint8_t*, std::size_t, std::array<Bytes8, 4>&,
                          const std::uint8_t*&);

struct Deflater {
    z_stream z{};
    bool open = false;
    ~Deflater() {
        if (open) deflateEnd(&z);
    }
};

enum class Deflated : std::uint8_t { Written, Larger, Failed };

// The rows filtered and deflated in one pass into IDAT chunks; Larger as
// soon as the stream passes `limit` bytes.
Deflated deflate_rows(IdatWriter& idat, const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                      std::uint32_t channels, std::size_t limit) {
    const std::size_t n = std::size_t{width} * channels;
    static constexpr FilterFn kFilters[] = {filter_row<1>, filter_row<2>, filter_row<3>, filter_row<4>};
    const FilterFn filter = kFilters[channels - 1];
    std::array<Bytes8, 4> bufs;
    for (std::size_t k = 0; k < 4; ++k) {
        bufs[k].assign(n + 1, 0);
        bufs[k][0] = static_cast<std::uint8_t>(k + 1);
    }
    const Bytes8 zero_row(n, 0);
    Deflater d;
    if (deflateInit(&d.z, Z_BEST_SPEED) != Z_OK) return Deflated::Failed;
    d.open = true;
    // Rows go to zlib in batches: a call per row of a narrow, tall picture
    // would cost more than its compression.
    constexpr std::size_t kBatch = 64 << 10;
    Bytes8 batch;
    batch.reserve(std::max(kBatch, n + 1) + n + 1);
    // zlib counts its input in 32 bits: a batch goes in pieces of 1 GiB.
    auto feed = [&](bool last) {
        std::size_t pos = 0;
        do {
            const std::size_t take = std::min<std::size_t>(batch.size() - pos, std::size_t{1} << 30);
            d.z.next_in = batch.data() + pos;
            d.z.avail_in = static_cast<uInt>(take);
            pos += take;
            const int flush = last && pos == batch.size() ? Z_FINISH : Z_NO_FLUSH;
            for (;;) {
                d.z.next_out = idat.buf.data() + idat.fill;
                d.z.avail_out = static_cast<uInt>(IdatWriter::kChunk - idat.fill);
                const int r = deflate(&d.z, flush);
                idat.fill = IdatWriter::kChunk - d.z.avail_out;
                if (idat.fill == IdatWriter::kChunk) idat.flush();
                if (idat.total + idat.fill > limit) return Deflated::Larger;
                if (r == Z_STREAM_END) {
                    idat.flush();
                    return Deflated::Written;
                }
                if (r != Z_OK && r != Z_BUF_ERROR) return Deflated::Failed;
                if (flush == Z_NO_FLUSH && d.z.avail_in == 0) break;
            }
        } while (pos < batch.size());
        batch.clear();
        return Deflated::Written;
    };
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels + y * n;
        const std::uint8_t* best = nullptr;
        filter(row, y == 0 ? zero_row.data() : row - n, n, bufs, best);
        batch.insert(batch.end(), best, best + n + 1);
        if (batch.size() >= kBatch && y + 1 < height) {
            if (const Deflated r = feed(false); r != Deflated::Written) return r;
        }
    }
    return feed(true);
}

// The unfiltered rows in stored deflate blocks: the size bound of the
// image data.
std::size_t stored_size(std::size_t raw) {
    constexpr std::size_t kBlock = 65535;
    return 2 + raw + 5 * std::max<std::size_t>(1, (raw + kBlock - 1) / kBlock) + 4;
}

void stored_rows(IdatWriter& idat, const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                 std::uint32_t channels) {
    const std::size_t n = std::size_t{width} * channels;
    const std::size_t raw = (n + 1) * height;
    const std::uint8_t head[2] = {0x78, 0x01};
    idat.put(head, 2);
    uLong adler = adler32(0, nullptr, 0);
    constexpr std::size_t kBlock = 65535;
    // Walk the raw stream (a 0 filter byte, then the row) block by block.
    std::size_t y = 0, x = 0;  // x: position in the row's n + 1 bytes
    std::size_t left = raw;
    const std::uint8_t zero = 0;
    do {
        const std::size_t len = std::min(kBlock, left);
        left -= len;
        const std::uint8_t block[5] = {static_cast<std::uint8_t>(left == 0 ? 1 : 0),
                                       static_cast<std::uint8_t>(len), static_cast<std::uint8_t>(len >> 8),
                                       static_cast<std::uint8_t>(~len), static_cast<std::uint8_t>(~len >> 8)};
        idat.put(block, 5);
        std::size_t need = len;
        while (need > 0) {
            const std::uint8_t* src;
            std::size_t take;
            if (x == 0) {
                src = &zero, take = 1;
            } else {
                src = pixels + y * n + (x - 1);
                take = std::min(need, n + 1 - x);
            }
            idat.put(src, take);
            adler = adler32_z(adler, src, take);
            need -= take;
            x += take;
            if (x == n + 1) x = 0, ++y;
        }
    } while (left > 0);
    Bytes8 tail;
    put_be32(tail, static_cast<std::uint32_t>(adler));
    idat.put(tail.data(), tail.size());
    idat.flush();
}

Bytes8 signature_and_header(std::uint32_t width, std::uint32_t height, std::uint32_t channels) {
    static constexpr std::uint8_t kColorType[] = {0, 4, 2, 6};
    Bytes8 out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes8 ihdr;
    put_be32(ihdr, width);
    put_be32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, kColorType[channels - 1], 0, 0, 0});
    put_chunk(out, "IHDR", ihdr.data(), ihdr.size());
    return out;
}

// Deflates `raw` (the rows with their filter bytes) whole into IDAT chunks.
bool deflate_all(IdatWriter& idat, const std::uint8_t* raw, std::size_t size) {
    Deflater d;
    if (deflateInit(&d.z, Z_BEST_SPEED) != Z_OK) return false;
    d.open = true;
    std::size_t pos = 0;
    for (;;) {
        // zlib counts its input in 32 bits: the rows go in pieces of 1 GiB.
        if (d.z.avail_in == 0 && pos < size) {
            const std::size_t take = std::min<std::size_t>(size - pos, std::size_t{1} << 30);
            d.z.next_in = const_cast<std::uint8_t*>(raw + pos);
            d.z.avail_in = static_cast<uInt>(take);
            pos += take;
        }
        d.z.next_out = idat.buf.data() + idat.fill;
        d.z.avail_out = static_cast<uInt>(IdatWriter::kChunk - idat.fill);
        const int r = deflate(&d.z, pos == size ? Z_FINISH : Z_NO_FLUSH);
        idat.fill = IdatWriter::kChunk - d.z.avail_out;
        if (idat.fill == IdatWriter::kChunk) idat.flush();
        if (r == Z_STREAM_END) {
            idat.flush();
            return true;
        }
        if (r != Z_OK && r != Z_BUF_ERROR) return false;
    }
}

// The fewest channels that hold every pixel as it is: grey (1) when all are
// opaque with R = G = B, RGB (3) when all are opaque, else RGBA (4). White
// padding changes none of these.
std::uint32_t preview_channels(const std::uint8_t* pixels, std::size_t stride, std::uint32_t w,
                               std::uint32_t h) {
    bool grey = true;
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* p = pixels + y * stride;
        std::uint32_t translucent = 0, coloured = 0;
        for (std::uint32_t x = 0; x < w; ++x, p += 4) {
            translucent |= 0xffu ^ p[3];
            coloured |= static_cast<std::uint32_t>(p[0] ^ p[1]) | static_cast<std::uint32_t>(p[1] ^ p[2]);
        }
        if (translucent != 0) return 4;
        grey = grey && coloured == 0;
    }
    return grey ? 1 : 3;
}

// One row of `have` pixels (red at byte R) as `channels` bytes each, white
// after; pointers walk the row so that the compiler keeps the loops tight.
template <int R>
void pack_row(const std::uint8_t* src, std::uint32_t have, std::uint32_t width, std::uint32_t channels,
              std::uint8_t* out) {
    const std::uint8_t* const end = src + std::size_t{have} * 4;
    switch (channels) {
        case 1:
            for (; src != end; src += 4) *out++ = src[1];
            break;
        case 3:
            for (; src != end; src += 4, out += 3) {
                out[0] = src[R];
                out[1] = src[1];
                out[2] = src[2 - R];
            }
            break;
        default:
            for (; src != end; src += 4, out += 4) {
                out[0] = src[R];
                out[1] = src[1];
                out[2] = src[2 - R];
                out[3] = src[3];
            }
    }
    std::memset(out, 0xff, std::size_t{width - have} * channels);
}

}  // namespace

morla_utils::Result<Bytes8, std::string> encode(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                                std::uint32_t height, std::uint32_t channels,
                                                std::span<const std::uint8_t> icc) {
    if (channels < 1 || channels > 4) return morla_utils::err(std::string("PNG takes 1 to 4 channels"));
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        return morla_utils::err(std::string("PNG sides are 1 to 2147483647 pixels"));
    const unsigned __int128 need = static_cast<unsigned __int128>(width) * height * channels;
    if (need != pixels.size()) return morla_utils::err(std::string("the pixels do not fill the image"));
    Bytes8 out = signature_and_header(width, height, channels);
    // The profile: a name, compression method 0, the deflated bytes. A
    // profile of another colour space than the pixels' would make the file
    // invalid; it is left out.
    const std::string_view space = channels <= 2 ? "GRAY" : "RGB ";
    if (icc.size() >= 20 && std::memcmp(icc.data() + 16, space.data(), 4) == 0) {
        uLongf packed_size = compressBound(static_cast<uLong>(icc.size()));
        Bytes8 iccp = {'I', 'C', 'C', ' ', 'p', 'r', 'o', 'f', 'i', 'l', 'e', 0, 0};
        const std::size_t head = iccp.size();
        iccp.resize(head + packed_size);
        if (icc.size() > 0xFFFFFFFFu || compress2(iccp.data() + head, &packed_size, icc.data(),
                                                  static_cast<uLong>(icc.size()), Z_BEST_SPEED) != Z_OK)
            return morla_utils::err(std::string("the colour profile could not be compressed"));
        iccp.resize(head + packed_size);
        put_chunk(out, "iCCP", iccp.data(), iccp.size());
    }
    const std::size_t raw = (std::size_t{width} * channels + 1) * height;
    const std::size_t header = out.size();
    IdatWriter idat{out};
    switch (deflate_rows(idat, pixels.data(), width, height, channels, stored_size(raw))) {
        case Deflated::Written:
            break;
        case Deflated::Larger:  // stored blocks instead, from the start of the image data
            out.resize(header);
            idat.fill = idat.total = 0;
            stored_rows(idat, pixels.data(), width, height, channels);
            break;
        case Deflated::Failed:
            return morla_utils::err(std::string("deflate failed"));
    }
    put_chunk(out, "IEND", nullptr, 0);
    return out;
}

morla_utils::Result<Bytes8, std::string> encode_rgba(const std::uint8_t* pixels, std::size_t stride,
                                                     std::uint32_t have_w, std::uint32_t have_h,
                                                     std::uint32_t width, std::uint32_t height,
                                                     PixelOrder order) {
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        return morla_utils::err(std::string("PNG sides are 1 to 2147483647 pixels"));
    const std::uint32_t rows = pixels ? std::min(have_h, height) : 0;
    const std::uint32_t cols = pixels ? std::min(have_w, width) : 0;
    const std::uint32_t channels = preview_channels(pixels, stride, cols, rows);
    // Unfiltered at level 1: of the filters and levels, the fastest here,
    // and no larger than the others on pages of text.
    const std::size_t n = std::size_t{width} * channels;
    Bytes8 raw((n + 1) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = raw.data() + y * (n + 1);
        row[0] = 0;
        const std::uint8_t* src = y < rows ? pixels + y * stride : nullptr;
        const std::uint32_t have = y < rows ? cols : 0;
        if (order == PixelOrder::Bgra)
            pack_row<2>(src, have, width, channels, row + 1);
        else
            pack_row<0>(src, have, width, channels, row + 1);
    }
    Bytes8 out = signature_and_header(width, height, channels);
    out.reserve(out.size() + raw.size() / 8 + 1024);
    IdatWriter idat{out};
    if (!deflate_all(idat, raw.data(), raw.size())) return morla_utils::err(std::string("deflate failed"));
    put_chunk(out, "IEND", nullptr, 0);
    return out;
}

}  // namespace platform_pdf::png
