// The shared settings and failure reading of the expat-based readers.
#include "morla_library/loading/xml_reader.hpp"

#include <algorithm>

#include "morla_library/foundations/str/str.hpp"

namespace morla_library::loading::xml_reader {

namespace {

using Str = foundations::Str;

// Entity expansion may grow the text at most this many times over, once it
// passes the threshold.
constexpr float kMaxAmplification = 100.0f;
// This is 8,388,608 bytes; expansion that stays below it is not held to the factor.
constexpr unsigned long long kAmplificationThreshold = 8ull << 20;

// The reader's current byte (clamped to the text).
std::size_t byte_index(XML_Parser parser, std::string_view text) {
    // A negative index means the reader has no position, which is treated as the start of the
    // text.
    const XML_Index at = XML_GetCurrentByteIndex(parser);
    return at < 0 ? 0 : std::min(static_cast<std::size_t>(at), text.size());
}

// A name as written at the reader's current byte, after `skip` bytes.
std::string_view name_at(XML_Parser parser, std::string_view text, std::size_t skip) {
    // Clamped again because the skip may step past the end; the name is then empty and substr
    // stays in range.
    std::size_t i = std::min(byte_index(parser, text) + skip, text.size());
    const std::size_t from = i;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '>' || c == '/' || c == '=' || c == ';' ||
            c == '<' || c == '&')
            break;
        ++i;
    }
    return text.substr(from, i - from);
}

}  // namespace

// Takes apart a name the reader has joined with kSep. With | for the separator, u|rect|svg gives
// namespace u, local name rect and prefix svg; u|rect has an empty prefix, and a bare rect has no
// namespace at all. The parts are views into n and live no longer than it does.
Name split_name(std::string_view n) {
    const std::size_t a = n.find(kSep);
    if (a == std::string_view::npos) return Name{std::nullopt, n, {}};
    Name out{n.substr(0, a), n.substr(a + 1), {}};
    const std::size_t b = out.local.find(kSep);
    if (b != std::string_view::npos) {
        out.prefix = out.local.substr(b + 1);
        out.local = out.local.substr(0, b);
    }
    return out;
}

std::string qualified(const Name& n) {
    if (n.prefix.empty()) return std::string(n.local);
    return std::string(n.prefix) + ":" + std::string(n.local);
}

// Must run before the first XML_Parse call, since the reader refuses or ignores such changes once
// parsing has begun.
void configure(XML_Parser parser) {
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser, kMaxAmplification);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(parser, kAmplificationThreshold);
}

bool parse_all(XML_Parser parser, std::string_view text) {
    std::string_view rest = text;
    bool ok = true;
    // The body runs at least once, so even empty text reaches the reader as a final chunk and
    // produces its error for a document without elements.
    do {
        // The reader takes an int length.
        const std::size_t chunk = std::min<std::size_t>(rest.size(), std::size_t(1) << 30);
        // For text of 2.5 GiB the chunks are 1, 1 and 0.5 GiB, and only the third is marked final.
        const bool last = chunk == rest.size();
        ok = XML_Parse(parser, rest.data(), static_cast<int>(chunk), last ? 1 : 0) == XML_STATUS_OK;
        rest.remove_prefix(chunk);
    } while (ok && !rest.empty());
    return ok;
}

XmlParseError error_here(XML_Parser parser, XmlParseError::Kind kind) {
    XmlParseError e;
    e.kind = kind;
    e.row = static_cast<std::uint32_t>(XML_GetCurrentLineNumber(parser));
    // Expat counts columns from 0 and lines from 1, so only the column is shifted.
    e.column = static_cast<std::uint32_t>(XML_GetCurrentColumnNumber(parser)) + 1;
    return e;
}

XmlParseError reader_failure(XML_Parser parser, std::string_view text, std::string_view open_qname,
                             bool seen_root) {
    const XML_Error code = XML_GetErrorCode(parser);
    // byte_index never exceeds the size of the text, so this substr cannot throw.
    const std::string_view here = text.substr(byte_index(parser, text));
    switch (code) {
        case XML_ERROR_TAG_MISMATCH: {
            XmlParseError e = error_here(parser, XmlParseError::Kind::UnexpectedCloseTag);
            // The position may be at the closing tag's opening characters or already at its name;
            // both give b for a document like <a></b>, where open_qname is a.
            e.found = Str(name_at(parser, text, here.starts_with("</") ? 2 : 0));
            e.expected = Str(open_qname);
            return e;
        }
        case XML_ERROR_UNDEFINED_ENTITY: {
            XmlParseError e = error_here(parser, XmlParseError::Kind::UnknownEntity);
            e.name = Str(name_at(parser, text, here.starts_with("&") ? 1 : 0));
            return e;
        }
        case XML_ERROR_DUPLICATE_ATTRIBUTE: {
            XmlParseError e = error_here(parser, XmlParseError::Kind::DuplicateAttribute);
            e.name = Str(name_at(parser, text, 0));
            return e;
        }
        case XML_ERROR_NO_ELEMENTS:
            // Expat uses this code both for input with no element and for input that ends inside
            // one. Once a root has been seen, the second case applies and is reported below as an
            // unexpected end.
            if (!seen_root) return error_here(parser, XmlParseError::Kind::NoRootNode);
            break;
        default:
            break;
    }
    XmlParseError e = error_here(parser, XmlParseError::Kind::Other);
    e.reason = code == XML_ERROR_NO_ELEMENTS ? Str("unexpected end of input") : Str(XML_ErrorString(code));
    return e;
}

}  // namespace morla_library::loading::xml_reader
