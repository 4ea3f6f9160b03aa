// Writing an image into the file: JPEG files as they are, pixels compressed
// with per-row prediction, alpha as a soft mask, ICC profiles when they fit
// the colour space.
#include <cstdlib>
#include <cstring>

#include "doc_impl.hpp"
#include "standards.hpp"

namespace platform_pdf::detail {

namespace {

// PNG row filters (the Flate predictors 10 to 14), chosen per row by the
// smallest sum of absolute differences.
std::string predict_rows(std::span<const uint8_t> data, std::size_t row_bytes, std::size_t rows,
                         std::size_t bpp) {
    std::string out;
    out.resize((row_bytes + 1) * rows);
    std::vector<uint8_t> zero(row_bytes, 0);
    std::vector<uint8_t> cand[5];
    for (auto& c : cand) c.resize(row_bytes);
    for (std::size_t y = 0; y < rows; ++y) {
        const uint8_t* cur = data.data() + y * row_bytes;
        const uint8_t* up = y ? data.data() + (y - 1) * row_bytes : zero.data();
        uint64_t best_sum = UINT64_MAX;
        int best = 0;
        for (int f = 0; f < 5; ++f) {
            uint64_t sum = 0;
            uint8_t* o = cand[f].data();
            for (std::size_t i = 0; i < row_bytes; ++i) {
                int a = i >= bpp ? cur[i - bpp] : 0;
                int b = up[i];
                int c = i >= bpp ? up[i - bpp] : 0;
                int pred = 0;
                switch (f) {
                    case 0:
                        pred = 0;
                        break;
                    case 1:
                        pred = a;
                        break;
                    case 2:
                        pred = b;
                        break;
                    case 3:
                        pred = (a + b) / 2;
                        break;
                    case 4: {
                        int p = a + b - c;
                        int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                        pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                        break;
                    }
                }
                uint8_t v = static_cast<uint8_t>(cur[i] - pred);
                o[i] = v;
                sum += v < 128 ? v : 256 - v;
            }
            if (sum < best_sum) best_sum = sum, best = f;
        }
        char* dst = out.data() + y * (row_bytes + 1);
        dst[0] = static_cast<char>(best);
        std::memcpy(dst + 1, cand[best].data(), row_bytes);
    }
    return out;
}

std::string predictor_parms(std::size_t colors, std::size_t columns) {
    std::string s = "<</Predictor 15/Colors ";
    push_int(s, static_cast<int64_t>(colors));
    s += "/BitsPerComponent 8/Columns ";
    push_int(s, static_cast<int64_t>(columns));
    s += ">>";
    return s;
}

// The number of components an ICC profile describes, from its header.
int icc_components(std::span<const uint8_t> icc) {
    if (icc.size() < 128) return 0;
    std::string_view space(reinterpret_cast<const char*>(icc.data() + 16), 4);
    if (space == "GRAY") return 1;
    if (space == "RGB ") return 3;
    if (space == "CMYK") return 4;
    return 0;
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

bool image_has_icc(const Image::Impl& im) {
    return im.icc && icc_components(im.icc->bytes()) == image_components(im);
}

Job image_job(DocumentImpl& d, const ImageUsage& usage) {
    const Image::Impl& im = usage.image->impl();
    int comps = image_components(im);
    bool use_icc = image_has_icc(im);
    Ref icc_ref = use_icc ? d.alloc() : Ref{};
    Ref device_space;
    if (!use_icc && d.settings.device_independent_color) {
        if (comps == 1) device_space = d.gray_space();
        if (comps == 3) device_space = d.srgb_space();
    }
    Ref mask = im.kind == Image::Impl::Kind::Pixels && im.alpha ? d.alloc() : Ref{};
    StreamOptions o = d.stream_options();
    o.limits = nullptr;
    return [image = usage.image, ref = usage.ref, location = usage.location, comps, icc_ref, device_space,
            mask, o]() mutable {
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
            s.pair("BitsPerComponent", 8);
            if (im.interpolate) s.pair_bool("Interpolate", true);
        };
        if (im.kind == Image::Impl::Kind::Jpeg) {
            auto b = im.jpeg->bytes();
            std::string_view data(reinterpret_cast<const char*>(b.data()), b.size());
            out.objects.push_back({ref, stream_object(ref, data, StreamKind::Jpeg, o, [&](Dict& s) {
                                       common(s);
                                       if (im.inverted_cmyk) {
                                           Array dec = s.key("Decode").array();
                                           for (int i = 0; i < 4; ++i) dec.push(1).push(0);
                                       }
                                   })});
            return out;
        }
        std::size_t w = im.width, h = im.height;
        auto fail = [&](const char* what) {
            out.objects.clear();
            out.errors.push_back({ErrorKind::ImageFailed, what, location, {}, image});
            return out;
        };
        auto samples = im.source->color_samples();
        if (w == 0 || h == 0 || samples.size() != w * h * static_cast<std::size_t>(comps))
            return fail("the image's samples do not match its size");
        std::string data = predict_rows(samples, w * comps, h, comps);
        std::string parms = predictor_parms(comps, w);
        out.objects.push_back({ref, stream_object(
                                        ref, data, StreamKind::Binary, o,
                                        [&](Dict& s) {
                                            common(s);
                                            if (mask.valid()) s.pair_ref("SMask", mask);
                                        },
                                        parms)});
        if (mask.valid()) {
            auto alpha = im.source->alpha_samples();
            if (alpha.size() != w * h) return fail("the image's alpha samples do not match its size");
            std::string a = predict_rows(alpha, w, h, 1);
            std::string aparms = predictor_parms(1, w);
            out.objects.push_back({mask, stream_object(
                                             mask, a, StreamKind::Binary, o,
                                             [&](Dict& s) {
                                                 s.pair_name("Type", "XObject");
                                                 s.pair_name("Subtype", "Image");
                                                 s.pair("Width", im.width);
                                                 s.pair("Height", im.height);
                                                 s.pair_name("ColorSpace", "DeviceGray");
                                                 s.pair("BitsPerComponent", 8);
                                                 if (im.interpolate) s.pair_bool("Interpolate", true);
                                             },
                                             aparms)});
        }
        return out;
    };
}

}  // namespace platform_pdf::detail
