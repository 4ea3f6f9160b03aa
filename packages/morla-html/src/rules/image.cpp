// The image rule: an img element whose source is the image as a data URL,
// with its natural size and the author's sizes as CSS.
#include "morla_svg/image.hpp"

#include <cmath>
#include <limits>

#include "common.hpp"
#include "morla_html/css/encode.hpp"
#include "morla_library/visualize/image_elem.hpp"

namespace morla_html::rules {

namespace lib = morla_library;

namespace {

inline constexpr PicoStr kSrc = pico_intern_static("src");
inline constexpr PicoStr kWidth = pico_intern_static("width");
inline constexpr PicoStr kHeight = pico_intern_static("height");

// The nearest integer, halves away from zero, saturated, in decimal.
CompactStr intrinsic(double v) {
    // NaN fails both range tests below and would reach the integer cast, where the behavior is
    // undefined.
    if (std::isnan(v)) morla_utils::panic("NaN");
    const double r = std::round(v);
    std::int64_t n;
    // As a double this constant is 2 to the 63rd power, the first value too large for the integer,
    // so the test has to include equality.
    if (r >= 9223372036854775807.0) {
        n = std::numeric_limits<std::int64_t>::max();
    } else if (r <= -9223372036854775808.0) {
        n = std::numeric_limits<std::int64_t>::min();
    } else {
        n = static_cast<std::int64_t>(r);
    }
    if (n >= 0) return decimal(static_cast<std::uint64_t>(n));
    CompactStr out("-");
    // Negating in unsigned arithmetic also works for the smallest integer, whose positive
    // counterpart does not fit the signed type. For -3 it gives 3, and the text is "-3".
    out.append(decimal(0 - static_cast<std::uint64_t>(n)).view());
    return out;
}

CompactStr rel_text(const lib::layout::Rel& rel) {
    CompactStr out;
    css::write_rel_length(out, rel);
    return out;
}

}  // namespace

// Decodes the image, converts it for the web, then writes the natural size as attributes and the
// author's choices as CSS.
SourceResult<Content> image_rule(const Content& elem, engine::Engine& engine, const StyleChain& styles) {
    using lib::visualize::image::ImageElem;
    const ImageElem& e = elem.as<ImageElem>();
    MORLA_TRY_ASSIGN(lib::visualize::image::Image image,
                     lib::visualize::image::image_elem_decode(elem, engine, styles));
    auto web = morla_svg::image::web_image(image);
    // The conversion error is only a message, so the element's span is added here to show where it
    // came from.
    if (web.is_err())
        return morla_utils::err(
            diag::DiagnosticList{diag::Diagnostic::error(elem.span(), CompactStr(web.error()))});

    HtmlElem img = elem_with_tag(tag::img);
    with_attr(img, kSrc, morla_svg::image::image_data_url(web.value()));
    if (const auto alt = fnd::element::get_resolved<&ImageElem::alt>(e, styles))
        with_attr(img, attr::alt, *alt);
    // Browsers let CSS override these attributes. An image of 640 by 480 with an author width of
    // 50% keeps both numbers here and gets the width in its style.
    with_attr(img, kWidth, intrinsic(image.width()));
    with_attr(img, kHeight, intrinsic(image.height()));

    // Automatic scaling writes no property and leaves the choice to the browser; a custom value
    // other than smooth becomes "pixelated".
    if (const auto scaling = image.scaling(); scaling.is_custom())
        img.css.push_str("image-rendering",
                         scaling.get() == fnd::enums::ImageScaling::Smooth ? "smooth" : "pixelated");
    if (const auto width = fnd::element::get_resolved<&ImageElem::width>(e, styles); width.is_custom())
        img.css.push("width", rel_text(width.get()));
    // Height has more kinds than width, and only a relative length is written as CSS. For the
    // others the property is left out.
    if (const auto height = fnd::element::get_resolved<&ImageElem::height>(e, styles);
        height.kind() == lib::layout::Sizing::Kind::Rel)
        img.css.push("height", rel_text(height.rel_value()));
    return in_block(finish_element(std::move(img), elem.span()));
}

}  // namespace morla_html::rules
