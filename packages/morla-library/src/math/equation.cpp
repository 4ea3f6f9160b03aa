// The equation element: its capabilities, its implied styles and the
// writers of the math style state.
#include "morla_library/math/equation.hpp"

#include <string>

#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/layout/align_elem.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/model/outline.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/text/text.hpp"
#include "morla_library/text/translations.hpp"

// Supplies the equation element's behaviour for styling, referencing, outlining and counting, and
// the properties that carry math style state. Callers reach the behaviour through capability,
// which hands out static tables of the functions here. Synthesis stores a resolved supplement and
// locale in the element; the reference and outline operations then read those fields without a
// style chain. Counting and outlining share one test, so an equation takes part in both or in
// neither.
MORLA_DEFINE_ELEMENT(morla_library::math::equation::EquationElem)

namespace morla_library::math::equation {

namespace fnd = foundations;
using introspection::counter::Count;
using introspection::counter::Counter;
using introspection::counter::CounterKey;
using introspection::counter::CounterUpdate;
using layout::Alignment;
using morla_utils::err;

Counter equation_counter() {
    // The key selects by element type, so callers of this function count over the same set of
    // equations.
    return Counter{
        CounterKey::selector(fnd::selector::Selector::elem(fnd::content::element_of<EquationElem>()))};
}

namespace {

// The capability operations run on an equation that realisation has filled
// from its styles; an unset field counts as its default.

const EquationElem& fields(const Content& c) { return c.as<EquationElem>(); }

bool is_empty_sequence(const Content& c) {
    const auto* seq = c.to_packed<fnd::content::SequenceElem>();
    return seq && seq->children.empty();
}

Content op_supplement(const Content& c) {
    const auto& s = fields(c).supplement;
    // Only a custom supplement that holds content is returned; automatic, none and other kinds
    // give empty content. Synthesis writes the field in just this form, so after it the resolved
    // text is found here.
    if (s && s->is_custom() && s->get() && s->get()->content()) return *s->get()->content();
    return Content::empty();
}

Counter op_counter(const Content&) { return equation_counter(); }

const Numbering* op_numbering(const Content& c) {
    const auto& n = fields(c).numbering;
    // The outer optional says whether the field is set, the inner one whether there is a
    // numbering. The pointer refers into the element and must not outlive it.
    return n && *n ? &**n : nullptr;
}

bool numbered_block(const Content& c) { return fields(c).block.value_or(false) && op_numbering(c); }

bool op_outlined(const Content& c) { return numbered_block(c); }

std::uint64_t op_level(const Content&) { return 1; }

Content op_prefix(const Content& c, Content numbers) {
    Content supplement = op_supplement(c);
    // Without this test an empty supplement would leave a leading no-break space. With supplement
    // "Equation" and numbers "(1)" the result is "Equation", U+00A0, "(1)".
    if (is_empty_sequence(supplement)) return numbers;
    return fnd::content::content_sequence_of_three(
        std::move(supplement), text::text_elem_from_str(fnd::Str("\u00A0")), std::move(numbers));
}

Content op_body(const Content&) { return Content::empty(); }

std::optional<CounterUpdate> op_update(const Content& c) {
    // Inline and unnumbered equations give no update, so they use up no number: numbered,
    // unnumbered, numbered counts as 1, nothing, 2.
    if (!numbered_block(c)) return std::nullopt;
    return CounterUpdate::step(1);
}

}  // namespace

// ---- the math style state --------------------------------------------------------------

namespace {

template <class T>
fnd::styles::Property internal_property(EquationElem::Internal field, T value) {
    // T is deduced from the argument, so the parameter type of each writer below fixes the type
    // under which the value is stored. Changing one means changing its readers as well.
    return fnd::styles::Property::make<T>(fnd::content::element_of<EquationElem>(), field, value);
}

}  // namespace

fnd::styles::Property math_size_property(MathSize size) {
    return internal_property(EquationElem::kMathSize, size);
}
fnd::styles::Property math_alphabet_property(MathAlphabet alphabet) {
    return internal_property(EquationElem::kMathAlphabet, alphabet);
}
fnd::styles::Property cramped_property(bool cramped) {
    return internal_property(EquationElem::kCramped, cramped);
}
fnd::styles::Property bold_property(bool bold) { return internal_property(EquationElem::kBold, bold); }
fnd::styles::Property italic_property(bool italic) {
    return internal_property(EquationElem::kItalic, italic);
}
fnd::styles::Property script_percents_property(ScriptPercents percents) {
    return internal_property(EquationElem::kScriptPercents, percents);
}

// ---- showing and synthesis ----------------------------------------------------------------

namespace {

fnd::styles::Styles implied_styles(bool block) {
    fnd::styles::Styles out;
    if (block) {
        // The property is chosen by field position, so this depends on the alignment staying field
        // 0 of AlignElem.
        out.push(fnd::element::property<layout::align::AlignElem, 0>(
            layout::Alignment::horizontal(layout::HAlignment::Center)));
        using layout::container::BlockElem;
        out.push(
            fnd::element::property<BlockElem,
                                   fnd::element::field_index_of<BlockElem, &BlockElem::breakable>()>(false));
        // The empty optional is a real value that switches line numbering off inside a block
        // equation. Leaving the property out would let an outer setting through.
        out.push(fnd::element::property<model::par::ParLine, model::par::ParLine::kNumbering>(
            std::optional<Numbering>()));
        out.push(math_size_property(MathSize::Display));
    } else {
        out.push(math_size_property(MathSize::Text));
    }
    text::text_set_weight_property(out, text::font::FontWeight::from_number(450));
    text::text_set_font_property(
        out, text::FontList{text::font::font_family_from_name("New Computer Modern Math")});
    return out;
}

}  // namespace

fnd::styles::Styles equation_show_set(const Content& elem, const fnd::styles::StyleChain& chain) {
    // Two fixed lists: built once, shared by every equation.
    static const fnd::styles::Styles kBlock = implied_styles(true);
    static const fnd::styles::Styles kInline = implied_styles(false);
    // The block field is resolved against the chain, so a value set by a style rule picks the list
    // just as one written on the element does.
    return fnd::element::get_resolved<&EquationElem::block>(elem.as<EquationElem>(), chain) ? kBlock
                                                                                            : kInline;
}

diag::SourceResult<void> equation_synthesize(Content& elem, engine::Engine& engine,
                                             const fnd::styles::StyleChain& chain) {
    const Smart<std::optional<Supplement>> given =
        fnd::element::get_resolved<&EquationElem::supplement>(elem.as<EquationElem>(), chain);
    const text::Locale locale = text::locale_from_styles(chain);
    // This stays empty when the supplement is explicitly none; the two branches below handle
    // automatic and given supplements.
    Content supplement = Content::empty();
    if (given.is_auto()) {
        supplement =
            text::text_elem_from_str(fnd::Str(text::localized_term(locale.lang, locale.region, "equation")));
    } else if (const std::optional<Supplement>& s = given.get(); s) {
        // Resolving may fail, and then the function returns before the element has been changed.
        MORLA_TRY_ASSIGN(supplement, model::reference::supplement_resolve(*s, engine, elem));
    }
    EquationElem& out = elem.as_mut<EquationElem>();
    // Stored as custom even when it came from the automatic term or is empty, so op_supplement
    // reads a finished value and needs no locale.
    out.supplement =
        Smart<std::optional<Supplement>>::custom(std::optional<Supplement>(std::move(supplement)));
    out.locale = locale;
    return {};
}

std::optional<morla_utils::CompactStr> EquationElem::local_name(std::string_view lang,
                                                                std::string_view region) {
    return text::local_name_term(lang, region, "equation");
}

// A capability is identified by the address of its tag, not by a name or number. The tables are
// function statics, so the returned pointers stay valid after the call; an unsupported id gives
// null.
const void* EquationElem::capability(fnd::content::CapabilityId id) {
    static const model::reference::Referenceable kRefable{&op_supplement, &op_counter, &op_numbering};
    // Built from kRefable, which therefore has to be declared first.
    static const model::outline::Outlinable kOutlinable{kRefable, &op_outlined, &op_level, &op_prefix,
                                                        &op_body};
    static const Count kCount{&op_update};
    static const fnd::content::Locatable kLocatable{};
    static const fnd::content::Taggable kTaggable{};
    static const fnd::content::ShowSettable kShowSettable{&equation_show_set};
    static const fnd::content::Synthesizable kSynthesizable{&equation_synthesize};
    if (id == &fnd::content::ShowSettable::kTag) return &kShowSettable;
    if (id == &fnd::content::Synthesizable::kTag) return &kSynthesizable;
    if (id == &fnd::content::Taggable::kTag) return &kTaggable;
    if (id == &fnd::content::Locatable::kTag) return &kLocatable;
    if (id == &model::reference::Referenceable::kTag) return &kRefable;
    if (id == &model::outline::Outlinable::kTag) return &kOutlinable;
    if (id == &Count::kTag) return &kCount;
    return nullptr;
}

bool EquationElem::equals(const Content& a, const Content& b) {
    for (const fnd::content::FieldRecord& f : a.elem().fields) {
        if (!f.equals(a, b)) return false;
    }
    // The locale is compared apart from the field records. hash_internal feeds the same value to
    // the hasher, so the two have to change together.
    return fields(a).locale == fields(b).locale;
}

void EquationElem::hash_internal(morla_utils::Hasher& h) const {
    // The presence marker keeps a missing locale distinct from a present one in the hashed data;
    // the region gets a marker of its own for the same reason.
    h.write_usize(locale ? 1 : 0);
    if (!locale) return;
    locale->lang.hash_into(h);
    h.write_usize(locale->region ? 1 : 0);
    if (locale->region) {
        h.write_u8(static_cast<std::uint8_t>(locale->region->code[0]));
        h.write_u8(static_cast<std::uint8_t>(locale->region->code[1]));
    }
}

void EquationElem::debug(const Content& c, std::string& out, bool alternate) {
    // `out` may already hold text from the caller, so the length check below is measured from this
    // point.
    const std::size_t start = out.size();
    fnd::element::detail::debug_struct(c, out, alternate);
    const auto& locale = fields(c).locale;
    // The body is always there, so the fields end in " }" or ",\n}".
    if (!locale || out.size() < start + 2) return;
    out.resize(out.size() - 2);
    out += alternate ? ",\n    locale: " : ", locale: ";
    out += text::locale_tag_text(*locale).view();
    out += alternate ? ",\n}" : " }";
}

}  // namespace morla_library::math::equation

namespace morla_library::foundations::field_value {

void FieldValue<math::equation::MathSize>::debug(math::equation::MathSize s, std::string& out) {
    static constexpr std::string_view kNames[] = {"script-script", "script", "text", "display"};
    // Names follow the numeric order of the enum. The mask keeps the index within the four
    // entries, so a value of 4 would print as the first name.
    out += kNames[static_cast<std::size_t>(s) & 3];
}

void FieldValue<math::equation::MathAlphabet>::debug(math::equation::MathAlphabet a, std::string& out) {
    static constexpr std::string_view kNames[] = {"serif", "frak", "sans", "mono", "bb", "cal", "scr"};
    const auto i = static_cast<std::size_t>(a);
    // With seven names, an index of 7 or more would read past the array, so it stops here.
    if (i >= std::size(kNames)) morla_utils::panic("a math alphabet out of range");
    out += kNames[i];
}

}  // namespace morla_library::foundations::field_value
