// The paragraph and paragraph-break elements, and the casts, value forms and
// folds of the paragraph's structured settings.
#include "morla_library/model/par.hpp"

#include <array>
#include <string>
#include <string_view>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/collections/dict_finish.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/layout/sides.hpp"

// Converts the paragraph's structured settings between script values and records, merges partly
// filled records across nested styles, and hashes them. A record's parts are optional: a cast
// fills the parts that the value names, a fold takes the missing ones from the outer record, and
// the default record has them all set. Hashing mirrors the conversion to a dictionary, so the key
// names in the casts, conversions and share functions have to agree. Line numbering works through
// styles instead: its settings are read from the style chain and copied into a marker element,
// which exists only when a numbering is set.
MORLA_DEFINE_ELEMENT(morla_library::model::par::ParElem)
MORLA_DEFINE_ELEMENT(morla_library::model::par::ParbreakElem)
MORLA_DEFINE_ELEMENT(morla_library::model::par::ParLine)
MORLA_DEFINE_ELEMENT(morla_library::model::par::ParLineMarker)

namespace morla_library::model::par {

namespace fnd = foundations;
namespace cast = fnd::cast;
namespace ty = fnd::ty;
using diag::HintedString;
using fnd::Str;
using fnd::ValueKind;
using morla_utils::CompactStr;
using morla_utils::err;

namespace {

// Tests the absolute and the em part separately, because the sign of their sum depends on the font
// size: -1pt + 0.5em passes neither this test nor at_least_zero, while a plain zero passes both.
bool at_most_zero(const Length& l) noexcept { return l.abs.to_raw() <= 0.0 && l.em.get() <= 0.0; }
bool at_least_zero(const Length& l) noexcept { return l.abs.to_raw() >= 0.0 && l.em.get() >= 0.0; }

HintedResult<Length> length_from_value(Value v) {
    if (!v.is(ValueKind::Length)) return err(cast::expected_found_type(ty::kLengthType, v));
    return v.as_length();
}

// A relative length bound: the ratio must be positive, the length part must
// lie on the bound's side of zero.
HintedResult<Rel> rel_bound(Value v, bool is_min) {
    MORLA_TRY_ASSIGN(Rel r, layout::rel_from_value(std::move(v)));
    // Written as a negated comparison so that a NaN ratio would be refused along with zero and
    // negative ones. This holds for both bounds, unlike the sign test on the length part.
    if (!(r.rel.get() > 0.0)) return err(HintedString(CompactStr("ratio must be positive")));
    if (is_min && !at_most_zero(r.abs))
        return err(HintedString(CompactStr("length must be negative or zero")));
    if (!is_min && !at_least_zero(r.abs))
        return err(HintedString(CompactStr("length must be positive or zero")));
    return r;
}

// Takes the same arguments as rel_bound so that take_bounds can be handed either of them. There is
// no ratio to test here, so a zero length is valid for both min and max.
HintedResult<Length> length_bound(Value v, bool is_min) {
    MORLA_TRY_ASSIGN(Length l, length_from_value(std::move(v)));
    if (is_min && !at_most_zero(l)) return err(HintedString(CompactStr("length must be negative or zero")));
    if (!is_min && !at_least_zero(l)) return err(HintedString(CompactStr("length must be positive or zero")));
    return l;
}

// "`{inner}` value of `{outer}` is invalid ({message})".
HintedString invalid_bound(std::string_view inner, std::string_view outer, const HintedString& e) {
    // For a negative max under tracking the text reads "`max` value of `tracking` is invalid
    // (length must be positive or zero)".
    std::string msg = "`";
    msg += inner;
    msg += "` value of `";
    msg += outer;
    msg += "` is invalid (";
    msg += e.message().view();
    msg += ")";
    return HintedString(CompactStr(msg));
}

// The {min, max} pair under `key`, when present; a bound left out is the
// paragraph's default for it.
template <class T, class F>
HintedResult<std::optional<Bounds<T>>> take_bounds(fnd::Dict& outer, std::string_view key, F&& bound,
                                                   const Bounds<T>& fallback) {
    static constexpr std::array<std::string_view, 2> kKeys{"min", "max"};
    // The entry is taken out of the dictionary rather than looked up, so that the caller's closing
    // finish is left with just the keys that were not read.
    std::optional<Value> v = outer.remove(key);
    // A missing key gives an empty optional, not the fallback. The part then stays open, and the
    // fold can still fill it from an outer record.
    if (!v) return std::optional<Bounds<T>>();
    if (!v->is(ValueKind::Dict)) return err(cast::expected_found_type(ty::kDictType, *v));
    fnd::Dict d = std::move(v->as_dict());
    // Once the key is present, a bound left out comes from the fallback and not from an outer
    // style. A spacing of (max: 200%) gives a min of 2/3 and a max of 2, whatever the surrounding
    // styles set.
    Bounds<T> out = fallback;
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string_view name = kKeys[i];
        std::optional<Value> x = d.remove(name);
        if (!x) continue;
        // Position 0 in kKeys is min. The index picks both the sign rule here and the member
        // assigned below, so the order of the two names matters.
        HintedResult<T> r = bound(std::move(*x), i == 0);
        if (r.is_err()) return err(invalid_bound(name, key, r.error()));
        (i == 0 ? out.min : out.max) = std::move(r).value();
    }
    // Has to follow the loop, which removes the known keys. A faulty min or max is therefore
    // reported before a stray key is.
    MORLA_TRY(fnd::dict::finish(d, kKeys));
    return std::optional<Bounds<T>>(std::move(out));
}

// Both keys are written, so the dictionary no longer shows whether a bound was given or came from
// the fallback.
template <class T>
Value bounds_value(const Bounds<T>& b) {
    fnd::Dict d;
    d.insert(Str("min"), fnd::field_value::into_value(b.min));
    d.insert(Str("max"), fnd::field_value::into_value(b.max));
    return Value::from_dict(std::move(d));
}

// A dictionary's entries as its hash takes them: their number and their
// shares added up.
struct Shares {
    // Adding the shares makes the hash independent of the order in which parts are added. The sum
    // is unsigned, so an overflow wraps around in a defined way.
    std::size_t size = 0;
    unsigned __int128 sum = 0;

    // A present part's share: `key` and the value its dictionary holds for
    // it, fed by `hash`.
    template <class T, class Hash>
    void add(std::string_view key, const std::optional<T>& part, Hash&& hash) {
        // An absent part changes neither the count nor the sum, just as the conversions to a
        // dictionary leave out its key.
        if (!part) return;
        ++size;
        sum += fnd::dict::dict_entry_share(key, [&](morla_utils::Hasher& eh) { hash(*part, eh); });
    }
    void hash_into(morla_utils::Hasher& h) const { fnd::dict::dict_value_hash(size, sum, h); }
};

// Goes through the converted value, so that a part contributes what the same value would
// contribute as a dictionary entry.
template <class T>
void scalar_hash(const T& v, morla_utils::Hasher& h) {
    fnd::value_hash(fnd::field_value::into_value(v), h);
}

// The hash of `bounds_value(b)`.
template <class T>
void bounds_hash(const Bounds<T>& b, morla_utils::Hasher& h) {
    // The bounds are wrapped in optionals because add expects one. Both are present, so the size
    // comes out as 2, and the keys must stay those of bounds_value.
    Shares s;
    s.add("min", std::optional<T>(b.min), scalar_hash<T>);
    s.add("max", std::optional<T>(b.max), scalar_hash<T>);
    s.hash_into(h);
}

// Each present part is hashed as a nested dictionary. The keys must match those in
// justification_limits_to_value, or a record and its converted value would hash differently.
Shares limits_shares(const JustificationLimits& j) {
    Shares s;
    s.add("spacing", j.spacing, bounds_hash<Rel>);
    s.add("tracking", j.tracking, bounds_hash<Length>);
    return s;
}

// The keys must match those written by first_line_indent_to_value, for the same reason as in
// limits_shares.
Shares indent_shares(const FirstLineIndent& f) {
    Shares s;
    s.add("amount", f.amount, scalar_hash<Length>);
    s.add("all", f.all, scalar_hash<bool>);
    return s;
}

}  // namespace

// A part is inherited as a whole. If the inner record has a spacing, both its min and its max hide
// the outer ones; they are not merged bound by bound.
JustificationLimits justification_limits_fold(JustificationLimits inner, const JustificationLimits& outer) {
    if (!inner.spacing) inner.spacing = outer.spacing;
    if (!inner.tracking) inner.tracking = outer.tracking;
    return inner;
}

// The two parts fold independently: an inner amount of 1em with no `all`, over an outer amount of
// 2em with `all` true, gives 1em with `all` true.
FirstLineIndent first_line_indent_fold(FirstLineIndent inner, const FirstLineIndent& outer) {
    if (!inner.amount) inner.amount = outer.amount;
    if (!inner.all) inner.all = outer.all;
    return inner;
}

// Both parts are set, so folding onto this record leaves nothing open.
FirstLineIndent first_line_indent_default() { return FirstLineIndent{Length(), false}; }

// Both parts have to be set, since justification_limits_from_value dereferences them for its
// fallbacks. Spacing may range from 2/3 to 1.5, while both tracking bounds are zero.
JustificationLimits justification_limits_default() {
    return JustificationLimits{
        Bounds<Rel>{Rel::from_ratio(layout::Ratio(2.0 / 3.0)), Rel::from_ratio(layout::Ratio(1.5))},
        Bounds<Length>{Length(), Length()}};
}

HintedResult<FirstLineIndent> first_line_indent_from_value(Value v) {
    // A bare length sets the amount and leaves `all` open, so writing 2em inside a style that has
    // `all` true keeps it true after the fold.
    if (v.is(ValueKind::Length)) return FirstLineIndent{v.as_length(), std::nullopt};
    if (!v.is(ValueKind::Dict))
        return err(cast::expected_found_error(fnd::args::FirstLineIndentCast::input(), v));
    static constexpr std::array<std::string_view, 2> kKeys{"amount", "all"};
    fnd::Dict d = std::move(v.as_dict());
    // Starts with both parts absent. An empty dictionary is accepted and yields a record that
    // changes nothing when folded.
    FirstLineIndent out;
    if (std::optional<Value> amount = d.remove("amount")) {
        MORLA_TRY_ASSIGN(out.amount, length_from_value(std::move(*amount)));
    }
    if (std::optional<Value> all = d.remove("all")) {
        if (!all->is(ValueKind::Bool)) return err(cast::expected_found_type(ty::kBoolType, *all));
        out.all = all->as_bool();
    }
    // Runs after both removals, so the known keys are gone by now and whatever is left was not
    // expected.
    MORLA_TRY(fnd::dict::finish(d, kKeys));
    return out;
}

HintedResult<JustificationLimits> justification_limits_from_value(Value v) {
    if (!v.is(ValueKind::Dict)) return err(cast::expected_found_type(ty::kDictType, v));
    static constexpr std::array<std::string_view, 2> kKeys{"spacing", "tracking"};
    fnd::Dict d = std::move(v.as_dict());
    // Built on the first call and kept. It supplies single missing bounds; a part whose key is
    // absent stays empty in the result.
    static const JustificationLimits kDefault = justification_limits_default();
    JustificationLimits out;
    MORLA_TRY_ASSIGN(out.spacing, take_bounds<Rel>(d, "spacing", rel_bound, *kDefault.spacing));
    MORLA_TRY_ASSIGN(out.tracking, take_bounds<Length>(d, "tracking", length_bound, *kDefault.tracking));
    MORLA_TRY(fnd::dict::finish(d, kKeys));
    return out;
}

// Absent parts are left out instead of being written as defaults, so a partial record stays
// partial when the value is cast back. A record cast from a bare length comes out as a dictionary
// with an amount.
Value first_line_indent_to_value(const FirstLineIndent& f) {
    fnd::Dict d;
    if (f.amount) d.insert(Str("amount"), Value::from_length(*f.amount));
    if (f.all) d.insert(Str("all"), Value::from_bool(*f.all));
    return Value::from_dict(std::move(d));
}

Value justification_limits_to_value(const JustificationLimits& j) {
    fnd::Dict d;
    if (j.spacing) d.insert(Str("spacing"), bounds_value(*j.spacing));
    if (j.tracking) d.insert(Str("tracking"), bounds_value(*j.tracking));
    return Value::from_dict(std::move(d));
}

// Nearly every paragraph has the defaults, whose shares are worked out
// once. (Equal values hash alike: a zero's sign does not reach the hash,
// and a NaN is equal to nothing.)
void first_line_indent_hash(const FirstLineIndent& f, morla_utils::Hasher& h) {
    static const FirstLineIndent kDefault = first_line_indent_default();
    // Must come after kDefault, from which it is computed. The same function serves both paths, so
    // the shortcut yields the same hash as a fresh computation. A record with one part missing
    // differs from the default and takes the longer path.
    static const Shares kDefaultShares = indent_shares(kDefault);
    (f == kDefault ? kDefaultShares : indent_shares(f)).hash_into(h);
}

void justification_limits_hash(const JustificationLimits& j, morla_utils::Hasher& h) {
    static const JustificationLimits kDefault = justification_limits_default();
    static const Shares kDefaultShares = limits_shares(kDefault);
    (j == kDefault ? kDefaultShares : limits_shares(j)).hash_into(h);
}

// Capabilities are identified by the address of their tag. The returned pointers refer to static
// objects and so stay valid, and null means that the element lacks the capability.
const void* ParElem::capability(fnd::content::CapabilityId id) {
    static const fnd::content::Locatable kLocatable{};
    static const fnd::content::Taggable kTaggable{};
    if (id == &fnd::content::Locatable::kTag) return &kLocatable;
    return id == &fnd::content::Taggable::kTag ? &kTaggable : nullptr;
}

fnd::scope::Scope ParElem::scope() {
    fnd::scope::Scope s;
    s.define_func("line", fnd::func::Func::element(fnd::content::element_of<ParLine>()));
    return s;
}

Content parbreak_content() {
    // Created on first use and never deleted, so it remains usable while other static objects are
    // being destroyed at exit. Callers get a copy of this one element.
    static const Content* const kParbreak = new Content(fnd::content::content_new(ParbreakElem{}));
    return *kParbreak;
}

void styles_push_par_flag(fnd::styles::Styles& styles, bool justify) {
    styles.push(el::property<ParElem, ParElem::kJustify>(justify));
}

HintedResult<LineNumberingScope> line_number_scope_from_value(Value v) {
    // The accepted spellings are those of the kLineNumberingScope table, reached through
    // enum_entries.
    return fnd::enums::enum_from_value<LineNumberingScope>(std::move(v));
}

// ---- paragraph lines ------------------------------------------------------------

diag::SourceResult<Content> ParLine::construct(engine::Engine&, fnd::args::Args& args) {
    // A script cannot build a line by calling the element. Its fields serve as style properties,
    // which the functions below read and push.
    return el::construct_refused(args);
}

std::optional<Numbering> par_line_numbering_from_styles(const fnd::styles::StyleChain& chain) {
    return el::get_from_styles<ParLine, ParLine::kNumbering>(chain);
}

// Pushing an empty optional is meaningful: it turns numbering off for the content these styles
// cover, even if an outer style set one.
void par_line_numbering_push(fnd::styles::Styles& styles, std::optional<Numbering> numbering) {
    styles.push(el::property<ParLine, ParLine::kNumbering>(std::move(numbering)));
}

diag::SourceResult<Content> ParLineMarker::construct(engine::Engine&, fnd::args::Args& args) {
    // Markers are built by par_line_marker_from_styles, not by a script's call.
    return el::construct_refused(args);
}

const void* ParLineMarker::capability(fnd::content::CapabilityId id) {
    // Lines are numbered by the flow, which steps the counter itself.
    static constexpr introspection::counter::Count kCount{
        [](const Content&) { return std::optional<introspection::counter::CounterUpdate>(); }};
    if (id == &introspection::counter::Count::kTag) return &kCount;
    return fnd::content::marker_capability<fnd::content::Locatable, fnd::selector::NotQueryable>(id);
}

void ParLineMarker::hash_internal(morla_utils::Hasher& h) const {
    // The presence flag goes in first, so that a missing numbering feeds something of its own to
    // the hash and cannot pass for the start of the next field.
    h.write_bool(numbering.has_value());
    if (numbering) numbering::numbering_hash(*numbering, h);
    fnd::field_value::field_hash(number_align, h);
    fnd::field_value::field_hash(number_margin, h);
    fnd::field_value::field_hash(number_clearance, h);
}

void ParLineMarker::debug(const Content& c, std::string& out, bool) {
    const ParLineMarker& m = c.as<ParLineMarker>();
    out += "ParLineMarker { numbering: ";
    if (m.numbering) {
        out += fnd::repr::value_repr(numbering::numbering_to_value(*m.numbering)).view();
    } else {
        out += "none";
    }
    out += ", number_align: ";
    out += fnd::repr::value_repr(fnd::field_value::into_value(m.number_align)).view();
    out += ", number_margin: ";
    out += fnd::repr::value_repr(fnd::field_value::into_value(m.number_margin)).view();
    out += ", number_clearance: ";
    out += fnd::repr::value_repr(fnd::field_value::into_value(m.number_clearance)).view();
    out += " }";
}

std::optional<Content> par_line_marker_from_styles(const fnd::styles::StyleChain& chain) {
    std::optional<Numbering> numbering = par_line_numbering_from_styles(chain);
    // Without a numbering there is nothing to mark, so the other settings are not even looked up.
    if (!numbering) return std::nullopt;
    ParLineMarker m;
    m.numbering = std::move(numbering);
    // The remaining settings come from the same chain as the numbering. The marker thus carries
    // the values in force at its place and needs no styles later.
    m.number_align = el::get_from_styles<ParLine, ParLine::kNumberAlign>(chain);
    m.number_margin = el::get_from_styles<ParLine, ParLine::kNumberMargin>(chain);
    m.number_clearance = el::get_from_styles<ParLine, ParLine::kNumberClearance>(chain);
    return fnd::content::content_new(std::move(m));
}

}  // namespace morla_library::model::par

namespace morla_library::foundations::enums {

namespace {

constexpr EnumEntry kLineNumberingScope[] = {
    {"document",
     "Indicates that the line number counter spans the whole document, i.e.,\nit's never automatically "
     "reset."},
    {"page", "Indicates that the line number counter should be reset at the start of\nevery new page."},
};

}  // namespace

template <>
std::span<const EnumEntry> enum_entries<model::par::LineNumberingScope>() noexcept {
    // The span points into a static table, so callers may keep it.
    return kLineNumberingScope;
}

}  // namespace morla_library::foundations::enums
