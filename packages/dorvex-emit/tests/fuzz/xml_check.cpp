// Any text through the XML check, the lexer and re-indenting. Checks that
// the check gives one of its codes with a line, the same from its cache;
// that tokens cover UTF-8 text; and that re-indenting well-formed text keeps
// it well formed with its tokens, and is done once and for all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dorvex_emit/formats/xml.hpp"
#include "formats/xml/pretty_check.hpp"
#include "morla_utils/utf8.hpp"

using namespace dorvex_emit::formats::xml;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool within(std::string_view piece, std::string_view whole) {
    return piece.data() >= whole.data() && piece.data() + piece.size() <= whole.data() + whole.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const parse::XmlProblem p = parse::xml_problem(text);
    check(p.code <= 9 || p.code == parse::kWellFormed);
    check(p.well_formed() || p.line >= 1);
    check(parse::xml_problem_cached(text) == p);

    // The lexer stops at a byte that starts no character.
    const bool utf8 = morla_utils::utf8::is_valid(text);
    std::size_t at = 0;
    for (const lexer::XmlToken& t : lexer::tokenize(text)) {
        check(t.start == at && t.end > t.start);
        at = t.end;
        const std::string_view tag = text.substr(t.start, t.end - t.start);
        if (t.kind == lexer::TokenKind::StartTag || t.kind == lexer::TokenKind::EmptyTag) {
            for (std::string_view piece : lexer::tag_attributes(tag))
                check(within(piece, tag) && !piece.empty());
            check(within(lexer::tag_name(tag), tag));
            lexer::tag_preserves_space(tag);
        }
    }
    check(!utf8 || at == text.size());

    const std::string out = pretty::xml_pretty_text(text);
    if (p.well_formed()) {
        check(parse::xml_problem(out).well_formed());
        check(pretty_keeps(text, out));
        check(pretty::xml_pretty_text(out) == out);
    }
    return 0;
}
