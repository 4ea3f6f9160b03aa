// Reduced copies for sharing: the image decoded upright, resampled by a
// separable Lanczos filter of radius 3 on premultiplied alpha, and written
// as a JPEG (opaque) or a PNG (some pixel not opaque, through the PNG
// writer of the BMP and TIFF pages) that keeps the file's colour profile.
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

#include "dorvex_emit/image/pages.hpp"
#include "dorvex_emit/image/register.hpp"
#include "morla_library/visualize/raster.hpp"
#include "reduce_internal.hpp"

namespace dorvex_emit::image {

namespace vi = morla_library::visualize::image;

namespace {

constexpr std::uint64_t kMemoryLimit = vi::kRasterMemoryLimit;
constexpr double kRadius = 3;

// The product of sinc(x) and sinc(x / 3), zero from 3 outwards. The limit at 0 is returned
// directly, since the formula would divide 0 by 0 there. It goes below zero between 1 and 2:
// lanczos(1.5) is about -0.135, which is why results can leave 0..1 and are clamped later.
double lanczos(double x) noexcept {
    x = std::fabs(x);
    if (x < 1e-9) return 1;
    if (x >= kRadius) return 0;
    const double px = std::numbers::pi * x;
    return kRadius * std::sin(px) * std::sin(px / kRadius) / (px * px);
}

// For each output sample, its first input sample and the weights of the
// inputs from there on, which sum to 1. Inputs past the edges are left out.
struct Taps {
    std::vector<std::uint32_t> start;
    std::vector<std::uint32_t> count;
    std::vector<float> weights;  // `width` per output
    // The distance between the weights of two neighbouring outputs. An output that uses fewer
    // inputs leaves the rest of its slots at 0.
    std::uint32_t width = 0;
};

// Inputs one output sample may weigh.
std::uint64_t tap_width(std::uint32_t in, std::uint32_t out) noexcept {
    // Going from 1000 to 250 the stretch is 4, so an output may weigh 12 * 2 + 1 = 25 inputs. When
    // enlarging, the stretch stays at 1 and the answer is 7. The memory estimate in
    // resample_upright uses the same function, so the two can't drift apart.
    const double stretch = std::max(static_cast<double>(in) / out, 1.0);  // widens the filter when reducing
    return static_cast<std::uint64_t>(std::ceil(kRadius * stretch) * 2 + 1);
}

// Places each output's centre in input coordinates and weighs the inputs within the filter's
// reach. From 4 to 2 the scale is 2 and the reach 6: output 0 has its centre at 1.0, takes inputs
// 0 to 3, and weighs them at the distances -0.25, 0.25, 0.75 and 1.25. Both `in` and `out` must be
// above 0.
Taps make_taps(std::uint32_t in, std::uint32_t out) {
    const double scale = static_cast<double>(in) / out;
    const double stretch = std::max(scale, 1.0);
    const double support = kRadius * stretch;
    Taps t;
    t.width = static_cast<std::uint32_t>(tap_width(in, out));
    t.start.resize(out);
    t.count.resize(out);
    t.weights.assign(std::size_t{out} * t.width, 0.0f);
    std::vector<double> w(t.width);
    for (std::uint32_t i = 0; i < out; ++i) {
        const double centre = (i + 0.5) * scale;
        const auto lo = static_cast<std::int64_t>(std::max(0.0, std::floor(centre - support)));
        const auto hi = static_cast<std::int64_t>(std::min<double>(in, std::ceil(centre + support)));
        std::uint32_t n = 0;
        double sum = 0;
        for (std::int64_t j = lo; j < hi && n < t.width; ++j, ++n) {
            w[n] = lanczos((static_cast<double>(j) + 0.5 - centre) / stretch);
            sum += w[n];
        }
        if (n == 0 || sum == 0) {  // cannot happen for in >= 1, but stay whole
            n = 1;
            w[0] = sum = 1;
        }
        t.start[i] = static_cast<std::uint32_t>(std::min<std::int64_t>(lo, in - 1));
        t.count[i] = n;
        // Dividing by the sum keeps a flat area at its own value, even at the borders where part
        // of the filter is cut off.
        for (std::uint32_t k = 0; k < n; ++k)
            t.weights[std::size_t{i} * t.width + k] = static_cast<float>(w[k] / sum);
    }
    return t;
}

// One sample of the decoded layout as 0..1.
struct SampleReader {
    const vi::DecodedPixels& px;
    std::uint32_t channels;
    std::uint32_t bytes;
    // `index` counts samples, not pixels. Anything that is not 1 or 2 bytes wide is read as a
    // float, where infinities and NaN become 0 so that they can't spread through the filter. The
    // memcpy avoids reading a wider type from a pointer that may not be aligned for it.
    float at(std::size_t index) const noexcept {
        const std::uint8_t* p = px.samples.data() + index * bytes;
        if (bytes == 1) return *p * (1.0f / 255);
        if (bytes == 2) {
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            return v * (1.0f / 65535);
        }
        float f;
        std::memcpy(&f, p, 4);
        return std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
    }
};

// Looks at the pixels and not only at the layout: an RGBA image whose alpha is full everywhere
// gives false, so its copy loses the alpha channel and can become a JPEG. Alpha is the last sample
// of a pixel.
bool has_translucent_pixel(const vi::DecodedPixels& px) {
    if (!vi::pixel_layout_has_alpha(px.layout)) return false;
    const SampleReader r{px, vi::pixel_layout_channels(px.layout), vi::pixel_layout_sample_bytes(px.layout)};
    const std::size_t n = std::size_t{px.width} * px.height;
    for (std::size_t i = 0; i < n; ++i)
        if (r.at(i * r.channels + r.channels - 1) < 1.0f) return true;
    return false;
}

// The channel count is a template argument so that the inner loops have a fixed length. `in` and
// `out` must not overlap, since an output reads inputs on both sides of its place.
template <std::uint32_t C>
void filter_row(const float* in, float* out, const Taps& t, std::uint32_t out_n) {
    for (std::uint32_t i = 0; i < out_n; ++i) {
        float acc[C] = {};
        const float* w = t.weights.data() + std::size_t{i} * t.width;
        const float* src = in + std::size_t{t.start[i]} * C;
        for (std::uint32_t k = 0; k < t.count[i]; ++k)
            for (std::uint32_t c = 0; c < C; ++c) acc[c] += w[k] * src[k * C + c];
        for (std::uint32_t c = 0; c < C; ++c) out[std::size_t{i} * C + c] = acc[c];
    }
}

// Picks the instance for a channel count known only at run time; everything but 1, 2 and 3 is
// handled as 4.
void filter_row(std::uint32_t c, const float* in, float* out, const Taps& t, std::uint32_t out_n) {
    switch (c) {
        case 1:
            return filter_row<1>(in, out, t, out_n);
        case 2:
            return filter_row<2>(in, out, t, out_n);
        case 3:
            return filter_row<3>(in, out, t, out_n);
        default:
            return filter_row<4>(in, out, t, out_n);
    }
}

// Clamps the overshoot of the filter's negative lobes, then rounds: 0.5 gives 127.5 + 0.5 = 128.
// Without the clamp a value slightly above 1 would not fit the byte.
std::uint8_t to_byte(float v) noexcept {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// ---- encoders ----------------------------------------------------------------------

struct JpegFailure {
    // Has to stay the first member: jpeg_fail gets a pointer to `mgr` and casts it to the whole
    // struct to find `jump`.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg expects error_exit not to return, and its default would end the process. This jumps back
// to the setjmp in encode_jpeg_rgb instead.
void jpeg_fail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegFailure*>(cinfo->err)->jump, 1); }
// Drops warnings and trace messages, which libjpeg would otherwise be free to print.
void jpeg_quiet(j_common_ptr, int) {}

}  // namespace

std::optional<std::vector<std::uint8_t>> encode_jpeg_rgb(const std::vector<std::uint8_t>& rgb,
                                                         std::uint32_t w, std::uint32_t h,
                                                         const std::optional<Bytes>& icc) {
    // JPEG stores each side in 16 bits, so a larger image has no valid encoding.
    if (w == 0 || h == 0 || w > 65535 || h > 65535) return std::nullopt;
    jpeg_compress_struct c{};
    JpegFailure fail{};
    c.err = jpeg_std_error(&fail.mgr);
    fail.mgr.error_exit = &jpeg_fail;
    fail.mgr.emit_message = &jpeg_quiet;
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
    // Reached a second time, with a nonzero value, when libjpeg fails. longjmp runs no
    // destructors, so objects that own memory must not be created between here and
    // jpeg_finish_compress. The error manager is installed before this because
    // jpeg_create_compress can already fail.
    if (setjmp(fail.jump)) {
        jpeg_destroy_compress(&c);
        std::free(out);
        return std::nullopt;
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &out, &out_size);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults follow from the input colour space, so that is set first. They also overwrite
    // quality and sampling factors, so those are set afterwards.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    // Full-resolution colour: every component 1 x 1 (libjpeg halves the chroma).
    for (int i = 0; i < c.num_components; ++i) {
        c.comp_info[i].h_samp_factor = 1;
        c.comp_info[i].v_samp_factor = 1;
    }
    c.write_JFIF_header = TRUE;
    c.optimize_coding = TRUE;
    jpeg_start_compress(&c, TRUE);
    // The profile markers belong between the start of compression and the first scanline; libjpeg
    // rejects them at any other point.
    if (icc && !icc->empty())
        jpeg_write_icc_profile(&c, icc->as_slice().data(), static_cast<unsigned int>(icc->size()));
    while (c.next_scanline < h) {
        // `rgb` must hold w * h * 3 bytes without padding between rows; its length is not checked
        // here. The cast is there because libjpeg's row type is not const, though the compressor
        // only reads the row.
        JSAMPROW row = const_cast<std::uint8_t*>(rgb.data()) + std::size_t{c.next_scanline} * w * 3;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // The buffer was allocated by libjpeg with malloc, so it is copied into a vector and released
    // with free.
    std::vector<std::uint8_t> bytes(out, out + out_size);
    std::free(out);
    return bytes;
}

namespace {

// Inserts 4 bytes, most significant first, and moves what follows; nothing is overwritten.
// 0x01020304 becomes 01 02 03 04.
void put_be32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), b, b + 4);
}

}  // namespace

// Builds the chunk from the inside out: the deflated profile, the type in front, the CRC behind,
// and the length put before everything at the end. `png` is taken by value and handed back with
// the chunk inserted.
std::optional<std::vector<std::uint8_t>> png_with_profile(std::vector<std::uint8_t> png, const Bytes& icc) {
    // The signature and IHDR: 8 + 25 bytes; the profile goes right after.
    constexpr std::size_t kAfterHeader = 33;
    if (png.size() < kAfterHeader || std::memcmp(png.data() + 12, "IHDR", 4) != 0) return std::nullopt;
    uLongf packed_size = compressBound(static_cast<uLong>(icc.size()));
    // The profile's name ended by a zero byte, then a zero for the compression method, which is
    // deflate. The compressed data starts right after these 13 bytes.
    std::vector<std::uint8_t> body = {'I', 'C', 'C', ' ', 'p', 'r', 'o', 'f', 'i', 'l', 'e', 0, 0};
    const std::size_t head = body.size();
    body.resize(head + packed_size);
    if (compress2(body.data() + head, &packed_size, icc.as_slice().data(), static_cast<uLong>(icc.size()),
                  Z_BEST_SPEED) != Z_OK)
        return std::nullopt;
    // compress2 has replaced the upper bound in `packed_size` with the real length, so the unused
    // tail is cut off before the CRC is taken.
    body.resize(head + packed_size);
    std::vector<std::uint8_t> chunk = {'i', 'C', 'C', 'P'};
    chunk.insert(chunk.end(), body.begin(), body.end());
    const auto crc = static_cast<std::uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size())));
    // A PNG chunk's CRC covers its type and data but not its length. That is why the length goes
    // in only after the CRC is computed, and why it counts `body` alone.
    put_be32(chunk, chunk.size(), crc);
    put_be32(chunk, 0, static_cast<std::uint32_t>(body.size()));
    png.insert(png.begin() + kAfterHeader, chunk.begin(), chunk.end());
    return png;
}

// Filters each input row across into a ring of float rows, then sums ring rows down into each
// output row. Only a window of rows is held as floats, never the whole image. Colour is multiplied
// by alpha before filtering and divided by it afterwards, but only when some pixel is translucent.
std::optional<ResampledImage> resample_upright(const vi::DecodedPixels& px, std::uint32_t out_w,
                                               std::uint32_t out_h) {
    if (px.width == 0 || px.height == 0 || out_w == 0 || out_h == 0) return std::nullopt;
    const std::uint32_t in_ch = vi::pixel_layout_channels(px.layout);
    const std::uint32_t bytes = vi::pixel_layout_sample_bytes(px.layout);
    // A buffer that doesn't match its stated size is refused, since the loops below index it
    // without further checks.
    if (px.samples.size() != std::size_t{px.width} * px.height * in_ch * bytes) return std::nullopt;
    const bool alpha = has_translucent_pixel(px);
    // Grey, with or without alpha, is filtered as one colour channel, and RGB as three. The output
    // has 1 to 4 channels, and an even number means that alpha is present.
    const std::uint32_t colour = in_ch >= 3 ? 3 : 1;
    const std::uint32_t ch = colour + (alpha ? 1 : 0);
    // The weights, the output and the ring of filtered rows, counted before
    // any is made.
    const std::uint64_t weights = (std::uint64_t{out_w} * tap_width(px.width, out_w) +
                                   std::uint64_t{out_h} * tap_width(px.height, out_h)) *
                                  sizeof(float);
    const std::uint64_t output = std::uint64_t{out_w} * out_h * ch;
    const std::uint64_t ring_rows = tap_width(px.height, out_h) * std::uint64_t{out_w} * ch * sizeof(float);
    // Each part is compared on its own before the sum, so the sum only adds values already known
    // to be within the limit.
    if (weights > kMemoryLimit || output > kMemoryLimit || ring_rows > kMemoryLimit ||
        weights + output + ring_rows > kMemoryLimit)
        return std::nullopt;
    const Taps across = make_taps(px.width, out_w);
    const Taps down = make_taps(px.height, out_h);
    const std::size_t stride = std::size_t{out_w} * ch;
    // The horizontal pass's rows that the output rows still need: the
    // vertical taps only move forward, so a ring of `down.width` rows holds
    // them.
    std::vector<float> ring(std::size_t{down.width} * stride);
    std::vector<float> row(std::size_t{px.width} * ch);
    const SampleReader r{px, in_ch, bytes};
    float byte_value[256];
    for (int v = 0; v < 256; ++v) byte_value[v] = static_cast<float>(v) / 255.0f;
    std::uint32_t next_row = 0;  // the next input row to filter across
    auto filter_input_row = [&](std::uint32_t y) {
        const std::size_t base = std::size_t{y} * px.width * in_ch;
        // The short way for 8-bit samples whose channels pass through unchanged: a table lookup
        // replaces the reader. It must not be taken with alpha, which needs the multiplication
        // below.
        if (bytes == 1 && !alpha && in_ch == ch) {
            const std::uint8_t* src = px.samples.data() + base;
            for (std::size_t i = 0; i < row.size(); ++i) row[i] = byte_value[src[i]];
        } else {
            for (std::uint32_t x = 0; x < px.width; ++x) {
                const std::size_t s = base + std::size_t{x} * in_ch;
                float* o = row.data() + std::size_t{x} * ch;
                // Premultiplying gives a fully transparent pixel no say in its neighbours' colour;
                // otherwise its hidden colour would bleed into the edges of shapes.
                const float a = alpha ? r.at(s + in_ch - 1) : 1.0f;
                for (std::uint32_t c = 0; c < colour; ++c) o[c] = r.at(s + c) * a;
                if (alpha) o[colour] = a;
            }
        }
        // Row y takes slot y % down.width. With a ring of 25 rows, input row 25 overwrites row 0,
        // which no later output row needs by then.
        filter_row(ch, row.data(), ring.data() + std::size_t{y % down.width} * stride, across, out_w);
    };
    ResampledImage out;
    out.width = out_w;
    out.height = out_h;
    out.channels = ch;
    out.samples.resize(std::size_t{out_w} * out_h * ch);
    std::vector<float> acc(stride);
    for (std::uint32_t y = 0; y < out_h; ++y) {
        // `next_row` only grows, so each input row is filtered across at most once, and all the
        // rows this output needs are in the ring before the sum starts.
        const std::uint32_t first = down.start[y], count = down.count[y];
        while (next_row < first + count) filter_input_row(next_row++);
        std::fill(acc.begin(), acc.end(), 0.0f);
        const float* w = down.weights.data() + std::size_t{y} * down.width;
        for (std::uint32_t k = 0; k < count; ++k) {
            const float* src = ring.data() + std::size_t{(first + k) % down.width} * stride;
            const float wk = w[k];
            for (std::size_t i = 0; i < stride; ++i) acc[i] += wk * src[i];
        }
        std::uint8_t* o = out.samples.data() + std::size_t{y} * stride;
        if (!alpha) {
            for (std::size_t i = 0; i < stride; ++i) o[i] = to_byte(acc[i]);
            continue;
        }
        // Alpha is clamped before the division. Mixing an opaque red pixel equally with a
        // transparent one sums to red 0.5 and alpha 0.5, which is written as red 255 and alpha
        // 128. Where alpha is 0 the colour is set to 0 and nothing is divided.
        for (std::size_t i = 0; i < stride; i += ch) {
            const float a = std::clamp(acc[i + colour], 0.0f, 1.0f);
            for (std::uint32_t c = 0; c < colour; ++c) o[i + c] = a > 0 ? to_byte(acc[i + c] / a) : 0;
            o[i + colour] = to_byte(a);
        }
    }
    return out;
}

// Decodes, resamples and encodes one image; `width` and `height` are the size of the copy. Every
// failure gives nullopt, on which register_image keeps the original bytes, so a copy is never
// required for the document to work.
std::optional<ReducedCopy> make_reduced_copy(const ProbedImage& image, std::uint32_t width,
                                             std::uint32_t height) {
    vi::ExchangeFormat format;
    switch (image.format) {
        case ImageFileFormat::Png:
            format = vi::ExchangeFormat::Png;
            break;
        case ImageFileFormat::Jpeg:
            format = vi::ExchangeFormat::Jpg;
            break;
        case ImageFileFormat::Gif:
            format = vi::ExchangeFormat::Gif;
            break;
        case ImageFileFormat::WebP:
            format = vi::ExchangeFormat::Webp;
            break;
        // SVG has no pixels to resample. BMP and TIFF don't occur in probed images, whose pages
        // were already written as PNG.
        default:
            return std::nullopt;
    }
    auto decoded = vi::decode_file_pixels(image.data.as_slice(), format);
    if (decoded.is_err()) return std::nullopt;
    vi::FilePixels file = std::move(decoded).value();
    std::optional<ResampledImage> small = resample_upright(*file.pixels, width, height);
    // Drops the full-size pixels before encoding, so they and the encoder's buffers are not held
    // together.
    file.pixels = {};
    if (!small) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> encoded;
    ImageFileFormat out_format = ImageFileFormat::Jpeg;
    if (small->channels == 2 || small->channels == 4) {
        out_format = ImageFileFormat::Png;
        auto png = encode_png(small->samples, small->width, small->height, small->channels);
        if (png.is_ok()) {
            encoded = std::move(png).value();
            if (file.icc && !file.icc->empty()) encoded = png_with_profile(std::move(*encoded), *file.icc);
        }
    } else {
        // encode_jpeg_rgb takes three samples a pixel, so each grey value is repeated: 90 becomes
        // 90, 90, 90.
        if (small->channels == 1) {
            std::vector<std::uint8_t> rgb(small->samples.size() * 3);
            for (std::size_t i = 0; i < small->samples.size(); ++i)
                rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = small->samples[i];
            small->samples = std::move(rgb);
        }
        // A grey profile does not describe the copy's three components.
        const bool rgb_profile = file.icc && file.icc->size() >= 20 &&
                                 std::memcmp(file.icc->as_slice().data() + 16, "RGB ", 4) == 0;
        // Bytes 16 to 19 of an ICC header name the colour space of its data, hence the minimum of
        // 20 bytes. A profile for anything but RGB is left out, and the copy is written without
        // one.
        encoded = encode_jpeg_rgb(small->samples, small->width, small->height,
                                  rgb_profile ? file.icc : std::nullopt);
    }
    // A copy that is not smaller than the file has no use for sharing, so equal size counts as a
    // failure too.
    if (!encoded || encoded->size() >= image.data.size()) return std::nullopt;
    return ReducedCopy{Bytes(std::move(*encoded)), out_format};
}

}  // namespace dorvex_emit::image
