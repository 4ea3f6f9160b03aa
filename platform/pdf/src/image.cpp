/*
 * Builds images from two kinds of input: a JPEG file, whose frame header is parsed here for size
 * and components, or a pixel source, which is asked for its format but not yet for its samples.
 * Both factories fill an Impl, hash what was given into its identity and hand it to a new Image.
 * Bad JPEG data comes back as an error with a reason, while a null source or an unsupported bit
 * depth is a caller's mistake and panics.
 */
#include "platform_pdf/image.hpp"

#include "image_impl.hpp"

namespace platform_pdf {

using morla_utils::Arc;

PixelSource::~PixelSource() = default;

PixelSource::Samples PixelSource::read_samples(bool with_alpha) const {
    return Samples{{}, color_samples(), with_alpha ? alpha_samples() : std::span<const uint8_t>{}};
}

namespace detail {

// Walks the marker segments after the two start bytes and stops at the end marker or the first
// scan, so compressed data is not parsed. A segment with length bytes 00 11 has len 17, of which
// 15 are payload, and the next marker is looked for 19 bytes on.
morla_utils::Result<JpegInfo, std::string> read_jpeg_info(std::span<const uint8_t> d) {
    if (d.size() < 4 || d[0] != 0xFF || d[1] != 0xD8) return morla_utils::err(std::string("not a JPEG file"));
    JpegInfo info;
    std::size_t i = 2;
    while (i + 4 <= d.size()) {
        if (d[i] != 0xFF) return morla_utils::err(std::string("the JPEG file is damaged"));
        uint8_t marker = d[i + 1];
        // A marker may be preceded by extra 0xFF fill bytes; stepping by one keeps the last of
        // them as the prefix.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        // These markers stand alone, with no length bytes to skip.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) break;
        std::size_t len = (std::size_t(d[i + 2]) << 8) | d[i + 3];
        // The length counts its own two bytes, so a smaller value would make seg_len wrap around.
        if (len < 2 || i + 2 + len > d.size())
            return morla_utils::err(std::string("the JPEG file is damaged"));
        const uint8_t* seg = &d[i + 4];
        std::size_t seg_len = len - 2;
        if (marker == 0xEE && seg_len >= 5 &&
            std::string_view(reinterpret_cast<const char*>(seg), 5) == "Adobe")
            info.adobe = true;
        // C4, C8 and CC lie in the range of frame markers but do not start a frame.
        bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            if (marker != 0xC0 && marker != 0xC1 && marker != 0xC2)
                return morla_utils::err(std::string(
                    "JPEG files of this coding (lossless, hierarchical or arithmetic) are not supported"));
            if (seg_len < 6) return morla_utils::err(std::string("the JPEG file is damaged"));
            if (seg[0] != 8)
                return morla_utils::err(std::string("JPEG files with 12 bits per sample are not supported"));
            info.height = (uint32_t(seg[1]) << 8) | seg[2];
            info.width = (uint32_t(seg[3]) << 8) | seg[4];
            info.components = seg[5];
        }
        i += 2 + len;
    }
    // Zero components is also the starting value, so this catches a file whose scan came before a
    // frame header.
    if (info.components == 0) return morla_utils::err(std::string("the JPEG file has no frame header"));
    if (info.width == 0 || info.height == 0)
        return morla_utils::err(std::string("the JPEG image has no pixels"));
    if (info.components != 1 && info.components != 3 && info.components != 4)
        return morla_utils::err(std::string("JPEG images with ") + std::to_string(info.components) +
                                " components are not supported");
    return info;
}

}  // namespace detail

Image::Image(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Image::~Image() = default;

morla_utils::Result<Arc<Image>, std::string> Image::from_jpeg(Arc<Blob> data, Arc<Blob> icc,
                                                              bool interpolate) {
    if (!data) return morla_utils::err(std::string("no image data"));
    MORLA_TRY_ASSIGN(detail::JpegInfo info, detail::read_jpeg_info(data->bytes()));
    auto impl = std::make_unique<Impl>();
    impl->kind = Impl::Kind::Jpeg;
    impl->width = info.width;
    impl->height = info.height;
    impl->components = info.components;
    impl->inverted_cmyk = info.components == 4 && info.adobe;
    impl->interpolate = interpolate;
    impl->jpeg = data;
    impl->icc = icc;
    // The leading variant, 0 here and 1 for pixels, keeps the two kinds apart, and the 0 or 1
    // before the profile's hash tells whether one follows.
    impl->identity = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        h.write_variant(0);
        h.write_hash(data->content_hash());
        h.write_usize(icc ? 1 : 0);
        if (icc) h.write_hash(icc->content_hash());
        h.write_bool(interpolate);
    });
    return Arc<Image>::adopt(new Image(std::move(impl)));
}

Arc<Image> Image::from_pixels(Arc<PixelSource> source, bool interpolate) {
    if (!source) morla_utils::panic("an image needs a pixel source");
    auto impl = std::make_unique<Impl>();
    impl->kind = Impl::Kind::Pixels;
    impl->width = source->width();
    impl->height = source->height();
    impl->space = source->color_space();
    impl->alpha = source->has_alpha();
    impl->bits = source->bits_per_component();
    if (impl->bits != 8 && impl->bits != 16)
        morla_utils::panic("a pixel source has 8 or 16 bits per component");
    impl->icc = source->icc_profile();
    impl->interpolate = interpolate;
    // Hashes the source's own identity, not its samples, and must run before source is moved into
    // impl.
    impl->identity = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        h.write_variant(1);
        h.write_hash(source->identity());
        h.write_bool(interpolate);
    });
    impl->source = std::move(source);
    return Arc<Image>::adopt(new Image(std::move(impl)));
}

uint32_t Image::width() const { return impl_->width; }
uint32_t Image::height() const { return impl_->height; }
morla_utils::Hash128 Image::identity() const { return impl_->identity; }

}  // namespace platform_pdf
