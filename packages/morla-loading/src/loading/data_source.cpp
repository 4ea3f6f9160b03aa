// Loading a source argument through the world, and placing decode failures.
#include "morla_library/loading/data_source.hpp"

#include <algorithm>
#include <string>

#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/path.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_library/loading/position.hpp"
#include "morla_syntax/package.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/utf8.hpp"
#include "platform_memo/memo.hpp"

namespace morla_library::loading {

namespace {

using diag::Diagnostic;
using diag::HintedString;
using diag::WideSpan;
using morla_utils::err;

// The view borrows the storage of `b` and must not outlive it. Nothing here checks that the bytes
// are UTF-8.
std::string_view bytes_view(const Bytes& b) noexcept {
    const auto s = b.as_slice();
    return {reinterpret_cast<const char*>(s.data()), s.size()};
}

// The place {file, start, end} inside a loaded file.
WideSpan offset_span(PathId file, std::uint64_t start, std::uint64_t end) {
    // The start travels inside a Span and the end beside it as a plain number, cut to the largest
    // offset a Span can hold.
    return WideSpan(morla_syntax::span::span_from_offset(file, start),
                    std::min<std::uint64_t>(end, Span::kMaxOffset));
}

// Diagnostic::error is given the start span alone, so the whole place is assigned afterwards to
// bring the end back.
Diagnostic error_at(WideSpan place, CompactStr message) {
    Diagnostic d = Diagnostic::error(place.span, std::move(message));
    d.span = place;
    return d;
}

// The message without its last character (its closing parenthesis).
std::string without_last_char(const CompactStr& message) {
    // Stepping back to a character boundary removes a multi-byte last character whole. Whatever
    // stands last is dropped, so callers pass messages that end in a closing parenthesis; an empty
    // message stays empty.
    std::string_view v = message.view();
    if (!v.empty()) v = v.substr(0, morla_utils::utf8::prev_boundary(v, v.size()));
    return std::string(v);
}

// Both numbers are widened before 1 is added, so the largest 32-bit value cannot wrap to 0. The
// pair {0, 0} is written as "1:1".
void append_line_col(std::string& out, LineCol lc) {
    out += std::to_string(std::uint64_t(lc.line) + 1);
    out += ':';
    out += std::to_string(std::uint64_t(lc.col) + 1);
}

// "... at {line}:{column})", both from 1.
CompactStr with_at(const CompactStr& message, LineCol lc) {
    std::string out = without_last_char(message);
    out += " at ";
    append_line_col(out, lc);
    out += ')';
    return CompactStr(out);
}

// The line and column a position yields over a text with its line index.
std::optional<LineCol> line_col_in_text(ErrorPosition p, const morla_syntax::Lines& lines) {
    // A line and column already known are used as they are, without a check against the text. For
    // a range the start alone is looked up, and that lookup can come back empty.
    switch (p.kind()) {
        case ErrorPosition::Kind::Both:
        case ErrorPosition::Kind::LineColumn:
            return LineCol{p.line(), p.column()};
        case ErrorPosition::Kind::Range:
            return line_col_of_report_pos(ReportPos::offset(p.start()), lines);
        case ErrorPosition::Kind::Nowhere:
            break;
    }
    return std::nullopt;
}

// The same over raw bytes, which need not be valid UTF-8.
std::optional<LineCol> line_col_in_bytes(ErrorPosition p, std::string_view data) {
    switch (p.kind()) {
        case ErrorPosition::Kind::Both:
        case ErrorPosition::Kind::LineColumn:
            return LineCol{p.line(), p.column()};
        case ErrorPosition::Kind::Range:
            // Without this test an offset past the data would be reported as the end of the text,
            // because line_col_of_byte_pos clamps it. An offset equal to the size passes, which is
            // where input that ends too early fails.
            if (p.start() > data.size()) return std::nullopt;
            return line_col_of_byte_pos(p.start(), data);
        case ErrorPosition::Kind::Nowhere:
            break;
    }
    return std::nullopt;
}

using FileAnswer = morla_utils::Result<Bytes, world::FileError>;

// The world's file read as a tracked operation: the id travels as its raw
// number, and the answer is hashed by content.
FileAnswer world_file(const world::World& w, std::uint16_t raw) { return w.file(PathId(raw)); }

// The leading tag keeps a successful read apart from a failed one. A failure is hashed by its kind
// and detail, so two different errors for the same file count as different answers.
void hash_file_answer(morla_utils::Hasher& h, const FileAnswer& answer) {
    h.write_variant(answer.is_ok() ? 0 : 1);
    if (answer.is_ok()) {
        foundations::bytes::bytes_hash(answer.value(), h);
    } else {
        h.write_variant(static_cast<std::size_t>(answer.error().kind));
        h.write_str(answer.error().detail.view());
    }
}

// Case matters and the text must begin with the scheme. Bytes and already rooted paths give false.
// The answer decides only whether a hint is added, not whether the read is tried.
bool names_web_address(const DataInput& input) {
    const auto* text = std::get_if<foundations::Str>(&input);
    if (text == nullptr) return false;
    const std::string_view v = text->view();
    return v.starts_with("http://") || v.starts_with("https://");
}

}  // namespace

// Inline bytes return at once, before a path or a world is needed. Otherwise the path is resolved,
// interned to an id and read through the world, and a failure at any of these steps is reported at
// `span`.
diag::SourceResult<LoadedData> load_source_bytes(const DataInput& input, Span span,
                                                 const engine::TrackedWorld& world) {
    if (const Bytes* inline_bytes = std::get_if<Bytes>(&input)) {
        // An empty file id marks data written inline. The error functions below test it to decide
        // whether a place inside a file can be marked.
        return LoadedData{span, std::nullopt, *inline_bytes};
    }

    foundations::path::PathOrStr path;
    if (const auto* text = std::get_if<foundations::Str>(&input)) {
        path = *text;
    } else {
        // Bytes and strings are ruled out by now; std::get would throw if the input held anything
        // but a rooted path.
        path = std::get<RootedPath>(input);
    }
    auto resolved = foundations::path::resolve_path_from_span(path, span);
    if (resolved.is_err()) return err(diag::error_at_span_list_lib(span, std::move(resolved).error()));

    auto id = morla_syntax::path::path_id_intern(std::move(resolved).value());
    if (id.is_err()) return err(diag::error_at_span_list(span, std::move(id).error()));

    // Checked after the inline case, so a caller without a world can still load bytes. For a path,
    // a missing world is a programming error and not a diagnostic.
    if (!world.has_value()) morla_utils::panic("loading a file without a world");
    // TrackedWorld has no `file` surface yet; the read is made through the
    // handle's generic call so that it is recorded all the same.
    FileAnswer read = world.call<&world_file, &hash_file_answer>(id.value().raw());
    if (read.is_ok()) return LoadedData{span, id.value(), std::move(read).value()};

    HintedString failure(world::file_error_text(read.error()));
    // The address was resolved like an ordinary path, so the hint appears when reading it fails,
    // not when resolving it does.
    if (names_web_address(input)) failure.push_hint(CompactStr("network access is not supported"));
    return err(diag::error_at_span_list_lib(span, std::move(failure)));
}

diag::Diagnostic load_error_at_position(const LoadedData& loaded, ErrorPosition position,
                                        CompactStr message) {
    // The line index exists only for valid UTF-8. Other data goes to load_error_in_file, which
    // puts the place into words and marks the source argument instead.
    auto text = lines_of_bytes(loaded.data);
    if (text.is_err()) return load_error_in_file(loaded, position, std::move(message));
    const morla_syntax::Lines& lines = *text.value();

    // Inline data has no file to point into, so the diagnostic stays on the source argument and
    // the line and column go into the message.
    if (!loaded.file) {
        if (auto lc = line_col_in_text(position, lines)) message = with_at(message, *lc);
        return Diagnostic::error(loaded.source_span, std::move(message));
    }

    const PathId file = *loaded.file;
    switch (position.kind()) {
        // A byte range can be marked directly, so the message needs no line and column.
        case ErrorPosition::Kind::Both:
        case ErrorPosition::Kind::Range:
            return error_at(offset_span(file, position.start(), position.end()), std::move(message));
        case ErrorPosition::Kind::LineColumn:
            // The line and column become a byte offset, marked as an empty range. If the text has
            // no such place, control falls out of the switch to the whole-file case.
            if (auto at = morla_syntax::lines::lines_line_column_to_byte(lines, position.line(),
                                                                         position.column())) {
                return error_at(offset_span(file, *at, *at), std::move(message));
            }
            break;
        case ErrorPosition::Kind::Nowhere:
            break;
    }
    // No usable place inside the file: mark all of it and say where.
    if (auto lc = line_col_in_text(position, lines)) message = with_at(message, *lc);
    return error_at(offset_span(file, 0, loaded.data.size()), std::move(message));
}

diag::Diagnostic load_error_in_file(const LoadedData& loaded, ErrorPosition position, CompactStr message) {
    const std::optional<LineCol> lc = line_col_in_bytes(position, bytes_view(loaded.data));

    if (loaded.file) {
        const RootedPath& path = morla_syntax::path::path_id_resolve(*loaded.file);
        std::string out = without_last_char(message);
        out += " in ";
        if (path.root.package) {
            // Inside a package the path is appended with its slash, which separates it from the
            // package name. A project path is shown without it.
            out += morla_syntax::package::package_spec_display(*path.root.package).view();
            out += path.path.view();
        } else {
            out += morla_syntax::path::vpath_without_slash(path.path);
        }
        if (lc) {
            out += ':';
            append_line_col(out, *lc);
        }
        out += ')';
        message = CompactStr(out);
    } else if (lc) {
        message = with_at(message, *lc);
    }
    return Diagnostic::error(loaded.source_span, std::move(message));
}

// The text ends in a parenthesis in every case, as without_last_char relies on when a place is
// added later.
DataError xml_load_error(std::string_view format, const XmlParseError& error) {
    std::string out = "failed to parse ";
    out += format;
    out += " (";
    switch (error.kind) {
        case XmlParseError::Kind::UnexpectedCloseTag:
            out += "found closing tag '";
            out += error.found.view();
            out += "' instead of '";
            out += error.expected.view();
            out += "'";
            break;
        case XmlParseError::Kind::UnknownEntity:
            out += "unknown entity '";
            out += error.name.view();
            out += "'";
            break;
        case XmlParseError::Kind::DuplicateAttribute:
            out += "duplicate attribute '";
            out += error.name.view();
            out += "'";
            break;
        case XmlParseError::Kind::NoRootNode:
            out += "missing root node";
            break;
        case XmlParseError::Kind::Other:
            out += error.reason.view();
            break;
    }
    out += ')';
    // The parser's rows and columns count from 1 and positions from 0, so row 3, column 5 is
    // stored as 2 and 4 and printed as 3:5 again. A 0 stays 0 instead of wrapping to a huge
    // number.
    const std::uint32_t line = error.row > 0 ? error.row - 1 : 0;
    const std::uint32_t column = error.column > 0 ? error.column - 1 : 0;
    return DataError{CompactStr(out), ErrorPosition::line_column(line, column)};
}

LinesResult lines_of_bytes(const Bytes& data) {
    // Keyed by content: the same data loaded again (a later layout pass, a
    // second loader of one file) shares one indexed text.
    static platform_memo::Memo<LinesResult> memo("lines_of_bytes");
    // The 128-bit content hash is the whole key, and failures are stored under it like successes.
    morla_utils::Hasher h;
    foundations::bytes::bytes_hash(data, h);
    return memo.call(h.finish128(), [&data]() -> LinesResult {
        const std::string_view text = bytes_view(data);
        const std::size_t valid = morla_utils::utf8::valid_up_to(text);
        // The length of the valid prefix is also the offset of the first bad byte, so it doubles
        // as the error.
        if (valid != text.size()) return err(InvalidUtf8{valid});
        // The index owns a copy of the text, so a stored result does not depend on the lifetime of
        // `data`.
        return morla_utils::make_arc<morla_syntax::Lines>(std::string(text));
    });
}

}  // namespace morla_library::loading
