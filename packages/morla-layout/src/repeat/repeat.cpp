// Repeat.
#include "repeat/repeat.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

#include "inline/util.hpp"
#include "layout_hash.hpp"
#include "morla_library/foundations/symbols/symbol_elem.hpp"
#include "morla_library/layout/align_elem.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/layout/length.hpp"
#include "morla_library/layout/repeat.hpp"
#include "morla_library/model/link.hpp"
#include "morla_library/text/text.hpp"
#include "morla_timing/timing.hpp"
#include "platform_memo/memo.hpp"

namespace morla_layout::repeat {

namespace lib = morla_library;
namespace el = lib::foundations::element;
using flow::Abs;
using flow::Frame;
using lib::layout::AxisAlignment;
using lib::layout::repeat::RepeatElem;

namespace {

using inline_layout::nan_to_zero;
using lib::foundations::styles::StyleChain;

bool holds_tags(const Frame& frame) {
    if (!frame.holds_tags_or_links()) return false;
    for (const auto& e : frame.entries()) {
        if (e.item.get_if<lib::introspection::tag::Tag>()) return true;
        if (const auto* g = e.item.get_if<lib::layout::frame::GroupItem>(); g && holds_tags(g->frame))
            return true;
    }
    return false;
}

// The chain as a piece reads it: a link shadowed by a newer one (as blocks
// switch the link off inside, each fill of an outline's entries sits under
// its own entry's shadowed link) is left out. The links older than every
// link property go in by their digest, which they keep: the outline's chain
// under every entry is hashed once, not once per fill.
void hash_piece_chain(morla_utils::Hasher& h, const StyleChain& chain) {
    const auto* link_elem = &lib::foundations::content::element_of<lib::model::link::LinkElem>();
    constexpr std::uint8_t kCurrent = lib::model::link::LinkElem::kCurrent;
    const std::uint64_t bit = lib::foundations::styles::style_key_bit(link_elem, kCurrent);
    // The oldest link that holds a link property (the bits may claim one
    // where there is none; the entries tell).
    const StyleChain* oldest = nullptr;
    for (const StyleChain* link = &chain; link && link->may_hold_below(bit); link = link->parent) {
        if (!link->may_hold(bit)) continue;
        for (std::size_t i = 0; i < link->len; ++i)
            if (link->entries[i].is_property_of(link_elem, kCurrent)) {
                oldest = link;
                break;
            }
    }
    bool link_seen = false;
    const StyleChain* rest = &chain;
    for (const StyleChain* link = oldest ? &chain : nullptr; link; link = link->parent) {
        h.write_usize(link->len);
        for (std::size_t i = link->len; i-- > 0;) {
            const auto& e = link->entries[i];
            if (e.is_property_of(link_elem, kCurrent)) {
                if (link_seen) {
                    h.write_u8(0);
                    continue;
                }
                link_seen = true;
            }
            h.write_hash(lib::foundations::styles::style_entry_hash(e));
        }
        rest = link->parent;
        if (link == oldest) break;
    }
    // No link is that long.
    h.write_usize(SIZE_MAX);
    h.write_bool(rest != nullptr);
    if (rest) h.write_hash(lib::foundations::styles::style_chain_digest(*rest));
}

// A piece of one character under no show rule breaks nowhere and locates
// nothing: laid out alone in an unbounded width, it is what it is in any
// width it fits, wherever it stands. So the entries of an outline share one
// layout of their fill's piece. None where that does not hold.
std::optional<Frame> shared_piece(const flow::Content& body, flow::Engine& engine, const StyleChain& styles,
                                  flow::Size region) {
    if (body.label() || !region.x.is_finite()) return std::nullopt;
    std::string_view s;
    if (const auto* t = body.to_packed<lib::text::TextElem>()) {
        s = t->text.view();
    } else if (const auto* sym = body.to_packed<lib::foundations::symbol::SymbolElem>()) {
        s = sym->text.view();
    } else {
        return std::nullopt;
    }
    if (s.empty() || inline_layout::utf8_len(inline_layout::decode_at(s, 0)) != s.size()) return std::nullopt;
    const char32_t c = inline_layout::decode_at(s, 0);
    if (c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0x2028 || c == 0x2029) return std::nullopt;
    if (lib::foundations::styles::style_chain_has_recipes(styles)) return std::nullopt;
    static platform_memo::Memo<flow::SourceResult<Frame>>& memo =
        *new platform_memo::Memo<flow::SourceResult<Frame>>("morla_layout::repeat_piece");
    const morla_utils::Hash128 key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        h.write_u64(morla_library::engine::routines_identity(engine.routines));
        lib::foundations::content::content_hash(body, h);
        hash_piece_chain(h, styles);
        region.y.hash_into(h);
    });
    flow::SourceResult<Frame> laid = memo.call(
        key,
        [&](const lib::engine::TrackedWorld& w, const lib::engine::TrackedIntrospector& i,
            const lib::engine::TrackedSink& sink, const lib::engine::TrackedRoute& r) {
            flow::Engine e{engine.routines, w, i, sink, r};
            return flow::layout_single_frame(e, body, flow::Locator(), styles,
                                             flow::SingleRegion{flow::Size{Abs::inf(), region.y}});
        },
        engine.world, engine.introspector, engine.sink, engine.route);
    if (laid.is_err() || holds_tags(laid.value()) || !(laid.value().width() <= region.x)) return std::nullopt;
    return std::move(laid).value();
}

}  // namespace

flow::SourceResult<Frame> layout_repeat(const flow::Content& elem, flow::Engine& engine,
                                        flow::Locator locator, flow::StyleChain styles,
                                        flow::SingleRegion region) {
    morla_timing::TimingScope timing("layout_repeat", elem.span().raw());
    const auto& e = elem.as<RepeatElem>();
    std::optional<Frame> shared = shared_piece(e.body, engine, styles, region.size);
    if (!shared) {
        MORLA_TRY_ASSIGN(Frame laid, flow::layout_single_frame(engine, e.body, locator, styles,
                                                               flow::SingleRegion{region.size}));
        shared = std::move(laid);
    }
    const Frame& piece = *shared;
    const flow::Size size{region.size.x, piece.height()};
    if (!size.x.is_finite() || !size.y.is_finite()) {
        return morla_utils::err(lib::diag::error_at_span_list(
            elem.span(), morla_utils::CompactStr("repeat with no size restrictions")));
    }
    Frame out = Frame::soft(size);
    if (piece.baseline()) out.set_baseline(piece.baseline());
    const double g =
        lib::layout::length_resolve(el::get_resolved<&RepeatElem::gap>(e, styles), styles).to_raw();
    const double w = size.x.to_raw();
    const double pw = piece.width().to_raw();
    const double count = nan_to_zero(std::floor(nan_to_zero((w + g) / (pw + g))));
    const double remaining = nan_to_zero(std::fmod(w + g, pw + g));
    const bool justify = el::get_resolved<&RepeatElem::justify>(e, styles);
    const double gap = justify ? g + nan_to_zero(remaining / (count - 1)) : g;
    double offset = 0.0;
    if (!justify || count == 1) {
        const auto align = lib::layout::alignment_resolve(
            el::get_from_styles<lib::layout::align::AlignElem, 0>(styles), styles);
        if (align.x == AxisAlignment::Center) offset = remaining / 2;
        if (align.x == AxisAlignment::End) offset = remaining;
    }
    if (pw > 0) {
        std::size_t n = 0;
        if (count > 0)
            n = count >= static_cast<double>(kMaxRepeatCopies) ? kMaxRepeatCopies
                                                               : static_cast<std::size_t>(count);
        // One item for the copies: a page of outline entries holds one
        // fill each, not one entry per dot.
        out.push_repeat(
            lib::layout::frame::RepeatItem{piece, static_cast<std::uint32_t>(n), offset, pw, gap});
    }
    return out;
}

}  // namespace morla_layout::repeat
