// The bullet list: its marker setting and the nesting depth of its items.
#include "morla_library/model/list.hpp"

#include "morla_library/casts.hpp"
#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/text/text.hpp"

// Turns marker values into a ListMarker and back, and finds the marker for a given nesting depth.
// ListMarkerCast::cast builds a ListMarker that holds either a row of content markers or a
// function, and FieldValue::into_value makes a plain value of it again. Depth lives in the style
// chain: list_depth_property adds an entry of 1, list_depth_from_styles sums the entries, and
// list_marker_for_depth uses such a number to pick or compute the marker.
MORLA_DEFINE_ELEMENT(morla_library::model::list::ListItem)
MORLA_DEFINE_ELEMENT(morla_library::model::list::ListElem)

namespace morla_library::model::list {

namespace fnd = foundations;
using fnd::Value;
using fnd::ValueKind;

const ListMarker& list_default_marker() {
    // Built on first use and deliberately not freed, so the returned reference stays valid even
    // while other statics are being destroyed.
    static const ListMarker* const markers = [] {
        morla_utils::CowVec<Content> v;
        for (const char* m : {"\u2022", "\u2023", "\u2013"})
            v.push_back(text::text_elem_from_str(fnd::Str(m)));
        return new ListMarker(std::move(v));
    }();
    return *markers;
}

fnd::scope::Scope ListElem::scope() {
    fnd::scope::Scope s;
    s.define_func("item", fnd::func::Func::element(fnd::content::element_of<ListItem>()));
    return s;
}

std::uint64_t list_depth_from_styles(const fnd::styles::StyleChain& chain) {
    std::uint64_t depth = 0;
    fnd::styles::style_chain_each<std::uint64_t>(chain, fnd::content::element_of<ListElem>(),
                                                 ListElem::kDepthIndex, [&](std::uint64_t d) {
                                                     // Entries are added up rather than the innermost one
                                                     // winning: two nested entries of 1 give depth 2.
                                                     depth += d;
                                                     return true;
                                                 });
    return depth;
}

fnd::styles::Property list_depth_property() {
    return fnd::styles::Property::make<std::uint64_t>(fnd::content::element_of<ListElem>(),
                                                      ListElem::kDepthIndex, 1);
}

diag::SourceResult<Content> list_marker_for_depth(const ListMarker& marker, engine::Engine& engine,
                                                  const fnd::styles::StyleChain& chain, std::uint64_t depth) {
    // Markers repeat cyclically: with the three defaults, depth 4 takes index 1. The modulo needs
    // a non-empty row, which the cast ensures by refusing empty arrays.
    if (const auto* markers = marker.markers()) return (*markers)[depth % markers->size()];
    const fnd::context::Context context(std::nullopt, &chain);
    // A marker function gets the depth as its one argument, and whatever it returns is turned into
    // content for display.
    const std::uint64_t numbers[] = {depth};
    MORLA_TRY_ASSIGN(Value shown,
                     fnd::func::call_func_with_integers(*marker.func(), engine, context, numbers));
    return fnd::value::value_display(std::move(shown));
}

}  // namespace morla_library::model::list

namespace morla_library::foundations::field_value {
Value FieldValue<model::list::ListMarker>::into_value(const model::list::ListMarker& m) {
    if (const auto* f = m.func()) return Value::from_func(*f);
    const auto& markers = *m.markers();
    // A single marker comes back as bare content, not as an array of one. The cast accepts both
    // forms, so the value can be read in again.
    if (markers.size() == 1) return Value::from_content(markers[0]);
    morla_utils::CowVec<Value> out;
    out.reserve(markers.size());
    for (const auto& c : markers) out.push_back(Value::from_content(c));
    return Value::from_array(std::move(out));
}
}  // namespace morla_library::foundations::field_value

namespace morla_library::foundations::args {

HintedResult<model::list::ListMarker> ListMarkerCast::cast(Value&& v) {
    if (v.is(ValueKind::Array)) {
        const auto& items = v.as_array();
        // Refused here because list_marker_for_depth divides by the number of markers.
        if (items.empty()) return morla_utils::err(HintedString("array must contain at least one marker"));
        morla_utils::CowVec<content::Content> markers;
        markers.reserve(items.size());
        for (const Value& item : items) {
            MORLA_TRY_ASSIGN(content::Content c, cast::content_from_value(item));
            markers.push_back(std::move(c));
        }
        return model::list::ListMarker(std::move(markers));
    }
    // Content is tried before functions, so a value that both tests accept becomes a fixed marker.
    if (cast::is_content_castable(v)) {
        MORLA_TRY_ASSIGN(content::Content c, cast::content_from_value(std::move(v)));
        morla_utils::CowVec<content::Content> one;
        one.push_back(std::move(c));
        return model::list::ListMarker(std::move(one));
    }
    if (FuncCast::admits(v)) {
        MORLA_TRY_ASSIGN(func::Func f, FuncCast::cast(std::move(v)));
        return model::list::ListMarker(std::move(f));
    }
    // The value has not been moved from on this path, so the error can still describe it.
    return morla_utils::err(cast::expected_found_error(input(), v));
}

}  // namespace morla_library::foundations::args
