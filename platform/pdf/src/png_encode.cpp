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

#include "deflate.hpp"
#include "platform_pdf/png.hpp"

namespace platform_pdf::png {

namespace detail = platform_pdf::detail;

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
            adler = detail::adler32_of(static_cast<std::uint32_t>(adler), src, take);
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

// Whether eight RGB pixels from `p` have R = G = B, nine readable: each
// byte against the next, but for the blue one of each pixel, 24 bytes in
// three words.
inline bool grey_8_rgb(const std::uint8_t* p) noexcept {
    static constexpr std::uint64_t kMask[3] = {0xFFFF00FFFF00FFFFull, 0xFF00FFFF00FFFF00ull,
                                               0x00FFFF00FFFF00FFull};
    std::uint64_t differ = 0;
    for (int k = 0; k < 3; ++k) {
        std::uint64_t a, b;
        std::memcpy(&a, p + 8 * k, 8);
        std::memcpy(&b, p + 8 * k + 1, 8);
        differ |= (a ^ b) & kMask[k];
    }
    return differ == 0;
}

// The fewest channels that hold every pixel as it is: grey (1) when all are
// opaque with R = G = B, RGB (3) when all are opaque, else RGBA (4). White
// padding changes none of these. Pixels of `Bpp` bytes; 3 are opaque.
template <int Bpp>
std::uint32_t preview_channels(const std::uint8_t* pixels, std::size_t stride, std::uint32_t w,
                               std::uint32_t h) {
    bool grey = true;
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* p = pixels + y * stride;
        std::uint32_t translucent = 0, coloured = 0;
        std::uint32_t x = 0;
        if constexpr (Bpp == 3) {
            // Opaque: once a pixel has colour, the answer is RGB.
            for (; x + 9 <= w; x += 8, p += 24)
                if (!grey_8_rgb(p)) return 3;
        }
        for (; x < w; ++x, p += Bpp) {
            if constexpr (Bpp == 4) translucent |= 0xffu ^ p[3];
            coloured |= static_cast<std::uint32_t>(p[0] ^ p[1]) | static_cast<std::uint32_t>(p[1] ^ p[2]);
        }
        if (translucent != 0) return 4;
        grey = grey && coloured == 0;
    }
    return grey ? 1 : 3;
}

// One row of `have` pixels of `Bpp` bytes (red at byte R) as `channels`
// bytes each, white after; pointers walk the row so that the compiler keeps
// the loops tight.
template <int R, int Bpp>
void pack_row(const std::uint8_t* src, std::uint32_t have, std::uint32_t width, std::uint32_t channels,
              std::uint8_t* out) {
    const std::uint8_t* const end = src + std::size_t{have} * Bpp;
    switch (channels) {
        case 1:
            if constexpr (Bpp == 3) {
                // Eight greys gathered in a word and stored once: as the
                // compiler vectorises the plain loop, its 16-byte load of two
                // 8-byte stores stalled on every 16 pixels (a fifth of the
                // writer's time).
                for (; end - src >= 24; src += 24, out += 8) {
                    std::uint64_t word = 0;
                    for (int k = 7; k >= 0; --k) word = word << 8 | src[3 * k + 1];
                    std::memcpy(out, &word, 8);
                }
            }
            for (; src != end; src += Bpp) *out++ = src[1];
            break;
        case 3:
            if constexpr (Bpp == 3 && R == 0) {
                if (have > 0) std::memcpy(out, src, std::size_t{have} * 3);
                out += std::size_t{have} * 3;
                break;
            }
            for (; src != end; src += Bpp, out += 3) {
                out[0] = src[R];
                out[1] = src[1];
                out[2] = src[2 - R];
            }
            break;
        default:
            for (; src != end; src += Bpp, out += 4) {
                out[0] = src[R];
                out[1] = src[1];
                out[2] = src[2 - R];
                out[3] = Bpp == 4 ? src[3] : 0xff;
            }
    }
    std::memset(out, 0xff, std::size_t{width - have} * channels);
}

// The preview's deflate stream: one block of the fixed codes, whose
// matches are runs of the byte before, of the pixel before and of the row
// above. A page is mostly paper and rows like the one above it, which
// these find in a few instructions a byte; zlib's search at its fastest
// level took a quarter of a preview's time for a stream about half as
// long. Rows are given one at a time with the row before.
class PreviewDeflate {
public:
    // Rows of `row_size` bytes (the filter byte included), pixels of `bpp`.
    PreviewDeflate(std::size_t row_size, std::uint32_t bpp, Bytes8& out)
        : out_(out), row_size_(row_size), bpp_(bpp), above_(row_size <= kWindow) {
        out_.push_back(0x78);  // deflate, 32 KiB window
        out_.push_back(0x01);  // no dictionary, fastest
        put(1, 1);             // the last block
        put(1, 2);             // of fixed codes
        static const Codes codes;
        codes_ = &codes;
    }

    void row(const std::uint8_t* row, const std::uint8_t* above) {
        // A row like the one above adds to the checksum what that one did:
        // most of a page is paper.
        if (!above || row_adler_ == 0 || std::memcmp(row, above, row_size_) != 0)
            row_adler_ = detail::adler32_of(1, row, row_size_);
        adler_ = adler32_combine(adler_, row_adler_, static_cast<z_off_t>(row_size_));
        const std::size_t n = row_size_;
        std::size_t i = 0;
        while (i < n) {
            std::size_t best = 0, distance = 0;
            auto consider = [&](const std::uint8_t* from, std::size_t d) {
                if (from[i] != row[i]) return;
                const std::size_t len = same(row + i, from + i, n - i);
                if (len > best) best = len, distance = d;
            };
            if (above && above_) consider(above, n);
            if (i >= bpp_ && bpp_ > 1) consider(row - bpp_, bpp_);
            if (i >= 1) consider(row - 1, 1);
            if (best < 3) {
                literal(row[i++]);
                continue;
            }
            i += best;
            while (best >= 3) {
                const std::size_t take = best <= 258 ? best : best - 258 >= 3 ? 258 : best - 3;
                match(take, distance);
                best -= take;  // never left at 1 or 2
            }
        }
    }

    // The end of the block, the stream's checksum.
    void finish() {
        put(0, 7);  // end of block: code 256 is seven zero bits
        while (bits_ > 0) {
            out_.push_back(static_cast<std::uint8_t>(acc_));
            acc_ >>= 8;
            bits_ = bits_ > 8 ? bits_ - 8 : 0;
        }
        put_be32(out_, static_cast<std::uint32_t>(adler_));
    }

private:
    static constexpr std::size_t kWindow = 32768;

    // Each code as written (bits reversed, extra bits after), and its length.
    struct Code {
        std::uint32_t bits = 0;
        std::uint32_t count = 0;
    };
    struct Codes {
        Code literal[256];
        Code length[259];  // by match length, 3 to 258
        Codes() {
            for (std::uint32_t v = 0; v < 256; ++v)
                literal[v] = v < 144 ? Code{reversed(0x30 + v, 8), 8} : Code{reversed(0x190 + v - 144, 9), 9};
            for (std::uint32_t len = 3; len <= 258; ++len) {
                std::uint32_t symbol, extra = 0, value = 0;
                if (len == 258) {
                    symbol = 285;
                } else if (len < 11) {
                    symbol = 254 + len;
                } else {
                    const std::uint32_t v = len - 3;
                    const std::uint32_t top = 31 - static_cast<std::uint32_t>(__builtin_clz(v));
                    extra = top - 2;
                    symbol = 257 + 4 * (top - 1) + ((v >> extra) & 3);
                    value = v & ((1u << extra) - 1);
                }
                const Code code = symbol < 280 ? Code{reversed(symbol - 256, 7), 7}
                                               : Code{reversed(0xC0 + symbol - 280, 8), 8};
                length[len] = Code{code.bits | value << code.count, code.count + extra};
            }
        }
    };

    static std::uint32_t reversed(std::uint32_t code, std::uint32_t count) {
        std::uint32_t r = 0;
        for (std::uint32_t k = 0; k < count; ++k) r |= ((code >> k) & 1) << (count - 1 - k);
        return r;
    }

    // A distance's five-bit code and extra bits.
    static Code distance_code(std::size_t d) {
        if (d <= 4) return Code{reversed(static_cast<std::uint32_t>(d - 1), 5), 5};
        const auto v = static_cast<std::uint32_t>(d - 1);
        const std::uint32_t top = 31 - static_cast<std::uint32_t>(__builtin_clz(v));
        const std::uint32_t extra = top - 1;
        const std::uint32_t symbol = 2 * top + ((v >> extra) & 1);
        return Code{reversed(symbol, 5) | (v & ((1u << extra) - 1)) << 5, 5 + extra};
    }

    // How many bytes from the start `a` and `b` have alike, at most `n`.
    static std::size_t same(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
        std::size_t k = 0;
        for (; k + 8 <= n; k += 8) {
            std::uint64_t x, y;
            std::memcpy(&x, a + k, 8);
            std::memcpy(&y, b + k, 8);
            if (x != y) return k + static_cast<std::size_t>(__builtin_ctzll(x ^ y)) / 8;
        }
        while (k < n && a[k] == b[k]) ++k;
        return k;
    }

    void put(std::uint64_t bits, std::uint32_t count) {
        acc_ |= bits << bits_;
        bits_ += count;
        if (bits_ >= 32) {
            const auto word = static_cast<std::uint32_t>(acc_);
            const std::uint8_t b[4] = {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                                       static_cast<std::uint8_t>(word >> 16),
                                       static_cast<std::uint8_t>(word >> 24)};
            out_.insert(out_.end(), b, b + 4);
            acc_ >>= 32;
            bits_ -= 32;
        }
    }
    void literal(std::uint8_t v) { put(codes_->literal[v].bits, codes_->literal[v].count); }
    void match(std::size_t len, std::size_t d) {
        if (d != last_distance_) last_distance_ = d, last_code_ = distance_code(d);
        put(codes_->length[len].bits, codes_->length[len].count);
        put(last_code_.bits, last_code_.count);
    }

    Bytes8& out_;
    const Codes* codes_ = nullptr;
    std::size_t row_size_;
    std::uint32_t bpp_;
    bool above_;  // whether the row above lies within the window
    std::uint64_t acc_ = 0;
    std::uint32_t bits_ = 0;
    uLong adler_ = adler32(0, nullptr, 0);
    uLong row_adler_ = 0;  // the last row's alone; 0 for none (a row's own 0 is only summed again)
    std::size_t last_distance_ = 0;
    Code last_code_;
};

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
    const std::uint32_t channels = order == PixelOrder::Grey ? 1
                                   : order == PixelOrder::Rgb
                                       ? preview_channels<3>(pixels, stride, cols, rows)
                                       : preview_channels<4>(pixels, stride, cols, rows);
    // Unfiltered: the deflate's matches against the row above do what the
    // Up filter would. Two rows are held, not the image.
    const std::size_t n = std::size_t{width} * channels;
    Bytes8 stream;
    stream.reserve(std::min<std::size_t>((n + 1) * height / 8, std::size_t{64} << 20) + 64);
    PreviewDeflate deflate(n + 1, channels, stream);
    Bytes8 two(2 * (n + 1));
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = two.data() + (y % 2) * (n + 1);
        row[0] = 0;
        const std::uint8_t* src = y < rows ? pixels + y * stride : nullptr;
        const std::uint32_t have = y < rows ? cols : 0;
        switch (order) {
            case PixelOrder::Rgba:
                pack_row<0, 4>(src, have, width, channels, row + 1);
                break;
            case PixelOrder::Bgra:
                pack_row<2, 4>(src, have, width, channels, row + 1);
                break;
            case PixelOrder::Rgb:
                pack_row<0, 3>(src, have, width, channels, row + 1);
                break;
            case PixelOrder::Grey:
                if (have > 0) std::memcpy(row + 1, src, have);
                std::memset(row + 1 + have, 0xff, width - have);
                break;
        }
        deflate.row(row, y == 0 ? nullptr : two.data() + ((y + 1) % 2) * (n + 1));
    }
    deflate.finish();
    Bytes8 out = signature_and_header(width, height, channels);
    out.reserve(out.size() + stream.size() + 12 * (stream.size() / (std::size_t{1} << 30) + 1) + 12);
    // A chunk holds less than 2 GiB: the stream goes in chunks of 1 GiB.
    for (std::size_t at = 0; at < stream.size(); at += std::size_t{1} << 30)
        put_chunk(out, "IDAT", stream.data() + at, std::min(stream.size() - at, std::size_t{1} << 30));
    put_chunk(out, "IEND", nullptr, 0);
    return out;
}

}  // namespace platform_pdf::png
