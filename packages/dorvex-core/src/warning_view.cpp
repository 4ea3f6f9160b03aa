/*
 * Turns a typed warning into a WarningView: a message code, named values already formatted as
 * text, and for some warnings a count. warning_view visits the variant with a Viewer that carries
 * the language, and the overload for the held type builds the result. The helpers above it format
 * numbers and characters and map enum reasons to code suffixes. The language affects the formatted
 * values, not the choice of code.
 */
#include "dorvex_core/warning_view.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

#include <unicode/uchar.h>

#include "dorvex_core/encodings.hpp"
#include "dorvex_core/texts.hpp"
#include "dorvex_core/i18n/number.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_core {

// The result is appended to "missing_image." to form a warning code, so these strings must match
// the message names. They don't all follow the enumerators: BadEmbeddedImage becomes
// "bad_data_uri".
std::string_view missing_image_reason_code(MissingImageReason reason) noexcept {
    switch (reason) {
        case MissingImageReason::NotFound:
            return "not_found";
        case MissingImageReason::Unreadable:
            return "unreadable";
        case MissingImageReason::Unsupported:
            return "unsupported";
        case MissingImageReason::BadEmbeddedImage:
            return "bad_data_uri";
    }
    return "not_found";
}

// Each string completes a catalogue key under "warning.xml_problem.", so changing one here means
// changing the key too. UndefinedEntity maps to "unknown_entity".
std::string_view xml_problem_code(XmlProblem problem) noexcept {
    switch (problem) {
        case XmlProblem::MismatchedTag:
            return "mismatched_tag";
        case XmlProblem::UnexpectedEnd:
            return "unexpected_end";
        case XmlProblem::BadAttribute:
            return "bad_attribute";
        case XmlProblem::UndefinedEntity:
            return "unknown_entity";
        case XmlProblem::BadCharacter:
            return "bad_character";
        case XmlProblem::EntitiesTooLarge:
            return "entities_too_large";
        case XmlProblem::TooDeep:
            return "too_deep";
        case XmlProblem::NoRoot:
            return "no_root";
        case XmlProblem::TooComplex:
            return "too_complex";
        case XmlProblem::Other:
            return "other";
    }
    return "other";
}

namespace warning_view {

namespace {

using i18n::Lang;

// Digits without separators, used for page numbers: page 1234 stays "1234" in either language. The
// largest 64-bit value has 20 digits, so the buffer always suffices and the error code can be
// ignored.
std::string plain(std::uint64_t n) {
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
    (void)ec;
    return std::string(buf, end);
}

// Clamps instead of wrapping: 5,000,000,000 becomes 4,294,967,295, where a bare cast would give
// 705,032,704.
std::uint32_t saturate(std::uint64_t n) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

// Characters that would be invisible or ambiguous are named by code point,
// and so is a value that is no Unicode scalar, which has no UTF-8 form.
bool shown_as_code_point(char32_t c) {
    // Covers values past the Unicode range, surrogates, controls, white space and the basic
    // private use area. A no-break space, for instance, is listed as U+00A0.
    return c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c <= 0x20 || (c >= 0x7F && c <= 0x9F) ||
           u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) || (c >= 0xE000 && c <= 0xF8FF);
}

// Lists at most eight characters, separated by spaces and in the order given. The number paired
// with each one is not shown.
std::string glyph_list(const std::vector<std::pair<char32_t, std::uint64_t>>& glyphs) {
    constexpr std::size_t kShown = 8;
    std::string out;
    for (std::size_t k = 0; k < std::min(glyphs.size(), kShown); ++k) {
        if (k > 0) out.push_back(' ');
        const char32_t c = glyphs[k].first;
        if (shown_as_code_point(c)) {
            // Even a full 32-bit value needs only "U+", eight hex digits and the terminator, 11
            // bytes, so snprintf never truncates and n is the length written.
            char buf[16];
            const int n = std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
            out.append(buf, static_cast<std::size_t>(n));
        } else {
            morla_utils::utf8::append(out, c);
        }
    }
    // With nine glyphs, eight are shown and the ellipsis stands for the ninth.
    if (glyphs.size() > kShown) out.append(" \u2026");
    return out;
}

// std::visit needs an overload for every type the variant can hold, so a new warning type won't
// compile until it is handled here. Where a view has several named values, they are written in
// alphabetical order of name; keep that when adding one.
struct Viewer {
    Lang lang;

    // Follows the language's own digit grouping, unlike plain; used for counts and line numbers.
    std::string grouped(std::uint64_t n) const { return i18n::number::format_integer(lang, n); }
    std::string one_place(double x) const { return i18n::number::format_decimal(lang, x, 1); }

    WarningView operator()(const Warning::Overflow& w) const {
        return {"overflow", {{"page", plain(w.page)}}, {}};
    }
    WarningView operator()(const Warning::MissingGlyph& w) const {
        return {"missing_glyph", {{"chars", glyph_list(w.glyphs)}, {"page", plain(w.page)}}, {}};
    }
    WarningView operator()(const Warning::TinyText& w) const {
        return {"tiny_text", {{"page", plain(w.page)}, {"size", one_place(w.size)}}, {}};
    }
    WarningView operator()(const Warning::ShrunkTable& w) const {
        // The landscape message takes no values, so the from and to sizes are dropped.
        if (w.landscape) return {"shrunk_table_landscape", {}, {}};
        return {"shrunk_table", {{"from", one_place(w.from)}, {"to", one_place(w.to)}}, {}};
    }
    WarningView operator()(const Warning::RemoteImageSkipped& w) const {
        return {"remote_image_skipped", {{"url", w.url}}, {}};
    }
    WarningView operator()(const Warning::MissingImage& w) const {
        // The reason is part of the code, not a value: NotFound gives "missing_image.not_found",
        // so each reason has its own message.
        return {"missing_image." + std::string(missing_image_reason_code(w.reason)), {{"path", w.path}}, {}};
    }
    WarningView operator()(const Warning::Encoding& w) const {
        // The display name is looked up in the viewer's language through the same catalogue as the
        // messages.
        std::string name = encoding_display(catalogue_texts(lang), w.encoding);
        // Nothing failed: the encoding was guessed, and the user may know better.
        if (w.replaced == 0) return {"encoding_detected", {{"encoding", std::move(name)}}, {}};
        return {"encoding", {{"count", grouped(w.replaced)}, {"encoding", std::move(name)}}, {}};
    }
    WarningView operator()(const Warning::HtmlSimplified&) const { return {"html_simplified", {}, {}}; }
    WarningView operator()(const Warning::ControlCharsRemoved& w) const {
        // Any colour count above zero switches to the other code, but the number shown is still
        // the total in count.
        return {w.color > 0 ? "control_chars_removed_color" : "control_chars_removed",
                {{"count", grouped(w.count)}},
                {}};
    }
    WarningView operator()(const Warning::LargeDocument& w) const {
        return {"large_document", {{"pages", grouped(w.pages)}}, {}};
    }
    WarningView operator()(const Warning::LooksLikeMarkdown&) const {
        return {"looks_like_markdown", {}, {}};
    }
    WarningView operator()(const Warning::FirstFrameOnly& w) const {
        return {"first_frame_only", {{"name", w.name}}, {}};
    }
    WarningView operator()(const Warning::ImageScaledToFit& w) const {
        return {"image_scaled_to_fit", {{"name", w.name}}, {}};
    }
    WarningView operator()(const Warning::ImageConverted& w) const {
        return {"image_converted", {{"name", w.name}}, {}};
    }
    WarningView operator()(const Warning::SvgExternalRefs& w) const {
        return {"svg_external_refs", {{"name", w.name}}, {}};
    }
    WarningView operator()(const Warning::JsonNotFormatted& w) const {
        return {"json_not_formatted", {{"line", grouped(w.line)}, {"name", w.name}}, {}};
    }
    WarningView operator()(const Warning::CsvQuotesIgnored& w) const {
        return {"csv_quotes_ignored", {{"name", w.name}}, {}};
    }
    WarningView operator()(const Warning::PdfExtrasDropped&) const { return {"pdf_extras_dropped", {}, {}}; }
    WarningView operator()(const Warning::MathFallback& w) const {
        // The count is passed twice: as grouped text for display, and as a clamped number in the
        // third part. Views without such a number leave that part empty.
        return {"math_fallback", {{"count", grouped(w.count)}}, saturate(w.count)};
    }
    WarningView operator()(const Warning::LyricsLinesIgnored& w) const {
        return {"lyrics_lines_ignored", {{"count", grouped(w.count)}}, saturate(w.count)};
    }
    WarningView operator()(const Warning::DataLinesSkipped& w) const {
        return {"data_lines_skipped", {{"count", grouped(w.count)}, {"name", w.name}}, saturate(w.count)};
    }
    WarningView operator()(const Warning::DuplicateKeys& w) const {
        return {"duplicate_keys", {{"name", w.name}}, {}};
    }
    WarningView operator()(const Warning::XmlNotWellFormed& w) const {
        // The problem is translated here, because it is inserted as a finished phrase into the
        // outer message and must be in the same language.
        const std::string problem =
            i18n::t(lang, "warning.xml_problem." + std::string(xml_problem_code(w.problem)));
        return {
            "xml_not_well_formed", {{"line", grouped(w.line)}, {"name", w.name}, {"problem", problem}}, {}};
    }
    WarningView operator()(const Warning::NotebookOutputTrimmed& w) const {
        // Two numbers are shown, but the third part follows the outputs, not the lines.
        return {"notebook_output_trimmed",
                {{"count", grouped(w.outputs)}, {"lines", grouped(w.lines)}},
                saturate(w.outputs)};
    }
    WarningView operator()(const Warning::NotebookInteractiveOutput& w) const {
        return {"notebook_interactive_output", {{"count", grouped(w.count)}}, saturate(w.count)};
    }
    WarningView operator()(const Warning::EbookFixedLayout&) const { return {"ebook_fixed_layout", {}, {}}; }
    WarningView operator()(const Warning::LinkTooLong& w) const {
        return {"link_too_long", {{"url", w.url}}, {}};
    }
    WarningView operator()(const Warning::LyricsAsWritten&) const { return {"lyrics_as_written", {}, {}}; }
};

}  // namespace

// The Viewer is a temporary holding just the language, so calls share no state.
WarningView warning_view(const Warning& warning, i18n::Lang lang) {
    return std::visit(Viewer{lang}, warning.value);
}

}  // namespace warning_view

}  // namespace dorvex_core
