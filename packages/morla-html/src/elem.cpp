// The `elem` and `frame` elements: casts, constructors, the set rule and
// the reads of their fields through the style chain.
#include "morla_html/elem.hpp"

#include "morla_html/dom/names.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"

// Defines the two HTML elements, builds them from call arguments and reads their fields from an
// element or the style chain. The casts hand over to tag_from_value and attrs_from_value. The
// constructors and the set rule remove arguments from the list one after another, so the order of
// those steps decides which positional argument goes where. In the chain a field is addressed by
// number, 1 for attrs and 2 for body, or by a named constant, and writers and readers have to
// agree on it. The functions at the end build elements without an argument list.
MORLA_DEFINE_ELEMENT(morla_html::HtmlElem)
MORLA_DEFINE_ELEMENT(morla_html::FrameElem)

namespace morla_html {

namespace diag = morla_library::diag;
namespace args = fnd::args;
using fnd::Value;
using fnd::ValueKind;

diag::HintedResult<HtmlTag> TagCast::cast(Value&& v) {
    auto tag = tag_from_value(std::move(v));
    if (tag.is_err()) return morla_utils::err(std::move(tag).error());
    return HtmlTag{tag.value()};
}

// Looks at the kind alone: a string admitted here can still fail in cast if its text is not a
// valid tag name.
bool TagCast::admits(const Value& v) noexcept {
    return v.kind() == ValueKind::Str || v.kind() == ValueKind::Symbol;
}

fnd::cast::AcceptedTypes TagCast::input() { return fnd::cast::AcceptedTypes::of_type(fnd::ty::kStrType); }

diag::HintedResult<HtmlAttrs> AttrsCast::cast(Value&& v) { return attrs_from_value(std::move(v)); }

bool AttrsCast::admits(const Value& v) noexcept { return v.kind() == ValueKind::Dict; }

fnd::cast::AcceptedTypes AttrsCast::input() { return fnd::cast::AcceptedTypes::of_type(fnd::ty::kDictType); }

// Every `attrs` given is taken; the last one counts.
diag::SourceResult<std::optional<HtmlAttrs>> take_attrs_arg(args::Args& a) {
    return args::take_named<AttrsCast>(a, "attrs");
}

// The first positional argument that can be a body (none, a string, a
// symbol or content).
diag::SourceResult<std::optional<HtmlBody>> take_body_arg(args::Args& a) {
    for (std::size_t i = 0; i < a.items.size(); ++i) {
        const args::Arg& arg = a.items[i];
        if (arg.name) continue;
        // Arguments of other kinds are passed over and stay in the list; they raise no error here.
        const ValueKind k = arg.value.kind();
        if (k != ValueKind::None && k != ValueKind::Str && k != ValueKind::Symbol && k != ValueKind::Content)
            continue;
        // This takes the argument out of a.items, so arg and i must not be used any more. Each
        // path from here returns.
        args::Arg taken = a.remove_item(i);
        // An explicit none gives a body that is set but empty. That differs from the empty
        // optional at the end, which leaves the field unset and so open to the style chain.
        if (taken.value.is_none()) return std::optional<HtmlBody>(HtmlBody());
        auto body = args::ContentCast::cast(std::move(taken.value));
        if (body.is_err())
            return morla_utils::err(diag::error_at_span_list_lib(taken.value_span, std::move(body).error()));
        return std::optional<HtmlBody>(HtmlBody(std::move(body).value()));
    }
    return std::optional<HtmlBody>();
}

// The tag has to be taken out before take_body_arg runs, because a string tag would otherwise be
// picked up as the body. With "div" and "text" as arguments, the first becomes the tag and the
// second the body.
diag::SourceResult<Content> HtmlElem::construct(morla_library::engine::Engine&, args::Args& a) {
    const std::optional<std::size_t> first = a.first_positional();
    if (!first) return morla_utils::err(diag::diagnostic_list_of(a.missing_argument("tag")));
    args::Arg tag_arg = a.remove_item(*first);
    // Only the value is moved away; value_span stays usable for the error below.
    auto tag = tag_from_value(std::move(tag_arg.value));
    if (tag.is_err())
        return morla_utils::err(diag::error_at_span_list_lib(tag_arg.value_span, std::move(tag).error()));
    MORLA_TRY_ASSIGN(std::optional<HtmlAttrs> attrs, take_attrs_arg(a));
    MORLA_TRY_ASSIGN(std::optional<HtmlBody> body, take_body_arg(a));
    HtmlElem elem;
    elem.tag = HtmlTag{tag.value()};
    elem.attrs = std::move(attrs);
    elem.body = std::move(body);
    return fnd::content::content_new(std::move(elem));
}

// Pushes attrs and body only if they were given, so an absent one does not hide a value set
// further out in the chain.
diag::SourceResult<fnd::styles::Styles> HtmlElem::set_rule(morla_library::engine::Engine&, args::Args& a) {
    fnd::styles::Styles styles;
    MORLA_TRY_ASSIGN(std::optional<HtmlAttrs> attrs, take_attrs_arg(a));
    if (attrs) styles.push(fnd::element::property<HtmlElem, 1>(std::move(*attrs)));
    MORLA_TRY_ASSIGN(std::optional<HtmlBody> body, take_body_arg(a));
    if (body) styles.push(fnd::element::property<HtmlElem, 2>(std::move(*body)));
    // Pushed whatever the arguments were, so the returned styles hold at least this entry.
    styles.push(fnd::styles::Property::make(fnd::content::element_of<HtmlElem>(), kCssField, Properties()));
    return styles;
}

void HtmlElem::hash_internal(morla_utils::Hasher& h) const {
    fnd::field_value::FieldValue<Properties>::hash(css, h);
    // The flag goes in before the parent, so an element without a parent feeds the hasher a
    // different sequence from one that has a parent.
    h.write_bool(parent.has_value());
    if (parent) h.write_hash(parent->hash());
}

// Takes the first positional argument whatever its kind and fails if it does not cast to content,
// unlike take_body_arg, which would skip it.
diag::SourceResult<Content> FrameElem::construct(morla_library::engine::Engine&, args::Args& a) {
    const std::optional<std::size_t> first = a.first_positional();
    if (!first) return morla_utils::err(diag::diagnostic_list_of(a.missing_argument("body")));
    args::Arg arg = a.remove_item(*first);
    auto body = args::ContentCast::cast(std::move(arg.value));
    if (body.is_err())
        return morla_utils::err(diag::error_at_span_list_lib(arg.value_span, std::move(body).error()));
    return fnd::content::content_new(FrameElem{std::move(body).value()});
}

// Reads the chain alone; attrs_resolved also takes in the attributes set on the element.
HtmlAttrs attrs_from_styles(const StyleChain& chain) {
    return fnd::element::get_from_styles<HtmlElem, 1>(chain);
}

HtmlAttrs attrs_resolved(const HtmlElem& elem, const StyleChain& chain) {
    return fnd::element::get_resolved<HtmlElem, 1>(elem, chain);
}

// The body of the element wins, even an empty one, and the two are never merged. Otherwise the
// chain is asked for field 2, the number under which set_rule stores it; nullopt means that
// neither has one.
std::optional<HtmlBody> body_resolved(const HtmlElem& elem, const StyleChain& chain) {
    if (elem.body) return elem.body;
    if (const HtmlBody* b =
            fnd::styles::style_chain_get<HtmlBody>(chain, fnd::content::element_of<HtmlElem>(), 2))
        return *b;
    return std::nullopt;
}

std::optional<CompactStr> role_from_styles(const StyleChain& chain) {
    if (const CompactStr* r = fnd::styles::style_chain_get<CompactStr>(
            chain, fnd::content::element_of<HtmlElem>(), HtmlElem::kRoleField))
        return *r;
    return std::nullopt;
}

// Has to store the same type under the same field as role_from_styles asks for, here a CompactStr
// under kRoleField.
fnd::styles::Style role_style(std::string_view role) {
    return fnd::styles::Property::make(fnd::content::element_of<HtmlElem>(), HtmlElem::kRoleField,
                                       CompactStr(role));
}

HtmlElem elem_with_tag(PicoStr tag) {
    HtmlElem e;
    e.tag = HtmlTag{tag};
    return e;
}

// attrs may still be unset, so the list is created on first use. The same element is returned so
// that calls can be chained.
HtmlElem& with_attr(HtmlElem& elem, PicoStr name, CompactStr value) {
    if (!elem.attrs) elem.attrs.emplace();
    elem.attrs->push(name, std::move(value));
    return elem;
}

Content finish_element(HtmlElem elem) { return fnd::content::content_new(std::move(elem)); }

Content finish_element(HtmlElem elem, morla_syntax::Span span) {
    Content c = fnd::content::content_new(std::move(elem));
    // The span is held by the content and not by HtmlElem, so it can only be set after the
    // wrapping.
    c.set_span(span);
    return c;
}

}  // namespace morla_html
