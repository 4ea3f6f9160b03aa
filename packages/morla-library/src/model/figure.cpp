// The figure and caption elements: their records, casts and capabilities.
#include "morla_library/model/figure.hpp"

#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/content/content_fields.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/value/cast_func.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/layout/align_elem.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/model/outline.hpp"
#include "morla_library/text/text.hpp"
#include "morla_library/visualize/image_elem.hpp"

// Resolves figures and their captions from styles and exposes them to counting, references and
// outlines. Synthesis settles numbering, kind, supplement and counter in that order, copies them
// into the caption and stores the results in the figure. The capability operations later read only
// those stored fields, without a style chain. A caption can then be assembled by itself, because
// it carries its figure's data and location. The hashes cover the figure's locale and the
// caption's figure location.
MORLA_DEFINE_ELEMENT(morla_library::model::figure::FigureElem)
MORLA_DEFINE_ELEMENT(morla_library::model::figure::FigureCaption)

namespace morla_library::model::figure {

namespace fnd = foundations;
using introspection::counter::Count;
using introspection::counter::CounterKey;
using introspection::counter::CounterUpdate;
using morla_utils::err;

// ---- kinds --------------------------------------------------------------------------

bool operator==(const FigureKind& a, const FigureKind& b) noexcept {
    // Element kinds are equal only if they are the same record, so an element kind never equals a
    // named one, even with the same name.
    if (const ElementRecord* e = a.elem()) return e == b.elem();
    // Here a has no element and so must have a name; b may still be an element kind, for which
    // name() is null.
    return b.name() && a.name()->view() == b.name()->view();
}

// An element kind becomes the element's function and a named kind a string. The per-kind counter
// filters on this form.
Value figure_kind_to_value(const FigureKind& kind) {
    if (const ElementRecord* e = kind.elem()) return Value::from_func(fnd::func::Func::element(*e));
    return Value::from_str(*kind.name());
}

// ---- the figure's capabilities -------------------------------------------------------

Counter figure_counter_of_all() {
    // Selects figures of whatever kind. It serves as the fallback for a figure that stores no
    // counter.
    return Counter{
        CounterKey::selector(fnd::selector::Selector::elem(fnd::content::element_of<FigureElem>()))};
}

namespace {

// The operations read the figure alone: realisation stores the styled values
// in it first, and a field it does not store counts as its default.

const FigureElem& fields(const Content& c) { return c.as<FigureElem>(); }

Content op_supplement(const Content& c) {
    // Auto, none and a function all give empty content. After synthesis the field holds either
    // content or none.
    const auto& s = fields(c).supplement;
    if (s && s->is_custom() && s->get() && s->get()->content()) return *s->get()->content();
    return Content::empty();
}

Counter op_counter(const Content& c) {
    const auto& counter = fields(c).counter;
    // The outer level says whether the field is set, the inner one whether it holds a counter.
    // Synthesis stores the counter of the figure's kind here.
    if (counter && *counter) return **counter;
    return figure_counter_of_all();
}

// Null means the figure is not numbered. An unset field counts as arabic numbering, while a field
// set to none gives null.
const Numbering* op_numbering(const Content& c) {
    const auto& n = fields(c).numbering;
    if (!n) return &numbering::numbering_arabic();
    return *n ? &**n : nullptr;
}

bool op_outlined(const Content& c) {
    const FigureElem& f = fields(c);
    // An unset field does not equal false, so figures are outlined by default. They still need a
    // caption or a numbering: one with neither has nothing to list.
    if (f.outlined == false) return false;
    if (f.caption && *f.caption) return true;
    return op_numbering(c) != nullptr;
}

std::uint64_t op_level(const Content&) { return 1; }

bool is_empty_sequence(const Content& c) {
    const auto* seq = c.to_packed<fnd::content::SequenceElem>();
    return seq && seq->children.empty();
}

Content op_prefix(const Content& c, Content numbers) {
    Content supplement = op_supplement(c);
    // Without this check an empty supplement would leave a leading space. "Figure" and "3" are
    // joined by a no-break space so that they stay on one line; an empty supplement gives just
    // "3".
    if (is_empty_sequence(supplement)) return numbers;
    Content space = text::text_elem_from_str(Str("\u00A0"));
    return fnd::content::content_concat(fnd::content::content_concat(std::move(supplement), std::move(space)),
                                        std::move(numbers));
}

Content op_body(const Content& c) {
    const auto& caption = fields(c).caption;
    // Only the caption's own text is taken, since the supplement and number come from op_prefix.
    if (caption && *caption) return (*caption)->as<FigureCaption>().body;
    return Content::empty();
}

// A figure's show rules see an unbreakable block, centred.
fnd::styles::Styles op_show_set(const Content&, const fnd::styles::StyleChain&) {
    fnd::styles::Styles out;
    // The 2 and the 0 are field positions in the block and align elements, so they must follow any
    // reordering of those fields.
    out.push(fnd::element::property<layout::container::BlockElem, 2>(false));
    out.push(fnd::element::property<layout::align::AlignElem, 0>(
        layout::Alignment::horizontal(layout::HAlignment::Center)));
    return out;
}

std::optional<CounterUpdate> op_update(const Content& c) {
    // An unnumbered figure does not step the counter: if the second of three figures has no
    // numbering, the others are still 1 and 2.
    if (!op_numbering(c)) return std::nullopt;
    return CounterUpdate::step(1);
}

}  // namespace

// ---- synthesis ----------------------------------------------------------------------------

namespace {

// The first element, depth first through set fields and arrays, that `hit`
// accepts: the content itself, then its fields in field order. Iterative, so
// deep content cannot exhaust the stack.
template <class Hit>
std::optional<Content> find_depth_first(const Content& root, Hit&& hit) {
    std::vector<Value> stack;
    stack.push_back(Value::from_content(root));
    while (!stack.empty()) {
        // The value is moved off the stack before anything is pushed, so the reference c taken
        // from it below survives when the stack grows.
        Value v = std::move(stack.back());
        stack.pop_back();
        if (v.kind() == fnd::ValueKind::Array) {
            const auto& items = v.as_array();
            // Pushed in reverse so that the first item is popped first: for {a, b, c}, a and
            // everything inside it is searched before b.
            for (std::size_t i = items.size(); i-- > 0;) stack.push_back(items[i]);
            continue;
        }
        if (v.kind() != fnd::ValueKind::Content) continue;
        const Content& c = v.as_content();
        // An element is tested before its fields, so an outer match wins over one nested inside
        // it.
        if (hit(c)) return c;
        const ElementRecord& elem = c.elem();
        std::vector<Value> children;
        for (const fnd::content::FieldRecord& f : elem.fields) {
            // Fields without a getter and fields that are not set are passed over. Only content
            // and arrays can lead to further elements, so other values are dropped early.
            if (!f.get) continue;
            if (std::optional<Value> fv = f.get(c)) {
                if (fv->kind() == fnd::ValueKind::Content || fv->kind() == fnd::ValueKind::Array) {
                    children.push_back(std::move(*fv));
                }
            }
        }
        for (std::size_t i = children.size(); i-- > 0;) stack.push_back(std::move(children[i]));
    }
    return std::nullopt;
}

Counter figure_counter_of_kind(const FigureKind& kind) {
    morla_utils::CowVec<fnd::selector::FieldFilter> filters;
    // The 5 must stay the position of the figure's kind field. The filter compares the field with
    // a concrete kind, which is why synthesis writes the resolved kind back into a figure whose
    // kind was auto.
    filters.push_back(fnd::selector::FieldFilter{5, figure_kind_to_value(kind)});
    return Counter{CounterKey::selector(
        fnd::selector::Selector::elem_where(fnd::content::element_of<FigureElem>(), std::move(filters)))};
}

// The local name of the kind's element in the chain's language, as text.
std::optional<Content> kind_local_name(const FigureKind& kind, const fnd::styles::StyleChain& chain) {
    const ElementRecord* e = kind.elem();
    // Named kinds have no element, and not every element has a local name. The caller decides
    // whether the missing name is an error.
    if (!e || !e->local_name) return std::nullopt;
    const text::Locale locale = text::locale_from_styles(chain);
    const std::string_view region = locale.region ? locale.region->as_str() : std::string_view();
    std::optional<morla_utils::CompactStr> name = e->local_name(locale.lang.as_str(), region);
    if (!name) return std::nullopt;
    return text::text_elem_from_str(Str(name->view()));
}

}  // namespace

// The kind has to be known before the supplement and the counter, since both depend on it, and the
// caption needs all of them. The figure's own fields are written last, after the steps that can
// fail.
diag::SourceResult<void> figure_synthesize(Content& figure, engine::Engine& engine,
                                           const fnd::styles::StyleChain& chain) {
    const FigureElem& f = figure.as<FigureElem>();
    const std::optional<Numbering> numbering = fnd::element::get_resolved<&FigureElem::numbering>(f, chain);

    Smart<FigureKind> smart_kind = fnd::element::get_resolved<&FigureElem::kind>(f, chain);
    const FigureKind kind = [&] {
        // A given kind wins. Otherwise the first element in the body that has the FigureBodyKind
        // capability decides: a body with a table before an image makes a table figure.
        if (!smart_kind.is_auto()) return smart_kind.get();
        std::optional<Content> found = find_depth_first(
            f.body, [](const Content& c) { return c.elem().capability_of<fnd::content::FigureBodyKind>(); });
        if (found) return FigureKind(found->elem());
        // No table, code or image inside: the image kind.
        return FigureKind(fnd::content::element_of<visualize::image::ImageElem>());
    }();

    const Smart<std::optional<Supplement>> smart_supplement =
        fnd::element::get_resolved<&FigureElem::supplement>(f, chain);
    std::optional<Content> supplement;
    if (smart_supplement.is_auto()) {
        supplement = kind_local_name(kind, chain);
        if (!supplement) {
            // A supplement is demanded only when there is a number to go with it. A figure with a
            // named kind such as "recipe" and an auto supplement is an error if numbered, and gets
            // empty content if not.
            if (numbering) {
                return morla_utils::err(
                    diag::error_at_span_list(figure.span(), "please specify the figure's supplement"));
            }
            supplement = Content::empty();
        }
    } else if (const std::optional<Supplement>& given = smart_supplement.get(); given) {
        std::optional<Content> target;
        // A supplement function is given the first element of the figure's kind in the body, or
        // the whole body if there is none. Other supplements do not need the search. A supplement
        // set to none skips this branch and stays unset.
        if (const ElementRecord* target_elem = kind.elem(); target_elem && given->func()) {
            target = find_depth_first(f.body, [&](const Content& c) { return &c.elem() == target_elem; });
        }
        MORLA_TRY_ASSIGN(Content shown,
                         reference::supplement_resolve(*given, engine, target.value_or(f.body)));
        supplement = std::move(shown);
    }

    const Counter counter = figure_counter_of_kind(kind);
    std::optional<Content> caption = fnd::element::get_resolved<&FigureElem::caption>(f, chain);
    if (caption) {
        // This fills only the separator. The fields below come from the figure, because a caption
        // has no way of finding them itself.
        MORLA_TRY(caption_synthesize(*caption, engine, chain));
        FigureCaption& cap = caption->as_mut<FigureCaption>();
        cap.kind = kind;
        cap.supplement = supplement;
        cap.numbering = numbering;
        cap.counter = std::optional<Counter>(counter);
        // caption_assemble reads the counter at this place. If the figure has no location, the
        // caption shows its body alone.
        cap.figure_location = figure.location();
    }

    FigureElem& out = figure.as_mut<FigureElem>();
    out.kind = Smart<FigureKind>::custom(kind);
    if (supplement) {
        out.supplement =
            Smart<std::optional<Supplement>>::custom(std::optional<Supplement>(Supplement(*supplement)));
    } else {
        // None is stored as an explicit choice rather than as auto, so the result counts as
        // resolved.
        out.supplement = Smart<std::optional<Supplement>>::custom(std::optional<Supplement>());
    }
    out.counter = std::optional<Counter>(counter);
    out.caption = std::move(caption);
    // Kept on the figure so that its hash changes with the language or region.
    out.locale = text::locale_from_styles(chain);
    return {};
}

// ---- captions ---------------------------------------------------------------------------

Content caption_separator_from_styles(const fnd::styles::StyleChain& chain) {
    // The 1 is the position of the caption's separator field. A separator set to auto is treated
    // like one that was not set.
    const Smart<Content>* set =
        fnd::styles::style_chain_get<Smart<Content>>(chain, fnd::content::element_of<FigureCaption>(), 1);
    if (set && !set->is_auto()) return set->get();
    const text::Locale locale = text::locale_from_styles(chain);
    const std::string_view lang = locale.lang.as_str();
    std::string_view sep = ": ";
    // Only the language counts, not the region. French uses a full stop, a no-break space and an
    // en dash, Chinese an em space, and languages not listed here ": ", as in "Figure 1: Text".
    if (lang == "fr")
        sep = ".\u00A0\u2013 ";
    else if (lang == "ru")
        sep = ". ";
    else if (lang == "zh")
        sep = "\u2003";
    return text::text_elem_from_str(Str(sep));
}

Content figure_caption_separator(const std::optional<std::optional<Content>>& caption,
                                 const fnd::styles::StyleChain& chain) {
    // A caption passed in takes precedence over the styled one, even if it is none; the chain is
    // asked only when the outer optional is empty. The separator then comes from that caption
    // itself, from the caption's styles or from the language, in this order.
    std::optional<Content> cap;
    if (caption) {
        cap = *caption;
    } else if (const auto* styled = fnd::styles::style_chain_get<std::optional<Content>>(
                   chain, fnd::content::element_of<FigureElem>(), 4)) {
        cap = *styled;
    }
    // The content may be something other than a caption element, so its type is checked before the
    // separator is read.
    if (cap && cap->is<FigureCaption>()) {
        const auto& sep = cap->as<FigureCaption>().separator;
        if (sep && !sep->is_auto()) return sep->get();
    }
    return caption_separator_from_styles(chain);
}

diag::SourceResult<void> caption_synthesize(Content& caption, engine::Engine&,
                                            const fnd::styles::StyleChain& chain) {
    const auto& own = caption.as<FigureCaption>().separator;
    // The separator is copied out before the caption is opened for writing, as own refers into the
    // caption. A second run changes nothing, because the stored separator is then custom and is
    // kept.
    Content sep = own && !own->is_auto() ? own->get() : caption_separator_from_styles(chain);
    caption.as_mut<FigureCaption>().separator = Smart<Content>::custom(std::move(sep));
    return {};
}

diag::SourceResult<Content> caption_assemble(const Content& caption, engine::Engine& engine,
                                             const fnd::styles::StyleChain& chain) {
    const FigureCaption& c = caption.as<FigureCaption>();
    // Each optional is checked at both levels, set and not none. If one part is missing, for
    // instance in a caption outside a figure or with numbering none, the body is returned without
    // prefix or separator.
    const bool numbered = c.supplement && *c.supplement && c.numbering && *c.numbering && c.counter &&
                          *c.counter && c.figure_location;
    if (!numbered) return c.body;
    // The number is taken at the figure's location, not the caption's, so the caption shows the
    // number of the figure it belongs to.
    MORLA_TRY_ASSIGN(Content numbers, introspection::counter::counter_display_numbered(
                                          (*c.counter)->key, engine, *c.figure_location, chain, **c.numbering,
                                          caption.span()));
    Content prefix = **c.supplement;
    // With an empty supplement the result is "1: Text" instead of "Figure 1: Text", with no stray
    // space in front.
    if (!is_empty_sequence(prefix)) {
        prefix = fnd::content::content_concat(std::move(prefix), text::text_elem_from_str(Str("\u00A0")));
    }
    const Content sep =
        c.separator && !c.separator->is_auto() ? c.separator->get() : caption_separator_from_styles(chain);
    Content out = fnd::content::content_concat(std::move(prefix), std::move(numbers));
    out = fnd::content::content_concat(std::move(out), sep);
    return fnd::content::content_concat(std::move(out), c.body);
}

fnd::scope::Scope FigureElem::scope() {
    fnd::scope::Scope s;
    // Makes the caption element reachable as a member of the figure function.
    s.define_func("caption", fnd::func::Func::element(fnd::content::element_of<FigureCaption>()));
    return s;
}

const void* FigureElem::capability(fnd::content::CapabilityId id) {
    static const reference::Referenceable kRefable{&op_supplement, &op_counter, &op_numbering};
    // The outline table is built from the reference table, so kRefable has to be defined first.
    // References and outlines thereby use the same supplement, counter and numbering.
    static const outline::Outlinable kOutlinable{kRefable, &op_outlined, &op_level, &op_prefix, &op_body};
    static const Count kCount{&op_update};
    static const fnd::content::Locatable kLocatable{};
    static const fnd::content::Taggable kTaggable{};
    static const fnd::content::Synthesizable kSynthesizable{&figure_synthesize};
    static const fnd::content::ShowSettable kShowSettable{&op_show_set};
    if (id == &fnd::content::Synthesizable::kTag) return &kSynthesizable;
    if (id == &fnd::content::ShowSettable::kTag) return &kShowSettable;
    if (id == &Count::kTag) return &kCount;
    if (id == &reference::Referenceable::kTag) return &kRefable;
    if (id == &outline::Outlinable::kTag) return &kOutlinable;
    if (id == &fnd::content::Taggable::kTag) return &kTaggable;
    if (id == &fnd::content::Locatable::kTag) return &kLocatable;
    return nullptr;
}

void FigureElem::hash_internal(morla_utils::Hasher& h) const {
    // The leading 0 or 1 keeps a figure without a locale distinct from one with a locale. A
    // missing region is written as an empty string.
    h.write_usize(locale ? 1 : 0);
    if (locale) {
        h.write_str(locale->lang.as_str());
        h.write_str(locale->region ? locale->region->as_str() : std::string_view());
    }
}

const void* FigureCaption::capability(fnd::content::CapabilityId id) {
    static const fnd::content::Locatable kLocatable{};
    static const fnd::content::Taggable kTaggable{};
    static const fnd::content::Synthesizable kSynthesizable{&caption_synthesize};
    if (id == &fnd::content::Synthesizable::kTag) return &kSynthesizable;
    if (id == &fnd::content::Locatable::kTag) return &kLocatable;
    return id == &fnd::content::Taggable::kTag ? &kTaggable : nullptr;
}

void FigureCaption::hash_internal(morla_utils::Hasher& h) const {
    // Two captions with the same text in different figures must hash differently, since their
    // numbers are read at different locations.
    h.write_usize(figure_location ? 1 : 0);
    if (figure_location) h.write_hash(figure_location->hash());
}

}  // namespace morla_library::model::figure

namespace morla_library::foundations::field_value {

void FieldValue<model::figure::FigureKind>::hash(const model::figure::FigureKind& k, morla_utils::Hasher& h) {
    if (const content::ElementRecord* e = k.elem()) {
        // The variant number separates an element from a named kind with the same name. Elements
        // hash by name although they compare by address, which still gives equal kinds equal
        // hashes.
        h.write_variant(0);
        h.write_str(e->name);
    } else {
        h.write_variant(1);
        h.write_str(k.name()->view());
    }
}

Value FieldValue<layout::VAlignment>::into_value(layout::VAlignment a) {
    // Wrapped in a full alignment, so the value has the general alignment type rather than one of
    // its own for the vertical axis.
    return value_from_dynamic(layout::Alignment::vertical(a));
}

}  // namespace morla_library::foundations::field_value
