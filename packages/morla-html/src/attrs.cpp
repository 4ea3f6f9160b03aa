// Attribute lists, their fold and dictionary form, and CSS declarations.
#include "morla_html/attrs.hpp"

#include <algorithm>
#include <unordered_set>

#include "morla_html/css/encode.hpp"
#include "morla_library/foundations/collections/dict.hpp"

namespace morla_html {

namespace fnd = morla_library::foundations;

// Looks up, compares, merges and hashes attribute lists and CSS property lists, and turns both
// into dictionary values. Attributes sit in the order they were added and are found by a linear
// scan on the interned name, while properties are kept sorted by the bytes of their name so that
// binary search works. Equality and hashing walk the stored order, so two attribute lists with the
// same pairs in a different order are unequal, whereas properties with distinct names come out
// alike in whatever order they were pushed.
const CompactStr* HtmlAttrs::get(PicoStr name) const noexcept {
    for (const Attr& a : items_)
        if (a.name == name) return &a.value;
    return nullptr;
}

bool operator==(const HtmlAttrs& a, const HtmlAttrs& b) noexcept {
    // The sizes have to match before the loop, which indexes b by the size of a.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].value.view() != b[i].value.view()) return false;
    return true;
}

namespace {

// Up to this many names a linear scan beats hashing.
constexpr std::size_t kLinearFold = 32;

}  // namespace

// Merges two lists with inner taking precedence: its items stay in front, and an outer item is
// appended only if its name is not held yet. Inner {a=1} and outer {a=2, b=3} give {a=1, b=3}.
// When one list is empty the other is returned unchanged.
HtmlAttrs attrs_fold(HtmlAttrs inner, const HtmlAttrs& outer) {
    if (outer.empty()) return inner;
    if (inner.empty()) return outer;
    CowVec<Attr>& items = inner.items_mut();
    if (items.size() + outer.size() <= kLinearFold) {
        for (const Attr& a : outer) {
            // items grows while the loop runs, so the scan also sees names just appended from
            // outer. A name repeated in outer is thus added once, as with the set in the longer
            // branch.
            const bool held =
                std::any_of(items.begin(), items.end(), [&](const Attr& x) { return x.name == a.name; });
            if (!held) items.push_back(a);
        }
        return inner;
    }
    // Many names (a set rule with thousands of attributes): a set of the
    // names held keeps the fold linear.
    std::unordered_set<PicoStr> held;
    held.reserve(items.size() + outer.size());
    for (const Attr& a : items) held.insert(a.name);
    for (const Attr& a : outer)
        if (held.insert(a.name).second) items.push_back(a);
    return inner;
}

fnd::Value attrs_to_dict(const HtmlAttrs& attrs) {
    fnd::dict::DictMap map;
    map.reserve(attrs.size());
    for (const Attr& a : attrs)
        map.insert(CompactStr(morla_utils::pico::pico_resolve(a.name).view()), fnd::Value::from_str(a.value));
    return fnd::Value::from_dict(fnd::dict::Dict(std::move(map)));
}

namespace {

// Bytes over the shorter length, then the shorter first: the order of
// std::string_view.
const Property* find_property(const CowVec<Property>& items, std::string_view name) noexcept {
    const Property* it = std::lower_bound(items.begin(), items.end(), name,
                                          [](const Property& p, std::string_view n) { return p.name < n; });
    // lower_bound may stop at a different, larger name, hence the equality test.
    return it != items.end() && it->name == name ? it : nullptr;
}

}  // namespace

void Properties::push_rel_length(std::string_view name, const morla_library::layout::Rel& rel) {
    CompactStr text;
    css::write_rel_length(text, rel);
    push(name, std::move(text));
}

// Inserting at the lower bound keeps items_ sorted with one entry per name, which find_property
// relies on. A name already present gets the new value, so the last push wins.
void Properties::push(std::string_view name, CompactStr value) {
    const Property* it = std::lower_bound(items_.begin(), items_.end(), name,
                                          [](const Property& p, std::string_view n) { return p.name < n; });
    // An index stays usable after make_mut, while an iterator would not if the items are copied
    // for the write.
    const std::size_t at = static_cast<std::size_t>(it - items_.begin());
    if (it != items_.end() && it->name == name) {
        items_.make_mut()[at].value = std::move(value);
        return;
    }
    items_.insert(at, Property{name, std::move(value)});
}

const CompactStr* Properties::get(std::string_view name) const noexcept {
    const Property* p = find_property(items_, name);
    return p ? &p->value : nullptr;
}

bool operator==(const Properties& a, const Properties& b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a.items_[i].name != b.items_[i].name || a.items_[i].value.view() != b.items_[i].value.view())
            return false;
    return true;
}

}  // namespace morla_html

namespace morla_library::foundations::field_value {

void FieldValue<morla_html::HtmlAttrs>::hash(const morla_html::HtmlAttrs& v, morla_utils::Hasher& h) {
    h.write_u64(v.size());
    for (const morla_html::Attr& a : v) {
        // The text of the name is hashed rather than its interned handle, so the hash depends on
        // the spelling alone.
        h.write_str(morla_utils::pico::pico_resolve(a.name).view());
        h.write_str(a.value.view());
    }
}

Value FieldValue<morla_html::Properties>::into_value(const morla_html::Properties& v) {
    dict::DictMap map;
    map.reserve(v.size());
    for (const morla_html::Property& p : v) map.insert(CompactStr(p.name), Value::from_str(p.value));
    return Value::from_dict(dict::Dict(std::move(map)));
}

void FieldValue<morla_html::Properties>::hash(const morla_html::Properties& v, morla_utils::Hasher& h) {
    h.write_u64(v.size());
    for (const morla_html::Property& p : v) {
        h.write_str(p.name);
        h.write_str(p.value.view());
    }
}

}  // namespace morla_library::foundations::field_value
