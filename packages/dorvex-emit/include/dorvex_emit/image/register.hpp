#pragma once
// The images an image document places, registered under "/inputs/<n>.<ext>",
// and the reduced copies that replace large ones when reducing for sharing.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dorvex_core/i18n.hpp"
#include "dorvex_core/options.hpp"
#include "dorvex_core/warning.hpp"
#include "dorvex_emit/document.hpp"
#include "dorvex_emit/image/probe.hpp"
#include "dorvex_emit/mrl/fragment.hpp"

namespace dorvex_emit::image {

// A reduced image: PNG or JPEG.
struct ReducedCopy {
    Bytes bytes;
    ImageFileFormat format = ImageFileFormat::Jpeg;
};

struct ReduceRequest {
    std::uint64_t id = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The engine's shared cache of copies, failures (none) included.
class ImageReducer {
public:
    virtual ~ImageReducer() = default;
    virtual std::optional<ReducedCopy> reduce(const ReduceRequest& request,
                                              const std::function<std::optional<ReducedCopy>()>& make) = 0;
};

// Makes every copy it is asked for.
class UncachedReducer final : public ImageReducer {
public:
    std::optional<ReducedCopy> reduce(const ReduceRequest&,
                                      const std::function<std::optional<ReducedCopy>()>& make) override {
        return make();
    }
};

// The working state of one image document.
struct ImageDocState {
    ImageDocState(const dorvex_core::options::ConvertOptions& options, ImageReducer& reducer,
                  dorvex_core::i18n::Lang lang, std::uint64_t input_base)
        : options(options), reducer(reducer), lang(lang), input_base(input_base) {}

    std::vector<InputFile> input_files;
    mrl::Fragment body;
    std::string plain_text;
    std::vector<dorvex_core::Warning> warnings;
    const dorvex_core::options::ConvertOptions& options;
    ImageReducer& reducer;
    dorvex_core::i18n::Lang lang;
    std::uint64_t input_base = 0;
    std::uint64_t bytes_before = 0;
    std::uint64_t bytes_after = 0;
};

// The extension of bytes of a format: BMP and TIFF pages are PNG.
std::string_view registered_extension(ImageFileFormat format) noexcept;

// An SVG whose <image> elements link other files, each link made a
// transparent pixel: those files are not loaded, and the drawing still
// shows. Any other SVG as it is.
Bytes without_linked_files(const Bytes& svg);

// Registers the image, as a reduced copy when reducing for sharing and it
// would be shown above 200 pixels per inch at `target_w_pt` x `target_h_pt`;
// returns its path.
std::string register_image(ImageDocState& state, const ProbedImage& image, double target_w_pt,
                           double target_h_pt);

// The pixel size a copy is asked for, or none when the image stays as it
// is (at most 200 pixels per inch, a target without area, an SVG).
std::optional<ReduceRequest> reduction_for(const ProbedImage& image, double target_w_pt, double target_h_pt);

// PNG, JPEG, GIF (its first frame) and WebP, upright, resampled to exactly
// `width` x `height`: a JPEG of quality 85, or a PNG when some pixel is not
// opaque, with the file's colour profile; none when it cannot be made or is
// not smaller than the image's own bytes.
std::optional<ReducedCopy> make_reduced_copy(const ProbedImage& image, std::uint32_t width,
                                             std::uint32_t height);

}  // namespace dorvex_emit::image
