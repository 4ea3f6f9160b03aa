// Any text through the Readable view: the first byte chooses JSON, JSON
// Lines or XML. Checks that the view fails only with a problem code, and
// that what it writes parses as Morla source.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dorvex_emit/formats/data.hpp"
#include "morla_syntax/node.hpp"
#include "morla_syntax/parser.hpp"
#include "morla_utils/utf8.hpp"

using namespace dorvex_emit::formats::data;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    using dorvex_core::code_langs::DataFormat;
    const DataFormat formats[] = {DataFormat::Json, DataFormat::JsonLines, DataFormat::Xml};
    static constexpr std::string_view kExt[] = {"json", "jsonl", "xml"};
    const std::size_t which = data[0] % 3;
    const std::string_view raw(reinterpret_cast<const char*>(data + 1), size - 1);
    // The engine hands the views decoded text.
    const std::string text = morla_utils::utf8::to_valid_lossy(raw);
    dorvex_core::options::ConvertOptions options;
    if (data[0] & 0x80) options.xml_prefixes = dorvex_core::options::XmlPrefixes::Hide;
    const DataSource source{"f", kExt[which], options, formats[which]};
    auto out = emit_data(text, source, dorvex_core::i18n::Lang::En);
    if (out.is_err()) {
        check(out.error().code <= kJsonTooDeep);
        return 0;
    }
    const morla_syntax::SyntaxNode root = morla_syntax::parser::parse(out->body.text);
    check(!morla_syntax::node::node_erroneous(root));
    return 0;
}
