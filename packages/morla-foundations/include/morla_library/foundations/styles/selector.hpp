#pragma once
// Selector: the language's filter for elements (type `selector`). Show
// rules, queries, counters and states name elements through one. A selector
// is a small record of one of ten kinds; compound kinds hold their parts in
// shared, immutable vectors, so copying a selector only adds to counts.
//
// Matching here is of one element at a time; text matching (`Regex`) and
// document order (`Before`, `After`, `Within`) belong to realisation and the
// introspector, which read those kinds themselves.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/location.hpp"
#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/str/regex.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_syntax/span.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/cow_vec.hpp"
#include "morla_utils/hash.hpp"
#include "morla_utils/lazy_hash.hpp"

namespace morla_library::engine {
class Engine;
}
namespace morla_library::introspection::introspector {
class Introspector;
}
namespace morla_library::foundations::native {
struct NativeFuncRecord;
}
namespace morla_library::foundations::scope {
class Scope;
}
namespace morla_library::foundations::styles {
struct StyleChain;
}

namespace morla_library::foundations::selector {

using content::CapabilityId;
using content::Content;
using content::ElementRecord;
using diag::HintedResult;
using diag::HintedString;
using introspection::location::Location;
using morla_syntax::Span;
using morla_utils::CompactStr;
using morla_utils::CowVec;

// The field index of a filter on the element's label.
inline constexpr std::uint8_t kLabelFieldIndex = 255;

// Selectors nest at most this deep ("maximum selector depth exceeded");
// deeper ones are refused when they are built, so that matching, hashing,
// printing and dropping them never recurse without bound.
inline constexpr std::size_t kMaxSelectorDepth = 256;

// The marker capability of elements that are located but cannot be queried
// (counter display, paragraph-line markers, outline prefixes, placement).
struct NotQueryable {
    static const content::CapabilityTag kTag;
};

// One filter of an element selector: the field (kLabelFieldIndex: the
// label) must equal the value.
struct FieldFilter {
    std::uint8_t field = 0;
    Value value;
};

class Selector;

// The kinds, in their fixed order (the variant index).
enum class SelectorKind : std::uint8_t {
    Elem = 0,
    Location = 1,
    Label = 2,
    Regex = 3,
    Can = 4,
    Or = 5,
    And = 6,
    Before = 7,
    After = 8,
    Within = 9,
};

struct ElemSelector {
    const ElementRecord* elem = nullptr;
    // Only meaningful when `has_filters`; `heading.where()` has an empty list.
    CowVec<FieldFilter> filters;
    bool has_filters = false;
};
struct LocationSelector {
    Location location;
};
struct LabelSelector {
    Label label;
};
struct RegexSelector {
    str::Regex regex;
};
struct CanSelector {
    CapabilityId capability = nullptr;
};
struct OrSelector {
    CowVec<Selector> members;
};
struct AndSelector {
    CowVec<Selector> members;
};
// Matches of `selector()` before the first match of `end()`.
struct BeforeSelector {
    CowVec<Selector> parts;  // selector, end
    bool inclusive = true;
    const Selector& selector() const noexcept;
    const Selector& end() const noexcept;
};
// Matches of `selector()` after the first match of `start()`.
struct AfterSelector {
    CowVec<Selector> parts;  // selector, start
    bool inclusive = true;
    const Selector& selector() const noexcept;
    const Selector& start() const noexcept;
};
// Matches of `selector()` inside an element matching `ancestor()`.
struct WithinSelector {
    CowVec<Selector> parts;  // selector, ancestor
    const Selector& selector() const noexcept;
    const Selector& ancestor() const noexcept;
};

class Selector {
public:
    using Data = std::variant<ElemSelector, LocationSelector, LabelSelector, RegexSelector, CanSelector,
                              OrSelector, AndSelector, BeforeSelector, AfterSelector, WithinSelector>;

    static Selector elem(const ElementRecord& elem) { return Selector(ElemSelector{&elem, {}, false}); }
    // Selectors held in the filter values count towards the depth.
    static Selector elem_where(const ElementRecord& elem, CowVec<FieldFilter> filters);
    static Selector location(Location loc) { return Selector(LocationSelector{loc}); }
    static Selector label(Label label) { return Selector(LabelSelector{label}); }
    static Selector regex(str::Regex regex) { return Selector(RegexSelector{std::move(regex)}); }
    static Selector can(CapabilityId capability) { return Selector(CanSelector{capability}); }
    // The compound kinds; each fails past kMaxSelectorDepth.
    static HintedResult<Selector> or_of(CowVec<Selector> members);
    static HintedResult<Selector> and_of(CowVec<Selector> members);
    static HintedResult<Selector> before(Selector selector, Selector end, bool inclusive);
    static HintedResult<Selector> after(Selector selector, Selector start, bool inclusive);
    static HintedResult<Selector> within(Selector selector, Selector ancestor);

    SelectorKind kind() const noexcept { return static_cast<SelectorKind>(data_.index()); }
    const Data& data() const noexcept { return data_; }
    template <class K>
    const K* get_if() const noexcept {
        return std::get_if<K>(&data_);
    }
    // 1 for the simple kinds; one more than the deepest part for compounds.
    std::size_t depth() const noexcept { return depth_; }

    // The structural hash (see selector_hash), computed once per value.
    morla_utils::Hash128 hash128() const;
    // Feeds hash128(): a memo key or a recorded read hashes it once.
    void hash_into(morla_utils::Hasher& h) const;
    friend bool operator==(const Selector& a, const Selector& b);

private:
    explicit Selector(Data data, std::uint32_t depth = 1) noexcept : data_(std::move(data)), depth_(depth) {}

    Data data_;
    std::uint32_t depth_ = 1;
    // Filled on first use, carried along by copies; selectors are shared
    // across threads.
    morla_utils::LazyHash128 hash_;
};

inline const Selector& BeforeSelector::selector() const noexcept { return parts[0]; }
inline const Selector& BeforeSelector::end() const noexcept { return parts[1]; }
inline const Selector& AfterSelector::selector() const noexcept { return parts[0]; }
inline const Selector& AfterSelector::start() const noexcept { return parts[1]; }
inline const Selector& WithinSelector::selector() const noexcept { return parts[0]; }
inline const Selector& WithinSelector::ancestor() const noexcept { return parts[1]; }

// A selector that passed selector_check_locatable.
using LocatableSelector = Selector;

// ---- conversions from values ----------------------------------------------

// A selector, string, symbol, element function (or type), label, regex or
// location as a selector; anything else the cast error naming string,
// function, label, regex, location and selector.
HintedResult<Selector> selector_from_value(Value value);
// Matches the text literally: "text selector is empty" for no text.
HintedResult<Selector> text_selector_new(std::string_view text);
// "regex selector is empty", "regex matches empty text".
HintedResult<Selector> regex_selector_new(str::Regex regex);
// As selector_from_value, then selector_check_locatable; other values give
// the cast error naming label, function, location and selector.
HintedResult<Selector> locatable_selector_from_value(Value value);
// As selector_from_value, then selector_check_showable at the top level;
// other values give the cast error naming symbol, string, label, function,
// regex and selector.
HintedResult<Selector> showable_selector_from_value(Value value);

// Whether the introspector can locate what the selector matches; the message
// when not ("{elem} is not locatable", "text is not locatable", ...).
diag::StrResult<void> selector_check_locatable(const Selector& selector);
// Whether a show rule may use the selector (`nested`: inside `or`/`and`).
HintedResult<void> selector_check_showable(const Selector& selector, bool nested);

// The selector a `selector` value holds, or null for other values.
const Selector* selector_of_value(const Value& v) noexcept;
// The language's `selector` value holding it.
Value selector_value(Selector selector);

// ---- operations -------------------------------------------------------------

// Whether one element matches. Field filters read the value set on the
// element, or the value resolved through `chain` when one is given. The
// ordering and text kinds never match here.
bool selector_matches(const Selector& selector, const Content& content, const styles::StyleChain* chain);
// Same kind and equal parts; regexes by pattern text.
bool selector_eq(const Selector& a, const Selector& b);
// The kind, then its parts (element identity, filters, pattern, members).
void selector_hash(const Selector& selector, morla_utils::Hasher& h);
morla_utils::Hash128 selector_hash128(const Selector& selector);
// The representation of the language ("heading.where(level: 1)").
CompactStr selector_repr(const Selector& selector);

// ---- what the casts accept (their members are in args.hpp) ----------------------

// Whether the value is of a kind the locatable and showable casts admit
// (strings and symbols only with `strings`).
bool selector_admits(const Value& v, bool strings) noexcept;
cast::AcceptedTypes selector_accepted();
cast::AcceptedTypes locatable_selector_accepted();
cast::AcceptedTypes showable_selector_accepted();

// ---- the `selector` type --------------------------------------------------------

extern const native::NativeFuncRecord kSelectorConstruct, kSelectorOr, kSelectorAnd, kSelectorBefore,
    kSelectorAfter, kSelectorWithin;

const native::NativeFuncRecord* constructor_record();
// `or`, `and`, `before`, `after`, `within`.
scope::Scope selector_scope();

}  // namespace morla_library::foundations::selector
