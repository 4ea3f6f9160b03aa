/*
 * Builds engine errors and turns them into plain English lines. Each named constructor sets the
 * variant and just the fields that variant uses, through a few small helpers, and the rest keep
 * their defaults. Later calls look at the variant to know which fields count, so a constructor and
 * the switches that read its variant have to agree. The kind and the English template come from a
 * shared row table, and a failed render becomes either a plain render error or a standard error
 * with its problem spelled out.
 */
#include "dorvex_engine/errors.hpp"

#include <utility>

#include "dorvex_render/compile.hpp"
#include "error_rows.hpp"

namespace dorvex_engine::error_standard {

// These codes are also the tail of the translation keys in the error view, so renaming one needs
// the matching text renamed too.
std::string_view problem_code(StandardError::Problem problem) noexcept {
    switch (problem) {
        case StandardError::Problem::EmbeddedPdf:
            return "engine.standard_embedded_pdf";
        case StandardError::Problem::MissingGlyph:
            return "engine.standard_missing_glyph";
        case StandardError::Problem::AltText:
            return "engine.accessible_alt_text";
        case StandardError::Problem::Headings:
            return "engine.accessible_headings";
        // Other gets the general code after the switch. With no default here, a switch warning can
        // point at a new problem that lacks a case.
        case StandardError::Problem::Other:
            break;
    }
    return "engine.standard_failed";
}

}  // namespace dorvex_engine::error_standard

namespace dorvex_engine {

namespace {

using V = EngineError::Variant;

EngineError bare(V v) {
    EngineError e;
    e.variant = v;
    return e;
}
// For variants that fail on a path. Each variant passed here must also be listed in has_os_error,
// or its path and system error would not be shown.
EngineError with_os(V v, std::filesystem::path path, std::error_code error) {
    EngineError e = bare(v);
    e.path = std::move(path);
    e.os_error = error;
    return e;
}
// What text means depends on the variant: an extension for some, a message from elsewhere for
// others. Variants built here belong in the matching case of fmt.
EngineError with_text(V v, std::string text) {
    EngineError e = bare(v);
    e.text = std::move(text);
    return e;
}
EngineError with_max(V v, std::uint64_t max) {
    EngineError e = bare(v);
    e.max = max;
    return e;
}

// Fills the "{}" places of a template in order.
std::string place(std::string_view tmpl, std::initializer_list<std::string_view> values) {
    // The template is read once from left to right and inserted values are not scanned again, so a
    // path that contains "{}" stays as it is. "{} of {}" with the single value "3" gives "3 of
    // {}"; surplus values are dropped.
    std::string out;
    out.reserve(tmpl.size() + 32);
    auto next = values.begin();
    for (std::size_t i = 0; i < tmpl.size(); ++i) {
        // The length test keeps a lone "{" at the end from reading past the template. Once the
        // values run out, further "{}" pairs are copied as plain characters.
        if (tmpl[i] == '{' && i + 1 < tmpl.size() && tmpl[i + 1] == '}' && next != values.end()) {
            out += *next++;
            // Steps over the closing brace; the loop's own step covers the opening one.
            ++i;
        } else {
            out += tmpl[i];
        }
    }
    return out;
}

}  // namespace

// These words go into the kind of an ErrorView as text, so whoever reads that view sees them
// exactly as written here.
std::string_view error_kind_text(ErrorKind kind) noexcept {
    switch (kind) {
        case ErrorKind::Io:
            return "io";
        case ErrorKind::Invalid:
            return "invalid";
        case ErrorKind::Unsupported:
            return "unsupported";
        case ErrorKind::Render:
            return "render";
        case ErrorKind::Internal:
            return "internal";
        case ErrorKind::Busy:
            return "busy";
        case ErrorKind::Cancelled:
            break;
    }
    return "cancelled";
}

EngineError EngineError::read(std::filesystem::path path, std::error_code error) {
    return with_os(V::Read, std::move(path), error);
}
EngineError EngineError::options(std::string problem) { return with_text(V::Options, std::move(problem)); }
EngineError EngineError::not_yet_supported(std::string ext) {
    return with_text(V::NotYetSupported, std::move(ext));
}
// The hint key travels with the error, because the right hint depends on what was excluded; the
// other variants outside Standard take theirs from the row table.
EngineError EngineError::excluded(std::string ext, std::string hint_key) {
    EngineError e = with_text(V::Excluded, std::move(ext));
    e.hint_key = std::move(hint_key);
    return e;
}
EngineError EngineError::unknown() { return bare(V::Unknown); }
EngineError EngineError::render(std::string message) { return with_text(V::Render, std::move(message)); }
EngineError EngineError::no_job() { return bare(V::NoJob); }
EngineError EngineError::no_files() { return bare(V::NoFiles); }
EngineError EngineError::not_rendered() { return bare(V::NotRendered); }
EngineError EngineError::save_failed(std::filesystem::path path, std::error_code error) {
    return with_os(V::SaveFailed, std::move(path), error);
}
EngineError EngineError::disk_full(std::filesystem::path path, std::error_code error) {
    return with_os(V::DiskFull, std::move(path), error);
}
EngineError EngineError::settings_write(std::filesystem::path path, std::error_code error) {
    return with_os(V::SettingsWrite, std::move(path), error);
}
EngineError EngineError::too_many_files(std::uint64_t max) { return with_max(V::TooManyFiles, max); }
EngineError EngineError::busy() { return bare(V::Busy); }
EngineError EngineError::no_file() { return bare(V::NoFile); }
EngineError EngineError::mode() { return bare(V::Mode); }
EngineError EngineError::not_asking() { return bare(V::NotAsking); }
EngineError EngineError::paste_empty() { return bare(V::PasteEmpty); }
EngineError EngineError::paste_too_large(std::uint64_t max) { return with_max(V::PasteTooLarge, max); }
EngineError EngineError::paste_unavailable(std::string message) {
    return with_text(V::PasteUnavailable, std::move(message));
}
EngineError EngineError::paste_add_files() { return bare(V::PasteAddFiles); }
EngineError EngineError::not_pasted() { return bare(V::NotPasted); }
// count holds the actual size and max the limit, both in bytes, which is how the error view
// formats them.
EngineError EngineError::too_large(std::uint64_t size, std::uint64_t max) {
    EngineError e = with_max(V::TooLarge, max);
    e.count = size;
    return e;
}
// Uses the same two fields as too_large, but here they count rows.
EngineError EngineError::too_many_rows(std::uint64_t rows, std::uint64_t max) {
    EngineError e = with_max(V::TooManyRows, max);
    e.count = rows;
    return e;
}
EngineError EngineError::large_declined() { return bare(V::LargeDeclined); }
EngineError EngineError::held() { return bare(V::Held); }
EngineError EngineError::not_an_image(std::string ext) { return with_text(V::NotAnImage, std::move(ext)); }
EngineError EngineError::image_unreadable(std::string message) {
    return with_text(V::ImageUnreadable, std::move(message));
}
EngineError EngineError::already_pdf() { return bare(V::AlreadyPdf); }
EngineError EngineError::binary_plist() { return bare(V::BinaryPlist); }
EngineError EngineError::pdf_protected() { return bare(V::PdfProtected); }
EngineError EngineError::pdf_damaged() { return bare(V::PdfDamaged); }
EngineError EngineError::output_is_input() { return bare(V::OutputIsInput); }
EngineError EngineError::folder_unreadable(std::filesystem::path path, std::error_code error) {
    return with_os(V::FolderUnreadable, std::move(path), error);
}
EngineError EngineError::folder_too_many(std::uint64_t max) { return with_max(V::FolderTooMany, max); }
EngineError EngineError::folder_empty() { return bare(V::FolderEmpty); }
EngineError EngineError::cancelled() { return bare(V::Cancelled); }
EngineError EngineError::summary_copy_failed(std::string message) {
    return with_text(V::SummaryCopyFailed, std::move(message));
}
EngineError EngineError::not_a_folder_job() { return bare(V::NotAFolderJob); }
EngineError EngineError::from_standard(error_standard::StandardError error) {
    EngineError e = bare(V::Standard);
    e.standard = std::move(error);
    return e;
}
EngineError EngineError::from_limit(dorvex_emit::ReadError error) {
    EngineError e = bare(V::Limit);
    e.limit = std::move(error);
    return e;
}

// Without an export issue the failure is an ordinary render error that carries only its message.
// With one, it becomes a Standard error whose problem selects the code, the message and the hint.
EngineError EngineError::from_render_failure(const dorvex_render::RenderFailure& failure) {
    if (!failure.export_issue) return render(failure.message);
    using P = error_standard::StandardError::Problem;
    using IK = dorvex_render::ExportIssue::Kind;
    const dorvex_render::ExportIssue& issue = *failure.export_issue;
    error_standard::StandardError standard;
    // The renderer's message is kept as the detail, which is what fmt prints for a Standard error.
    standard.detail = failure.message;
    switch (issue.kind) {
        case IK::EmbeddedPdf:
            standard.problem = P::EmbeddedPdf;
            break;
        case IK::MissingGlyph:
            standard.problem = P::MissingGlyph;
            // Only this problem has characters to show, and standard_message reads chars only for
            // it.
            standard.chars = issue.text;
            break;
        case IK::MissingAltText:
            standard.problem = P::AltText;
            break;
        case IK::Headings:
            standard.problem = P::Headings;
            break;
        case IK::Other:
            standard.problem = P::Other;
            break;
    }
    // These flags say which standards were asked for. They choose the standard's name in the
    // message and are copied to turn_off in the view.
    standard.pdf_a = issue.pdf_a;
    standard.pdf_ua = issue.pdf_ua;
    return from_standard(std::move(standard));
}

// The kind follows from the variant alone, so every Limit error shares one kind whatever limit was
// hit, and likewise every Standard error.
ErrorKind EngineError::kind() const noexcept { return error_rows::row(variant).kind; }

// Judges by the variant and not by the value of os_error, so the answer holds even if the stored
// code is zero. Both fmt and values_of branch on it before they look at other fields.
bool EngineError::has_os_error() const noexcept {
    switch (variant) {
        case V::Read:
        case V::SaveFailed:
        case V::DiskFull:
        case V::SettingsWrite:
        case V::FolderUnreadable:
            return true;
        default:
            return false;
    }
}

// Gives the English line for the error, with no translation. The order of the values in each call
// must match the order of the "{}" places in that variant's template, since place fills them by
// position.
std::string EngineError::fmt() const {
    const std::string_view tmpl = error_rows::row(variant).english;
    if (has_os_error()) {
        const std::string shown = path.string();
        const std::string os_text = os_error.message();
        // The path comes first and the system's message second.
        return place(tmpl, {shown, os_text});
    }
    switch (variant) {
        case V::Options:
        case V::NotYetSupported:
        case V::Excluded:
        case V::Render:
        case V::PasteUnavailable:
        case V::NotAnImage:
        case V::ImageUnreadable:
        case V::SummaryCopyFailed:
            return place(tmpl, {text});
        case V::TooManyFiles:
        case V::PasteTooLarge:
        case V::FolderTooMany:
            // place takes views, but the temporary string lives until the full expression ends and
            // the result is a string of its own, so nothing dangles.
            return place(tmpl, {std::to_string(max)});
        case V::TooLarge:
        case V::TooManyRows:
            // The actual amount comes before the limit.
            return place(tmpl, {std::to_string(count), std::to_string(max)});
        case V::Standard:
            return place(tmpl, {standard.detail});
        // Limit does not use its row template: the line is the inner error's code, followed by ":
        // " and its text when there is one, or the code alone.
        case V::Limit: {
            std::string out(dorvex_emit::read_error_code(limit));
            if (!limit.text.empty()) out += ": " + limit.text;
            return out;
        }
        default:
            // The remaining variants return their template as it stands, with no values put in.
            return std::string(tmpl);
    }
}

}  // namespace dorvex_engine
