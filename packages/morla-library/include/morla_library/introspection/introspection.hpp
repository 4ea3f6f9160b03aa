#pragma once
// Recorded introspections: the questions a layout pass asked of the previous
// pass's introspector, pushed into the sink so that the convergence check can
// ask them again when a document does not settle. Each kind holds what it
// asked; the common interface is diag::Introspection.
//
// The kinds whose questions belong to queries, counters, states and pages
// are declared with those; this file holds the kinds of measurement, page
// numbers, link anchors and state values.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "morla_library/foundations/content/location.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_syntax/span.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::introspection::introspection {

using diag::Introspection;
using location::Location;
using morla_syntax::Span;
using morla_utils::Hash128;

// The stable 128-bit identity of a kind, from its name.
Hash128 introspection_type_id(std::string_view kind_name);

// The pieces of the kinds' Debug forms and hashes: "Location(0x..)",
// "Span(..)", and the form and hash of a kind whose fields are a location
// and a span.
void append_location(std::string& out, Location l);
void append_span(std::string& out, Span s);
void debug_located(std::string& out, std::string_view kind, Location l, Span s);
Hash128 hash_located(Hash128 kind, Location l, Span s);

// The other record as kind K, or null when it is of another kind.
template <class K>
const K* same_kind(const Introspection& other) {
    if (other.type_id() != K::kind_id()) return nullptr;
    return static_cast<const K*>(&other);
}

// A location handed out while content was measured: `key` under the
// location `base` of the context `measure` ran in.
class MeasureIntrospection final : public Introspection {
public:
    MeasureIntrospection(Hash128 key, Location base, Span measure_span, Span elem_span) noexcept
        : key(key), base(base), measure_span(measure_span), elem_span(elem_span) {}

    const Hash128 key;
    const Location base;
    const Span measure_span;  // the `measure` call
    const Span elem_span;     // the measured element

    static Hash128 kind_id();
    void debug(std::string& out) const override;
    Hash128 type_id() const override { return kind_id(); }
    std::optional<diag::Diagnostic> check(
        engine::Engine& engine, std::span<const introspector::Introspector* const> history) const override;
    bool equals(const Introspection& other) const override;
    Hash128 hash() const override;
};

// The page number of a location.
class PageIntrospection final : public Introspection {
public:
    PageIntrospection(Location location, Span span) noexcept : location(location), span(span) {}

    const Location location;
    const Span span;

    static Hash128 kind_id();
    void debug(std::string& out) const override;
    Hash128 type_id() const override { return kind_id(); }
    // Recomputed with the introspector's page question of each run.
    std::optional<diag::Diagnostic> check(
        engine::Engine& engine, std::span<const introspector::Introspector* const> history) const override;
    bool equals(const Introspection& other) const override;
    Hash128 hash() const override;
};

// The anchor the HTML target assigned to a link destination. The
// introspectors of this system assign none, so these records always settle.
class LinkAnchorIntrospection final : public Introspection {
public:
    LinkAnchorIntrospection(Location location, Span span) noexcept : location(location), span(span) {}

    const Location location;
    const Span span;

    static Hash128 kind_id();
    void debug(std::string& out) const override;
    Hash128 type_id() const override { return kind_id(); }
    std::optional<diag::Diagnostic> check(
        engine::Engine& engine, std::span<const introspector::Introspector* const> history) const override;
    bool equals(const Introspection& other) const override;
    Hash128 hash() const override;
};

// The value of a state (its key and initial value) at a location.
class StateAtIntrospection final : public Introspection {
public:
    StateAtIntrospection(morla_utils::CompactStr key, foundations::Value init, Location location, Span span)
        : key(std::move(key)), init(std::move(init)), location(location), span(span) {}

    const morla_utils::CompactStr key;
    const foundations::Value init;
    const Location location;
    const Span span;

    static Hash128 kind_id();
    void debug(std::string& out) const override;
    Hash128 type_id() const override { return kind_id(); }
    // Recomputed with the state's value at the location (see
    // state::state_convergence_check).
    std::optional<diag::Diagnostic> check(
        engine::Engine& engine, std::span<const introspector::Introspector* const> history) const override;
    bool equals(const Introspection& other) const override;
    Hash128 hash() const override;
};

// ---- the operations of these kinds ------------------------------------------

bool page_introspection_eq(const PageIntrospection& record, const Introspection& other);
bool state_at_introspection_eq(const StateAtIntrospection& record, const Introspection& other);

// Steps after the six closest-match answers are known: only the fifth and the
// final answer decide; different ones give "a measured element did not
// stabilize" at the measure call, with its hints.
std::optional<diag::Diagnostic> measure_stabilization_warning(
    const MeasureIntrospection& record, std::span<const std::optional<Location>> answers);
// Asks each introspector of the history for the closest match and compares.
std::optional<diag::Diagnostic> measure_introspection_recheck(
    const MeasureIntrospection& record, std::span<const introspector::Introspector* const> history);

// The warning of a link anchor that did not stabilise: the destination's
// name is that of the element the final introspector finds at the record's
// location ("element" when none), and the hint lists the anchor of each run
// ("run 1" to "run 5", then "final"; "(no anchor)" when absent).
diag::Diagnostic link_anchor_unstable_warning(
    const LinkAnchorIntrospection& record, const introspector::Introspector& final_introspector,
    std::span<const std::optional<morla_utils::CompactStr>> anchors);

}  // namespace morla_library::introspection::introspection

namespace morla_library::foundations::scope {
class Scope;
}

namespace morla_library::introspection {

// Binds the introspection group with category 1 (the types location,
// counter, state, the element `metadata`, the functions `here`, `query`,
// `locate`), then resets the category.
void define_introspection_module(foundations::scope::Scope& global);

}  // namespace morla_library::introspection
