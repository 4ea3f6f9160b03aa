// PDF export switches and the classification of standards failures.
#include "dorvex_render/export.hpp"

#include <chrono>
#include <vector>

#include "dorvex_core/engine_info.hpp"
#include "morla_kit/clock.hpp"
#include "morla_pdf/export.hpp"
#include "morla_timing/timing.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_render {

using morla_library::foundations::Datetime;

namespace {

// Exports a compiled document to PDF and explains failures in terms of the standards asked for.
// Both export_pdf overloads go through export_with, which builds the options from the switches,
// runs the exporter and, on failure, passes the first error message to classify_export_error. That
// function works from the wording of the message, so its tests must match the exporter's texts.
// The clock is read only for exports that are not deterministic.
std::optional<morla_pdf::PdfTimestamp> now_timestamp() {
    using namespace std::chrono;
    const morla_kit::UtcDateTime now = morla_kit::clock_now_utc();
    // Turns the day count since 1970 into a calendar date.
    const year_month_day ymd{sys_days{days{now.days}}};
    const int year = int(ymd.year());
    if (year < -9999 || year > 9999) return std::nullopt;
    // Splits the seconds of the day: 45296 becomes 12:34:56.
    auto value = Datetime::from_ymd_hms(year, unsigned(ymd.month()), unsigned(ymd.day()), now.seconds / 3600,
                                        now.seconds / 60 % 60, now.seconds % 60);
    if (!value) return std::nullopt;
    return morla_pdf::PdfTimestamp{*value, morla_pdf::PdfTimestamp::Zone::Utc, 0, 0};
}

// The text between the first two backticks, unquoted when it is a quoted
// string.
std::string missing_glyph_text(std::string_view rest) {
    const std::size_t open = rest.find('`');
    if (open == std::string_view::npos) return {};
    std::size_t close = rest.find('`', open + 1);
    // Without a closing backtick the text runs to the end of the message.
    if (close == std::string_view::npos) close = rest.size();
    const std::string_view inner = rest.substr(open + 1, close - open - 1);
    if (inner.size() < 2 || inner.front() != '"' || inner.back() != '"') return std::string(inner);
    const std::string_view body = inner.substr(1, inner.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\') {
            out += body[i];
            continue;
        }
        // Steps onto the escaped character; a lone backslash at the end is dropped.
        if (++i >= body.size()) break;
        const char c = body[i];
        if (c == 'n') {
            out += '\n';
        } else if (c == 'r') {
            out += '\r';
        } else if (c == 't') {
            out += '\t';
        } else if (c == 'u' && i + 1 < body.size() && body[i + 1] == '{') {
            const std::size_t end = body.find('}', i + 2);
            if (end == std::string_view::npos) {
                i = body.size();
                break;
            }
            std::string_view digits = body.substr(i + 2, end - i - 2);
            i = end;
            if (digits.starts_with('+')) digits.remove_prefix(1);
            // Eight hex digits at most, so the value can't overflow. An empty or longer escape
            // adds nothing to the text.
            if (digits.empty() || digits.size() > 8) continue;
            std::uint64_t value = 0;
            bool ok = true;
            for (char d : digits) {
                const int v = d >= '0' && d <= '9'   ? d - '0'
                              : d >= 'a' && d <= 'f' ? d - 'a' + 10
                              : d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                     : -1;
                if (v < 0) {
                    ok = false;
                    break;
                }
                value = value * 16 + unsigned(v);
            }
            // Surrogates and values past 10FFFF are not characters and have no valid UTF-8 form,
            // so they are skipped.
            if (ok && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF))
                morla_utils::utf8::append(out, static_cast<char32_t>(value));
        } else {
            // Any other escaped character stands for itself, such as a quote or a backslash.
            out += c;
        }
    }
    return out;
}

}  // namespace

morla_pdf::PdfOptions export_options(const ExportSwitches& switches) {
    morla_pdf::PdfOptions options;
    // The fixed identifier here and the fixed date below keep random or clock-based values out of
    // a deterministic export.
    if (switches.deterministic) options.ident = std::string(kDeterministicIdent);
    const dorvex_core::EngineInfo info = dorvex_core::engine_info();
    options.creator = info.name + " " + info.version;
    if (switches.deterministic) {
        options.timestamp = morla_pdf::PdfTimestamp{*Datetime::from_ymd(2026, 1, 1),
                                                    morla_pdf::PdfTimestamp::Zone::Utc, 0, 0};
    } else {
        options.timestamp = now_timestamp();
    }
    std::vector<morla_pdf::PdfStandard> codes;
    if (switches.pdf_a) codes.push_back(7);
    if (switches.pdf_ua) codes.push_back(16);
    auto standards = morla_pdf::pdf_standards_from_codes(codes);
    // The codes come from the two switches above, not from user text, so a refusal is a
    // programming error and not a failure to report.
    if (standards.is_err()) morla_utils::panic("PDF/A-2b and PDF/UA-1 are compatible");
    options.standards = standards.value();
    // Set whatever the switches say; PDF/UA depends on tags.
    options.tagged = true;
    options.readable = false;
    return options;
}

namespace {

// Takes the document by forwarding reference, so one body serves both the borrowing and the
// consuming overload.
template <class Document>
morla_utils::Result<std::string, RenderFailure> export_with(Document&& document,
                                                            const ExportSwitches& switches) {
    const morla_pdf::PdfOptions options = export_options(switches);
    auto bytes = [&] {
        MORLA_TIMING_SCOPE("pdf");
        return morla_pdf::export_document(std::forward<Document>(document), options);
    }();
    if (bytes.is_ok()) return std::move(bytes).value();
    RenderFailure failure;
    std::tie(failure.message, failure.hint) = first_error_message(bytes.error());
    // Reads the message while the failure still owns it, before the move below.
    failure.export_issue = classify_export_error(failure.message, switches);
    return morla_utils::err(std::move(failure));
}

}  // namespace

morla_utils::Result<std::string, RenderFailure> export_pdf(const Compiled& compiled,
                                                           const ExportSwitches& switches) {
    return export_with(compiled.document, switches);
}

morla_utils::Result<std::string, RenderFailure> export_pdf(Compiled&& compiled,
                                                           const ExportSwitches& switches) {
    // Hands over the document member alone; the caller should not use it afterwards.
    return export_with(std::move(compiled.document), switches);
}

std::optional<ExportIssue> classify_export_error(std::string_view message, const ExportSwitches& switches) {
    // With no standard asked for, a failure can't be a standards issue.
    if (!switches.pdf_a && !switches.pdf_ua) return std::nullopt;
    ExportIssue issue;
    std::string_view rest = message;
    const std::size_t at = message.find(" error: ");
    const std::string_view prefix = at == std::string_view::npos ? std::string_view() : message.substr(0, at);
    // Splits "PDF/UA-1 error: missing alt text" into the standard and the reason. The PDF/ test
    // keeps a message that merely contains " error: " from being cut.
    if (at != std::string_view::npos && prefix.size() >= 4 && prefix.starts_with("PDF/")) {
        // A standard is blamed only if it was both named and requested.
        issue.pdf_a = switches.pdf_a && prefix.find("PDF/A") != std::string_view::npos;
        issue.pdf_ua = switches.pdf_ua && prefix.find("PDF/UA") != std::string_view::npos;
        rest = message.substr(at + 8);
    } else {
        // No standard is named, so each requested one is marked.
        issue.pdf_a = switches.pdf_a;
        issue.pdf_ua = switches.pdf_ua;
    }
    if (rest.starts_with("embedding PDFs is currently not supported")) {
        issue.kind = ExportIssue::Kind::EmbeddedPdf;
    } else if (rest.find("could not be displayed with") != std::string_view::npos) {
        // Tested before the heading check, because this message quotes document text, which may
        // itself contain the word "heading".
        issue.kind = ExportIssue::Kind::MissingGlyph;
        issue.text = missing_glyph_text(rest);
    } else if (rest == "missing alt text") {
        issue.kind = ExportIssue::Kind::MissingAltText;
    } else if (rest.find("heading") != std::string_view::npos) {
        issue.kind = ExportIssue::Kind::Headings;
    } else {
        issue.kind = ExportIssue::Kind::Other;
    }
    return issue;
}

}  // namespace dorvex_render
