// The pre-scan of the XML check: counts tags, attribute pieces, namespace
// declarations and open elements on the lexer's tokens, before any parser
// sees the text.
#include "dorvex_emit/formats/xml.hpp"
#include "formats/xml/tags.hpp"

namespace dorvex_emit::formats::xml::prescan {

namespace {

constexpr std::size_t kMaxAttributes = 1024;
constexpr std::size_t kMaxNamespaces = 256;
constexpr std::size_t kMaxDepth = 512;
constexpr std::uint8_t kTooDeep = 6;
constexpr std::uint8_t kTooComplex = 8;

}  // namespace

ScanOutcome xml_prescan(std::string_view text) {
    using lexer::TokenKind;
    std::size_t depth = 0;
    std::size_t namespaces = 0;
    lexer::XmlLexer lex{text, 0};
    while (const auto t = lexer::next_token(lex)) {
        if (t->kind == TokenKind::StartTag || t->kind == TokenKind::EmptyTag) {
            std::size_t pieces = 0;
            std::size_t declarations = 0;
            lexer::for_each_attribute(text.substr(t->start, t->end - t->start), [&](std::string_view piece) {
                ++pieces;
                declarations += piece.starts_with("xmlns");
            });
            if (pieces > kMaxAttributes) return {t->start, kTooComplex};
            namespaces += declarations;
            if (namespaces > kMaxNamespaces) return {t->start, kTooComplex};
            if (t->kind == TokenKind::StartTag && ++depth > kMaxDepth) return {t->start, kTooDeep};
        } else if (t->kind == TokenKind::EndTag) {
            if (depth > 0) --depth;
        }
    }
    return {};
}

}  // namespace dorvex_emit::formats::xml::prescan
