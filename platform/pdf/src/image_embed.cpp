// Writing an image into the file: JPEG files as they are, pixels compressed
// with per-row prediction, alpha as a soft mask, ICC profiles when they fit
// the colour space.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "doc_impl.hpp"
#include "standards.hpp"

namespace platform_pdf::detail {

namespace {

// PNG row filters (the Flate predictors 10 to 14), chosen per row by the
// smallest sum of absolute differences. Each filter runs as its own loop so
// that the compiler can vectorise the simple ones.
// Rows go in bands of a fixed height, each band on a thread of its own.
void predict_band(std::span<const uint8_t> data, std::size_t row_bytes, std::size_t first, std::size_t rows,
                  std::size_t bpp, std::string& out) {
    // Stands in for the row above the first one.
    std::vector<uint8_t> zero(row_bytes, 0);
    std::vector<uint8_t> cand[5];
    for (auto& c : cand) c.resize(row_bytes);
    // Reads a byte as a signed difference: 255 counts as 1 and 128 as 128, so small steps up and
    // down cost the same.
    auto cost = [&](const std::vector<uint8_t>& v) {
        uint64_t sum = 0;
        for (std::size_t i = 0; i < row_bytes; ++i) {
            const uint8_t x = v[i];
            sum += x < 128 ? x : 256 - x;
        }
        return sum;
    };
    for (std::size_t y = first; y < first + rows; ++y) {
        const uint8_t* cur = data.data() + y * row_bytes;
        // The row above comes from the unfiltered input, even when it belongs to the band before,
        // so bands do not wait for each other.
        const uint8_t* up = y ? data.data() + (y - 1) * row_bytes : zero.data();
        const std::size_t lead = std::min(bpp, row_bytes);
        uint8_t* none = cand[0].data();
        uint8_t* sub = cand[1].data();
        uint8_t* upf = cand[2].data();
        uint8_t* avg = cand[3].data();
        uint8_t* paeth = cand[4].data();
        std::memcpy(none, cur, row_bytes);
        // The first pixel has no left neighbour, so left and upper left count as zero; Paeth then
        // always predicts the byte above.
        for (std::size_t i = 0; i < lead; ++i) {
            sub[i] = cur[i];
            avg[i] = static_cast<uint8_t>(cur[i] - up[i] / 2);
            paeth[i] = static_cast<uint8_t>(cur[i] - up[i]);
        }
        for (std::size_t i = 0; i < row_bytes; ++i) upf[i] = static_cast<uint8_t>(cur[i] - up[i]);
        for (std::size_t i = lead; i < row_bytes; ++i) sub[i] = static_cast<uint8_t>(cur[i] - cur[i - bpp]);
        for (std::size_t i = lead; i < row_bytes; ++i)
            avg[i] = static_cast<uint8_t>(cur[i] - ((unsigned(cur[i - bpp]) + up[i]) >> 1));
        // With a = 100, b = 120 and c = 110, p is 110 and c wins with distance 0. Ties go to a,
        // then b, then c, the order a decoder repeats to find the same prediction.
        for (std::size_t i = lead; i < row_bytes; ++i) {
            const int a = cur[i - bpp], b = up[i], c = up[i - bpp];
            const int p = a + b - c;
            const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            const int pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            paeth[i] = static_cast<uint8_t>(cur[i] - pred);
        }
        uint64_t best_sum = UINT64_MAX;
        int best = 0;
        for (int f = 0; f < 5; ++f) {
            const uint64_t sum = cost(cand[f]);
            // Strictly smaller, so equal sums keep the lower filter number: a row of zeros under a
            // row of zeros stays unfiltered.
            if (sum < best_sum) best_sum = sum, best = f;
        }
        // An output row is one byte longer than its input, for the filter number. Bands write
        // separate rows of a string sized beforehand, so they need no lock.
        char* dst = out.data() + y * (row_bytes + 1);
        dst[0] = static_cast<char>(best);
        std::memcpy(dst + 1, cand[best].data(), row_bytes);
    }
}

// Gives each band about 1 MiB of input and at least one row. Rows of 3000 bytes make bands of 349,
// so 1000 rows take three bands, the last with 302. The data must hold row_bytes * rows bytes,
// which image_job checks first.
std::string predict_rows(std::span<const uint8_t> data, std::size_t row_bytes, std::size_t rows,
                         std::size_t bpp) {
    std::string out;
    out.resize((row_bytes + 1) * rows);
    const std::size_t band =
        std::max<std::size_t>(1, (std::size_t(1) << 20) / std::max<std::size_t>(row_bytes, 1));
    const std::size_t bands = (rows + band - 1) / band;
    if (bands <= 1) {
        predict_band(data, row_bytes, 0, rows, bpp, out);
        return out;
    }
    run_parallel(bands, [&](std::size_t b) {
        predict_band(data, row_bytes, b * band, std::min(band, rows - b * band), bpp, out);
    });
    return out;
}

// Describes the row layout of predict_rows to the reader, so colors, columns and bits must be
// those the rows were filtered with. Predictor 15 lets the filter number at the head of each row
// decide.
std::string predictor_parms(std::size_t colors, std::size_t columns, int bits) {
    std::string s = "<</Predictor 15/Colors ";
    push_int(s, static_cast<int64_t>(colors));
    s += "/BitsPerComponent ";
    push_int(s, bits);
    s += "/Columns ";
    push_int(s, static_cast<int64_t>(columns));
    s += ">>";
    return s;
}

// The number of components an ICC profile describes, from its header.
int icc_components(std::span<const uint8_t> icc) {
    // A profile header is 128 bytes; a shorter blob or another colour space gives 0, and the
    // profile is then passed over.
    if (icc.size() < 128) return 0;
    std::string_view space(reinterpret_cast<const char*>(icc.data() + 16), 4);
    if (space == "GRAY") return 1;
    if (space == "RGB ") return 3;
    if (space == "CMYK") return 4;
    return 0;
}

// 16-bit big-endian samples rounded to 8 bits, for files whose version
// predates 16-bit images.
std::vector<uint8_t> narrow_samples(std::span<const uint8_t> wide) {
    std::vector<uint8_t> out(wide.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<uint8_t>(((unsigned(wide[2 * i]) << 8 | wide[2 * i + 1]) + 128u) / 257u);
    return out;
}

}  // namespace

namespace {

int image_components(const Image::Impl& im) {
    return im.kind == Image::Impl::Kind::Jpeg  ? im.components
           : im.space == ImageColorSpace::Gray ? 1
           : im.space == ImageColorSpace::Rgb  ? 3
                                               : 4;
}

}  // namespace

// A profile whose component count differs from the image's is ignored, and the image falls back to
// another colour space.
bool image_has_icc(const Image::Impl& im) {
    return im.icc && icc_components(im.icc->bytes()) == image_components(im);
}

// Works in two stages. References are allocated and settings read here, while the document is at
// hand; the returned closure then does the slow reading and compression from its captured copies,
// without using d.
Job image_job(DocumentImpl& d, const ImageUsage& usage) {
    const Image::Impl& im = usage.image->impl();
    if (im.kind == Image::Impl::Kind::PdfPage) return pdf_page_job(d, usage);
    int comps = image_components(im);
    bool use_icc = image_has_icc(im);
    Ref icc_ref = use_icc ? d.alloc() : Ref{};
    Ref device_space;
    // CMYK has no substitute here and stays a device space when it has no fitting profile.
    if (!use_icc && d.settings.device_independent_color) {
        if (comps == 1) device_space = d.gray_space();
        if (comps == 3) device_space = d.srgb_space();
    }
    // From here on a valid mask means that the image has alpha to write.
    Ref mask = im.kind == Image::Impl::Kind::Pixels && im.alpha ? d.alloc() : Ref{};
    // 16-bit samples need PDF 1.5; older files get them rounded to 8 bits.
    const bool narrow = im.bits == 16 && d.settings.version == PdfVersion::Pdf14;
    const int bits = im.kind == Image::Impl::Kind::Pixels && !narrow ? im.bits : 8;
    StreamOptions o = d.stream_options();
    o.limits = nullptr;
    return [image = usage.image, ref = usage.ref, location = usage.location, comps, icc_ref, device_space,
            mask, narrow, bits, o]() mutable {
        JobOutput out;
        o.limits = &out.limits;
        const Image::Impl& im = image->impl();
        if (icc_ref.valid()) {
            auto b = im.icc->bytes();
            std::string_view icc(reinterpret_cast<const char*>(b.data()), b.size());
            out.objects.push_back({icc_ref, stream_object(icc_ref, icc, StreamKind::Binary, o,
                                                          [&](Dict& s) { s.pair("N", comps); })});
        }
        auto common = [&](Dict& s) {
            s.pair_name("Type", "XObject");
            s.pair_name("Subtype", "Image");
            s.pair("Width", im.width);
            s.pair("Height", im.height);
            if (icc_ref.valid()) {
                Array a = s.key("ColorSpace").array();
                a.push_name("ICCBased").push_ref(icc_ref);
            } else if (device_space.valid()) {
                s.pair_ref("ColorSpace", device_space);
            } else {
                s.pair_name("ColorSpace", comps == 1   ? "DeviceGray"
                                          : comps == 3 ? "DeviceRGB"
                                                       : "DeviceCMYK");
            }
            s.pair("BitsPerComponent", bits);
            if (im.interpolate) s.pair_bool("Interpolate", true);
        };
        if (im.kind == Image::Impl::Kind::Jpeg) {
            auto b = im.jpeg->bytes();
            std::string_view data(reinterpret_cast<const char*>(b.data()), b.size());
            out.objects.push_back({ref, stream_object(ref, data, StreamKind::Jpeg, o, [&](Dict& s) {
                                       common(s);
                                       if (im.inverted_cmyk) {
                                           // Writes [1 0 1 0 1 0 1 0], which swaps the ends of
                                           // each component's range and so undoes the inversion.
                                           Array dec = s.key("Decode").array();
                                           for (int i = 0; i < 4; ++i) dec.push(1).push(0);
                                       }
                                   })});
            return out;
        }
        std::size_t w = im.width, h = im.height;
        // Drops objects already queued, such as the profile, so a failed image leaves an error and
        // no objects.
        auto fail = [&](const char* what) {
            out.objects.clear();
            out.errors.push_back({ErrorKind::ImageFailed, what, location, {}, image});
            return out;
        };
        // The compressed samples of an earlier document at this level serve
        // again; the image is immutable.
        Image::Impl::Compressed done;
        {
            // The lock covers just the lookup and the copy, not the compression. Jobs that miss at
            // the same time each compress, and the last one's result is kept.
            std::lock_guard<std::mutex> lock(im.compressed_mutex);
            if (im.compressed.level == o.level && im.compressed.bits == bits) done = im.compressed;
        }
        // The colour pointer tells a hit from a miss; the copied shared pointers keep a hit alive
        // should another job replace the cache.
        if (!done.color) {
            // given is the size of a supplied sample, bytes that of a written one: 2 and 1 when
            // narrowing.
            const std::size_t given = im.bits / 8, bytes = static_cast<std::size_t>(bits) / 8;
            const std::size_t pixel = static_cast<std::size_t>(comps) * bytes;
            std::vector<uint8_t> narrowed;
            // Held only while they are compressed.
            const PixelSource::Samples read = im.source->read_samples(mask.valid());
            auto samples = read.color;
            // The filters read by width and height alone, so the size must match exactly: 100 by
            // 50 RGB pixels at 16 bits take 30000 bytes.
            if (w == 0 || h == 0 || samples.size() != w * h * static_cast<std::size_t>(comps) * given)
                return fail("the image's samples do not match its size");
            // samples is a span, so narrowed has to outlive its use below.
            if (narrow) samples = narrowed = narrow_samples(samples);
            done.level = o.level;
            done.bits = bits;
            done.color = std::make_shared<const std::string>(
                deflate_bytes(predict_rows(samples, w * pixel, h, pixel), o.level));
            done.color_id = morla_utils::hash128_bytes(done.color->data(), done.color->size());
            if (mask.valid()) {
                auto alpha = read.alpha;
                if (alpha.size() != w * h * given)
                    return fail("the image's alpha samples do not match its size");
                std::vector<uint8_t> narrowed_alpha;
                if (narrow) alpha = narrowed_alpha = narrow_samples(alpha);
                done.alpha = std::make_shared<const std::string>(
                    deflate_bytes(predict_rows(alpha, w * bytes, h, bytes), o.level));
                done.alpha_id = morla_utils::hash128_bytes(done.alpha->data(), done.alpha->size());
            }
            // Reached after both checks have passed, so a source with bad alpha leaves no
            // half-filled entry behind.
            std::lock_guard<std::mutex> lock(im.compressed_mutex);
            im.compressed = done;
        }
        // Kept compressed samples are not copied into the object: the file
        // takes them when it is put together.
        const auto deflated = [&](Ref r, const std::shared_ptr<const std::string>& data,
                                  morla_utils::Hash128 id, std::string parms, auto&& extra) {
            if (o.readable) {
                out.objects.push_back(
                    {r, stream_object(r, *data, StreamKind::Deflated, o, extra, parms), {}});
                return;
            }
            // The shared pointer travels with the view into its string and keeps it valid.
            SharedBody body{data, *data, id, 0};
            std::string bytes = stream_object_around(r, body, o, extra, parms);
            out.objects.push_back({r, std::move(bytes), std::move(body)});
        };
        deflated(ref, done.color, done.color_id, predictor_parms(comps, w, bits), [&](Dict& s) {
            common(s);
            if (mask.valid()) s.pair_ref("SMask", mask);
        });
        if (mask.valid()) {
            // The mask is a gray image with one sample per pixel, so it takes one colour in its
            // parameters and none of the image's colour space.
            deflated(mask, done.alpha, done.alpha_id, predictor_parms(1, w, bits), [&](Dict& s) {
                s.pair_name("Type", "XObject");
                s.pair_name("Subtype", "Image");
                s.pair("Width", im.width);
                s.pair("Height", im.height);
                s.pair_name("ColorSpace", "DeviceGray");
                s.pair("BitsPerComponent", bits);
                if (im.interpolate) s.pair_bool("Interpolate", true);
            });
        }
        return out;
    };
}

}  // namespace platform_pdf::detail
