// Selectors: building, conversion from values, the locatable and showable
// checks, matching one element, equality, hashing and representation; the
// first match in a content tree.
#include "morla_library/foundations/styles/selector.hpp"

#include <string>
#include <utility>
#include <vector>

#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/content/label.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/ops/ops.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::foundations::dynamic {

// Every hook forwards to a free selector function, so `equals` and `hash` stay consistent only as
// long as selector_eq and selector_hash do. An explicit specialization has to be declared before
// any use that would instantiate it, which is why it stands ahead of the conversions further down.
template <>
struct DynamicTraits<selector::Selector> {
    static constexpr std::string_view kTypeName = "morla_library::foundations::selector::Selector";
    static const ty::TypeRecord& type() { return ty::kSelectorType; }
    static morla_utils::CompactStr repr(const selector::Selector& s) { return selector::selector_repr(s); }
    static bool equals(const selector::Selector& a, const selector::Selector& b) {
        return selector::selector_eq(a, b);
    }
    static void hash(const selector::Selector& s, morla_utils::Hasher& h) { selector::selector_hash(s, h); }
};

}  // namespace morla_library::foundations::dynamic

namespace morla_library::foundations::selector {

// Passed by address to an element's capability lookup. An element that answers to this tag fails
// selector_check_locatable even if it also answers to Locatable.
const content::CapabilityTag NotQueryable::kTag{"NotQueryable"};

namespace {

using morla_utils::err;

HintedString too_deep() { return HintedString("maximum selector depth exceeded"); }

// The depth of a compound over `parts`, or the refusal.
HintedResult<std::uint32_t> compound_depth(std::span<const Selector> parts) {
    // With no parts this stays 0, so an empty compound has depth 1.
    std::size_t deepest = 0;
    for (const Selector& s : parts) deepest = std::max(deepest, s.depth());
    // A compound sits one level above its deepest part: parts of depth 1 and 3 give 4. A depth
    // equal to the limit is still allowed.
    if (deepest + 1 > kMaxSelectorDepth) return err(too_deep());
    return static_cast<std::uint32_t>(deepest + 1);
}

// The order is part of the meaning: the selector being narrowed comes first, its bound or ancestor
// second. Equality and hashing walk the pair in that order, so swapping the two gives a different
// selector.
CowVec<Selector> pair_of(Selector a, Selector b) {
    CowVec<Selector> parts;
    parts.reserve(2);
    parts.push_back(std::move(a));
    parts.push_back(std::move(b));
    return parts;
}

// Null for a value of another kind or a dynamic holding another type. The kind is tested first so
// that as_dynamic is reached only for dynamics.
const str::Regex* regex_of_value(const Value& v) noexcept {
    return v.is(ValueKind::Dyn) ? v.as_dynamic().downcast<str::Regex>() : nullptr;
}
std::optional<Location> location_of_value(const Value& v) noexcept {
    return introspection::location::location_from_value(v);
}

// Every character matched literally. Letters, digits, `_` and the bytes of
// multi-byte characters stand for themselves; other ASCII is escaped.
std::string escape_pattern(std::string_view text) {
    std::string out;
    // Two bytes per input byte cover one backslash each. A zero byte takes four, in which case the
    // string simply grows.
    out.reserve(text.size() * 2);
    for (char ch : text) {
        // Plain char may be signed, and bytes from 0x80 up would then be negative and miss the
        // multi-byte test.
        const auto b = static_cast<unsigned char>(ch);
        const bool plain = b >= 0x80 || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
                           (b >= '0' && b <= '9') || b == '_';
        // A zero byte is spelled out as the four characters `\x00` instead of a backslash and a
        // raw zero. Ordinary punctuation gets only the backslash, so `a.b` becomes `a\.b`.
        if (b == 0) {
            out += "\\x00";
        } else {
            if (!plain) out += '\\';
            out += ch;
        }
    }
    return out;
}

cast::AcceptedTypes types_of(std::initializer_list<const ty::TypeRecord*> types) {
    return cast::accepted_types_of(types);
}

// Whether the value is of a kind the locatable and showable casts admit.
bool admitted(const Value& v, bool symbols_and_strings) noexcept {
    // This looks only at the kind of value and, for dynamics, at the type held. Whether the
    // resulting selector is usable is left to the locatable and showable checks, so a string
    // passes here for both casts and the locatable one then refuses it as text.
    switch (v.kind()) {
        case ValueKind::Str:
        case ValueKind::Symbol:
            return symbols_and_strings;
        case ValueKind::Label:
        case ValueKind::Func:
        case ValueKind::Type:
            return true;
        case ValueKind::Dyn:
            return selector_of_value(v) || regex_of_value(v) || location_of_value(v);
        default:
            return false;
    }
}

// One `where` condition against one element. Anything absent, be it the label, the field record or
// the field's value, makes the condition fail; it is not an error.
bool filter_holds(const FieldFilter& f, const Content& c, const styles::StyleChain* chain) {
    // The label has a reserved index and is read from the content itself, not through the
    // element's field records, so it must be handled before the lookup.
    if (f.field == kLabelFieldIndex) {
        std::optional<Label> label = c.label();
        return label && values_equal(Value::from_label(*label), f.value);
    }
    const content::FieldRecord* record = c.elem().field(f.field);
    if (!record) return false;
    // With a style chain the field is resolved against it; without one, as in content_query_walk,
    // only what `get` yields for the content is compared. The same selector can therefore give
    // different answers with and without a chain.
    std::optional<Value> value = chain ? record->resolve(c, *chain) : record->get(c);
    return value && values_equal(*value, f.value);
}

// Order counts: `a or b` and `b or a` are unequal although they match the same elements.
bool members_eq(const CowVec<Selector>& a, const CowVec<Selector>& b) {
    // Lists that share storage are equal without visiting the members, which spares the recursion
    // for copies of one selector.
    if (a.ptr_eq(b)) return true;
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!selector_eq(a[i], b[i])) return false;
    }
    return true;
}

bool filters_eq(const ElemSelector& a, const ElemSelector& b) {
    // A bare element and the same element with an empty filter list are different selectors here,
    // although both match every element of that type. selector_hash writes the same flag to agree
    // with this.
    if (a.has_filters != b.has_filters) return false;
    if (!a.has_filters || a.filters.ptr_eq(b.filters)) return true;
    if (a.filters.size() != b.filters.size()) return false;
    // Filters are compared position by position, so the same conditions in another order are
    // unequal.
    for (std::size_t i = 0; i < a.filters.size(); ++i) {
        if (a.filters[i].field != b.filters[i].field) return false;
        if (!values_equal(a.filters[i].value, b.filters[i].value)) return false;
    }
    return true;
}

void members_hash(const CowVec<Selector>& members, morla_utils::Hasher& h) {
    // The count goes in first so that, in nested compounds, the end of one list cannot be confused
    // with the start of the next.
    h.write_usize(members.size());
    for (const Selector& s : members) selector_hash(s, h);
}

std::string members_repr(std::string_view op, const CowVec<Selector>& members) {
    std::vector<std::string> parts;
    parts.reserve(members.size());
    for (const Selector& s : members) parts.push_back(selector_repr(s).to_string());
    return "selector." + std::string(op) + repr::pretty_array_like(parts, false);
}

// The filters are gathered into a dictionary so that its representation supplies the parenthesized
// part, as in `heading.where(level: 1)`.
std::string filters_repr(const ElemSelector& e) {
    dict::Dict fields;
    for (const FieldFilter& f : e.filters) {
        std::string_view name = "label";
        // Declared outside the branch because `name` may become a view into it and is still read
        // at the insert below.
        std::string numbered;
        if (f.field != kLabelFieldIndex) {
            // An index without a field record is printed as its number, so the representation
            // never fails.
            if (const content::FieldRecord* record = e.elem->field(f.field)) {
                name = record->name;
            } else {
                numbered = std::to_string(f.field);
                name = numbered;
            }
        }
        fields.insert(Str(name), f.value);
    }
    return std::string(e.elem->name) + ".where" +
           repr::value_repr(Value::from_dict(std::move(fields))).to_string();
}

std::string ordered_repr(const Selector& s, std::string_view op, const Selector& other, bool inclusive) {
    std::string out = selector_repr(s).to_string();
    out += '.';
    out += op;
    out += '(';
    out += selector_repr(other).view();
    // Inclusive is the default and is left out: the exclusive form prints as `a.before(b,
    // inclusive: false)`, the inclusive one as `a.before(b)`.
    if (!inclusive) out += ", inclusive: false";
    out += ')';
    return out;
}

}  // namespace

// ---- building -------------------------------------------------------------------

Selector Selector::elem_where(const ElementRecord& elem, CowVec<FieldFilter> filters) {
    // Filter values can themselves be selectors, and these count toward the depth: one of depth 2
    // gives 3, and none at all gives 1. Only a value that is directly a selector is seen, not one
    // inside an array.
    std::size_t deepest = 0;
    for (const FieldFilter& f : filters) {
        if (const Selector* s = selector_of_value(f.value)) deepest = std::max(deepest, s->depth());
    }
    // The element is kept by address, so the record has to outlive the selector. The flag is set
    // even for an empty filter list, which keeps the result distinct from a bare element.
    return Selector(ElemSelector{&elem, std::move(filters), true}, static_cast<std::uint32_t>(deepest + 1));
}

HintedResult<Selector> Selector::or_of(CowVec<Selector> members) {
    // The depth has to be taken before the members are moved into the selector. An empty list is
    // accepted and gives a selector that matches nothing.
    MORLA_TRY_ASSIGN(std::uint32_t depth, compound_depth(members.as_span()));
    return Selector(OrSelector{std::move(members)}, depth);
}
HintedResult<Selector> Selector::and_of(CowVec<Selector> members) {
    // As with or_of, nested compounds stay nested and each adds a level. An empty list here gives
    // a selector that matches every element.
    MORLA_TRY_ASSIGN(std::uint32_t depth, compound_depth(members.as_span()));
    return Selector(AndSelector{std::move(members)}, depth);
}
HintedResult<Selector> Selector::before(Selector selector, Selector end, bool inclusive) {
    // Both selectors go into the pair first because compound_depth reads a contiguous span; after
    // this line the two parameters are moved from. The functions for `after` and `within` follow
    // the same steps.
    CowVec<Selector> parts = pair_of(std::move(selector), std::move(end));
    MORLA_TRY_ASSIGN(std::uint32_t depth, compound_depth(parts.as_span()));
    return Selector(BeforeSelector{std::move(parts), inclusive}, depth);
}
HintedResult<Selector> Selector::after(Selector selector, Selector start, bool inclusive) {
    CowVec<Selector> parts = pair_of(std::move(selector), std::move(start));
    MORLA_TRY_ASSIGN(std::uint32_t depth, compound_depth(parts.as_span()));
    return Selector(AfterSelector{std::move(parts), inclusive}, depth);
}
HintedResult<Selector> Selector::within(Selector selector, Selector ancestor) {
    CowVec<Selector> parts = pair_of(std::move(selector), std::move(ancestor));
    MORLA_TRY_ASSIGN(std::uint32_t depth, compound_depth(parts.as_span()));
    return Selector(WithinSelector{std::move(parts)}, depth);
}

morla_utils::Hash128 Selector::hash128() const {
    // The lambda feeds the whole structure through selector_hash. Nested members are hashed the
    // same way, not through their own digests.
    return hash_.get([&] {
        morla_utils::Hasher h;
        selector_hash(*this, h);
        return h.finish128();
    });
}

// Writes the finished digest, not the structure, so the result differs from calling selector_hash
// on the same hasher. Hashes meant to be compared must all take the same route.
void Selector::hash_into(morla_utils::Hasher& h) const { h.write_hash(hash128()); }

bool operator==(const Selector& a, const Selector& b) { return selector_eq(a, b); }

// ---- values -----------------------------------------------------------------------

const Selector* selector_of_value(const Value& v) noexcept {
    // Null when the value is not a dynamic or holds another type. Callers use this both as a test
    // and as access, so no separate type check is needed.
    return v.is(ValueKind::Dyn) ? v.as_dynamic().downcast<Selector>() : nullptr;
}

Value selector_value(Selector selector) { return value_from_dynamic(std::move(selector)); }

HintedResult<Selector> text_selector_new(std::string_view text) {
    // An empty pattern would match at every position, so it is refused before compiling.
    if (text.empty()) return err(HintedString("text selector is empty"));
    diag::StrResult<str::Regex> regex = str::Regex::compile(escape_pattern(text));
    // The pattern comes from escape_pattern and not directly from the user, so a compile failure
    // is a broken internal rule and not an error to report.
    if (regex.is_err()) morla_utils::panic("an escaped text did not compile as a pattern");
    // Text ends up as a regex selector. Since selector_eq compares pattern sources, the text `abc`
    // and the regex `abc` give equal selectors.
    return Selector::regex(std::move(regex).value());
}

HintedResult<Selector> regex_selector_new(str::Regex regex) {
    // An empty pattern would fail the next test too; testing it first gives the more precise
    // message.
    if (regex.source().empty()) return err(HintedString("regex selector is empty"));
    // Refuses patterns such as `a*`, which can succeed without consuming a character.
    if (regex.is_match("")) return err(HintedString("regex matches empty text"));
    return Selector::regex(std::move(regex));
}

HintedResult<Selector> selector_from_value(Value value) {
    // The value is moved from only in the function and type case, and each path there returns. The
    // error at the end can therefore still describe the intact value.
    switch (value.kind()) {
        case ValueKind::Str:
            return text_selector_new(value.as_str().view());
        case ValueKind::Symbol:
            return text_selector_new(symbol::symbol_get(value.as_symbol()).view());
        case ValueKind::Func:
        case ValueKind::Type: {
            MORLA_TRY_ASSIGN(func::Func f, func::func_from_value(std::move(value)));
            // Functions and types share one conversion, but closures and other non-element
            // functions have no element record to select by.
            if (f.kind() != func::FuncKind::Element) {
                return err(HintedString("only element functions can be used as selectors"));
            }
            return Selector::elem(f.element_record());
        }
        case ValueKind::Label:
            return Selector::label(value.as_label());
        case ValueKind::Dyn:
            // A selector is copied out as it is, while a regex goes through regex_selector_new and
            // can still be refused for matching empty text. A dynamic of any other type falls
            // through to the error below.
            if (const Selector* s = selector_of_value(value)) return *s;
            if (const str::Regex* r = regex_of_value(value)) return regex_selector_new(*r);
            if (std::optional<Location> l = location_of_value(value)) return Selector::location(*l);
            break;
        default:
            break;
    }
    return err(cast::expected_found_error(selector_accepted(), value));
}

HintedResult<Selector> locatable_selector_from_value(Value value) {
    // Testing the kind first lets the error name the types this cast expects instead of the
    // broader list selector_from_value would report.
    if (!admitted(value, true)) return err(cast::expected_found_error(locatable_selector_accepted(), value));
    MORLA_TRY_ASSIGN(Selector s, selector_from_value(std::move(value)));
    // A value of an admitted kind can still be unusable, for instance an element without the
    // needed capability. The check walks into compounds, so one bad member refuses the whole
    // selector.
    diag::StrResult<void> check = selector_check_locatable(s);
    if (check.is_err()) return err(HintedString(std::move(check).error()));
    return s;
}

HintedResult<Selector> showable_selector_from_value(Value value) {
    if (!admitted(value, true)) return err(cast::expected_found_error(showable_selector_accepted(), value));
    MORLA_TRY_ASSIGN(Selector s, selector_from_value(std::move(value)));
    // `false` marks the outermost level, the only place where a regex is allowed.
    MORLA_TRY(selector_check_showable(s, false));
    return s;
}

bool selector_admits(const Value& v, bool strings) noexcept { return admitted(v, strings); }

cast::AcceptedTypes selector_accepted() {
    return types_of({&ty::kStrType, &ty::kFuncType, &ty::kLabelType, &ty::kRegexType, &ty::kLocationType,
                     &ty::kSelectorType});
}
cast::AcceptedTypes locatable_selector_accepted() {
    return types_of({&ty::kLabelType, &ty::kFuncType, &ty::kLocationType, &ty::kSelectorType});
}
cast::AcceptedTypes showable_selector_accepted() {
    return types_of({&ty::kSymbolType, &ty::kStrType, &ty::kLabelType, &ty::kFuncType, &ty::kRegexType,
                     &ty::kSelectorType});
}

// ---- checks -------------------------------------------------------------------------

diag::StrResult<void> selector_check_locatable(const Selector& selector) {
    // std::visit requires an overload for each alternative, so adding a selector variant without
    // deciding whether it is locatable fails to compile.
    struct Visit {
        diag::StrResult<void> operator()(const ElemSelector& e) const {
            const ElementRecord& elem = *e.elem;
            // The capability function may be null, which counts as having none. NotQueryable
            // overrides Locatable.
            const bool locatable = elem.capability && elem.capability(&content::Locatable::kTag) &&
                                   !elem.capability(&NotQueryable::kTag);
            if (!locatable) return err(CompactStr(std::string(elem.name) + " is not locatable"));
            return morla_utils::ok;
        }
        diag::StrResult<void> operator()(const LocationSelector&) const { return morla_utils::ok; }
        diag::StrResult<void> operator()(const LabelSelector&) const { return morla_utils::ok; }
        diag::StrResult<void> operator()(const RegexSelector&) const {
            return err(CompactStr("text is not locatable"));
        }
        diag::StrResult<void> operator()(const CanSelector&) const {
            return err(CompactStr("capability is not locatable"));
        }
        diag::StrResult<void> operator()(const OrSelector& o) const { return all(o.members); }
        diag::StrResult<void> operator()(const AndSelector& a) const { return all(a.members); }
        diag::StrResult<void> operator()(const BeforeSelector& b) const { return all(b.parts); }
        diag::StrResult<void> operator()(const AfterSelector& a) const { return all(a.parts); }
        diag::StrResult<void> operator()(const WithinSelector& w) const { return all(w.parts); }

        // Parts are checked in order and the first failure is returned as the message. An empty
        // list passes.
        static diag::StrResult<void> all(const CowVec<Selector>& parts) {
            for (const Selector& s : parts) MORLA_TRY(selector_check_locatable(s));
            return morla_utils::ok;
        }
    };
    return std::visit(Visit{}, selector.data());
}

HintedResult<void> selector_check_showable(const Selector& selector, bool nested) {
    auto not_with_show = [] { return err(HintedString("this selector cannot be used with show")); };
    switch (selector.kind()) {
        case SelectorKind::Elem:
        case SelectorKind::Label:
            return morla_utils::ok;
        case SelectorKind::Regex:
            // Text can be matched only by a selector that is a regex on its own; inside `or` or
            // `and` it is refused.
            if (nested) return not_with_show();
            return morla_utils::ok;
        case SelectorKind::Or:
        case SelectorKind::And: {
            const CowVec<Selector>& members = selector.kind() == SelectorKind::Or
                                                  ? selector.get_if<OrSelector>()->members
                                                  : selector.get_if<AndSelector>()->members;
            // Passing `true` makes a regex at any depth fail, since each inner compound passes it
            // on again.
            for (const Selector& s : members) MORLA_TRY(selector_check_showable(s, true));
            return morla_utils::ok;
        }
        case SelectorKind::Within:
            return err(HintedString(CompactStr("this selector cannot currently be used with show"),
                                    {"support for this is planned for the future"}));
        case SelectorKind::Location:
        case SelectorKind::Can:
        case SelectorKind::Before:
        case SelectorKind::After:
            break;
    }
    return not_with_show();
}

// ---- matching, equality, hashing, representation -------------------------------------

bool selector_matches(const Selector& selector, const Content& content, const styles::StyleChain* chain) {
    // This judges a single element with no knowledge of its surroundings. Regex, before, after and
    // within need more than that and yield false, so an `and` containing one never matches, while
    // an `or` can still match through its other members.
    switch (selector.kind()) {
        case SelectorKind::Elem: {
            const ElemSelector& e = *selector.get_if<ElemSelector>();
            // Elements are told apart by the address of their record, which presumes one record
            // per element type.
            if (&content.elem() != e.elem) return false;
            if (!e.has_filters) return true;
            for (const FieldFilter& f : e.filters) {
                if (!filter_holds(f, content, chain)) return false;
            }
            return true;
        }
        case SelectorKind::Location:
            return content.location() == selector.get_if<LocationSelector>()->location;
        case SelectorKind::Label:
            // The content's label is optional, and an empty optional never equals a label, so
            // unlabelled content does not match.
            return content.label() == selector.get_if<LabelSelector>()->label;
        case SelectorKind::Can: {
            const ElementRecord& elem = content.elem();
            return elem.capability && elem.capability(selector.get_if<CanSelector>()->capability) != nullptr;
        }
        // Stops at the first match, and an empty list yields false. The `and` case mirrors this:
        // it stops at the first failure, and an empty list yields true.
        case SelectorKind::Or:
            for (const Selector& s : selector.get_if<OrSelector>()->members) {
                if (selector_matches(s, content, chain)) return true;
            }
            return false;
        case SelectorKind::And:
            for (const Selector& s : selector.get_if<AndSelector>()->members) {
                if (!selector_matches(s, content, chain)) return false;
            }
            return true;
        case SelectorKind::Regex:
        case SelectorKind::Before:
        case SelectorKind::After:
        case SelectorKind::Within:
            break;
    }
    return false;
}

bool selector_eq(const Selector& a, const Selector& b) {
    // With the kinds equal, get_if on `b` is known to succeed in each case below and its result
    // can be dereferenced unchecked.
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case SelectorKind::Elem: {
            const ElemSelector& x = *a.get_if<ElemSelector>();
            const ElemSelector& y = *b.get_if<ElemSelector>();
            return x.elem == y.elem && filters_eq(x, y);
        }
        case SelectorKind::Location:
            return a.get_if<LocationSelector>()->location == b.get_if<LocationSelector>()->location;
        case SelectorKind::Label:
            return a.get_if<LabelSelector>()->label == b.get_if<LabelSelector>()->label;
        case SelectorKind::Regex:
            return a.get_if<RegexSelector>()->regex.source().view() ==
                   b.get_if<RegexSelector>()->regex.source().view();
        case SelectorKind::Can:
            // Compared by tag address, whereas selector_hash writes the tag's name. That is
            // consistent, because one tag has one name; two tags with the same name would merely
            // collide.
            return a.get_if<CanSelector>()->capability == b.get_if<CanSelector>()->capability;
        case SelectorKind::Or:
            return members_eq(a.get_if<OrSelector>()->members, b.get_if<OrSelector>()->members);
        case SelectorKind::And:
            return members_eq(a.get_if<AndSelector>()->members, b.get_if<AndSelector>()->members);
        case SelectorKind::Before: {
            const BeforeSelector& x = *a.get_if<BeforeSelector>();
            const BeforeSelector& y = *b.get_if<BeforeSelector>();
            return x.inclusive == y.inclusive && members_eq(x.parts, y.parts);
        }
        case SelectorKind::After: {
            const AfterSelector& x = *a.get_if<AfterSelector>();
            const AfterSelector& y = *b.get_if<AfterSelector>();
            return x.inclusive == y.inclusive && members_eq(x.parts, y.parts);
        }
        case SelectorKind::Within:
            return members_eq(a.get_if<WithinSelector>()->parts, b.get_if<WithinSelector>()->parts);
    }
    return false;
}

void selector_hash(const Selector& selector, morla_utils::Hasher& h) {
    // Any two selectors that selector_eq calls equal must write the same sequence here. The
    // variant index leads, so an `or` and an `and` over the same members differ; reordering the
    // alternatives changes the hashes.
    h.write_variant(selector.data().index());
    switch (selector.kind()) {
        case SelectorKind::Elem: {
            const ElemSelector& e = *selector.get_if<ElemSelector>();
            // The element's key is written instead of its address, so the hash does not depend on
            // where the record lies in memory.
            h.write_u64(e.elem->key);
            h.write_bool(e.has_filters);
            if (e.has_filters) {
                h.write_usize(e.filters.size());
                for (const FieldFilter& f : e.filters) {
                    h.write_u8(f.field);
                    value_hash(f.value, h);
                }
            }
            break;
        }
        case SelectorKind::Location:
            h.write_hash(selector.get_if<LocationSelector>()->location.hash());
            break;
        case SelectorKind::Label:
            label::label_hash(selector.get_if<LabelSelector>()->label, h);
            break;
        case SelectorKind::Regex:
            h.write_str(selector.get_if<RegexSelector>()->regex.source().view());
            break;
        case SelectorKind::Can:
            h.write_str(selector.get_if<CanSelector>()->capability->name);
            break;
        case SelectorKind::Or:
            members_hash(selector.get_if<OrSelector>()->members, h);
            break;
        case SelectorKind::And:
            members_hash(selector.get_if<AndSelector>()->members, h);
            break;
        case SelectorKind::Before:
            // The flag is part of equality, so it is hashed as well; otherwise the inclusive and
            // exclusive forms would collide.
            h.write_bool(selector.get_if<BeforeSelector>()->inclusive);
            members_hash(selector.get_if<BeforeSelector>()->parts, h);
            break;
        case SelectorKind::After:
            h.write_bool(selector.get_if<AfterSelector>()->inclusive);
            members_hash(selector.get_if<AfterSelector>()->parts, h);
            break;
        case SelectorKind::Within:
            members_hash(selector.get_if<WithinSelector>()->parts, h);
            break;
    }
}

morla_utils::Hash128 selector_hash128(const Selector& selector) { return selector.hash128(); }

CompactStr selector_repr(const Selector& selector) {
    switch (selector.kind()) {
        case SelectorKind::Elem: {
            const ElemSelector& e = *selector.get_if<ElemSelector>();
            if (!e.has_filters) return CompactStr(e.elem->name);
            return CompactStr(filters_repr(e));
        }
        case SelectorKind::Location:
            // Locations and capabilities have no written form, so they print as placeholders, and
            // different ones look the same.
            return CompactStr("location(..)");
        case SelectorKind::Label:
            return CompactStr(repr::label_repr(selector.get_if<LabelSelector>()->label));
        case SelectorKind::Regex:
            return str::regex_repr(selector.get_if<RegexSelector>()->regex);
        case SelectorKind::Can:
            return CompactStr("selector(..)");
        case SelectorKind::Or:
            return CompactStr(members_repr("or", selector.get_if<OrSelector>()->members));
        case SelectorKind::And:
            return CompactStr(members_repr("and", selector.get_if<AndSelector>()->members));
        case SelectorKind::Before: {
            const BeforeSelector& b = *selector.get_if<BeforeSelector>();
            return CompactStr(ordered_repr(b.selector(), "before", b.end(), b.inclusive));
        }
        case SelectorKind::After: {
            const AfterSelector& a = *selector.get_if<AfterSelector>();
            return CompactStr(ordered_repr(a.selector(), "after", a.start(), a.inclusive));
        }
        case SelectorKind::Within: {
            const WithinSelector& w = *selector.get_if<WithinSelector>();
            return CompactStr(selector_repr(w.selector()).to_string() + ".within(" +
                              selector_repr(w.ancestor()).to_string() + ")");
        }
    }
    return CompactStr();
}

}  // namespace morla_library::foundations::selector

namespace morla_library::foundations::content {

// Returns the first match in pre-order, testing the root before anything inside it, and stops
// there. Because each element is judged by selector_matches alone, a bare regex, before, after or
// within finds nothing.
std::optional<Content> content_query_walk(const Content& root, const selector::Selector& sel) {
    // An explicit stack, pre-order: nesting comes from documents and may be deep.
    std::vector<Value> stack;
    stack.push_back(Value::from_content(root));
    std::vector<Value> fields;
    while (!stack.empty()) {
        // Moving the value out keeps it alive for this round, while `c` and `items` refer into it
        // and the stack may reallocate.
        Value v = std::move(stack.back());
        stack.pop_back();
        if (v.kind() == ValueKind::Array) {
            const Array& items = v.as_array();
            // Pushed last to first so that the first item is popped next. Testing before
            // decrementing also makes the unsigned countdown right for an empty array.
            for (std::size_t i = items.size(); i-- > 0;) stack.push_back(items[i]);
            continue;
        }
        if (v.kind() != ValueKind::Content) continue;
        const Content& c = v.as_content();
        if (selector::selector_matches(sel, c, nullptr)) return c;
        fields.clear();
        content_for_each_set_field(c, [&](const FieldRecord&, Value field) {
            // Only content and arrays are followed, so content held in a dictionary field is not
            // reached.
            if (field.is(ValueKind::Content) || field.is(ValueKind::Array))
                fields.push_back(std::move(field));
        });
        // Fields arrive in order and are pushed in reverse: for fields A and B, B goes on first,
        // so A's whole subtree is searched before B.
        for (auto it = fields.rbegin(); it != fields.rend(); ++it) stack.push_back(std::move(*it));
    }
    return std::nullopt;
}

}  // namespace morla_library::foundations::content
