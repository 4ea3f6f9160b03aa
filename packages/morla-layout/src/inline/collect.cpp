// Collecting a paragraph's children into its text, segments and spans.
#include "morla_layout/inline/collect.hpp"

#include <unicode/uchar.h>

#include "inline/pieces.hpp"
#include "inline/util.hpp"
#include "layout_hash.hpp"
#include "morla_layout/inline/box.hpp"
#include "morla_layout/inline/inline_elem.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/introspection/tag_elem.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/layout/spacing.hpp"
#include "morla_library/text/case.hpp"
#include "morla_library/text/linebreak.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_library/text/smartquote.hpp"
#include "morla_library/text/smartquote_elem.hpp"
#include "morla_library/text/space.hpp"
#include "morla_library/text/text.hpp"

namespace morla_layout::inline_layout {

namespace el = morla_library::foundations::element;
namespace text = morla_library::text;
using morla_library::layout::container::BoxElem;
using morla_library::layout::container::InlineElem;
using morla_library::layout::spacing::HElem;
using text::TextElem;

// The bytes an item stands for in the paragraph's text. push_item appends exactly these, so byte
// offsets and segments stay in step: a spacing counts 1 byte, a frame the 3 bytes of U+FFFC, a tag
// none. Changing a placeholder's length shifts the offsets of what follows it.
std::string_view inline_item_text(const InlineItem& item) noexcept {
    struct V {
        std::string_view operator()(const ShapedText& t) const { return t.text; }
        std::string_view operator()(const AbsoluteItem&) const { return " "; }
        std::string_view operator()(const FractionalItem&) const { return " "; }
        std::string_view operator()(const FrameItem&) const { return "\uFFFC"; }
        std::string_view operator()(const TagItem&) const { return ""; }
        std::string_view operator()(const SkipItem& s) const { return s.text; }
    };
    return std::visit(V{}, item);
}

// Fractional items count as 0 because their share is known only once commit_line has the line's
// remaining width. Tags and skipped characters take no room at all.
double inline_item_width(const InlineItem& item) {
    if (const auto* t = std::get_if<ShapedText>(&item)) return t->width_raw();
    if (const auto* a = std::get_if<AbsoluteItem>(&item)) return a->amount.to_raw();
    if (const auto* f = std::get_if<FrameItem>(&item)) return f->frame.width().to_raw();
    return 0;
}

namespace {

// The Unicode left-to-right isolate and the pop that ends it. They go around the pieces of an
// inline element, so that the text on either side does not affect their order.
constexpr std::string_view kLri = "\u2066";
constexpr std::string_view kPdi = "\u2069";

// A paragraph of more segments than this may well be long.
constexpr std::size_t kPackedSegments = 4096;

// Builds text and segments together: whatever enters one must enter the other with the same byte
// length. Once `packed` is set, `out.segments` stays empty and new segments go to `packed` alone,
// while `out.text` goes on growing as before.
struct Collector {
    Collected out;
    // A paragraph longer than a piece is laid out in pieces: its segments
    // are packed once it grows past one.
    std::unique_ptr<pieces::PackedSegments> packed;
    // Kept across all children, since whether a quote opens or closes depends on those before it.
    text::smartquote::QuoteTracker quotes;
    // Neighbouring pieces mostly share their chain: what they read of it
    // is read once.
    const StyleChain* dir_chain = nullptr;
    // Means nothing until `dir_chain` is set. The two chain pointers refer to the children's own
    // chains, which must outlive the collector.
    Dir dir = Dir::Ltr;
    const StyleChain* size_chain = nullptr;
    double font_size = 0;

    // Chains are compared by value, so an equal chain at another address still reuses the
    // direction. A different one replaces the single remembered entry.
    Dir dir_of(const StyleChain& styles) {
        if (!dir_chain || !(*dir_chain == styles)) {
            dir = read_by_digest<Dir>(styles, [&] { return text_dir_from_styles(styles); });
            dir_chain = &styles;
        }
        return dir;
    }
    // Works as dir_of does, with an entry of its own: only spacing asks for the size, so the chain
    // last used may differ.
    double font_size_of(const StyleChain& styles) {
        if (!size_chain || !(*size_chain == styles)) {
            font_size =
                read_by_digest<double>(styles, [&] { return text::effective_font_size(styles).to_raw(); });
            size_chain = &styles;
        }
        return font_size;
    }

    // Joins text to the segment before it when that is text of an equal chain: "ab" then "cd"
    // become one segment of length 4. An item between them, even a tag without text, keeps them
    // apart.
    void push_text(std::string_view s, const StyleChain& styles) {
        out.text.append(s);
        if (packed) {
            packed->push_text(s.size(), styles);
            return;
        }
        if (!out.segments.empty()) {
            if (auto* run = std::get_if<TextSegment>(&out.segments.back()); run && run->styles == styles) {
                run->len += s.size();
                return;
            }
        }
        out.segments.emplace_back(TextSegment{s.size(), styles});
    }

    void push_item(InlineItem item) {
        // Two weak spacings in a row become one of the larger amount: 5 then 8 leaves a single 8.
        // The second adds no text either, so its child gets a span entry of length 0. Only the
        // segment directly before counts; text, a tag or a strong spacing between them keeps both.
        if (const auto* a = std::get_if<AbsoluteItem>(&item); a && a->weak) {
            InlineItem* last = nullptr;
            if (packed) {
                last = packed->last_item();
            } else if (!out.segments.empty()) {
                last = std::get_if<InlineItem>(&out.segments.back());
            }
            if (last) {
                if (auto* b = std::get_if<AbsoluteItem>(last); b && b->weak) {
                    b->amount = std::max(b->amount, a->amount);
                    return;
                }
            }
        }
        // Must come before the moves below, as the text may be a view into the item.
        out.text.append(inline_item_text(item));
        if (packed) {
            packed->push(std::move(item));
            return;
        }
        out.segments.emplace_back(std::move(item));
    }

    // Packs the segments once there are many of them or the text is
    // longer than a piece. A paragraph that ends no longer than a piece is
    // unpacked again, to be laid out whole.
    void pack_when_long(std::size_t piece, std::size_t segments) {
        // Does nothing while there are fewer than `segments` segments and the text fits in `piece`
        // bytes, or when packing has already happened.
        if (packed || (out.segments.size() < segments && out.text.size() <= piece)) return;
        packed = std::make_unique<pieces::PackedSegments>();
        // Moved in order, then the plain list is emptied, so that no segment is held twice.
        for (InlineSegment& seg : out.segments) packed->push(std::move(seg));
        out.segments = {};
    }

    // The last character that is not default-ignorable.
    std::optional<char32_t> preceding() const {
        // Steps back one character at a time past invisible ones, such as the embedding and
        // isolate marks added during collection, so that a quote is judged by the character a
        // reader sees before it. Empty text, or text of such marks alone, gives nothing.
        std::size_t i = out.text.size();
        while (i > 0) {
            std::size_t start = 0;
            const char32_t c = decode_before(out.text, i, &start);
            if (!is_default_ignorable(c)) return c;
            i = start;
        }
        return std::nullopt;
    }
};

// Asked only for children that are laid out, boxes and inline elements, with the element's span as
// the key. The same `siblings` serves the whole paragraph.
Locator locator_for(morla_library::introspection::locator::SiblingLocator& siblings, const Content& c) {
    return siblings.next(span_key(c.span()));
}

}  // namespace

namespace pieces {

// Turns each child into text or items and records one span entry for it, even when it adds
// nothing. The result holds its segments either in the plain list or in `packed`, never in both. A
// layout error in a child returns at once and drops what was collected.
morla_library::diag::SourceResult<CollectedLong> collect_packing(std::span<const StyledPiece> children,
                                                                 Engine& engine, Locator locator,
                                                                 const InlineConfig& config, Abs width,
                                                                 Abs height) {
    Collector c;
    const std::size_t long_text = piece_bytes();
    // Packing starts at the lower of the two counts, so it may start before the paragraph is past
    // a piece; the check after the loop undoes it in that case.
    const std::size_t pack_at = std::min(kPackedSegments, piece_segments());
    // One span per child (and one per indent), a segment for most.
    c.out.spans.reserve(children.size() + 2);
    c.out.segments.reserve(std::min<std::size_t>(children.size() + 2, kPackedSegments));
    morla_library::introspection::locator::SiblingLocator siblings(locator);
    // The indent's entry has length 1, for the one space the item adds to the text, and an empty
    // span, as no source stands behind it.
    if (!config.first_line_indent.is_zero()) {
        c.push_item(AbsoluteItem{config.first_line_indent, false});
        c.out.spans.push_back({1, morla_syntax::Span()});
    }
    // Negative, to cancel the hanging indent on the first line: commit_line starts each
    // left-to-right line at the indent, so with one of 20 the first line begins at 20 - 20 = 0.
    if (!config.hanging_indent.is_zero()) {
        c.push_item(AbsoluteItem{-config.hanging_indent, false});
        c.out.spans.push_back({1, morla_syntax::Span()});
    }
    for (const StyledPiece& piece : children) {
        const Content& elem = *piece.content;
        const StyleChain& styles = piece.chain();
        // Each child's span length is the growth of the text since here, so the branches below
        // need not count bytes.
        const std::size_t before = c.out.text.size();
        const morla_utils::CompactStr* shared = nullptr;
        if (elem.is<text::SpaceElem>()) {
            c.push_text(" ", styles);
        } else if (const auto* t = elem.to_packed<TextElem>()) {
            const Dir d = c.dir_of(styles);
            // Text running against the paragraph is put between an embedding mark and U+202C.
            // These marks are part of the child's bytes and so of its span.
            const bool embed = d != config.dir;
            if (embed) c.push_text(d == Dir::Rtl ? "\u202B" : "\u202A", styles);
            if (const text::Case* k = morla_library::foundations::styles::style_chain_get<text::Case>(
                    styles, morla_library::foundations::content::element_of<TextElem>(), TextElem::kCase)) {
                c.push_text(text::case_convert(t->text.view(), *k), styles);
            } else {
                c.push_text(t->text.view(), styles);
                // The string is shared only when the child's bytes are exactly its own:
                // SpanCursor::text slices it by the offset within the entry, which embedding marks
                // or a case conversion would put out. Strings stored inline are left to be copied.
                if (!embed && !t->text.is_inline()) shared = &t->text;
            }
            if (embed) c.push_text("\u202C", styles);
        } else if (const auto* h = elem.to_packed<HElem>()) {
            const bool weak = el::get_resolved<&HElem::weak>(*h, styles);
            const morla_library::layout::Spacing& amount = h->amount;
            if (amount.is_fr()) {
                // Zero spacing, fractional or not, is dropped entirely, so it adds no space to the
                // text and does not separate weak spacings around it.
                if (amount.fr_value().get() != 0)
                    c.push_item(FractionalItem{amount.fr_value(), std::nullopt});
            } else {
                const morla_library::layout::Rel& r = amount.rel_value();
                if (r.rel.get() != 0 || !r.abs.abs.is_zero() || r.abs.em.get() != 0) {
                    const double efs = c.font_size_of(styles);
                    // The ratio is of the paragraph's width: 10% + 2pt + 1em at a width of 300pt
                    // and a size of 12pt is 30 + 2 + 12 = 44pt.
                    const double v = nan_to_zero(finite_or_zero(r.rel.get() * width.to_raw()) +
                                                 r.abs.abs.to_raw() + finite_or_zero(r.abs.em.get() * efs));
                    c.push_item(AbsoluteItem{Abs::raw(v), weak});
                }
            }
        } else if (const auto* lb = elem.to_packed<text::LinebreakElem>()) {
            const bool justify = el::get_resolved<&text::LinebreakElem::justify>(*lb, styles);
            // The choice survives only as the character itself: U+2028 for a justified break, a
            // newline for a plain one.
            c.push_text(justify ? "\u2028" : "\n", styles);
        } else if (const auto* q = elem.to_packed<text::smartquote::SmartQuoteElem>()) {
            const bool dbl = el::get_resolved<&text::smartquote::SmartQuoteElem::double_>(*q, styles);
            const bool enabled = el::get_resolved<&text::smartquote::SmartQuoteElem::enabled>(*q, styles);
            // A disabled quote is written straight and does not reach the tracker, so it neither
            // opens nor closes anything for later quotes.
            if (!enabled) {
                c.push_text(dbl ? "\"" : "'", styles);
            } else {
                const text::smartquote::QuoteMarks marks = text::smartquote::quotes_from_styles(styles);
                const std::string_view s = c.quotes.quote(c.preceding(), marks, dbl);
                const std::string copy(s);
                c.push_text(copy, styles);
            }
        } else if (elem.is<InlineElem>()) {
            const Locator loc = locator_for(siblings, elem);
            // Besides isolating the pieces, this item stands between them and any weak spacing
            // before the element, so the two do not merge.
            c.push_item(SkipItem{kLri});
            auto pieces = layout_inline_elem(elem, engine, loc, styles, Size{width, height});
            if (pieces.is_err()) return morla_utils::err(std::move(pieces).error());
            for (InlinePiece& p : pieces.value()) {
                if (auto* s = std::get_if<AbsoluteItem>(&p)) {
                    c.push_item(*s);
                } else {
                    Frame f = std::move(std::get<Frame>(p));
                    // Applied to each frame on its own; spacing pieces are passed on unchanged.
                    apply_script_shift(engine, f, styles);
                    c.push_item(FrameItem{std::move(f)});
                }
            }
            c.push_item(SkipItem{kPdi});
        } else if (const auto* tg = elem.to_packed<morla_library::introspection::tag::TagElem>()) {
            // The line keeps the tag where the element starts or ends.
            c.push_item(TagItem{tg->shared});
        } else if (const auto* run = elem.to_packed<morla_library::introspection::tag::TagRunElem>()) {
            // One item per tag, in the run's order; none adds to the text.
            for (const auto& shared : run->tags) c.push_item(TagItem{shared});
        } else if (const auto* b = elem.to_packed<BoxElem>()) {
            const Locator loc = locator_for(siblings, elem);
            const morla_library::layout::Sizing w = el::get_resolved<&BoxElem::width>(*b, styles);
            // A fractional box cannot be laid out before its line is known. What layout_box needs
            // is kept instead, and commit_line calls it with the share as the width. The item
            // points to the element, so the children must outlive the collected segments.
            if (w.kind() == morla_library::layout::Sizing::Kind::Fr) {
                c.push_item(FractionalItem{w.fr_value(), FractionalBox{&elem, loc, styles}});
            } else {
                auto frame = layout_box(elem, engine, loc, styles, Size{width, height});
                if (frame.is_err()) return morla_utils::err(std::move(frame).error());
                Frame f = std::move(frame).value();
                apply_script_shift(engine, f, styles);
                c.push_item(FrameItem{std::move(f)});
            }
        } else {
            // A warning, not an error: the element is left out and the paragraph goes on, with an
            // entry of length 0 for it.
            morla_library::engine::engine_push_warning(
                engine, morla_library::diag::Diagnostic::warning(
                            elem.span(),
                            morla_utils::CompactStr(std::string(elem.elem().name) +
                                                    " may not occur inside of a paragraph and was ignored")));
        }
        c.out.spans.push_back({c.out.text.size() - before, elem.span(), 0, shared});
        // Checked after a whole child, so a single long child may take the text well past a piece
        // before packing starts.
        c.pack_when_long(long_text, pack_at);
    }
    // Both limits must hold for the paragraph to be laid out whole. Resetting `packed` matters as
    // much as unpacking, since its presence tells the caller which of the two holds the segments.
    if (c.packed && c.out.text.size() <= long_text && c.packed->size() <= piece_segments()) {
        c.out.segments = c.packed->unpack();
        c.packed.reset();
    }
    // Done last, when nothing more will be pushed.
    if (c.packed) c.packed->shrink();
    return CollectedLong{std::move(c.out), std::move(c.packed)};
}

}  // namespace pieces

// For callers that want the plain list whatever the length: a paragraph that stayed packed is
// unpacked here, with its text and spans as they were.
morla_library::diag::SourceResult<Collected> collect(std::span<const StyledPiece> children, Engine& engine,
                                                     Locator locator, const InlineConfig& config, Abs width,
                                                     Abs height) {
    auto collected = pieces::collect_packing(children, engine, locator, config, width, height);
    if (collected.is_err()) return morla_utils::err(std::move(collected).error());
    pieces::CollectedLong& got = collected.value();
    if (got.packed) got.collected.segments = got.packed->unpack();
    return std::move(got.collected);
}

}  // namespace morla_layout::inline_layout
