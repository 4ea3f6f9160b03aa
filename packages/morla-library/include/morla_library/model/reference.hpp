#pragma once
// What references need of the elements they point at: the referencing
// capability, and the supplement setting (the word in front of a number,
// such as "Figure") that referenceable elements share; and the reference
// element itself.
#include <optional>
#include <tuple>
#include <variant>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/enums.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/model/numbering.hpp"

namespace morla_library::model::reference {

using foundations::Value;
using foundations::content::Content;
using foundations::func::Func;

// A referenceable element: what a reference shows in front of the number,
// the counter that numbers the element, and how the number is displayed.
// Every operation takes the element itself.
struct Referenceable {
    static const foundations::content::CapabilityTag kTag;
    Content (*supplement)(const Content& elem);
    introspection::counter::Counter (*counter)(const Content& elem);
    // Borrowed from the element (or a shared default); null when the element
    // is unnumbered.
    const numbering::Numbering* (*numbering)(const Content& elem);
};

// A supplement given as content, or as a function that receives the
// referenced element and returns content.
class Supplement {
public:
    Supplement(Content content) noexcept : v_(std::move(content)) {}
    Supplement(Func func) noexcept : v_(std::move(func)) {}

    const Content* content() const noexcept { return std::get_if<Content>(&v_); }
    const Func* func() const noexcept { return std::get_if<Func>(&v_); }

private:
    std::variant<Content, Func> v_;
};

bool supplement_eq(const Supplement& a, const Supplement& b);
Value supplement_to_value(const Supplement& s);
// The supplement as content: given content as it is; a function called with
// `target` (the element it supplements), its result shown as content.
diag::SourceResult<Content> supplement_resolve(const Supplement& s, engine::Engine& engine, Content target);

}  // namespace morla_library::model::reference

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<model::reference::Supplement> {
    static Value into_value(const model::reference::Supplement& s) {
        return model::reference::supplement_to_value(s);
    }
    static bool equals(const model::reference::Supplement& a, const model::reference::Supplement& b) {
        return model::reference::supplement_eq(a, b);
    }
};
}  // namespace morla_library::foundations::field_value

namespace morla_library::foundations::field_value {
// A label (`ref`'s target).
template <>
struct FieldValue<morla_utils::pico::PicoStr> {
    static Value into_value(morla_utils::pico::PicoStr l) { return Value::from_label(l); }
    static bool equals(morla_utils::pico::PicoStr a, morla_utils::pico::PicoStr b) {
        return a.raw() == b.raw();
    }
    static void hash(morla_utils::pico::PicoStr l, morla_utils::Hasher& h) { h.write_u64(l.raw()); }
};
template <>
struct FieldValue<enums::RefForm> {
    static Value into_value(enums::RefForm f) { return Value::from_str(enums::enum_name(f)); }
    static void hash(enums::RefForm f, morla_utils::Hasher& h) {
        h.write_variant(static_cast<std::size_t>(f));
    }
};
}  // namespace morla_library::foundations::field_value

namespace morla_library::model::reference {

using foundations::Label;
using foundations::enums::RefForm;
namespace el = foundations::element;

// A reference to a labelled element (by its supplement and number, or by
// its page) or, when the label is a bibliography key, a citation.
struct RefElem {
    Label target;
    std::optional<foundations::smart::Smart<std::optional<Supplement>>> supplement;
    std::optional<RefForm> form;
    // Filled in by synthesis: the citation the reference stands for and the
    // element its label names (none when there is none).
    std::optional<std::optional<Content>> citation;
    std::optional<std::optional<Content>> element;

    static constexpr el::ElementInfo kInfo{
        .name = "ref",
        .title = "Reference",
        .docs =
            "A reference to a label or bibliography.\n\nTakes a label and cross-references it. There "
            "are two kind of references, determined by its `form`: `\"normal\"` and `\"page\"`.\n\n"
            "# Syntax\nThis function also has dedicated syntax: A reference to a label can be created "
            "by typing an `@` followed by the name of the label.",
        .source_path = "model/reference",
        .type_name = "RefElem"};
    static constexpr auto kFields = std::tuple{
        el::Required<&RefElem::target, foundations::args::LabelCast>{
            "target", "The target label that should be referenced."},
        el::Settable<&RefElem::supplement, foundations::args::SupplementCast,
                     [] { return foundations::smart::Smart<std::optional<Supplement>>::auto_(); }>{
            "supplement", "A supplement for the reference."},
        el::Settable<&RefElem::form, foundations::args::RefFormCast, [] { return RefForm::Normal; }>{
            "form", "The kind of reference to produce."},
        el::Synthesized<&RefElem::citation>{"citation", "A synthesized citation."},
        el::Synthesized<&RefElem::element>{"element", "The referenced element."},
    };
    static const void* capability(foundations::content::CapabilityId id);
};

// The supplement in force: the reference's own, else the chain's, else auto.
foundations::smart::Smart<std::optional<Supplement>> reference_effective_supplement(
    const RefElem& ref, const foundations::styles::StyleChain& styles);

// What a reference shows: a link to the labelled element with its
// supplement and number (or its page), or a footnote that shows a labelled
// footnote's number. Every failure is one error at the reference.
diag::SourceResult<Content> reference_realize(const Content& ref, engine::Engine& engine,
                                              const foundations::styles::StyleChain& styles);

// Fills `element` with the element the target names (none when there is
// none); the citation waits for the bibliography.
diag::SourceResult<void> reference_synthesize(Content& ref, engine::Engine& engine,
                                              const foundations::styles::StyleChain& styles);

}  // namespace morla_library::model::reference

MORLA_DECLARE_ELEMENT(morla_library::model::reference::RefElem)
