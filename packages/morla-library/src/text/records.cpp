// Equality, hashing and debug forms of the text style records.
#include "morla_library/text/records.hpp"

#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/layout/dir.hpp"

namespace morla_library::text {

namespace {

bool opt_abs_eq(const std::optional<Abs>& a, const std::optional<Abs>& b) { return a == b; }

// Two absent strokes count as equal. The presence check comes first, so once it passes an empty a
// means b is empty too, and both dereferences happen only when both hold a stroke.
bool opt_stroke_eq(const std::optional<visualize::Stroke>& a, const std::optional<visualize::Stroke>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || visualize::stroke_eq(*a, *b);
}

// Compares the alternative first, then that alternative's fields. The index check is what lets
// each std::get on b succeed without a test of its own.
bool line_eq(const DecorationLine& a, const DecorationLine& b) {
    if (a.index() != b.index()) return false;
    if (const auto* x = std::get_if<UnderlineLine>(&a)) {
        const auto& y = std::get<UnderlineLine>(b);
        return visualize::stroke_eq(x->stroke, y.stroke) && opt_abs_eq(x->offset, y.offset) &&
               x->evade == y.evade && x->background == y.background;
    }
    if (const auto* x = std::get_if<StrikethroughLine>(&a)) {
        const auto& y = std::get<StrikethroughLine>(b);
        return visualize::stroke_eq(x->stroke, y.stroke) && opt_abs_eq(x->offset, y.offset) &&
               x->background == y.background;
    }
    if (const auto* x = std::get_if<OverlineLine>(&a)) {
        const auto& y = std::get<OverlineLine>(b);
        return visualize::stroke_eq(x->stroke, y.stroke) && opt_abs_eq(x->offset, y.offset) &&
               x->evade == y.evade && x->background == y.background;
    }
    // Highlight is the fall-through case. A new alternative of the variant needs its own branch
    // above, otherwise std::get throws std::bad_variant_access here.
    const auto& x = std::get<HighlightLine>(a);
    const auto& y = std::get<HighlightLine>(b);
    if (x.fill.has_value() != y.fill.has_value()) return false;
    if (x.fill && !visualize::paint_eq(*x.fill, *y.fill)) return false;
    return opt_stroke_eq(x.stroke.left, y.stroke.left) && opt_stroke_eq(x.stroke.top, y.stroke.top) &&
           opt_stroke_eq(x.stroke.right, y.stroke.right) && opt_stroke_eq(x.stroke.bottom, y.stroke.bottom) &&
           x.top_edge == y.top_edge && x.bottom_edge == y.bottom_edge && x.radius == y.radius;
}

// The presence marker keeps an absent offset apart from a present one of zero length: the first
// writes only 0, the second writes 1 and then the length.
void hash_opt_abs(const std::optional<Abs>& a, morla_utils::Hasher& h) {
    h.write_usize(a ? 1 : 0);
    if (a) a->hash_into(h);
}

void hash_opt_stroke(const std::optional<visualize::Stroke>& s, morla_utils::Hasher& h) {
    h.write_usize(s ? 1 : 0);
    if (s) visualize::stroke_hash(*s, h);
}

// Feeds the fields that line_eq compares. The two must change together: hashing a field that
// equality ignores would let equal lines get different hashes. The index goes in first because an
// underline and an overline can otherwise carry identical fields.
void hash_line(const DecorationLine& l, morla_utils::Hasher& h) {
    h.write_variant(l.index());
    if (const auto* x = std::get_if<UnderlineLine>(&l)) {
        visualize::stroke_hash(x->stroke, h);
        hash_opt_abs(x->offset, h);
        h.write_bool(x->evade);
        h.write_bool(x->background);
    } else if (const auto* x = std::get_if<StrikethroughLine>(&l)) {
        visualize::stroke_hash(x->stroke, h);
        hash_opt_abs(x->offset, h);
        h.write_bool(x->background);
    } else if (const auto* x = std::get_if<OverlineLine>(&l)) {
        visualize::stroke_hash(x->stroke, h);
        hash_opt_abs(x->offset, h);
        h.write_bool(x->evade);
        h.write_bool(x->background);
    } else {
        const auto& y = std::get<HighlightLine>(l);
        h.write_usize(y.fill ? 1 : 0);
        if (y.fill) visualize::paint_hash(*y.fill, h);
        // Each side writes its own marker in a fixed order, so the position of a stroke counts: a
        // stroke on the left only gives 1, stroke, 0, 0, 0, while one on the top only gives 0, 1,
        // stroke, 0, 0.
        for (const auto* s : {&y.stroke.left, &y.stroke.top, &y.stroke.right, &y.stroke.bottom})
            hash_opt_stroke(*s, h);
        foundations::field_value::field_hash(y.top_edge, h);
        foundations::field_value::field_hash(y.bottom_edge, h);
        // Equality compares the radius as a whole; the hash takes it corner by corner, in this
        // fixed order.
        for (const auto* r :
             {&y.radius.top_left, &y.radius.top_right, &y.radius.bottom_right, &y.radius.bottom_left}) {
            r->hash_into(h);
        }
    }
}

// Read by variant index in decoration_debug, so the order must follow the alternatives of
// DecorationLine. A new alternative needs an entry, or the lookup runs past the end of the array.
constexpr std::string_view kLineNames[] = {"Underline", "Strikethrough", "Overline", "Highlight"};

}  // namespace

bool decoration_eq(const Decoration& a, const Decoration& b) {
    return line_eq(a.line, b.line) && a.extent == b.extent;
}

void decoration_hash(const Decoration& d, morla_utils::Hasher& h) {
    hash_line(d.line, h);
    d.extent.hash_into(h);
}

// Prints only the kind and the extent. Decorations that differ in stroke, offset or fill can give
// the same text, so it can't stand in for decoration_eq.
std::string decoration_debug(const Decoration& d) {
    std::string out(kLineNames[d.line.index()]);
    out += "(extent: ";
    out += foundations::repr::length_repr(layout::Length::from_abs(d.extent));
    out += ")";
    return out;
}

}  // namespace morla_library::text

namespace morla_library::foundations::field_value {

// Each decoration becomes its debug string, in list order. The conversion loses the line's details
// and can't be reversed from the strings.
Value FieldValue<text::Decorations>::into_value(const text::Decorations& d) {
    Array items;
    for (const text::Decoration& x : d)
        items.push_back(Value::from_str(std::string_view(text::decoration_debug(x))));
    return Value::from_array(std::move(items));
}

bool FieldValue<text::Decorations>::equals(const text::Decorations& a, const text::Decorations& b) {
    // The size check also keeps b[i] in range below. Order matters: the same decorations in
    // another order are unequal.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!text::decoration_eq(a[i], b[i])) return false;
    }
    return true;
}

void FieldValue<text::Decorations>::hash(const text::Decorations& d, morla_utils::Hasher& h) {
    // The length goes in first, so an empty list still contributes a 0 and a list's end is marked
    // when more data follows in the same hasher.
    h.write_usize(d.size());
    for (const text::Decoration& x : d) text::decoration_hash(x, h);
}

void FieldValue<text::Decorations>::debug(const text::Decorations& d, std::string& out) {
    out += "[";
    for (std::size_t i = 0; i < d.size(); ++i) {
        if (i > 0) out += ", ";
        out += text::decoration_debug(d[i]);
    }
    out += "]";
}

Value FieldValue<text::ShiftSettings>::into_value(const text::ShiftSettings& s) {
    dict::Dict d;
    d.insert(Str("typographic"), Value::from_bool(s.typographic));
    // An automatic shift or size stays auto in the dictionary instead of becoming a number, so a
    // reader can tell it from an explicit 0.
    d.insert(Str("shift"), s.shift.is_auto() ? Value::auto_() : Value::from_float(s.shift.get()));
    d.insert(Str("size"), s.size.is_auto() ? Value::auto_() : Value::from_float(s.size.get()));
    d.insert(Str("kind"), Value::from_str(s.kind == text::ShiftKind::Sub ? "sub" : "super"));
    return Value::from_dict(std::move(d));
}

void FieldValue<text::ShiftSettings>::hash(const text::ShiftSettings& s, morla_utils::Hasher& h) {
    h.write_bool(s.typographic);
    field_hash(s.shift, h);
    field_hash(s.size, h);
    h.write_variant(static_cast<std::size_t>(s.kind));
}

}  // namespace morla_library::foundations::field_value
