/*
 * Translates a page numbering and a number into a PDF page label. A pattern that PDF's own label
 * styles can express becomes a style with prefix and start; other patterns are formatted to fixed
 * text and stored as a prefix without a style. A numbering that has no pattern, or no pieces,
 * gives no label.
 */
#include "document_parts.hpp"

namespace morla_pdf {

using morla_library::model::numbering::NumberingKind;
using platform_pdf::PageLabel;
using platform_pdf::PageLabelStyle;

std::optional<PageLabel> page_label(const morla_library::model::numbering::Numbering& numbering,
                                    std::uint64_t number) {
    const auto* pattern = numbering.pattern();
    if (!pattern || pattern->pieces.empty()) return std::nullopt;
    auto as_text = [&]() -> PageLabel {
        const std::uint64_t n[1] = {number};
        auto text = morla_library::model::numbering::numbering_pattern_format(*pattern, n);
        if (text.is_err()) return PageLabel{};
        return PageLabel{std::nullopt, std::string(text.value().view()), std::nullopt};
    };
    // PDF labels have a prefix but no suffix, so a pattern such as "1." has to be written out.
    if (!pattern->suffix.view().empty()) return as_text();
    const auto& first = pattern->pieces[0];
    std::optional<PageLabelStyle> style;
    switch (first.kind) {
        case NumberingKind::Arabic:
            style = PageLabelStyle::Decimal;
            break;
        case NumberingKind::LowerRoman:
            style = PageLabelStyle::LowerRoman;
            break;
        case NumberingKind::UpperRoman:
            style = PageLabelStyle::UpperRoman;
            break;
        case NumberingKind::LowerLatin:
            // Past Z, PDF letter labels double the letter (27 is AA, 28 is BB), so from 27 on the
            // text is used.
            if (number <= 26) style = PageLabelStyle::LowerAlpha;
            break;
        case NumberingKind::UpperLatin:
            if (number <= 26) style = PageLabelStyle::UpperAlpha;
            break;
        default:
            break;
    }
    if (!style) return as_text();
    PageLabel label;
    label.style = style;
    if (!first.prefix.view().empty()) label.prefix = std::string(first.prefix.view());
    if (number > 0 && number <= 0xFFFFFFFFull) label.start = static_cast<std::uint32_t>(number);
    return label;
}

}  // namespace morla_pdf
