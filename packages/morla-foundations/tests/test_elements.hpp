/*
 * Declares a probe element whose field table mixes settable, style-only, synthesized, external and
 * required fields, so that tests can exercise each kind through one type. Input for the per-corner
 * field passes through its cast into four optional numbers, nested settings are merged by the
 * fold, and the result is turned back into a dictionary value. The table ties stored fields to
 * struct members by member pointer, while two of its entries have no member at all. The cast, the
 * fold and the conversion back are defined in the matching source file.
 */
#pragma once
// Elements declared only for tests: one field of every kind, a folding
// per-corner field, and a plain two-field element.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"

namespace test_elements {

using morla_library::foundations::Str;
using morla_library::foundations::Value;
using morla_library::foundations::content::Content;

// Four optional corner values; the newer value's given corners win.
struct Corners {
    // An empty optional means "not given", which is different from 0. The order is that of the
    // aggregate initializer in the cast, clockwise from the top left.
    std::optional<std::int64_t> tl, tr, br, bl;
    // Memberwise, so an unset corner equals only another unset one: {tl 0} and {} differ.
    friend bool operator==(const Corners&, const Corners&) = default;
};
Corners corners_fold(Corners inner, const Corners& outer);

// Handed to the `radius` entry of ProbeElem's field table as its cast; Output names the type that
// a successful cast yields.
struct CornersCast {
    using Output = Corners;
    static morla_library::diag::HintedResult<Corners> cast(Value&& v);
};

// The optional members start out unset and `body` starts as empty content. `size` and `x` appear
// only in kFields, so no value for them can be read from an instance.
struct ProbeElem {
    std::optional<std::int64_t> level;
    std::optional<Corners> radius;
    // The optional around Value keeps "not set" apart from a none that was set explicitly,
    // although the default in kFields is none too.
    std::optional<Value> data;
    std::optional<Str> note;
    Content body = Content::empty();

    static constexpr morla_library::foundations::element::ElementInfo kInfo{.name = "probe",
                                                                            .title = "Probe",
                                                                            .docs = "A test element.",
                                                                            .source_path = "tests/probe",
                                                                            .type_name = "ProbeElem"};
    // Each default is a captureless lambda, as it has to be to serve as a template argument, and
    // returns the field's value type without the optional. `radius` alone has a fourth argument,
    // its fold, which takes the inner value first; its default has no corners set, so folding onto
    // it changes nothing. A new stored field needs both a member and an entry here.
    static constexpr auto kFields = std::tuple{
        morla_library::foundations::element::Settable<
            &ProbeElem::level, morla_library::foundations::args::IntCast, [] { return std::int64_t{1}; }>{
            "level", "A level."},
        morla_library::foundations::element::Settable<
            &ProbeElem::radius, CornersCast, [] { return Corners{}; },
            [](Corners inner, const Corners& outer) { return corners_fold(std::move(inner), outer); }>{
            "radius", "Per-corner values."},
        morla_library::foundations::element::StyleOnly<
            std::int64_t, morla_library::foundations::args::IntCast, [] { return std::int64_t{10}; }>{
            "size", "Style only."},
        morla_library::foundations::element::Settable<
            &ProbeElem::data, morla_library::foundations::args::AnyValueCast, [] { return Value::none(); }>{
            "data", "Any value."},
        morla_library::foundations::element::Synthesized<&ProbeElem::note>{"note", "Filled in later."},
        morla_library::foundations::element::External<morla_library::foundations::args::IntCast>{
            "x", "Not stored."},
        morla_library::foundations::element::Required<&ProbeElem::body,
                                                      morla_library::foundations::args::ContentCast>{
            "body", "The body."},
    };
};

}  // namespace test_elements

namespace morla_library::foundations::field_value {
// An explicit specialization has to be declared before anything instantiates the template for
// Corners, so it stands in this header, ahead of the element's declaration.
template <>
struct FieldValue<test_elements::Corners> {
    static Value into_value(const test_elements::Corners& c);
};
}  // namespace morla_library::foundations::field_value

// Stands outside every namespace and names the element in full, as does the matching
// MORLA_DEFINE_ELEMENT in the source file.
MORLA_DECLARE_ELEMENT(test_elements::ProbeElem)
