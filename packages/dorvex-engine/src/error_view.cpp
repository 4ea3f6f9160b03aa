/*
 * Turns an engine error into what a reader sees: a code, a message and, where one exists, a hint,
 * looked up by key in the text tables for a language. The error's variant picks the code, the code
 * prefixed with "error." is the message key, and a small set of preformatted values fills that
 * text. Failures of a PDF standard take a path of their own, since their text needs other values.
 * The view built at the end runs this path once for English and once for Spanish, and copies the
 * pair in the asked language to its top level.
 */
#include "dorvex_engine/error_view.hpp"

#include <array>

#include "dorvex_core/i18n/number.hpp"
#include "error_rows.hpp"

namespace dorvex_engine::events {

namespace {

using V = EngineError::Variant;
using dorvex_core::i18n::Var;
using dorvex_core::i18n::number::format_integer;
using dorvex_emit::ReadError;

// The os error's text in the language: its kind when it is one people know.
std::string io_text(const std::error_code& error, Lang lang) {
    // Comparing with std::errc goes through error conditions, so a platform's own error number
    // matches as long as its category maps it to this condition.
    if (error == std::errc::no_such_file_or_directory)
        return dorvex_core::i18n::t(lang, "error.io.not_found");
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
        return dorvex_core::i18n::t(lang, "error.io.permission_denied");
    }
    // Other errors carry the system's own message inside a translated sentence; that inner part
    // does not follow lang.
    const std::string own = error.message();
    return dorvex_core::i18n::t(lang, "error.io.other", {{"error", own}});
}

// Ready-to-show texts for the named places of a message. A member left empty means the variant has
// no such value.
struct Values {
    std::string ext, detail, max, size, version;
};

// Formats the numbers of a read limit. What number and size mean depends on the kind, so a new
// kind needs its own case unless showing its text as detail is enough.
Values limit_values(const ReadError& limit, Lang lang) {
    Values v;
    switch (limit.kind) {
        case ReadError::ZipTooManyEntries:
        case ReadError::DataTooDeep:
        case ReadError::NotebookTooComplex:
            v.max = format_integer(lang, limit.number);
            break;
        case ReadError::ZipTooLarge:
        case ReadError::EmbedTooLarge:
            v.max = format_megabytes(lang, limit.number);
            break;
        case ReadError::ZipEntryTooLarge:
            v.detail = limit.text;
            v.max = format_megabytes(lang, limit.number);
            break;
        case ReadError::NotebookTooLarge:
            v.size = format_megabytes(lang, limit.size);
            v.max = format_megabytes(lang, limit.number);
            break;
        // The version is written as plain digits, without the language's number formatting.
        case ReadError::NotebookOldFormat:
            v.version = std::to_string(limit.number);
            break;
        // Here number fills the size place and size fills the detail place: number 5 and size 7
        // give size "5" and detail "7".
        case ReadError::TableTooLarge:
            v.size = format_integer(lang, limit.number);
            v.detail = format_integer(lang, limit.size);
            break;
        case ReadError::EmbedBadBase64:
        case ReadError::EmbedNotAnImage:
        case ReadError::EbookDrm:
            break;
        default:
            v.detail = limit.text;
            break;
    }
    return v;
}

// Gathers the message values of an error. Variants with an OS error return early with only the
// detail, so their path does not reach the translated message.
Values values_of(const EngineError& e, Lang lang) {
    Values v;
    if (e.has_os_error()) {
        v.detail = io_text(e.os_error, lang);
        return v;
    }
    switch (e.variant) {
        case V::NotYetSupported:
        case V::Excluded:
        case V::NotAnImage:
            v.ext = e.text;
            break;
        case V::Options:
        case V::Render:
        case V::PasteUnavailable:
        case V::ImageUnreadable:
        case V::SummaryCopyFailed:
            v.detail = e.text;
            break;
        case V::TooManyFiles:
        case V::FolderTooMany:
            v.max = format_integer(lang, e.max);
            break;
        // For this variant count and max are bytes and are shown in megabytes; for rows, below,
        // the same two fields are plain counts.
        case V::TooLarge:
            v.size = format_megabytes(lang, e.count);
            v.max = format_megabytes(lang, e.max);
            break;
        case V::TooManyRows:
            v.size = format_integer(lang, e.count);
            v.max = format_integer(lang, e.max);
            break;
        case V::Limit:
            return limit_values(e.limit, lang);
        default:
            break;
    }
    return v;
}

// Builds the message for a failed PDF standard. With pdf_a and pdf_ua both set the text names
// both, with pdf_a alone the archival one, and without pdf_a the accessible one.
std::string standard_message(const error_standard::StandardError& s, Lang lang) {
    const char* which =
        s.pdf_a ? (s.pdf_ua ? "pdf_standard.both" : "pdf_standard.archival") : "pdf_standard.accessible";
    const std::string standard = dorvex_core::i18n::t(lang, which);
    // The problem's code doubles as the message key: AltText gives
    // "error.engine.accessible_alt_text".
    const std::string key = "error." + std::string(error_standard::problem_code(s.problem));
    const std::string chars =
        s.problem == error_standard::StandardError::Problem::MissingGlyph ? s.chars : "";
    return dorvex_core::i18n::t(lang, key,
                                {{"standard", standard},
                                 {"name", s.name ? std::string_view(*s.name) : std::string_view()},
                                 {"chars", chars},
                                 {"detail", s.detail}});
}

// Finds the key of the hint, empty when there is none. For Excluded the returned view refers to
// text held by the error, so it must not outlive the error.
std::string_view hint_key(const EngineError& e) noexcept {
    switch (e.variant) {
        case V::Excluded:
            return e.hint_key;
        case V::Standard:
            switch (e.standard.problem) {
                using P = error_standard::StandardError::Problem;
                case P::EmbeddedPdf:
                    return "error.engine.standard_embedded_pdf_hint";
                case P::MissingGlyph:
                    return "error.engine.standard_missing_glyph_hint";
                case P::AltText:
                    return "error.engine.accessible_alt_text_hint";
                case P::Headings:
                    return "error.engine.accessible_headings_hint";
                case P::Other:
                    break;
            }
            // Problem Other leaves the inner switch and gets this general hint.
            return "error.engine.standard_failed_hint";
        default:
            return error_rows::row(e.variant).hint_key;
    }
}

}  // namespace

// Rounds to the nearest 2^20 bytes, halves up: 1572864 bytes give 1 plus a remainder of 524288, so
// "2 MB", while one byte less gives "1 MB". Sizes below 524288 bytes show as zero.
std::string format_megabytes(Lang lang, std::uint64_t bytes) {
    // (bytes + 2^19) >> 20 without overflowing at the top of the range.
    const std::uint64_t mib = (bytes >> 20) + ((bytes & 0xFFFFF) >= 524288 ? 1 : 0);
    return format_integer(lang, mib) + " MB";
}

// Standard and Limit cover many different problems, so their code comes from the inner error; the
// other variants have one fixed code in the row table.
std::string_view error_code_key(const EngineError& error) noexcept {
    switch (error.variant) {
        case V::Standard:
            return error_standard::problem_code(error.standard.problem);
        case V::Limit:
            return dorvex_emit::read_error_code(error.limit);
        default:
            return error_rows::row(error.variant).code;
    }
}

std::string error_message(const EngineError& error, Lang lang) {
    if (error.variant == V::Standard) return standard_message(error.standard, lang);
    const std::string key = "error." + std::string(error_code_key(error));
    const Values v = values_of(error, lang);
    // The same five names are passed whatever the variant, with empty text for those values_of did
    // not set.
    return dorvex_core::i18n::t(
        lang, key,
        {{"ext", v.ext}, {"detail", v.detail}, {"max", v.max}, {"size", v.size}, {"version", v.version}});
}

std::optional<std::string> error_hint(const EngineError& error, Lang lang) {
    const std::string_view key = hint_key(error);
    // An empty key means no hint, told to the caller as nullopt and not as an empty text.
    if (key.empty()) return std::nullopt;
    return dorvex_core::i18n::t(lang, key);
}

ErrorView ErrorView::from_error(const EngineError& error, Lang lang) {
    ErrorView view;
    view.kind = std::string(error_kind_text(error.kind()));
    view.code = std::string(error_code_key(error));
    // The detail is the fixed English line from fmt, whatever lang is.
    view.detail = error.fmt();
    if (error.variant == V::Standard) view.turn_off = {error.standard.pdf_a, error.standard.pdf_ua};
    view.texts.reserve(2);
    // Both languages are built here, so the view holds the other language's texts without needing
    // the error again.
    for (Lang each : {Lang::En, Lang::Es}) {
        ErrorText text{each, error_message(error, each), error_hint(error, each)};
        if (each == lang) {
            // Message and hint are copied before text is moved into the list below; the other
            // order would read moved-from strings.
            view.message = text.message;
            view.hint = text.hint;
        }
        view.texts.push_back(std::move(text));
    }
    return view;
}

}  // namespace dorvex_engine::events
