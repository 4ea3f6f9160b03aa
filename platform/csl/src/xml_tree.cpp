#include "xml_tree.hpp"

#include <memory>

// The packaged library is built with document type support; this makes the
// setters of its amplification limits visible.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

namespace platform_csl::detail {

namespace {

using morla_utils::err;

constexpr float kMaxAmplification = 100.0f;
constexpr unsigned long long kAmplificationThreshold = 8ull << 20;
constexpr std::string_view kCslNamespace = "http://purl.org/net/xbiblio/csl";
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr char kSeparator = '\x01';

// Splits an expat name ("namespace\x01local" or "local") into its two parts.
std::pair<std::string_view, std::string_view> split_name(const char* raw) noexcept {
    const std::string_view name(raw);
    const std::size_t at = name.find(kSeparator);
    if (at == std::string_view::npos) return {{}, name};
    return {name.substr(0, at), name.substr(at + 1)};
}

class Builder {
public:
    explicit Builder(XML_Parser parser) : parser_(parser) {
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &Builder::on_start, &Builder::on_end);
        XML_SetCharacterDataHandler(parser, &Builder::on_text);
        XML_SetExternalEntityRefHandler(parser, &Builder::on_external_entity);
        XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
        XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser, kMaxAmplification);
        XML_SetBillionLaughsAttackProtectionActivationThreshold(parser, kAmplificationThreshold);
    }

    morla_utils::Result<XmlNode, std::string> run(std::string_view xml) {
        if (xml.size() > kMaxXmlBytes) return err(std::string("the file is larger than 8 MiB"));
        const bool ok = XML_Parse(parser_, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
        if (!failure_ && !ok) failure_ = here(XML_ErrorString(XML_GetErrorCode(parser_)));
        if (failure_) return err(std::move(*failure_));
        if (!root_) return err(std::string("the file holds no element"));
        return std::move(*root_);
    }

private:
    static Builder& self(void* data) { return *static_cast<Builder*>(data); }

    std::string here(std::string_view message) const {
        return "line " + std::to_string(XML_GetCurrentLineNumber(parser_)) + ": " + std::string(message);
    }

    void stop(std::string_view message) {
        if (!failure_) failure_ = here(message);
        XML_StopParser(parser_, XML_FALSE);
    }

    void start(const char* raw, const char** attrs) {
        if (skipped_ > 0) {
            ++skipped_;
            return;
        }
        const auto [ns, local] = split_name(raw);
        if (!ns.empty() && ns != kCslNamespace) {
            skipped_ = 1;
            return;
        }
        if (stack_.size() >= kMaxXmlDepth) return stop("elements nest more than 128 deep");
        if (++elements_ > kMaxXmlElements) return stop("the file holds more than 200,000 elements");
        XmlNode node;
        node.name = local;
        node.line = static_cast<std::uint32_t>(XML_GetCurrentLineNumber(parser_));
        for (const char** a = attrs; *a; a += 2) {
            const auto [ans, alocal] = split_name(a[0]);
            if (ans.empty()) {
                node.attributes.emplace_back(std::string(alocal), a[1]);
            } else if (ans == kXmlNamespace) {
                node.attributes.emplace_back("xml:" + std::string(alocal), a[1]);
            }
        }
        stack_.push_back(std::move(node));
    }

    void end() {
        if (skipped_ > 0) {
            --skipped_;
            return;
        }
        XmlNode done = std::move(stack_.back());
        stack_.pop_back();
        if (stack_.empty()) {
            root_ = std::move(done);
        } else {
            stack_.back().children.push_back(std::move(done));
        }
    }

    void text(std::string_view s) {
        if (skipped_ == 0 && !stack_.empty()) stack_.back().text += s;
    }

    static void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attrs) {
        self(data).start(name, attrs);
    }
    static void XMLCALL on_end(void* data, const XML_Char*) { self(data).end(); }
    static void XMLCALL on_text(void* data, const XML_Char* s, int len) {
        self(data).text(std::string_view(s, static_cast<std::size_t>(len)));
    }
    static int XMLCALL on_external_entity(XML_Parser parser, const XML_Char*, const XML_Char*,
                                          const XML_Char*, const XML_Char*) {
        // Returning an error makes expat stop with "error in processing external entity reference".
        (void)parser;
        return XML_STATUS_ERROR;
    }

    XML_Parser parser_;
    std::vector<XmlNode> stack_;
    std::optional<XmlNode> root_;
    std::optional<std::string> failure_;
    std::size_t elements_ = 0;
    std::size_t skipped_ = 0;  // depth inside an element of a foreign namespace
};

struct ParserDeleter {
    void operator()(XML_Parser p) const noexcept { XML_ParserFree(p); }
};

}  // namespace

morla_utils::Result<XmlNode, std::string> read_xml(std::string_view text) {
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreateNS("UTF-8", kSeparator));
    if (!parser) morla_utils::panic("cannot create an XML parser");
    Builder builder(parser.get());
    return builder.run(text);
}

std::string at_line(const XmlNode& node, std::string_view message) {
    return "line " + std::to_string(node.line) + ": " + std::string(message);
}

}  // namespace platform_csl::detail
