// Code listings: a header with the file name and "Python · 214 lines", then
// the code as one raw block that the template numbers and highlights. JSON
// and XML-family files may be re-indented first.
#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "dorvex_core/code_langs.hpp"
#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/formats/xml.hpp"
#include "dorvex_emit/mrl/write.hpp"
#include "dorvex_emit/text.hpp"
#include "dorvex_text/json.hpp"
#include "dorvex_text/minified.hpp"
#include "morla_utils/ascii.hpp"

namespace dorvex_emit::text {

namespace {

using dorvex_core::options::AutoToggle;

// Both limits are inclusive and switch highlighting off together: the first counts characters of
// the widest line, the second bytes of the whole prepared text.
constexpr std::uint64_t HIGHLIGHT_MAX_LINE_CHARS = 10'000;
constexpr std::size_t HIGHLIGHT_MAX_BYTES = 1'048'576;
// Tokens of at least this many characters add their full length to a sum, and a sum above the next
// limit makes prepare_code ask for groups of 8. A token of 29 adds nothing, one of 40 adds 40.
constexpr std::uint64_t LONG_TOKEN_CHARS = 30;
constexpr std::uint64_t GROUPED_TOKEN_CHARS = 100'000;

// The prepared text, written through a pointer into a buffer that grows
// only when a line could not fit.
class Out {
public:
    // The buffer is given its size at once, not just capacity, because `put` writes into bytes
    // that must already exist.
    explicit Out(std::size_t reserve) { buf_.resize(std::max<std::size_t>(reserve, 64)); }
    // Must come before each `put` with the number of bytes about to be written, as `put` does not
    // check. Doubling keeps the number of regrowths small.
    void need(std::size_t n) {
        if (at_ + n > buf_.size()) buf_.resize(std::max(buf_.size() * 2, at_ + n));
    }
    void put(char c) { buf_[at_++] = c; }
    void put(const char* s, std::size_t n) {
        std::memcpy(buf_.data() + at_, s, n);
        at_ += n;
    }
    // Cuts off the unused end of the buffer and gives the string away, so it is the last call on
    // the object.
    std::string take() {
        buf_.resize(at_);
        return std::move(buf_);
    }

private:
    std::string buf_;
    std::size_t at_ = 0;
};

// White space among the characters of 2 and 3 bytes (U+0085, U+00A0,
// U+1680, U+2000..U+200A, U+202F, U+205F, U+3000). U+2028 and U+2029 never
// reach the prepared text.
bool white_space_2(unsigned char a, unsigned char b) { return a == 0xC2 && (b == 0x85 || b == 0xA0); }
bool white_space_3(unsigned char a, unsigned char b, unsigned char c) {
    if (a == 0xE2) return (b == 0x80 && (c <= 0x8A || c == 0xAF)) || (b == 0x81 && c == 0x9F);
    return (a == 0xE1 && b == 0x9A && c == 0x80) || (a == 0xE3 && b == 0x80 && c == 0x80);
}

// Counts bytes, not characters, because the result is compared with PIECE_BYTES. The loop also
// visits the empty line after a final newline, and empty text gives 0.
std::size_t longest_line_bytes(std::string_view text) {
    std::size_t longest = 0, from = 0;
    while (from <= text.size()) {
        const void* lf = std::memchr(text.data() + from, '\n', text.size() - from);
        const std::size_t end = lf ? static_cast<const char*>(lf) - text.data() : text.size();
        longest = std::max(longest, end - from);
        from = end + 1;
    }
    return longest;
}

// The text with every line longer than a piece cut into pieces on rows of
// their own, and the rows (counted from 1) that go on with the row above.
struct CutLines {
    std::string text;
    std::vector<std::uint64_t> cont;
};

// `row` counts rows of the output. A first line cut into three pieces fills rows 1 to 3 and puts 2
// and 3 in `cont`; the next source line is then row 4 and is not listed.
CutLines cut_long_lines(std::string_view text) {
    CutLines out;
    out.text.reserve(text.size() + text.size() / PIECE_BYTES + 1);
    std::uint64_t row = 1;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t lf = text.find('\n', from);
        std::string_view line = text.substr(from, lf == std::string_view::npos ? lf : lf - from);
        // A line of exactly PIECE_BYTES stays whole. first_piece must return at least 1 and at
        // most the line's length, or the loop would not end or would cut past the line.
        while (line.size() > PIECE_BYTES) {
            const std::size_t n = first_piece(line);
            out.text.append(line.substr(0, n));
            out.text += '\n';
            line.remove_prefix(n);
            out.cont.push_back(++row);
        }
        out.text.append(line);
        if (lf == std::string_view::npos) break;
        out.text += '\n';
        ++row;
        from = lf + 1;
    }
    return out;
}

// Writes for example #dvx-code("…", numbers: true, group: 8, cont: (2, 3, )). The language is
// given only when highlighting is on and the language row names a syntax, and a group of 1 is left
// out.
void write_code_call(mrl::Fragment& out, std::string_view src, const dorvex_core::code_langs::CodeLang* row,
                     bool highlight, bool numbers, unsigned group, std::span<const std::uint64_t> cont = {}) {
    out.text += "#dvx-code(";
    mrl::append_str_literal(out.text, src);
    if (highlight && row && !row->syntax.empty()) {
        out.text += ", lang: ";
        mrl::append_str_literal(out.text, row->syntax);
    }
    out.text += numbers ? ", numbers: true" : ", numbers: false";
    if (group > 1) {
        out.text += ", group: ";
        out.text += mrl::write_int(group);
    }
    // Continuation rows matter only for the numbering, so without numbers the list is dropped.
    if (numbers && !cont.empty()) {
        out.text += ", cont: (";
        for (std::uint64_t r : cont) {
            out.text += mrl::write_int(r);
            out.text += ", ";
        }
        out.text += ')';
    }
    out.text += ')';
}

}  // namespace

// Makes one pass over the bytes that expands tabs, replaces characters that could act as breaks,
// and measures lines and tokens for the group and highlight decisions. Line ends must be '\n'; a
// carriage return is copied like other white space.
PreparedCode prepare_code(std::string_view text, unsigned tab_width) {
    // A width of 0 would divide by zero at the tab stops.
    const unsigned width = tab_width == 0 ? 1 : tab_width;
    // One final newline ends the last line and does not start another: "a\nb\n" has two lines,
    // "a\n\n" also two.
    if (text.ends_with('\n')) text.remove_suffix(1);
    PreparedCode p;
    Out out(text.size() + text.size() / 16);
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    // `lines` starts at 1 because the loop counts the breaks between lines, so empty text still
    // has one line. `column` and `token` count characters, not bytes.
    std::uint64_t lines = 1, column = 0, widest = 0, token = 0, long_tokens = 0;
    auto end_token = [&] {
        if (token >= LONG_TOKEN_CHARS) long_tokens += token;
        token = 0;
    };
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            if (b == '\n') {
                widest = std::max(widest, column);
                column = 0;
                ++lines;
                end_token();
                out.need(1);
                out.put('\n');
            } else if (b == '\t') {
                // Fills up to the next tab stop: with width 4, a tab at column 5 gives 3 spaces
                // and one at column 4 gives 4. The column counts characters already written, so
                // earlier tabs are included.
                const std::size_t spaces = width - column % width;
                out.need(spaces);
                for (std::size_t k = 0; k < spaces; ++k) out.put(' ');
                column += spaces;
                end_token();
            } else if (b == '\f') {
                // A form feed is shown as a visible symbol and counts as part of a token, unlike
                // the other white space.
                out.need(3);
                out.put("\xE2\x90\x8C", 3);  // U+240C
                ++column;
                ++token;
            } else {
                out.need(1);
                out.put(static_cast<char>(b));
                ++column;
                // The range spans 0x0B to 0x0D, but 0x0C was handled above, so only the vertical
                // tab and the carriage return get here.
                if (b == ' ' || (b >= 0x0B && b <= 0x0D))
                    end_token();
                else
                    ++token;
            }
            ++i;
            continue;
        }
        // The length comes from the lead byte alone. A stray continuation byte counts as a
        // character of one byte, so malformed input still moves forward.
        const std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (i + len > n) {
            // A cut character at the end of the text: copied as it is.
            out.need(n - i);
            out.put(text.data() + i, n - i);
            ++column;
            ++token;
            break;
        }
        bool space = false;
        out.need(len);
        if (len == 3 && b == 0xE2 && s[i + 1] == 0x80 && (s[i + 2] == 0xA8 || s[i + 2] == 0xA9)) {
            // U+2028 as U+2424, U+2029 as a pilcrow: seen, and not a break.
            if (s[i + 2] == 0xA8)
                out.put("\xE2\x90\xA4", 3);
            else
                out.put("\xC2\xB6", 2);
        } else {
            out.put(text.data() + i, len);
            space = (len == 2 && white_space_2(b, s[i + 1])) ||
                    (len == 3 && white_space_3(b, s[i + 1], s[i + 2]));
        }
        ++column;
        if (space)
            end_token();
        else
            ++token;
        i += len;
    }
    // The last line and the last token have no newline behind them, so they are counted here.
    widest = std::max(widest, column);
    end_token();
    p.text = out.take();
    p.line_count = lines;
    p.group = long_tokens > GROUPED_TOKEN_CHARS ? 8 : 1;
    // The size is taken after tabs are expanded, so a file under the limit on disk may still lose
    // its highlighting.
    p.highlight = widest <= HIGHLIGHT_MAX_LINE_CHARS && p.text.size() <= HIGHLIGHT_MAX_BYTES;
    return p;
}

// An extension the language table does not know is shown in capitals, "abc" as "ABC"; only ASCII
// letters change.
std::string code_header_info(std::string_view ext, std::uint64_t line_count, dorvex_core::i18n::Lang lang) {
    std::string name;
    if (const dorvex_core::code_langs::CodeLang* row = dorvex_core::code_langs::code_lang(ext))
        name = dorvex_core::i18n::t(lang, "pdf.code.lang." + std::string(row->key));
    else
        for (char c : ext) name += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return dorvex_core::i18n::t_count(lang, "pdf.code.lines", line_count, {{"lang", name}});
}

// An empty `text` in the result means that the source is shown as written. A call sets the new
// text or a warning, not both.
CodeView prettify_code_view(std::string_view name, std::string_view ext, std::string_view text,
                            const dorvex_core::options::ConvertOptions& options) {
    CodeView view;
    if (dorvex_core::code_langs::is_xml_family(ext)) {
        const bool minified = dorvex_text::looks_minified(text);
        // Checked before the option is looked at, so broken XML is reported even with re-indenting
        // off. JSON differs: with the option off, or on Auto with text that does not look
        // minified, it returns unparsed and without a warning.
        const formats::xml::parse::XmlProblem problem = formats::xml::parse::xml_problem_cached(text);
        if (!problem.well_formed()) {
            view.warning = dorvex_core::Warning::XmlNotWellFormed{
                std::string(name), problem.line, static_cast<dorvex_core::XmlProblem>(problem.code)};
        } else if (options.pretty_xml == AutoToggle::On ||
                   (options.pretty_xml == AutoToggle::Auto && minified)) {
            view.text = formats::xml::pretty::xml_pretty_text(text);
        }
        return view;
    }
    if (!morla_utils::ascii_iequals(ext, "json")) return view;
    if (options.pretty_json == AutoToggle::Off) return view;
    if (options.pretty_json == AutoToggle::Auto && !dorvex_text::looks_minified(text)) return view;
    auto pretty = dorvex_text::json::pretty_print(text);
    if (pretty.is_ok()) {
        view.text = std::move(pretty).value();
    } else if (pretty.error().code == dorvex_text::json::JsonErrorCode::Syntax) {
        // Too deep or too long to re-indent is shown as written, unremarked.
        view.warning = dorvex_core::Warning::JsonNotFormatted{std::string(name), pretty.error().line};
    }
    return view;
}

// Builds the listing in order: re-indent if wanted, prepare the text, then write the header and
// the code call. The header comes after prepare_code because it shows the line count of the text
// as displayed.
EmittedBody emit_code(std::string_view text, std::string_view name, std::string_view ext,
                      const dorvex_core::options::ConvertOptions& options, const EmitContext& context,
                      bool* reindented) {
    EmittedBody out;
    out.title = std::string(dorvex_core::unicode_text::trim(name));
    out.lang = context.lang;
    out.kind = dorvex_core::SourceKind::Code;
    // Set before the early return, so the caller gets a defined value for blank text as well.
    if (reindented) *reindented = false;
    if (dorvex_core::unicode_text::trim_start(text).empty()) {
        out.body.text = "#dvx-empty()";
        return out;
    }
    CodeView view = prettify_code_view(name, ext, text, options);
    if (view.warning) out.warnings.push_back(std::move(*view.warning));
    if (reindented) *reindented = view.text.has_value();
    // prepare_code copies into its own buffer, so the re-indented text can be released right
    // after, before the body is built.
    const PreparedCode code = prepare_code(view.text ? std::string_view(*view.text) : text,
                                           std::max<unsigned>(options.tab_width, 1));
    view.text.reset();
    const std::string info = code_header_info(ext, code.line_count, context.lang);

    mrl::Fragment& body = out.body;
    body.text.reserve(code.text.size() + code.text.size() / 8 + name.size() + info.size() + 96);
    body.text += "#dvx-code-header(";
    mrl::append_str_literal(body.text, name);
    body.text += ", ";
    mrl::append_str_literal(body.text, info);
    body.text += ')';
    mrl::end_block(body);
    bool numbers = options.line_numbers != AutoToggle::Off;
    const dorvex_core::code_langs::CodeLang* row = dorvex_core::code_langs::code_lang(ext);
    if (longest_line_bytes(code.text) > PIECE_BYTES) {
        // A cut line takes several rows: only its first shows the number.
        const CutLines cut = cut_long_lines(code.text);
        // Highlighting is off for cut text whatever prepare_code decided, as the added breaks are
        // not part of the source.
        write_code_call(body, cut.text, row, false, numbers, code.group, cut.cont);
    } else {
        write_code_call(body, code.text, row, code.highlight, numbers, code.group);
    }
    mrl::end_block(body);

    // The plain text takes the prepared code before cutting, so long lines stay whole in it. The 3
    // spare bytes are the three newlines.
    out.plain.reserve(name.size() + info.size() + code.text.size() + 3);
    out.plain += name;
    out.plain += '\n';
    out.plain += info;
    out.plain += '\n';
    out.plain += code.text;
    out.plain += '\n';
    return out;
}

}  // namespace dorvex_emit::text
