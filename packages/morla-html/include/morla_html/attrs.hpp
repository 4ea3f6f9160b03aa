#pragma once
// Attribute lists and inline CSS declarations of HTML elements.
#include <string_view>
#include <utility>

#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/cow_vec.hpp"
#include "morla_utils/hash.hpp"
#include "morla_utils/pico.hpp"

namespace morla_html {

using morla_utils::CompactStr;
using morla_utils::CowVec;
using morla_utils::pico::PicoStr;

struct Attr {
    PicoStr name;
    CompactStr value;
};

// Attributes in insertion order.
class HtmlAttrs {
public:
    HtmlAttrs() noexcept = default;
    HtmlAttrs(std::initializer_list<Attr> items) : items_(items) {}

    std::size_t size() const noexcept { return items_.size(); }
    bool empty() const noexcept { return items_.empty(); }
    const Attr* begin() const noexcept { return items_.begin(); }
    const Attr* end() const noexcept { return items_.end(); }
    const Attr& operator[](std::size_t i) const noexcept { return items_[i]; }
    void reserve(std::size_t n) { items_.reserve(n); }
    void push(PicoStr name, CompactStr value) { items_.push_back(Attr{name, std::move(value)}); }
    // The value of the first attribute of that name, or null.
    const CompactStr* get(PicoStr name) const noexcept;
    bool is_unique() const noexcept { return items_.is_unique(); }
    CowVec<Attr>& items_mut() noexcept { return items_; }

    friend bool operator==(const HtmlAttrs& a, const HtmlAttrs& b) noexcept;

private:
    CowVec<Attr> items_;
};

// The inner list's attributes in order, then those of the outer list whose
// names the result does not hold yet.
HtmlAttrs attrs_fold(HtmlAttrs inner, const HtmlAttrs& outer);

// The list as a dictionary: names in order of first appearance, each with
// its last value.
morla_library::foundations::Value attrs_to_dict(const HtmlAttrs& attrs);

// One inline CSS declaration; names are static texts.
struct Property {
    std::string_view name;
    CompactStr value;
};

// Declarations kept sorted by name; a name put twice keeps the newer value.
class Properties {
public:
    std::size_t size() const noexcept { return items_.size(); }
    bool empty() const noexcept { return items_.empty(); }
    const Property* begin() const noexcept { return items_.begin(); }
    const Property* end() const noexcept { return items_.end(); }
    void push(std::string_view name, CompactStr value);
    void push_str(std::string_view name, std::string_view value) { push(name, CompactStr(value)); }
    // The relative length as CSS text.
    void push_rel_length(std::string_view name, const morla_library::layout::Rel& rel);
    const CompactStr* get(std::string_view name) const noexcept;

    friend bool operator==(const Properties& a, const Properties& b) noexcept;

private:
    CowVec<Property> items_;
};

}  // namespace morla_html

namespace morla_library::foundations::field_value {

template <>
struct FieldValue<morla_html::HtmlAttrs> {
    static Value into_value(const morla_html::HtmlAttrs& v) { return morla_html::attrs_to_dict(v); }
    static bool equals(const morla_html::HtmlAttrs& a, const morla_html::HtmlAttrs& b) { return a == b; }
    static void hash(const morla_html::HtmlAttrs& v, morla_utils::Hasher& h);
};

template <>
struct FieldValue<morla_html::Properties> {
    static Value into_value(const morla_html::Properties& v);
    static bool equals(const morla_html::Properties& a, const morla_html::Properties& b) { return a == b; }
    static void hash(const morla_html::Properties& v, morla_utils::Hasher& h);
};

}  // namespace morla_library::foundations::field_value
