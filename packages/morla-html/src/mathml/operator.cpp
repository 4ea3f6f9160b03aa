// Operator elements: the form from the item's place, and attributes only
// where the item's spacing and flags differ from the operator dictionary.
#include <algorithm>
#include <array>

#include "mathml.hpp"
#include "morla_html/css/encode.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_utils/utf8.hpp"

namespace morla_html::mathml {

namespace {

using morla_utils::pico::pico_intern_static;
namespace names {
inline constexpr PicoStr mo = pico_intern_static("mo");
inline constexpr PicoStr form = pico_intern_static("form");
inline constexpr PicoStr fence = pico_intern_static("fence");
inline constexpr PicoStr separator = pico_intern_static("separator");
inline constexpr PicoStr lspace = pico_intern_static("lspace");
inline constexpr PicoStr rspace = pico_intern_static("rspace");
inline constexpr PicoStr stretchy = pico_intern_static("stretchy");
inline constexpr PicoStr symmetric = pico_intern_static("symmetric");
inline constexpr PicoStr minsize = pico_intern_static("minsize");
inline constexpr PicoStr maxsize = pico_intern_static("maxsize");
inline constexpr PicoStr largeop = pico_intern_static("largeop");
inline constexpr PicoStr movablelimits = pico_intern_static("movablelimits");
}  // namespace names

namespace assets = morla_assets::mathml;

// Both values are spelled out because leaving the attribute off would hand the choice back to the
// operator dictionary, so a "false" has to be written to switch a dictionary default off.
CompactStr flag(bool b) { return CompactStr(b ? "true" : "false"); }

CompactStr em_text(double v) {
    CompactStr out;
    css::write_decimal(out, v);
    out.append("em");
    return out;
}

std::string_view form_text(OperatorForm f) {
    switch (f) {
        case OperatorForm::Prefix:
            return "prefix";
        case OperatorForm::Postfix:
            return "postfix";
        default:
            return "infix";
    }
}

// The characters taken as separators by default. An operator's separator flag is written only when
// it disagrees with this list, so a comma flagged as no separator gets separator="false" and a
// flagged one gets nothing.
bool is_separator(std::string_view t) noexcept { return t == "," || t == ";" || t == "\u2063"; }

}  // namespace

// The text must be exactly one code point. A right arrow decodes to three bytes and fills its
// text, so the table is asked; "->" decodes to one byte out of two and gives false, as does empty
// text.
bool is_inline_axis(std::string_view text) noexcept {
    std::size_t len = 0;
    if (text.empty()) return false;
    const char32_t c = morla_utils::utf8::decode(text, 0, len);
    if (len == 0 || len != text.size()) return false;
    return assets::mathml_is_inline_axis(c);
}

Content operator_element(std::string_view text, morla_syntax::Span span, MathmlContext& ctx,
                         const ir::MathItem& item, SiblingPosition position, std::optional<OperatorForm> hint,
                         bool fence, bool separator, bool large, std::optional<StretchRequest> stretch,
                         const StyleChain& styles) {
    std::optional<double> left, right;
    bool limits = false;
    // Pending values are taken out of the context, not copied, so the first operator built below
    // the embellishing item uses them up and a later one falls back to its own props. They replace
    // the item's own spacing and its position, because the embellishing item is the one standing
    // among the siblings.
    if (std::optional<PendingOperator> p = std::exchange(ctx.pending, std::nullopt)) {
        left = p->left;
        right = p->right;
        limits = p->limits;
        position = p->position;
    } else {
        if (item.props().has_left_space()) left = item.props().left_space;
        if (item.props().has_right_space()) right = item.props().right_space;
    }
    if (item.props().suppress_left_space) {
        left = right;
        hint = OperatorForm::Infix;
    }

    // The place alone gives the form: first is prefix, last is postfix, and middle or alone stays
    // infix.
    OperatorForm implied = OperatorForm::Infix;
    switch (position) {
        case SiblingPosition::First:
        case SiblingPosition::Prefix:
            implied = OperatorForm::Prefix;
            break;
        case SiblingPosition::Last:
        case SiblingPosition::Postfix:
            implied = OperatorForm::Postfix;
            break;
        default:
            break;
    }
    const OperatorForm lookup = hint.value_or(implied);
    // The form attribute is needed only when the hint contradicts the place. A prefix hint on the
    // last item gives form="prefix" and a prefix lookup; the same hint on the first item writes
    // nothing.
    const bool written_form = hint && *hint != implied;
    const assets::OperatorRecord record = assets::mathml_operator_lookup(text, lookup, written_form);

    // Unset spacing counts as zero rather than as "use the dictionary", so an operator without
    // spacing still gets a zero lspace or rspace when its record has a wider one.
    const double l = left.value_or(0.0);
    const double r = right.value_or(0.0);
    // An infix slash has both spaces written out even where they equal the record.
    const bool slash = text == "/" && lookup == OperatorForm::Infix;

    HtmlElem mo = elem_with_tag(names::mo);
    if (written_form) with_attr(mo, names::form, CompactStr(form_text(*hint)));
    if (fence != assets::mathml_operator_in_range_table(text)) with_attr(mo, names::fence, flag(fence));
    if (separator != is_separator(text)) with_attr(mo, names::separator, flag(separator));
    if (slash || l != record.lspace_em()) with_attr(mo, names::lspace, em_text(l));
    if (slash || r != record.rspace_em()) with_attr(mo, names::rspace, em_text(r));

    const bool inline_axis = is_inline_axis(text);
    const ir::GlyphStretch* axis = nullptr;
    // The character picks the axis, and a stretch asked for on the other axis is dropped. Text of
    // several code points counts as block axis.
    if (stretch) axis = inline_axis ? stretch->inline_axis : stretch->block_axis;
    // Only a stretch the author or a delimiter pair asked for; the default
    // record of a display operator grows through the renderer's own rules.
    const bool stretched = axis && axis->state != ir::GlyphStretch::State::None && axis->explicit_;
    // This also writes stretchy="false" when the dictionary would stretch the character but no
    // explicit stretch was given.
    if (stretched != bool(record.properties & assets::kStretchy))
        with_attr(mo, names::stretchy, flag(stretched));
    if (stretched && !inline_axis && !(record.properties & assets::kSymmetric))
        with_attr(mo, names::symmetric, CompactStr("true"));
    if (stretched && axis->requested_size) {
        const ir::Rel& size = *axis->requested_size;
        // A request of exactly 100% with no absolute part adds no bounds, since it asks for
        // nothing beyond the plain stretch.
        if (!(size.rel.get() == 1.0 && size.abs.em.get() == 0.0 && size.abs.abs.to_raw() == 0.0)) {
            CompactStr out;
            css::write_rel_length(out, size);
            // Both bounds, so the renderer neither grows nor shrinks it
            // past the size asked for.
            with_attr(mo, names::minsize, out);
            with_attr(mo, names::maxsize, std::move(out));
        }
    }
    if (large != bool(record.properties & assets::kLargeop)) with_attr(mo, names::largeop, flag(large));
    // Limits move beside the operator only outside display style, so the override matters only
    // there. The flag read is the item's own style, which convert_item puts in the context before
    // the conversion.
    if (limits && ctx.inline_ && (record.properties & assets::kMovablelimits))
        with_attr(mo, names::movablelimits, CompactStr("false"));

    mo.body = HtmlBody(text_leaf(ctx.depth, CompactStr(text), span, styles));
    return finish_element(std::move(mo));
}

// Converts an item that is attached to a base. A lone operator is placed as postfix, then loses
// its form and spacing attributes; flags such as stretchy stay.
SourceResult<Content> convert_attachment(MathmlContext& ctx, const ir::MathItem& item) {
    MORLA_TRY_ASSIGN(std::vector<Content> nodes, convert_items_at(ctx, item, SiblingPosition::Postfix));
    Content out = into_row(std::move(nodes));
    // Styles wrap an element from outside, so the search goes through the wrappers to the element
    // itself. An mrow found there is left as it is, along with the operators inside it.
    Content* at = &out;
    while (at->is<fnd::content::StyledElem>()) at = &at->as_mut<fnd::content::StyledElem>().child;
    if (at->is<HtmlElem>() && at->as<HtmlElem>().tag.name == names::mo && at->as<HtmlElem>().attrs) {
        // Works on a copy of the element and then puts the rebuilt one in the same slot, so the
        // style wrappers around it survive.
        HtmlElem e = at->as<HtmlElem>();
        HtmlAttrs kept;
        for (const Attr& a : *e.attrs)
            if (a.name != names::form && a.name != names::lspace && a.name != names::rspace)
                kept.push(a.name, a.value);
        e.attrs = std::move(kept);
        *at = finish_element(std::move(e));
    }
    return out;
}

}  // namespace morla_html::mathml
