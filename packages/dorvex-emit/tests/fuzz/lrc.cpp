// Any text as LRC lyrics. Input: a byte of option flags (bit 0 times shown,
// bit 1 as written, bits 2 and 3 the stanza gap 0, 2, 4 or 8 s), then the
// text. Checks that the document parses without errors, that no stanza is
// empty or holds a break, and that as sung the timed lines come in time
// order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dorvex_emit/document.hpp"
#include "dorvex_emit/formats/lyrics.hpp"
#include "fuzz_support.hpp"
#include "morla_syntax/node.hpp"
#include "morla_syntax/parser.hpp"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using dorvex_core::options::lyrics::LrcOrder;
    using dorvex_core::options::lyrics::LrcTimestamps;
    namespace lyrics = dorvex_emit::formats::lyrics;
    if (size == 0) return 0;
    const std::string text =
        fuzz_support::valid_text(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    dorvex_core::options::ConvertOptions options;
    options.lrc_timestamps = data[0] & 1 ? LrcTimestamps::Show : LrcTimestamps::Hide;
    options.lrc_order = data[0] & 2 ? LrcOrder::File : LrcOrder::Time;
    const std::uint8_t gaps[] = {0, 2, 4, 8};
    options.lrc_stanza_gap_s = gaps[(data[0] >> 2) & 3];

    const lyrics::parse::LrcDocument doc = lyrics::parse::parse_lrc(text);
    const auto stanzas = lyrics::order::arrange_stanzas(doc, options.lrc_order, options.lrc_stanza_gap_s);
    std::uint64_t last = 0;
    for (const auto& stanza : stanzas) {
        check(!stanza.empty());
        for (const auto& item : stanza) {
            check(item.kind != lyrics::order::LyricItem::Kind::Break);
            if (options.lrc_order == LrcOrder::Time && item.time_ms) {
                check(*item.time_ms >= last);
                last = *item.time_ms;
            }
        }
    }

    dorvex_emit::EmittedBody body =
        lyrics::emit_lyrics(text, "fuzz", options.lrc_stanza_gap_s, options.lrc_timestamps, options.lrc_order,
                            dorvex_emit::EmitContext{});
    const dorvex_emit::Document out = dorvex_emit::assemble_document(std::move(body), options, "fuzz.lrc");
    check(!morla_syntax::node::node_erroneous(morla_syntax::parser::parse(out.text)));
    return 0;
}
