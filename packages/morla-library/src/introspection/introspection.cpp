// Recorded introspections: identity, equality, hashing and the re-checks of
// measurement and link anchors.
#include "morla_library/introspection/introspection.hpp"

#include <cstdio>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_library/introspection/metadata.hpp"
#include "morla_library/introspection/query.hpp"
#include "morla_library/introspection/state.hpp"

namespace morla_library::introspection::introspection {

namespace {

using morla_utils::Hasher;

// Prints the high half first, each half padded to 16 digits, so the text has a fixed width: hi =
// 1, lo = 2 gives 0x, then fifteen zeros and 1, then fifteen zeros and 2. The digits and the
// terminator take 33 of the 40 bytes.
void append_hex(std::string& out, Hash128 h) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(h.hi),
                  static_cast<unsigned long long>(h.lo));
    out += "0x";
    out += buf;
}

// The flag goes in first so that having no answer hashes as a case of its own rather than as some
// particular location.
Hash128 hash_answer(const std::optional<Location>& answer) {
    Hasher h;
    h.write_bool(answer.has_value());
    if (answer) h.write_hash(answer->hash());
    return h.finish128();
}

}  // namespace

// The id rests on the name alone, so each kind needs a distinct name: two kinds that shared one
// would share an id.
Hash128 introspection_type_id(std::string_view kind_name) {
    Hasher h;
    h.write_str(kind_name);
    return h.finish128();
}

void append_location(std::string& out, Location l) {
    out += "Location(";
    append_hex(out, l.hash());
    out += ')';
}

void append_span(std::string& out, Span s) {
    out += "Span(";
    out += std::to_string(s.raw());
    out += ')';
}

// Location and span fields, as the page and link-anchor kinds print them.
void debug_located(std::string& out, std::string_view kind, Location l, Span s) {
    out += kind;
    out += " { location: ";
    append_location(out, l);
    out += ", span: ";
    append_span(out, s);
    out += " }";
}

// The kind goes in first, which keeps a page record and a link-anchor record for the same location
// and span apart. The other fields are those that the two kinds' equals() compare, and must stay
// so, since equal records have to hash alike.
Hash128 hash_located(Hash128 kind, Location l, Span s) {
    Hasher h;
    h.write_hash(kind);
    h.write_hash(l.hash());
    h.write_u64(s.raw());
    return h.finish128();
}

// ---- measurement ------------------------------------------------------------------

Hash128 MeasureIntrospection::kind_id() {
    // Computed on first use and kept; initialising a function-local static is thread-safe.
    static const Hash128 id = introspection_type_id("MeasureIntrospection");
    return id;
}

void MeasureIntrospection::debug(std::string& out) const {
    out += "MeasureIntrospection { key: ";
    append_hex(out, key);
    out += ", base: ";
    append_location(out, base);
    out += ", measure_span: ";
    append_span(out, measure_span);
    out += ", elem_span: ";
    append_span(out, elem_span);
    out += " }";
}

std::optional<diag::Diagnostic> MeasureIntrospection::check(
    engine::Engine&, std::span<const introspector::Introspector* const> history) const {
    return measure_introspection_recheck(*this, history);
}

// Both spans take part, so measuring the same key from the same base at two places in the source
// gives two records, each able to warn at its own place. A field added here belongs in hash() as
// well.
bool MeasureIntrospection::equals(const Introspection& other) const {
    const auto* o = same_kind<MeasureIntrospection>(other);
    return o && o->key == key && o->base == base && o->measure_span.raw() == measure_span.raw() &&
           o->elem_span.raw() == elem_span.raw();
}

Hash128 MeasureIntrospection::hash() const {
    Hasher h;
    h.write_hash(kind_id());
    h.write_hash(key);
    h.write_hash(base.hash());
    h.write_u64(measure_span.raw());
    h.write_u64(elem_span.raw());
    return h.finish128();
}

// Takes one answer per run, oldest first. Answers A, B, B give no warning because the last two
// agree; A, A, B does warn. With fewer than two answers there is nothing to compare, and the
// result is no warning.
std::optional<diag::Diagnostic> measure_stabilization_warning(
    const MeasureIntrospection& record, std::span<const std::optional<Location>> answers) {
    // Only the last two runs decide; earlier answers may differ freely.
    if (answers.size() < 2) return std::nullopt;
    // Two missing answers agree, while a location that appears or disappears between the last two
    // runs counts as a change.
    if (hash_answer(answers[answers.size() - 2]) == hash_answer(answers[answers.size() - 1])) {
        return std::nullopt;
    }
    diag::Diagnostic d =
        diag::Diagnostic::warning(record.measure_span, "a measured element did not stabilize");
    diag::diagnostic_push_hint(d,
                               "measurement tries to resolve introspections by finding the closest matching "
                               "elements in the real document");
    // A detached span points at no source, so the second hint would have nowhere to go; the
    // warning itself still stands at the measure call.
    if (!record.elem_span.is_detached()) {
        diag::diagnostic_push_spanned_hint(d, record.elem_span,
                                           "the closest match for this element did not stabilize");
    }
    return d;
}

// Repeats the recorded question, with the same key and base, against each introspector of the
// history. The history must run from oldest to newest, because the comparison takes the last two
// entries as the latest runs.
std::optional<diag::Diagnostic> measure_introspection_recheck(
    const MeasureIntrospection& record, std::span<const introspector::Introspector* const> history) {
    std::vector<std::optional<Location>> answers;
    answers.reserve(history.size());
    // A fresh handle per run carries no recorder: each question is asked plainly.
    for (const introspector::Introspector* i : history)
        answers.push_back(i->locator(record.key, record.base));
    return measure_stabilization_warning(record, answers);
}

// ---- page numbers -------------------------------------------------------------------

Hash128 PageIntrospection::kind_id() {
    static const Hash128 id = introspection_type_id("PageIntrospection");
    return id;
}

void PageIntrospection::debug(std::string& out) const {
    debug_located(out, "PageIntrospection", location, span);
}

std::optional<diag::Diagnostic> PageIntrospection::check(
    engine::Engine&, std::span<const introspector::Introspector* const> history) const {
    return query::page_check(location, span, history);
}

bool PageIntrospection::equals(const Introspection& other) const {
    return page_introspection_eq(*this, other);
}

Hash128 PageIntrospection::hash() const { return hash_located(kind_id(), location, span); }

// A record of another kind gives a null `o` and so compares unequal. Only the location and the raw
// span count, the same fields that hash() feeds in.
bool page_introspection_eq(const PageIntrospection& record, const Introspection& other) {
    const auto* o = same_kind<PageIntrospection>(other);
    return o && o->location == record.location && o->span.raw() == record.span.raw();
}

// ---- link anchors -------------------------------------------------------------------

Hash128 LinkAnchorIntrospection::kind_id() {
    static const Hash128 id = introspection_type_id("LinkAnchorIntrospection");
    return id;
}

void LinkAnchorIntrospection::debug(std::string& out) const {
    debug_located(out, "LinkAnchorIntrospection", location, span);
}

std::optional<diag::Diagnostic> LinkAnchorIntrospection::check(
    engine::Engine&, std::span<const introspector::Introspector* const>) const {
    // Every introspector answers "no anchor" for every location, so the
    // last two answers always agree.
    return std::nullopt;
}

bool LinkAnchorIntrospection::equals(const Introspection& other) const {
    const auto* o = same_kind<LinkAnchorIntrospection>(other);
    return o && o->location == location && o->span.raw() == span.raw();
}

Hash128 LinkAnchorIntrospection::hash() const { return hash_located(kind_id(), location, span); }

// Only words the warning: it does not test whether the anchors differ, so the caller decides that
// first. `anchors` holds one entry per run, oldest first, with the final one last.
diag::Diagnostic link_anchor_unstable_warning(
    const LinkAnchorIntrospection& record, const introspector::Introspector& final_introspector,
    std::span<const std::optional<morla_utils::CompactStr>> anchors) {
    // Stays as the generic word when the final introspector has no element at the location, which
    // can happen if the destination vanished in the last run.
    std::string name = "element";
    if (std::optional<foundations::content::Content> elem =
            final_introspector.query_first(foundations::selector::Selector::location(record.location))) {
        name = std::string(elem->elem().name);
    }
    diag::Diagnostic d = diag::Diagnostic::warning(
        record.span, diag::concat({"link anchor assigned to the destination ", name, " did not stabilize"}));
    std::string hint = "the following anchors were observed:";
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        hint += "\n- ";
        // The last entry is called final and the others are numbered from 1: three anchors read
        // run 1, run 2, final, and a single anchor reads just final.
        hint += i + 1 == anchors.size() ? std::string("final") : "run " + std::to_string(i + 1);
        hint += ": ";
        // A run without an anchor is still listed, so the numbering stays in step with the runs.
        hint += anchors[i] ? std::string(anchors[i]->view()) : std::string("(no anchor)");
    }
    diag::diagnostic_push_hint(d, morla_utils::CompactStr(hint));
    return d;
}

// ---- state values -------------------------------------------------------------------

Hash128 StateAtIntrospection::kind_id() {
    static const Hash128 id = introspection_type_id("StateAtIntrospection");
    return id;
}

// The initial value is left out of the text although equality and hashing use it, so two records
// that differ only in `init` print the same.
void StateAtIntrospection::debug(std::string& out) const {
    out += "StateAtIntrospection { key: \"";
    out += key.view();
    out += "\", location: ";
    append_location(out, location);
    out += ", span: ";
    append_span(out, span);
    out += " }";
}

// Rebuilds the state from its key and initial value, which is why the record carries both. Unlike
// the measurement and page checks, this one passes the engine on.
std::optional<diag::Diagnostic> StateAtIntrospection::check(
    engine::Engine& engine, std::span<const introspector::Introspector* const> history) const {
    return state::state_convergence_check(state::State{key, init}, location, span, engine, history);
}

bool StateAtIntrospection::equals(const Introspection& other) const {
    return state_at_introspection_eq(*this, other);
}

// The initial value is hashed with value_hash because equality compares it with values_equal; the
// two have to agree on which values are the same.
Hash128 StateAtIntrospection::hash() const {
    Hasher h;
    h.write_hash(kind_id());
    h.write_str(key.view());
    foundations::value_hash(init, h);
    h.write_hash(location.hash());
    h.write_u64(span.raw());
    return h.finish128();
}

// Two states can share a key and differ in their initial value. Comparing `init` keeps their reads
// apart, since a read's result can depend on it.
bool state_at_introspection_eq(const StateAtIntrospection& record, const Introspection& other) {
    const auto* o = same_kind<StateAtIntrospection>(other);
    return o && o->key == record.key && foundations::values_equal(o->init, record.init) &&
           o->location == record.location && o->span.raw() == record.span.raw();
}

}  // namespace morla_library::introspection::introspection

namespace morla_library::introspection {

// The category is set before the definitions and put back to None after them, so the order
// matters: a definition moved past the last call would no longer be made under Introspection.
void define_introspection_module(foundations::scope::Scope& global) {
    namespace ty = foundations::ty;
    global.set_category(foundations::scope::Category::Introspection);
    for (const ty::TypeRecord* t : {&ty::kLocationType, &ty::kCounterType, &ty::kStateType}) {
        global.define_type(t->name, *t);
    }
    // Metadata is an element, so it enters the scope as a function made from its element record,
    // under the name the record gives.
    const foundations::content::ElementRecord& meta =
        foundations::content::element_of<metadata::MetadataElem>();
    global.define_func(meta.name, foundations::func::Func::element(meta));
    for (const foundations::native::NativeFuncRecord* r : {&query::kHere, &query::kQuery, &query::kLocate}) {
        global.define_native(*r);
    }
    global.set_category(foundations::scope::Category::None);
}

}  // namespace morla_library::introspection
