// The matrix, vector and cases elements, their delimiters and the
// matrix's augmentation lines.
#include "morla_library/math/matrix.hpp"

#include <string>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/collections/array.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/str/str_methods.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/layout/sides.hpp"
#include "morla_library/visualize/stroke.hpp"
#include "morla_syntax/math_class.hpp"
#include "morla_utils/utf8.hpp"

// Defines the matrix, vector and cases elements and converts between script values and their
// delimiters and augmentation lines. A delimiter value goes through delimiter_from_value, which
// checks the character, and delimiter_pair_from_value adds the closing side when only one is
// given. MatElem::construct and MatElem::set_rule both read the named settings through
// read_settings; construct then builds the rows from the positional arguments, while set_rule
// turns the settings that were given into style properties. Failures travel back as error results
// through the MORLA_TRY macros, so a failed step ends the conversion at once.
MORLA_DEFINE_ELEMENT(morla_library::math::matrix::MatElem)
MORLA_DEFINE_ELEMENT(morla_library::math::matrix::VecElem)
MORLA_DEFINE_ELEMENT(morla_library::math::matrix::CasesElem)

namespace morla_library::math::matrix {

namespace fnd = foundations;
namespace cast = fnd::cast;
namespace ty = fnd::ty;
using diag::HintedString;
using fnd::Str;
using fnd::ValueKind;
using morla_syntax::MathClass;
using morla_utils::CompactStr;
using morla_utils::err;

// ---- delimiters ---------------------------------------------------------------------

bool is_valid_delimiter(char32_t c) noexcept {
    // The two lists take precedence over the character's math class: the first group is refused
    // and the second accepted without a lookup.
    switch (c) {
        case U'.':
        case U'/':
        case U':':
        case 0x060C:
        case 0x214B:
        case 0x22A5:
        case 0x22EE:
        case 0x22EF:
        case 0x22F0:
        case 0x22F1:
        case 0x27C7:
            return false;
        case 0x23B0:
        case 0x23B1:
        case 0x27C5:
        case 0x27C6:
            return true;
        default:
            break;
    }
    // A character without a math class gives an empty optional, which equals none of the three
    // classes, so it is refused.
    const std::optional<MathClass> cls = morla_syntax::math_class::math_class(c);
    return cls == MathClass::Opening || cls == MathClass::Closing || cls == MathClass::Fence;
}

// Finds the partner of a delimiter in either direction: an opening one gives its closer and a
// closing one its opener. Most of the work rests on Unicode placing such pairs next to each other,
// as with `(` at U+0028 and `)` at U+0029.
Delimiter matching_closer(Delimiter c) noexcept {
    if (!c) return std::nullopt;
    // Keeps the result a valid Unicode scalar value. Stepping up from U+D7FF, for example, would
    // land on the surrogate U+D800 and gives no delimiter instead.
    const auto neighbour = [](char32_t n) -> Delimiter {
        if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
        return n;
    };
    // Square and curly brackets lie two code points apart, so a step of one would miss: U+005B
    // plus one is the backslash, not `]`.
    switch (*c) {
        case U'[':
            return U']';
        case U']':
            return U'[';
        case U'{':
            return U'}';
        case U'}':
            return U'{';
        // These pairs are adjacent, but they are stepped by hand because is_valid_delimiter also
        // accepts them without regard to their class.
        case 0x23B0:
        case 0x27C5:
            return *c + 1;
        case 0x23B1:
        case 0x27C6:
            return *c - 1;
        default:
            break;
    }
    const std::optional<MathClass> cls = morla_syntax::math_class::math_class(*c);
    if (cls == MathClass::Opening) return neighbour(*c + 1);
    // Zero has no predecessor, and subtracting from it would wrap around in the unsigned type.
    if (cls == MathClass::Closing) return *c == 0 ? Delimiter() : neighbour(*c - 1);
    // Whatever neither opens nor closes is its own partner, so `|` is matched by `|`.
    return c;
}

namespace {

// The gate for characters given by the user, used by both the symbol and the string branch of
// delimiter_from_value.
HintedResult<Delimiter> checked(char32_t c) {
    if (is_valid_delimiter(c)) return Delimiter(c);
    // Four bytes hold the longest UTF-8 encoding of a code point. The buffer has no terminator, so
    // the text is appended with its length.
    char buf[4];
    const std::size_t n = morla_utils::utf8::encode(c, buf);
    std::string msg = "invalid delimiter: \"";
    msg.append(buf, n);
    msg += '"';
    return err(HintedString(CompactStr(msg)));
}

cast::AcceptedTypes delimiter_accepted() {
    return cast::accepted_types_of({&ty::kNoneType, &ty::kSymbolType, &ty::kStrType});
}

// The reverse of delimiter_from_value for one side: a missing delimiter becomes none, any other a
// string of one character.
Value char_value(Delimiter c) {
    if (!c) return Value::none();
    char buf[4];
    const std::size_t n = morla_utils::utf8::encode(*c, buf);
    return Value::from_str(std::string_view(buf, n));
}

}  // namespace

HintedResult<Delimiter> delimiter_from_value(Value v) {
    if (v.is_none()) return Delimiter();
    if (v.is(ValueKind::Symbol)) {
        const std::string_view text = fnd::symbol::symbol_text(v.as_symbol());
        std::size_t len = 0;
        // decode reports in `len` how many bytes the first code point takes. If that is not the
        // whole text, more code points follow and the symbol is refused. The empty text is handled
        // separately since there is nothing to decode.
        const char32_t c = text.empty() ? 0 : morla_utils::utf8::decode(text, 0, len);
        if (text.empty() || len != text.size()) {
            return err(HintedString(CompactStr("expected a single-codepoint symbol")));
        }
        return checked(c);
    }
    if (v.is(ValueKind::Str)) {
        MORLA_TRY_ASSIGN(char32_t c, fnd::str::char_from_value(std::move(v)));
        return checked(c);
    }
    // `v` is moved from only in a branch that returns, so it is still intact for the error
    // message.
    return err(cast::expected_found_error(delimiter_accepted(), v));
}

// An array sets both sides independently, so ("[", none) opens without closing. A single value
// sets the opening side and derives the other: "[" gives `[` and `]`, and none gives no delimiter
// on either side.
HintedResult<DelimiterPair> delimiter_pair_from_value(Value v) {
    if (v.is(ValueKind::Array)) {
        fnd::Array items = std::move(v.as_array());
        if (items.size() != 2) {
            return err(
                HintedString(CompactStr("expected 2 delimiters, found " + std::to_string(items.size()))));
        }
        MORLA_TRY_ASSIGN(Delimiter open, delimiter_from_value(items[0]));
        MORLA_TRY_ASSIGN(Delimiter close, delimiter_from_value(items[1]));
        return DelimiterPair{open, close};
    }
    // The kinds are tested before delimiter_from_value is called, so that a wrong type is reported
    // against what a pair accepts and not against the shorter list for a single delimiter.
    if (v.is_none() || v.is(ValueKind::Symbol) || v.is(ValueKind::Str)) {
        MORLA_TRY_ASSIGN(Delimiter open, delimiter_from_value(std::move(v)));
        return DelimiterPair{open, matching_closer(open)};
    }
    return err(cast::expected_found_error(fnd::args::DelimiterPairCast::input(), v));
}

// Writes both sides out even when the closer could be derived, so reading the array back does not
// depend on matching_closer.
Value delimiter_pair_to_value(const DelimiterPair& d) {
    return Value::from_array(fnd::Array{char_value(d.open), char_value(d.close)});
}

// ---- augmentation ---------------------------------------------------------------------

AugmentOffsets::AugmentOffsets(std::initializer_list<std::int64_t> items) {
    for (std::int64_t v : items) push_back(v);
}

// A single offset lives in first_ without touching rest_. When the second one arrives, the first
// is copied over, so from two offsets on rest_ holds the complete list. Pushing 3, 5 and 7 gives
// first_ = 3, then rest_ = {3, 5}, then {3, 5, 7}.
void AugmentOffsets::push_back(std::int64_t v) {
    if (size_ == 0) {
        first_ = v;
    } else {
        if (size_ == 1) rest_.push_back(first_);
        rest_.push_back(v);
    }
    ++size_;
}

// Compares the views and so does not depend on which storage holds the offsets. The form of
// std::equal with four iterators also covers lists of different length.
bool operator==(const AugmentOffsets& a, const AugmentOffsets& b) noexcept {
    const auto x = a.view();
    const auto y = b.view();
    return std::equal(x.begin(), x.end(), y.begin(), y.end());
}

bool augment_eq(const Augment& a, const Augment& b) {
    if (!(a.hline == b.hline) || !(a.vline == b.vline)) return false;
    // Two missing strokes are equal, a missing and a given one are not; only when both exist are
    // they compared.
    if (!a.stroke || !b.stroke) return a.stroke.has_value() == b.stroke.has_value();
    return visualize::stroke_eq(*a.stroke, *b.stroke);
}

namespace {

// Accepts one integer or an array of integers. An empty array gives no offsets, and the first item
// that is not an integer ends the conversion with an error about that item.
HintedResult<AugmentOffsets> offsets_from_value(Value v) {
    if (v.is(ValueKind::Int)) return AugmentOffsets{v.as_int()};
    if (!v.is(ValueKind::Array))
        return err(cast::expected_found_error(cast::accepted_types_of({&ty::kIntType, &ty::kArrayType}), v));
    AugmentOffsets out;
    for (const Value& item : v.as_array()) {
        if (!item.is(ValueKind::Int)) return err(cast::expected_found_type(ty::kIntType, item));
        out.push_back(item.as_int());
    }
    return out;
}

HintedResult<visualize::Stroke> stroke_from_value(Value v) {
    // None is turned away beforehand because the result is dereferenced below and so has to hold a
    // stroke.
    if (v.is_none()) return err(cast::expected_found_type(ty::kStrokeType, v));
    MORLA_TRY_ASSIGN(std::optional<visualize::Stroke> s, visualize::optional_stroke_from_value(std::move(v)));
    return std::move(*s);
}

Value offsets_value(const AugmentOffsets& o) {
    fnd::Array out;
    out.reserve(o.size());
    for (std::int64_t v : o.view()) out.push_back(Value::from_int(v));
    return Value::from_array(std::move(out));
}

}  // namespace

// A bare integer is shorthand for one vertical line at that offset with no stroke given. In a
// dictionary, a missing key leaves its part at the default: no lines, or no stroke.
HintedResult<Augment> augment_from_value(Value v) {
    if (v.is(ValueKind::Int)) return Augment{{}, AugmentOffsets{v.as_int()}, std::nullopt};
    if (!v.is(ValueKind::Dict)) {
        return err(cast::expected_found_error(cast::accepted_types_of({&ty::kIntType, &ty::kDictType}), v));
    }
    fnd::Dict d = std::move(v.as_dict());
    Augment out;
    if (std::optional<Value> x = d.remove("hline")) {
        MORLA_TRY_ASSIGN(out.hline, offsets_from_value(std::move(*x)));
    }
    if (std::optional<Value> x = d.remove("vline")) {
        MORLA_TRY_ASSIGN(out.vline, offsets_from_value(std::move(*x)));
    }
    if (std::optional<Value> x = d.remove("stroke")) {
        MORLA_TRY_ASSIGN(out.stroke, stroke_from_value(std::move(*x)));
    }
    return out;
}

Value augment_to_value(const Augment& a) {
    // Mirrors the shorthand of augment_from_value. A single vertical line at 2 without a stroke is
    // written as 2; with a stroke, a horizontal line or a second vertical line it has to be the
    // full dictionary.
    if (!a.stroke && a.hline.empty() && a.vline.size() == 1) return Value::from_int(a.vline[0]);
    fnd::Dict d;
    d.insert(Str("hline"), offsets_value(a.hline));
    d.insert(Str("vline"), offsets_value(a.vline));
    d.insert(Str("stroke"), a.stroke ? fnd::value_from_dynamic(*a.stroke) : Value::auto_());
    return Value::from_dict(std::move(d));
}

// Only the stroke is combined; the lines are those of the inner value. If the inner one has a line
// at 1 without a stroke and the outer a line at 2 with a red one, the result is a line at 1 in
// red. An inner value that is absent stays absent, whatever the outer one holds.
std::optional<Augment> augment_fold(std::optional<Augment> inner, const std::optional<Augment>& outer) {
    if (!inner || !outer) return inner;
    if (!inner->stroke) {
        inner->stroke = outer->stroke;
    } else if (outer->stroke) {
        inner->stroke = visualize::stroke_fold(std::move(*inner->stroke), *outer->stroke);
    }
    return inner;
}

std::optional<Augment> mat_augment(const MatElem& mat, const fnd::styles::StyleChain& chain) {
    return el::get_resolved<&MatElem::augment>(mat, chain);
}

// ---- the element ---------------------------------------------------------------------

namespace {

// Takes the argument's name from the field table, so `I` must match the position in
// MatElem::kFields. Reordering that table means changing the indices in read_settings and set_rule
// with it.
template <std::size_t I, class C>
diag::SourceResult<std::optional<typename C::Output>> named(fnd::args::Args& args) {
    return fnd::args::take_named<C>(args, std::get<I>(MatElem::kFields).name);
}

// The named settings; `gap` fills the gaps that are not given themselves.
diag::SourceResult<void> read_settings(fnd::args::Args& args, MatElem& e) {
    MORLA_TRY_ASSIGN(e.delim, (named<0, fnd::args::DelimiterPairCast>(args)));
    MORLA_TRY_ASSIGN(e.align, (named<1, foundations::args::HAlignmentCast>(args)));
    MORLA_TRY_ASSIGN(e.augment, (named<2, fnd::args::OptionalAugmentCast>(args)));
    // `gap` is held in a local and not in the element, since it only supplies the two fields
    // below.
    MORLA_TRY_ASSIGN(std::optional<Rel> gap, (named<3, foundations::args::RelCast>(args)));
    MORLA_TRY_ASSIGN(e.row_gap, (named<4, foundations::args::RelCast>(args)));
    MORLA_TRY_ASSIGN(e.column_gap, (named<5, foundations::args::RelCast>(args)));
    // The specific setting wins over the general one: a gap of 1em with a row gap of 2em gives 2em
    // between rows and 1em between columns.
    if (!e.row_gap) e.row_gap = gap;
    if (!e.column_gap) e.column_gap = gap;
    return {};
}

// Moves the values out of the span, so the caller must own them and not need them afterwards.
morla_utils::CowVec<Content> row_of(std::span<Value> items) {
    morla_utils::CowVec<Content> row;
    row.reserve(items.size());
    for (Value& item : items) row.push_back(fnd::value::value_display(std::move(item)));
    return row;
}

// Without an array among the arguments, all values form one row, and no arguments at all give one
// empty row. As soon as one argument is an array, each must be one, and each becomes a row.
diag::SourceResult<morla_utils::CowVec<morla_utils::CowVec<Content>>> rows_from_args(fnd::args::Args& args) {
    MORLA_TRY_ASSIGN(auto values, fnd::args::take_all_positional<fnd::args::SpannedValueCast>(args));
    morla_utils::CowVec<morla_utils::CowVec<Content>> rows;
    bool any_array = false;
    for (const auto& v : values) any_array = any_array || v.v.is(ValueKind::Array);
    if (!any_array) {
        morla_utils::CowVec<Content> row;
        row.reserve(values.size());
        for (auto& v : values) row.push_back(fnd::value::value_display(std::move(v.v)));
        rows.push_back(std::move(row));
        return rows;
    }
    std::size_t widest = 0;
    for (auto& v : values) {
        // The error carries the span of the offending argument and not that of the whole call.
        if (!v.v.is(ValueKind::Array)) {
            return err(
                fnd::args::detail::cast_error_at(v.span, cast::expected_found_type(ty::kArrayType, v.v)));
        }
        fnd::Array items = std::move(v.v.as_array());
        // make_mut gives row_of items it may move from. The array keeps its length when its items
        // are emptied, so its size can still be read on the next line.
        rows.push_back(row_of(items.make_mut()));
        widest = std::max(widest, items.size());
    }
    // Padding makes rows × widest cells, which a few short rows and one
    // long one would blow up far beyond the markup's size.
    if (widest > kMathCellLimit / rows.size()) {
        return err(diag::error_at_span_list(args.span, CompactStr("too many cells in math")));
    }
    // Makes the matrix rectangular: rows of (1) and (2, 3, 4) become (1, empty, empty) and (2, 3,
    // 4).
    for (morla_utils::CowVec<Content>& row : rows.make_mut()) {
        while (row.size() < widest) row.push_back(Content::empty());
    }
    return rows;
}

template <std::size_t I, class T>
void push_if(fnd::styles::Styles& out, std::optional<T>& v) {
    // A setting that was not given produces no property, so the set rule leaves it as it was.
    if (v) out.push(el::property<MatElem, I>(std::move(*v)));
}

}  // namespace

diag::SourceResult<Content> MatElem::construct(engine::Engine&, fnd::args::Args& args) {
    MatElem e;
    MORLA_TRY(read_settings(args, e));
    MORLA_TRY_ASSIGN(e.rows, rows_from_args(args));
    return fnd::content::content_new(std::move(e));
}

// Uses a temporary element only as a place to collect the settings; no rows are read.
diag::SourceResult<fnd::styles::Styles> MatElem::set_rule(engine::Engine&, fnd::args::Args& args) {
    MatElem e;
    MORLA_TRY(read_settings(args, e));
    fnd::styles::Styles out;
    push_if<0>(out, e.delim);
    push_if<1>(out, e.align);
    push_if<2>(out, e.augment);
    // Index 3, the general gap, is left out because read_settings has already spread it over the
    // two fields pushed here.
    push_if<4>(out, e.row_gap);
    push_if<5>(out, e.column_gap);
    return out;
}

}  // namespace morla_library::math::matrix
