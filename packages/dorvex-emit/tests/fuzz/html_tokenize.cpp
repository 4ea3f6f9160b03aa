// Any text through the inline HTML tokenizer. Checks that tag and attribute
// names are lower case and non-empty, that no Text token is empty, that
// valid UTF-8 stays valid, and (for inputs of up to 4 KB) that the marks of
// failed attempts change nothing: the rescanning tokenizer gives the same
// tokens.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dorvex_emit/markdown/html/entities.hpp"
#include "markdown/html/tokenize_check.hpp"
#include "morla_utils/utf8.hpp"

using namespace dorvex_emit::markdown::html;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool lower_name(std::string_view s) {
    for (char c : s) {
        if (c >= 'A' && c <= 'Z') return false;
    }
    return !s.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool valid = morla_utils::utf8::is_valid(text);
    const HtmlTokens tokens = html_tokenize(text);
    for (const HtmlToken& t : tokens.tokens) {
        switch (t.kind) {
            case HtmlToken::StartTag:
                check(lower_name(t.name()));
                for (const HtmlAttribute& a : t.attributes()) {
                    check(lower_name(a.name));
                    check(!valid || morla_utils::utf8::is_valid(a.value));
                }
                break;
            case HtmlToken::EndTag:
                check(lower_name(t.name()) && t.attributes().empty());
                break;
            case HtmlToken::Text:
                check(!t.text().empty());
                check(!valid || morla_utils::utf8::is_valid(t.text()));
                break;
            case HtmlToken::Other:
                break;
        }
    }
    if (size <= 4096) check(tokens.tokens == html_tokenize_rescanning(text).tokens);
    const std::string decoded = decode_entities(text);
    check(!valid || morla_utils::utf8::is_valid(decoded));
    return 0;
}
