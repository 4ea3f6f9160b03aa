// What each component kind becomes in MathML.
#include <utility>

#include "mathml.hpp"
#include "morla_library/math/ir/item.hpp"

namespace morla_html::mathml {

namespace lib = morla_library;
namespace {

using ir::ComponentKind;
using ir::MathItem;
using morla_syntax::MathClass;
using morla_utils::pico::pico_intern_static;

namespace tag {
// Turns one math item into MathML elements, chosen by its component kind. convert_kind is the way
// in: it converts the child items, wraps the results with elem_of and leaves glyphs, scripts and
// table cells to the helpers before it. The context carries the script level and the inline and
// cramped flags; Nested changes them for one part and puts them back, so a sibling does not see
// the change. Errors from a child end the conversion and are passed up, and an empty optional
// means that the item gives no node.
inline constexpr PicoStr mi = pico_intern_static("mi");
inline constexpr PicoStr mn = pico_intern_static("mn");
inline constexpr PicoStr mtext = pico_intern_static("mtext");
inline constexpr PicoStr mrow = pico_intern_static("mrow");
inline constexpr PicoStr mfrac = pico_intern_static("mfrac");
inline constexpr PicoStr msqrt = pico_intern_static("msqrt");
inline constexpr PicoStr mroot = pico_intern_static("mroot");
inline constexpr PicoStr msub = pico_intern_static("msub");
inline constexpr PicoStr msup = pico_intern_static("msup");
inline constexpr PicoStr msubsup = pico_intern_static("msubsup");
inline constexpr PicoStr munder = pico_intern_static("munder");
inline constexpr PicoStr mover = pico_intern_static("mover");
inline constexpr PicoStr munderover = pico_intern_static("munderover");
inline constexpr PicoStr mmultiscripts = pico_intern_static("mmultiscripts");
inline constexpr PicoStr mprescripts = pico_intern_static("mprescripts");
inline constexpr PicoStr mtable = pico_intern_static("mtable");
inline constexpr PicoStr mtr = pico_intern_static("mtr");
inline constexpr PicoStr mtd = pico_intern_static("mtd");
}  // namespace tag
namespace attr {
inline constexpr PicoStr linethickness = pico_intern_static("linethickness");
inline constexpr PicoStr accent = pico_intern_static("accent");
inline constexpr PicoStr accentunder = pico_intern_static("accentunder");
}  // namespace attr

// The vector is taken by value, so its items can be moved into the sequence without touching a
// list of the caller. An empty vector still sets a body, one with nothing in it.
Content elem_of(PicoStr t, std::vector<Content> children) {
    HtmlElem e = elem_with_tag(t);
    e.body = HtmlBody(fnd::content::content_sequence(morla_utils::CowVec<Content>(
        std::make_move_iterator(children.begin()), std::make_move_iterator(children.end()))));
    return finish_element(std::move(e));
}

// Holds the place of an absent script, since mmultiscripts reads its children by position.
Content empty_row() { return finish_element(elem_with_tag(tag::mrow)); }

// Sets the style state for one nested part and restores it on every path.
struct Nested {
    MathmlContext& ctx;
    // The values at entry, copied before the constructor body changes the context.
    std::uint32_t level;
    bool inline_, cramped;
    Nested(MathmlContext& c, std::uint32_t raise, bool set_inline, bool set_cramped)
        : ctx(c), level(c.script_level), inline_(c.inline_), cramped(c.cramped) {
        // The level is added to, whereas the flags can only be switched on: passing false keeps
        // the current value, so a part inside a cramped one stays cramped.
        c.script_level += raise;
        if (set_inline) c.inline_ = true;
        if (set_cramped) c.cramped = true;
    }
    ~Nested() {
        ctx.script_level = level;
        ctx.inline_ = inline_;
        ctx.cramped = cramped;
    }
};

SourceResult<Content> nested_node(MathmlContext& ctx, const MathItem& item, std::uint32_t raise,
                                  bool set_inline, bool set_cramped) {
    // The guard lives until the result has been built, so the whole subtree is converted under the
    // changed state.
    Nested guard(ctx, raise, set_inline, set_cramped);
    return convert_to_node(ctx, item);
}

// Converts a script one level up and inline, and cramped if it sits below the base. Only the
// mmultiscripts branch of scripts passes parts that may be absent; the other callers test for them
// first.
SourceResult<Content> nested_attachment(MathmlContext& ctx, const std::optional<MathItem>& item, bool lower) {
    if (!item) return empty_row();
    Nested guard(ctx, 1, true, lower);
    return convert_attachment(ctx, *item);
}

// The exclamation mark and the single, double, triple and quadruple prime characters. The whole
// text has to match, so two single primes in a row do not count.
bool is_postfix_normal(std::string_view t) noexcept {
    return t == "!" || t == "\u2032" || t == "\u2033" || t == "\u2034" || t == "\u2057";
}

// The math class decides between an operator, with its form and flags, and a plain mi. A glyph
// whose class is not named in the switch becomes an mi unless it is one of the postfix signs.
SourceResult<std::optional<Content>> glyph(const MathItem& item, SiblingPosition position,
                                           const StyleChain& styles, MathmlContext& ctx) {
    const ir::GlyphItem& g = *item.glyph();
    const std::string_view text = g.text.view();
    const morla_syntax::Span span = item.props().span;
    // Holds pointers into the glyph payload, so it must not outlive the item.
    StretchRequest stretch{&g.horizontal_stretch, &g.vertical_stretch};
    // The four booleans in the calls below are, in order, fence, separator, large and stretches;
    // with the last one false no stretch request is passed.
    auto op = [&](std::optional<OperatorForm> hint, bool fence, bool sep, bool large, bool stretches) {
        return operator_element(text, span, ctx, item, position, hint, fence, sep, large,
                                stretches ? std::optional<StretchRequest>(stretch) : std::nullopt, styles);
    };
    const std::optional<MathClass> c = item.props().class_;
    if (c) {
        switch (*c) {
            case MathClass::Binary:
            case MathClass::Relation:
                return op(OperatorForm::Infix, false, false, false, true);
            case MathClass::Closing:
                return op(OperatorForm::Postfix, true, false, false, true);
            case MathClass::Diacritic:
                return op(OperatorForm::Postfix, false, false, false, true);
            case MathClass::Fence:
                // A fence can stand on either side, so no form is given. Opening and Closing do
                // fix one.
                return op(std::nullopt, true, false, false, true);
            case MathClass::Large: {
                // glyph_class stores the class number plus one. An item can have the class Large
                // while its glyph has another; it is then still a prefix operator, but without the
                // large flag.
                const bool own_large = g.glyph_class == static_cast<std::uint8_t>(MathClass::Large) + 1;
                return op(OperatorForm::Prefix, false, false, own_large, true);
            }
            case MathClass::Opening:
                return op(OperatorForm::Prefix, true, false, false, true);
            case MathClass::Punctuation:
                return op(std::nullopt, false, true, false, true);
            case MathClass::Unary:
            case MathClass::Vary:
                return op(OperatorForm::Prefix, false, false, false, true);
            // Normal and Alphabetic, among others, end up here and go on to the checks below.
            default:
                break;
        }
    }
    // An item that was given another class, such as Alphabetic, is left out, so a prime of that
    // class becomes an mi.
    if ((!c || *c == MathClass::Normal) && is_postfix_normal(text))
        return op(OperatorForm::Postfix, false, false, false, false);
    HtmlElem mi = elem_with_tag(tag::mi);
    mi.body = HtmlBody(text_leaf(ctx.depth, g.text, span, styles));
    return finish_element(std::move(mi));
}

// Builds from the base outwards. t and b wrap it first; the corner parts then wrap that result, in
// mmultiscripts if tl or bl is present and otherwise in msub, msup or msubsup. With b and tr set,
// the result is an msup around a munder. With no script at all the base is returned bare.
SourceResult<std::optional<Content>> scripts(const ir::ScriptsPayload& s, MathmlContext& ctx) {
    MORLA_TRY_ASSIGN(Content base, convert_to_node(ctx, s.base));
    if (s.t || s.b) {
        std::vector<Content> parts;
        parts.push_back(std::move(base));
        // The lower part goes in first because munderover reads its children as base, under, over.
        // msubsup further down has the matching order of base, subscript, superscript.
        if (s.b) {
            MORLA_TRY_ASSIGN(Content b, nested_attachment(ctx, s.b, true));
            parts.push_back(std::move(b));
        }
        if (s.t) {
            MORLA_TRY_ASSIGN(Content t, nested_attachment(ctx, s.t, false));
            parts.push_back(std::move(t));
        }
        // base was moved into parts above and gets its new value here, so the corner scripts
        // attach to the wrapped element.
        base = elem_of(s.t && s.b ? tag::munderover : s.t ? tag::mover : tag::munder, std::move(parts));
    }
    if (s.tl || s.bl) {
        std::vector<Content> parts;
        parts.push_back(std::move(base));
        // mmultiscripts reads its scripts in pairs, lower then upper, so both slots are filled
        // even if one is absent. With only tl set the children are the base, two empty rows,
        // mprescripts, another empty row and tl.
        for (const auto* pair : {&s.br, &s.tr}) {
            // Comparing the addresses tells the lower slot from the upper one, so that only the
            // lower is cramped.
            MORLA_TRY_ASSIGN(Content c, nested_attachment(ctx, *pair, pair == &s.br));
            parts.push_back(std::move(c));
        }
        parts.push_back(finish_element(elem_with_tag(tag::mprescripts)));
        for (const auto* pair : {&s.bl, &s.tl}) {
            MORLA_TRY_ASSIGN(Content c, nested_attachment(ctx, *pair, pair == &s.bl));
            parts.push_back(std::move(c));
        }
        return elem_of(tag::mmultiscripts, std::move(parts));
    }
    if (s.tr || s.br) {
        std::vector<Content> parts;
        parts.push_back(std::move(base));
        if (s.br) {
            MORLA_TRY_ASSIGN(Content b, nested_attachment(ctx, s.br, true));
            parts.push_back(std::move(b));
        }
        if (s.tr) {
            MORLA_TRY_ASSIGN(Content t, nested_attachment(ctx, s.tr, false));
            parts.push_back(std::move(t));
        }
        return elem_of(s.tr && s.br ? tag::msubsup : s.tr ? tag::msup : tag::msub, std::move(parts));
    }
    return base;
}

SourceResult<Content> cells_table(MathmlContext& ctx,
                                  const std::vector<std::vector<std::vector<MathItem>>>& rows,
                                  const StyleChain& styles) {
    std::vector<Content> trs;
    trs.reserve(rows.size());
    for (const auto& row : rows) {
        std::vector<Content> tds;
        tds.reserve(row.size());
        for (const auto& cell : row) {
            std::vector<Content> nodes;
            // convert_item adds its output to ctx.nodes, so the nodes gathered so far are set
            // aside and the cell starts with an empty list. The exchange after the loop takes the
            // nodes of the cell and puts the earlier list back.
            std::vector<Content> aside = std::exchange(ctx.nodes, {});
            const std::size_t n = cell.size();
            for (std::size_t i = 0; i < n; ++i) {
                // Positions are counted within one cell, so an operator that starts a cell is
                // First there even in the middle of a row. Three items give First, Middle, Last.
                // An empty cell skips the loop and becomes an empty mtd.
                const SiblingPosition pos = n == 1       ? SiblingPosition::Alone
                                            : i == 0     ? SiblingPosition::First
                                            : i + 1 == n ? SiblingPosition::Last
                                                         : SiblingPosition::Middle;
                MORLA_TRY(convert_item(cell[i], ctx, pos));
            }
            nodes = std::exchange(ctx.nodes, std::move(aside));
            tds.push_back(elem_of(tag::mtd, std::move(nodes)));
        }
        trs.push_back(elem_of(tag::mtr, std::move(tds)));
    }
    (void)styles;
    return elem_of(tag::mtable, std::move(trs));
}

}  // namespace

// position is used only for glyphs, primes and text of class Large, the kinds that can become
// operators here. Each case dereferences the result of get_if directly, so the kind of an item and
// the payload it stores have to match.
SourceResult<std::optional<Content>> convert_kind(const MathItem& item, SiblingPosition position,
                                                  const StyleChain& styles, MathmlContext& ctx) {
    const morla_syntax::Span span = item.props().span;
    switch (item.kind()) {
        case ComponentKind::Group: {
            MORLA_TRY_ASSIGN(std::vector<Content> nodes, convert_items(ctx, item));
            return into_row(std::move(nodes));
        }
        case ComponentKind::Lines: {
            // Each row of alignment cells becomes a table row, one cell each.
            const auto& lines = *item.get_if<ir::LinesPayload>();
            std::vector<Content> trs;
            trs.reserve(lines.rows.size());
            for (const auto& row : lines.rows) {
                std::vector<Content> tds;
                tds.reserve(row.size());
                // Here a cell is a single item whose parts convert_items turns into nodes;
                // cells_table gets each cell as a list of items and works out their positions
                // itself.
                for (const MathItem& cell : row) {
                    MORLA_TRY_ASSIGN(std::vector<Content> nodes, convert_items(ctx, cell));
                    tds.push_back(elem_of(tag::mtd, std::move(nodes)));
                }
                trs.push_back(elem_of(tag::mtr, std::move(tds)));
            }
            return elem_of(tag::mtable, std::move(trs));
        }
        case ComponentKind::Radical: {
            const auto& r = **item.get_if<std::unique_ptr<ir::RadicalPayload>>();
            std::vector<Content> parts;
            {
                // The radicand is cramped but stays at its script level. The guard ends with this
                // block, so the index below starts again from the outer state.
                Nested guard(ctx, 0, false, true);
                MORLA_TRY_ASSIGN(std::vector<Content> inner, convert_items(ctx, r.radicand));
                // msqrt takes any number of children, so the nodes go in directly. mroot takes
                // exactly two, which is why the radicand is first gathered into one node for it.
                if (!r.index) return elem_of(tag::msqrt, std::move(inner));
                parts.push_back(into_row(std::move(inner)));
            }
            // Two script levels up, inline and cramped. It is pushed after the radicand because
            // mroot reads the base first and the index second.
            MORLA_TRY_ASSIGN(Content index, nested_node(ctx, *r.index, 2, true, true));
            parts.push_back(std::move(index));
            return elem_of(tag::mroot, std::move(parts));
        }
        case ComponentKind::Fenced: {
            const auto& f = **item.get_if<std::unique_ptr<ir::FencedPayload>>();
            std::vector<Content> parts;
            if (f.open) {
                // A delimiter can give several nodes, which are added to the row one by one. The
                // Prefix position here and Postfix below tell which side of the body it stands on.
                MORLA_TRY_ASSIGN(std::vector<Content> o,
                                 convert_items_at(ctx, *f.open, SiblingPosition::Prefix));
                for (Content& c : o) parts.push_back(std::move(c));
            }
            if (const auto* body = std::get_if<MathItem>(&f.body)) {
                MORLA_TRY_ASSIGN(Content b, convert_to_node(ctx, *body));
                parts.push_back(std::move(b));
            } else {
                // The body may be one entry of a list shared between fences, picked by its index.
                // An index past the end adds no body and leaves just the delimiters.
                const auto& shared = std::get<ir::SharedBody>(f.body);
                const auto& list = shared.list.get();
                if (shared.index < list.items.size()) {
                    MORLA_TRY_ASSIGN(Content b, convert_to_node(ctx, list.items[shared.index]));
                    parts.push_back(std::move(b));
                }
            }
            if (f.close) {
                MORLA_TRY_ASSIGN(std::vector<Content> c,
                                 convert_items_at(ctx, *f.close, SiblingPosition::Postfix));
                for (Content& x : c) parts.push_back(std::move(x));
            }
            return elem_of(tag::mrow, std::move(parts));
        }
        case ComponentKind::Fraction: {
            const auto& f = **item.get_if<std::unique_ptr<ir::FractionPayload>>();
            // Read before the parts are converted, since nested_node switches inline on for them.
            // An outer fraction that is not inline leaves its parts at level 0, and a fraction
            // inside one of them then raises its own parts to level 1.
            const std::uint32_t raise = ctx.inline_ ? 1 : 0;
            std::vector<Content> parts;
            MORLA_TRY_ASSIGN(Content num, nested_node(ctx, f.numerator, raise, true, false));
            parts.push_back(std::move(num));
            // Unlike the numerator, the denominator is cramped.
            MORLA_TRY_ASSIGN(Content den, nested_node(ctx, f.denominator, raise, true, true));
            parts.push_back(std::move(den));
            Content out = elem_of(tag::mfrac, std::move(parts));
            // Without a line the element stays an mfrac and gets a thickness of 0. The finished
            // element is copied out of the content, changed and wrapped again.
            if (!f.line) {
                HtmlElem e = out.as<HtmlElem>();
                with_attr(e, attr::linethickness, CompactStr("0"));
                out = finish_element(std::move(e));
            }
            return out;
        }
        case ComponentKind::SkewedFraction: {
            const auto& f = **item.get_if<std::unique_ptr<ir::SkewedFractionPayload>>();
            std::vector<MathItem> none;
            // Written as a plain row of numerator, slash and denominator rather than an mfrac.
            // Only the numerator goes through convert_ignored, so that call is made once per
            // fraction.
            MORLA_TRY_ASSIGN(Content num, convert_ignored(ctx, f.numerator, span, "skewed fraction"));
            MORLA_TRY_ASSIGN(Content slash, convert_to_node(ctx, f.slash));
            MORLA_TRY_ASSIGN(Content den, convert_to_node(ctx, f.denominator));
            std::vector<Content> parts;
            parts.push_back(std::move(num));
            parts.push_back(std::move(slash));
            parts.push_back(std::move(den));
            return elem_of(tag::mrow, std::move(parts));
        }
        case ComponentKind::Table: {
            const auto& t = **item.get_if<std::unique_ptr<ir::TablePayload>>();
            MORLA_TRY_ASSIGN(Content table, cells_table(ctx, t.cells, styles));
            return table;
        }
        case ComponentKind::Scripts:
            return scripts(**item.get_if<std::unique_ptr<ir::ScriptsPayload>>(), ctx);
        case ComponentKind::Accent: {
            const auto& a = **item.get_if<std::unique_ptr<ir::AccentPayload>>();
            std::vector<Content> parts;
            MORLA_TRY_ASSIGN(Content base, convert_to_node(ctx, a.base));
            parts.push_back(std::move(base));
            // Goes straight to convert_attachment and not through nested_attachment, so the mark
            // keeps the script level and flags of its base.
            MORLA_TRY_ASSIGN(Content mark, convert_attachment(ctx, a.accent));
            parts.push_back(std::move(mark));
            // Position 0 puts the mark above and anything else puts it below. The attribute has to
            // be chosen by the same test, since accent belongs to mover and accentunder to munder.
            HtmlElem e = elem_with_tag(a.position == 0 ? tag::mover : tag::munder);
            with_attr(e, a.position == 0 ? attr::accent : attr::accentunder, CompactStr("true"));
            e.body = HtmlBody(fnd::content::content_sequence(morla_utils::CowVec<Content>(
                std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end()))));
            return finish_element(std::move(e));
        }
        case ComponentKind::Cancel: {
            // The result is the converted body alone; no element is added here for the stroke.
            MORLA_TRY_ASSIGN(Content body,
                             convert_ignored(ctx, (*item.get_if<std::unique_ptr<ir::CancelPayload>>())->body,
                                             span, "cancel"));
            return body;
        }
        case ComponentKind::Line: {
            const auto& l = **item.get_if<std::unique_ptr<ir::LinePayload>>();
            // As with a cancel, only the body is returned. Position 1 is named underline in the
            // call and any other value overline.
            MORLA_TRY_ASSIGN(Content body,
                             convert_ignored(ctx, l.body, span, l.position == 1 ? "underline" : "overline"));
            return body;
        }
        case ComponentKind::Primes: {
            const std::uint64_t count = (*item.get_if<std::unique_ptr<ir::PrimesPayload>>())->count;
            std::string text;
            // One character per prime: a count of 3 gives three single primes in one operator, not
            // the triple prime character, and a count of 0 gives an empty text.
            for (std::uint64_t i = 0; i < count; ++i) text += "\u2032";
            return operator_element(text, span, ctx, item, position, OperatorForm::Postfix, false, false,
                                    false, std::nullopt, styles);
        }
        case ComponentKind::Text: {
            const auto& t = *item.get_if<ir::TextPayload>();
            // class_ is optional, and an unset one equals no class, so text without a class ends
            // up as mtext below.
            if (item.props().class_ == MathClass::Large)
                return operator_element(t.text.view(), span, ctx, item, position, OperatorForm::Prefix, false,
                                        false, false, std::nullopt, styles);
            // A word of letters is an identifier; other text stays text.
            HtmlElem e = elem_with_tag(item.props().class_ == MathClass::Alphabetic ? tag::mi : tag::mtext);
            e.body = HtmlBody(text_leaf(ctx.depth, t.text, span, styles));
            return finish_element(std::move(e));
        }
        case ComponentKind::Number: {
            HtmlElem e = elem_with_tag(tag::mn);
            e.body = HtmlBody(text_leaf(ctx.depth, item.get_if<ir::NumberPayload>()->text, span, styles));
            return finish_element(std::move(e));
        }
        case ComponentKind::Glyph:
            return glyph(item, position, styles, ctx);
        case ComponentKind::Box: {
            const auto& b = *item.get_if<ir::BoxPayload>();
            // An empty box gives no node at all instead of an empty element, and so does external
            // content that is not set.
            if (!b.content) return std::optional<Content>();
            return *b.content;
        }
        case ComponentKind::External: {
            const auto& e = *item.get_if<ir::ExternalPayload>();
            if (!e.content) return std::optional<Content>();
            return *e.content;
        }
        case ComponentKind::MathmlElement: {
            const auto& m = **item.get_if<std::unique_ptr<ir::MathmlPayload>>();
            if (!m.content) return std::optional<Content>();
            // Content that is no HtmlElem, or that comes without a separate body, is passed on as
            // it stands.
            if (!m.content->is<HtmlElem>() || !m.body) return *m.content;
            MORLA_TRY_ASSIGN(std::vector<Content> nodes, convert_items(ctx, *m.body));
            // Works on a copy that keeps its tag and attributes; only the body is replaced by the
            // converted nodes. The span is passed along because wrapping the copy makes new
            // content.
            HtmlElem e = m.content->as<HtmlElem>();
            e.body = HtmlBody(fnd::content::content_sequence(morla_utils::CowVec<Content>(
                std::make_move_iterator(nodes.begin()), std::make_move_iterator(nodes.end()))));
            return finish_element(std::move(e), m.content->span());
        }
    }
    // Reached only for a kind that has no case above, since each case returns.
    return std::optional<Content>();
}

}  // namespace morla_html::mathml
