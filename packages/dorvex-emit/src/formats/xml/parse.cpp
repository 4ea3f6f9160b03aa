// The XML check: the pre-scan and the entity limits first, then expat with
// namespaces on, no external entities, its amplification limits on and a
// depth count, since entity text can add elements the pre-scan never saw.
#include <algorithm>
#include <memory>
#include <optional>

#include <expat.h>

#include "dorvex_core/unicode_text.hpp"
#include "dorvex_core/warning.hpp"
#include "dorvex_emit/formats/xml.hpp"
#include "formats/xml/parse_internal.hpp"
#include "morla_library/loading/expat_setup.hpp"
#include "morla_utils/hash.hpp"
#include "morla_utils/panic.hpp"

namespace dorvex_emit::formats::xml::parse {

namespace {

using Code = dorvex_core::XmlProblem;
namespace xml_reader = morla_library::loading::xml_reader;

constexpr std::size_t kMaxDepth = 512;

std::uint8_t code_of(Code c) { return static_cast<std::uint8_t>(c); }

// 1 plus the line feeds before `offset`.
std::uint64_t offset_line(std::string_view text, std::uint64_t offset) {
    const std::string_view before = text.substr(0, std::min<std::uint64_t>(offset, text.size()));
    return 1 + static_cast<std::uint64_t>(std::count(before.begin(), before.end(), '\n'));
}

// The line of the last character that is not white space; 1 for a blank text.
std::uint64_t last_line_with_content(std::string_view text) {
    const std::string_view content = dorvex_core::unicode_text::trim_end(text);
    if (content.empty()) return 1;
    return offset_line(text, content.size() - 1);
}

bool inside_quotes(std::string_view tag, std::size_t at) {
    char quote = 0;
    for (std::size_t i = 1; i < at && i < tag.size(); ++i) {
        const char c = tag[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        }
    }
    return quote != 0;
}

// The token of `text` that holds byte `at`.
lexer::XmlToken token_at(std::string_view text, std::size_t at) {
    lexer::XmlLexer lex{text, 0};
    while (const auto t = lexer::next_token(lex)) {
        if (t->end > at) return *t;
    }
    return {at, at, lexer::TokenKind::Text};
}

class Checker {
public:
    Checker(XML_Parser parser, std::string_view text) : parser_(parser), text_(text) {
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &Checker::on_start, &Checker::on_end);
        XML_SetExternalEntityRefHandler(parser, &Checker::on_external_entity);
        xml_reader::configure(parser);
    }

    XmlProblem run() {
        if (xml_reader::parse_all(parser_, text_)) return too_deep_.value_or(XmlProblem{});
        return failure();
    }

private:
    static Checker& self(void* data) { return *static_cast<Checker*>(data); }

    static void XMLCALL on_start(void* data, const XML_Char*, const XML_Char**) {
        Checker& c = self(data);
        c.seen_start_ = true;
        if (++c.depth_ > kMaxDepth && !c.too_deep_)
            c.too_deep_ = XmlProblem{c.line(), code_of(Code::TooDeep)};
    }
    static void XMLCALL on_end(void* data, const XML_Char*) { --self(data).depth_; }
    static int XMLCALL on_external_entity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*,
                                          const XML_Char*) {
        return XML_STATUS_ERROR;
    }

    std::uint64_t line() const { return std::max<std::uint64_t>(1, XML_GetCurrentLineNumber(parser_)); }

    // The byte the parser stopped at, clamped to the text.
    std::size_t at() const {
        const XML_Index i = XML_GetCurrentByteIndex(parser_);
        return i < 0 ? 0 : std::min(static_cast<std::size_t>(i), text_.size());
    }

    XmlProblem here(Code c) const { return {line(), code_of(c)}; }

    XmlProblem failure() const {
        const std::string_view rest = text_.substr(at());
        switch (XML_GetErrorCode(parser_)) {
            case XML_ERROR_TAG_MISMATCH:
            case XML_ERROR_ASYNC_ENTITY:
                return here(Code::MismatchedTag);
            case XML_ERROR_NO_ELEMENTS:
                if (!seen_start_) return {1, code_of(Code::NoRoot)};
                return {last_line_with_content(text_), code_of(Code::UnexpectedEnd)};
            case XML_ERROR_UNCLOSED_TOKEN:
            case XML_ERROR_UNCLOSED_CDATA_SECTION:
                return {last_line_with_content(text_), code_of(Code::UnexpectedEnd)};
            case XML_ERROR_DUPLICATE_ATTRIBUTE:
                // A prefix declared twice is a namespace fault.
                return here(rest.starts_with("xmlns") ? Code::Other : Code::BadAttribute);
            case XML_ERROR_UNDEFINED_ENTITY:
            case XML_ERROR_BAD_CHAR_REF:
            case XML_ERROR_BINARY_ENTITY_REF:
            case XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF:
            case XML_ERROR_EXTERNAL_ENTITY_HANDLING:
                return here(Code::UndefinedEntity);
            case XML_ERROR_INVALID_TOKEN:
                return here(invalid_token());
            case XML_ERROR_SYNTAX:
            case XML_ERROR_PARTIAL_CHAR:
            case XML_ERROR_XML_DECL:
            case XML_ERROR_TEXT_DECL:
                return here(Code::BadCharacter);
            case XML_ERROR_UNBOUND_PREFIX:
                return here(lexer::tag_name(rest).starts_with("xmlns:") ? Code::BadCharacter : Code::Other);
            case XML_ERROR_RECURSIVE_ENTITY_REF:
            case XML_ERROR_AMPLIFICATION_LIMIT_BREACH:
                return here(Code::EntitiesTooLarge);
            case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
                // An XML declaration after the root is one out of place.
                if (rest.starts_with("<?xml") && rest.size() > 5 &&
                    (rest[5] == '?' || rest[5] == ' ' || rest[5] == '\t' || rest[5] == '\n' ||
                     rest[5] == '\r'))
                    return here(Code::Other);
                return here(Code::NoRoot);
            default:
                return here(Code::Other);
        }
    }

    // The parser's "invalid token" covers several faults; the byte it
    // stopped at tells them apart.
    Code invalid_token() const {
        const std::size_t i = at();
        if (i < text_.size() && text_[i] == '<') {
            const lexer::XmlToken t = token_at(text_, i);
            const bool tag = t.kind == lexer::TokenKind::StartTag || t.kind == lexer::TokenKind::EmptyTag;
            if (tag && t.start < i && inside_quotes(text_.substr(t.start, t.end - t.start), i - t.start))
                return Code::BadAttribute;
        }
        // Just after '&' and a name: a reference that doesn't end well.
        std::size_t j = i;
        while (j > 0) {
            const char c = text_[j - 1];
            if (c == '&') return Code::UndefinedEntity;
            if (c == ';' || c == '<' || c == '>' || c == '"' || c == '\'' || c == ' ' || c == '\t' ||
                c == '\n' || c == '\r')
                break;
            --j;
        }
        return Code::BadCharacter;
    }

    XML_Parser parser_;
    std::string_view text_;
    std::size_t depth_ = 0;
    bool seen_start_ = false;
    std::optional<XmlProblem> too_deep_;
};

struct LastCheck {
    bool filled = false;
    std::uint64_t length = 0;
    morla_utils::Hash128 digest;
    XmlProblem outcome;
};

thread_local LastCheck last_xml_check;
thread_local std::uint64_t checks_run = 0;

}  // namespace

XmlProblem xml_problem(std::string_view text) {
    ++checks_run;
    if (const ScanOutcome s = prescan::xml_prescan(text); s.code != kWellFormed)
        return {offset_line(text, s.offset), s.code};
    if (const ScanOutcome s = entities::xml_entities(text); s.code != kWellFormed)
        return {offset_line(text, s.offset), s.code};
    const std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(
        XML_ParserCreateNS("UTF-8", xml_reader::kSep), &XML_ParserFree);
    if (!parser) morla_utils::panic("the XML reader could not be created");
    return Checker(parser.get(), text).run();
}

XmlProblem xml_problem_cached(std::string_view text) {
    morla_utils::Hasher h;
    h.write_str(text);
    const morla_utils::Hash128 digest = h.finish128();
    LastCheck& last = last_xml_check;
    if (last.filled && last.length == text.size() && last.digest == digest) return last.outcome;
    const XmlProblem outcome = xml_problem(text);
    last = LastCheck{true, text.size(), digest, outcome};
    return outcome;
}

std::uint64_t checks_on_this_thread() { return checks_run; }

}  // namespace dorvex_emit::formats::xml::parse
