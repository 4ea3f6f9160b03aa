/*
 * Settles option values that depend on something else: the words of a watermark, the options fit
 * to be kept as defaults, and the text style behind `Auto`.
 */
#include "dorvex_core/options.hpp"

#include "ascii.hpp"
#include "dorvex_core/unicode_text.hpp"

namespace dorvex_core::options {

std::optional<std::string_view> Watermark::catalogue_key() const {
    switch (kind) {
        case Draft:
            return "pdf.watermark.draft";
        case Confidential:
            return "pdf.watermark.confidential";
        case Copy:
            return "pdf.watermark.copy";
        case None:
        case Custom:
            return std::nullopt;
    }
    return std::nullopt;
}

// Custom text that is blank after trimming means no watermark, the same as `None`.
std::optional<std::string> Watermark::text(const Texts& texts) const {
    if (kind == Custom) {
        const std::string_view t = unicode_text::trim(custom_text);
        if (t.empty()) return std::nullopt;
        return std::string(t);
    }
    if (std::optional<std::string_view> key = catalogue_key()) return texts(*key, {});
    return std::nullopt;
}

// Works on a copy: these four fields go back to automatic or unset, and the rest, `author`
// included, stays.
ConvertOptions ConvertOptions::as_defaults() const {
    ConvertOptions d = *this;
    d.encoding = EncodingChoice::Auto;
    d.title.reset();
    d.read_as = ReadAs::Auto;
    d.csv_delimiter = CsvDelimiter::Auto;
    return d;
}

// The extension comes without its dot, in any letter case; a missing one gives `Document`.
TextStyle ConvertOptions::effective_text_style(std::optional<std::string_view> extension) const {
    if (text_style != TextStyle::Auto) return text_style;
    return extension && ascii::eq_ignore_case(*extension, "log") ? TextStyle::Monospace : TextStyle::Document;
}

}  // namespace dorvex_core::options
