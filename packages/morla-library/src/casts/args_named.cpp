// The casts of element types among named parameters: supplements, paints
// and strokes, figure kinds, quotes, image formats, resources, captions,
// numberings, per-cell properties and number alignments.
#include "morla_library/casts.hpp"
#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/args_internal.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/value/cast_func.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/layout/grid/per_cell.hpp"
#include "morla_library/layout/sides.hpp"
#include "morla_library/loading/loaders.hpp"
#include "morla_library/math/matrix.hpp"
#include "morla_library/model/bibliography/styles.hpp"
#include "morla_library/model/figure.hpp"
#include "morla_library/model/numbering.hpp"
#include "morla_library/model/reference.hpp"
#include "morla_library/text/smartquote_elem.hpp"
#include "morla_library/visualize/image_format.hpp"
#include "morla_library/visualize/paint.hpp"
#include "morla_library/visualize/stroke.hpp"

namespace morla_library::foundations::args {

namespace {

using cast::AcceptedTypes;
using morla_utils::err;

// Wraps a single type record for casts that accept just one type, such as the two number
// alignments at the end of the file.
AcceptedTypes one(const ty::TypeRecord& t) { return AcceptedTypes::of_type(t); }

using internal::kFuncKinds;
using internal::kPaintKinds;

// A stroke has no value kind of its own and travels as a dynamic payload. The kind is tested first
// because as_dynamic() is meant for values of kind Dyn; the downcast then tells a stroke from
// other payloads.
bool is_stroke_value(const Value& v) noexcept {
    return v.is(ValueKind::Dyn) && v.as_dynamic().downcast<visualize::Stroke>() != nullptr;
}

// The part of an alignment, written alone (for the number-alignment
// messages).
std::string h_part(layout::HAlignment h) { return std::string(layout::h_alignment_name(h)); }
std::string v_part(layout::VAlignment v) { return std::string(layout::v_alignment_name(v)); }

// The message names one component of an alignment, not the whole. When the vertical part of a
// two-axis alignment is refused, the text after "found" is that vertical part alone.
HintedString expected_alignment(std::string_view expected, const std::string& found) {
    return HintedString(diag::concat({"expected ", expected, ", found ", found}));
}

}  // namespace

// Gives one of three outcomes: auto, custom with an empty optional for an explicit none, or custom
// with a supplement built from content or a function.
HintedResult<SupplementCast::Output> SupplementCast::cast(Value&& v) {
    using model::reference::Supplement;
    if (v.is_auto()) return Output::auto_();
    // An explicit none is kept apart from auto here. Were it folded into auto, a caller could no
    // longer tell a supplement that was switched off from one left to the default.
    if (v.is_none()) return Output::custom(std::nullopt);
    if (!admits(v)) return err(cast::expected_found_error(input(), v));
    MORLA_TRY_ASSIGN(cast::ContentOrFunc c, cast::content_or_func_from_value(std::move(v)));
    // get_if leaves the variant untouched when it holds no content, so the next line can still
    // move the function out. That std::get relies on Content and Func being the two alternatives;
    // with a third it would throw std::bad_variant_access.
    if (Content* content = std::get_if<Content>(&c)) return Output::custom(Supplement(std::move(*content)));
    return Output::custom(Supplement(std::get<Func>(std::move(c))));
}
// Type values pass along with functions and go on to content_or_func_from_value, although input()
// lists the function type and not the type of types.
bool SupplementCast::admits(const Value& v) noexcept {
    return v.is_auto() || cast::is_content_castable(v) || v.is(ValueKind::Func) || v.is(ValueKind::Type);
}
AcceptedTypes SupplementCast::input() {
    return cast::accepted_types_of({&ty::kContentType, &ty::kFuncType, &ty::kNoneType, &ty::kAutoType});
}

// No admits check comes first, unlike in StrokeCast: paint_from_value receives the value whatever
// its kind, and its error is handed on unchanged.
HintedResult<PaintCast::Output> PaintCast::cast(Value&& v) {
    return visualize::paint_from_value(std::move(v));
}
bool PaintCast::admits(const Value& v) noexcept { return visualize::is_paint_value(v); }
AcceptedTypes PaintCast::input() {
    return cast::accepted_types_of({&ty::kColorType, &ty::kGradientType, &ty::kTilingType});
}

// The check up front makes a value of the wrong kind fail with the full list from input(). Errors
// inside an admitted value, such as a dictionary's entries, are left to stroke_from_value.
HintedResult<visualize::Stroke> StrokeCast::cast(Value&& v) {
    if (!admits(v)) return err(cast::expected_found_error(input(), v));
    return visualize::stroke_from_value(std::move(v));
}
// Lengths, paints and dictionaries are recognised by their kind bit alone. A finished stroke needs
// the separate downcast test. A dictionary passes whatever its keys are.
bool StrokeCast::admits(const Value& v) noexcept {
    return v.in_mask(kPaintKinds | kind_bit(ValueKind::Length) | kind_bit(ValueKind::Dict)) ||
           is_stroke_value(v);
}
AcceptedTypes StrokeCast::input() {
    return cast::accepted_types_of({&ty::kLengthType, &ty::kColorType, &ty::kGradientType, &ty::kTilingType,
                                    &ty::kDictType, &ty::kStrokeType});
}

// Accepts none on top of what StrokeCast takes, and puts the resulting stroke behind a shared
// handle.
HintedResult<OptionalSharedStrokeCast::Output> OptionalSharedStrokeCast::cast(Value&& v) {
    if (!admits(v)) return err(cast::expected_found_error(input(), v));
    MORLA_TRY_ASSIGN(std::optional<visualize::Stroke> s, visualize::optional_stroke_from_value(std::move(v)));
    // An empty conversion result stays an empty Output. It must not become a shared default
    // stroke, which would mean a stroke is present.
    if (!s) return Output();
    return Output(layout::SharedStroke(std::move(*s)));
}
// Built on StrokeCast::admits, so a kind added there is admitted here too, and
// optional_stroke_from_value then has to be able to convert it.
bool OptionalSharedStrokeCast::admits(const Value& v) noexcept {
    return v.is_none() || StrokeCast::admits(v);
}
AcceptedTypes OptionalSharedStrokeCast::input() {
    return detail::accepted_then(StrokeCast::input(), ty::kNoneType);
}

// A string becomes the figure kind directly; a function counts if it is an element's function.
// Other values get the type error at the end.
HintedResult<model::figure::FigureKind> FigureKindCast::cast(Value&& v) {
    using model::figure::FigureKind;
    if (v.is(ValueKind::Str)) return FigureKind(std::move(v.as_str()));
    if (v.in_mask(kFuncKinds)) {
        MORLA_TRY_ASSIGN(Func f, func::func_from_value(std::move(v)));
        // admits looks at the value's kind and not at what sort of function it is, so a function
        // that is not an element's gets through admits and is refused here, with a message of its
        // own instead of the type list.
        if (f.kind() != func::FuncKind::Element) return err(HintedString("expected element"));
        // The figure kind is built from the element's record; the function value itself is dropped
        // on return.
        return FigureKind(f.element_record());
    }
    return err(cast::expected_found_error(input(), v));
}
bool FigureKindCast::admits(const Value& v) noexcept { return v.is(ValueKind::Str) || v.in_mask(kFuncKinds); }
AcceptedTypes FigureKindCast::input() { return cast::accepted_types_of({&ty::kFuncType, &ty::kStrType}); }

// Auto returns before the conversion, so smart_quote_dict_from_value is not handed an auto value
// even though admits accepts one.
HintedResult<QuotesCast::Output> QuotesCast::cast(Value&& v) {
    if (v.is_auto()) return Output::auto_();
    if (!admits(v)) return err(cast::expected_found_error(input(), v));
    MORLA_TRY_ASSIGN(text::smartquote::SmartQuoteDict d,
                     text::smartquote::smart_quote_dict_from_value(std::move(v)));
    return Output::custom(std::move(d));
}
// Symbols are admitted although input() does not list them, so the type error speaks of
// dictionary, array, string and auto.
bool QuotesCast::admits(const Value& v) noexcept {
    return v.in_mask(kind_bit(ValueKind::Auto) | kind_bit(ValueKind::Dict) | kind_bit(ValueKind::Array) |
                     kind_bit(ValueKind::Str) | kind_bit(ValueKind::Symbol));
}
AcceptedTypes QuotesCast::input() {
    return cast::accepted_types_of({&ty::kDictType, &ty::kArrayType, &ty::kStrType, &ty::kAutoType});
}

// Tries three routes in turn: a dictionary describes a pixel format, an exchange format name gives
// a raster format too, and a vector format name is stored without the raster wrapper.
HintedResult<visualize::image::ImageFormat> ImageFormatCast::cast(Value&& v) {
    using visualize::image::ImageFormat;
    using visualize::image::RasterFormat;
    if (v.is(ValueKind::Dict)) {
        MORLA_TRY_ASSIGN(elem_casts::PixelFormat pixel, elem_casts::pixel_format_from_dict(std::move(v)));
        return ImageFormat{RasterFormat{pixel}};
    }
    // The question is asked before the value is moved. A name that is no exchange format therefore
    // reaches the vector test intact, and a name neither enum knows reaches the final error, which
    // lists all the choices rather than those of one enum.
    if (enums::enum_admits<enums::ExchangeFormat>(v)) {
        MORLA_TRY_ASSIGN(enums::ExchangeFormat f,
                         enums::enum_from_value<enums::ExchangeFormat>(std::move(v)));
        return ImageFormat{RasterFormat{f}};
    }
    if (enums::enum_admits<enums::VectorFormat>(v)) {
        MORLA_TRY_ASSIGN(enums::VectorFormat f, enums::enum_from_value<enums::VectorFormat>(std::move(v)));
        return ImageFormat{f};
    }
    // No branch above has moved from the value when control gets here, so the message can still
    // describe it.
    return err(cast::expected_found_error(input(), v));
}
bool ImageFormatCast::admits(const Value& v) noexcept {
    return v.is(ValueKind::Dict) || enums::enum_admits<enums::ExchangeFormat>(v) ||
           enums::enum_admits<enums::VectorFormat>(v);
}
// Joins the exchange names, the dictionary type and the vector names into one list, matching the
// three routes of cast.
AcceptedTypes ImageFormatCast::input() {
    AcceptedTypes out = enums::enum_accepted<enums::ExchangeFormat>();
    out = cast::accepted_types_union(std::move(out), one(ty::kDictType));
    return cast::accepted_types_union(std::move(out), enums::enum_accepted<enums::VectorFormat>());
}

// Auto, none and a data source stay three distinct results: auto, custom with an empty optional,
// and custom with the source and the span of its value.
HintedResult<ThemeCast::Output> ThemeCast::cast(Value&& v, Span s) {
    if (v.is_auto()) return Output::auto_();
    if (v.is_none()) return Output::custom(std::nullopt);
    // Refusing here makes the message use this cast's input(), which includes none and auto. Left
    // to DataSourceCast, the error could not mention the two extra choices.
    if (!DataSourceCast::admits(v)) return err(cast::expected_found_error(input(), v));
    MORLA_TRY_ASSIGN(DataInput source, DataSourceCast::cast(std::move(v)));
    return Output::custom(Spanned<DataInput>{std::move(source), s});
}
bool ThemeCast::admits(const Value& v) noexcept {
    return v.is_auto() || v.is_none() || DataSourceCast::admits(v);
}
AcceptedTypes ThemeCast::input() {
    return detail::accepted_then(detail::accepted_then(DataSourceCast::input(), ty::kNoneType),
                                 ty::kAutoType);
}

// Like ThemeCast but without a branch for none: auto is the one special value, and the rest must
// be a data source.
HintedResult<IccCast::Output> IccCast::cast(Value&& v, Span s) {
    if (v.is_auto()) return Output::auto_();
    if (!DataSourceCast::admits(v)) return err(cast::expected_found_error(input(), v));
    MORLA_TRY_ASSIGN(DataInput source, DataSourceCast::cast(std::move(v)));
    return Output::custom(Spanned<DataInput>{std::move(source), s});
}
bool IccCast::admits(const Value& v) noexcept { return v.is_auto() || DataSourceCast::admits(v); }
AcceptedTypes IccCast::input() { return detail::accepted_then(DataSourceCast::input(), ty::kAutoType); }

// The span is used twice: it is given to the conversion and also stored beside the resulting list
// of sources.
HintedResult<SyntaxesCast::Output> SyntaxesCast::cast(Value&& v, Span s) {
    MORLA_TRY_ASSIGN(loading::DataSources sources, loading::data_sources_from_value(std::move(v), s));
    return Output{std::move(sources.sources), s};
}
// An array is admitted without a look at its items, so a true answer does not promise that the
// cast succeeds.
bool SyntaxesCast::admits(const Value& v) noexcept {
    return DataSourceCast::admits(v) || v.is(ValueKind::Array);
}
AcceptedTypes SyntaxesCast::input() { return detail::accepted_then(DataSourceCast::input(), ty::kArrayType); }

// The style itself is cast by `csl_style_from_value`; these describe it,
// with every built-in name.
HintedResult<CiteStyleCast::Output> CiteStyleCast::cast(Value&& v, Span s) {
    if (v.is_auto()) return Output::auto_();
    // Rejects unsuitable values before the style conversion, so the error carries the list with
    // auto and the built-in style names.
    if (!DataSourceCast::admits(v)) return err(cast::expected_found_error(input(), v));
    MORLA_TRY_ASSIGN(model::bibliography::CslSource source,
                     model::bibliography::csl_style_from_value(std::move(v)));
    return Output::custom(Spanned<model::bibliography::CslSource>{std::move(source), s});
}
bool CiteStyleCast::admits(const Value& v) noexcept { return v.is_auto() || DataSourceCast::admits(v); }
// admits does not consult this list; it asks DataSourceCast instead. Changing the built-in names
// alters messages, not what admits accepts.
AcceptedTypes CiteStyleCast::input() {
    return detail::accepted_then(model::bibliography::csl_source_input_info(), ty::kAutoType);
}

// There is no auto here, unlike in CiteStyleCast. The value goes straight to csl_style_from_value,
// whose error is the result when it fails.
HintedResult<BibliographyStyleCast::Output> BibliographyStyleCast::cast(Value&& v, Span s) {
    MORLA_TRY_ASSIGN(model::bibliography::CslSource source,
                     model::bibliography::csl_style_from_value(std::move(v)));
    return Output{std::move(source), s};
}
// Answers true for every value, so refusal happens in cast alone. Code that uses admits to choose
// between several casts would stop at this one.
bool BibliographyStyleCast::admits(const Value&) noexcept { return true; }
AcceptedTypes BibliographyStyleCast::input() { return model::bibliography::csl_source_input_info(); }

HintedResult<CaptionCast::Output> CaptionCast::cast(Value&& v) {
    using model::figure::FigureCaption;
    // None is settled before the content conversion, so it means no caption at all and not a
    // caption with an empty body.
    if (v.is_none()) return Output();
    if (!cast::is_content_castable(v)) return err(cast::expected_found_error(input(), v));
    MORLA_TRY_ASSIGN(Content c, cast::content_from_value(std::move(v)));
    // Content that is already a caption element is passed through with its own fields. Wrapping it
    // as well would put one caption inside the body of another.
    if (c.is<FigureCaption>()) return Output(std::move(c));
    // Other content becomes the body of a new caption whose remaining fields keep their defaults.
    // A plain piece of text given as the caption ends up this way.
    FigureCaption caption;
    caption.body = std::move(c);
    return Output(content::content_new(std::move(caption)));
}
bool CaptionCast::admits(const Value& v) noexcept { return cast::is_content_castable(v); }
AcceptedTypes CaptionCast::input() { return cast::accepted_types_of({&ty::kContentType, &ty::kNoneType}); }

// The kind is checked here; the number's range or the dictionary's keys are left to
// augment_from_value.
HintedResult<math::matrix::Augment> AugmentCast::cast(Value&& v) {
    if (!admits(v)) return err(cast::expected_found_error(input(), v));
    return math::matrix::augment_from_value(std::move(v));
}
bool AugmentCast::admits(const Value& v) noexcept { return v.is(ValueKind::Int) || v.is(ValueKind::Dict); }
AcceptedTypes AugmentCast::input() { return cast::accepted_types_of({&ty::kIntType, &ty::kDictType}); }

HintedResult<model::numbering::Numbering> NumberingCast::cast(Value&& v) {
    return model::numbering::numbering_from_value(std::move(v));
}
// Judges the kind of value and does not parse a numbering pattern, so a malformed string is
// admitted and left to numbering_from_value.
bool NumberingCast::admits(const Value& v) noexcept { return StrCast::admits(v) || v.in_mask(kFuncKinds); }
AcceptedTypes NumberingCast::input() { return cast::accepted_types_of({&ty::kStrType, &ty::kFuncType}); }

// ---- per-cell members -------------------------------------------------------------------

template <class C>
HintedResult<typename PerCellCast<C>::Output> PerCellCast<C>::cast(Value&& v) {
    using T = typename C::Output;
    using layout::grid::PerCell;
    // Arrays are tested before C gets a say, so an array is read as a list of per-cell values even
    // if C could read one as a single value. Each item goes through C::cast and not through this
    // cast again, so a nested array or function is not treated as per-cell.
    if (v.is(ValueKind::Array)) {
        MORLA_TRY_ASSIGN(morla_utils::CowVec<T> items,
                         internal::cast_items<morla_utils::CowVec<T>>(
                             std::move(v.as_array()), [](Value item) { return C::cast(std::move(item)); }));
        return PerCell<T>::of_array(std::move(items));
    }
    // The function is stored, not called, so what it returns is not checked against C at this
    // point.
    if (v.is(ValueKind::Func)) return PerCell<T>::of_func(v.as_func());
    if (C::admits(v)) {
        // The local name hides the helper `one` declared at the top of the file for the rest of
        // this block.
        MORLA_TRY_ASSIGN(T one, C::cast(std::move(v)));
        return PerCell<T>::of_value(std::move(one));
    }
    return err(cast::expected_found_error(input(), v));
}

// Looks no deeper than the outer value. An array with one unsuitable item is admitted here and
// then fails in cast when C::cast refuses that item.
template <class C>
bool PerCellCast<C>::admits(const Value& v) noexcept {
    return v.is(ValueKind::Array) || v.is(ValueKind::Func) || C::admits(v);
}

template <class C>
AcceptedTypes PerCellCast<C>::input() {
    return detail::accepted_then(detail::accepted_then(C::input(), ty::kArrayType), ty::kFuncType);
}

// The template's members are defined in this source file, so other translation units can link
// against the instantiations listed here and no others. Using PerCellCast with a further cast
// needs another line.
template struct PerCellCast<RelSidesCast>;
template struct PerCellCast<SmartAlignmentCast>;
template struct PerCellCast<OptionalPaintCast>;
template struct PerCellCast<StrokeSidesCast>;

// ---- number alignments --------------------------------------------------------------------

HintedResult<layout::NumberAlignment> PageNumberAlignCast::cast(Value&& v) {
    // The pointer is null when the value holds no alignment; otherwise it refers to the alignment
    // in v, so v must stay unmoved while it is used.
    const layout::Alignment* a = layout::alignment_of_value(v);
    if (!a) return err(cast::expected_found_error(input(), v));
    if (std::optional<layout::VAlignment> y = a->y()) {
        // A missing vertical part is fine: `center` alone gives x = center and an empty y. `left +
        // horizon` is refused because of its vertical part, whatever its horizontal part is.
        if (*y == layout::VAlignment::Horizon)
            return err(expected_alignment("`top` or `bottom`", v_part(*y)));
    }
    return layout::NumberAlignment{a->x(), a->y()};
}
// True for any alignment, including those with horizon that cast refuses.
bool PageNumberAlignCast::admits(const Value& v) noexcept { return layout::alignment_of_value(v) != nullptr; }
AcceptedTypes PageNumberAlignCast::input() { return one(ty::kAlignmentType); }

HintedResult<layout::NumberAlignment> EquationNumberAlignCast::cast(Value&& v) {
    const layout::Alignment* a = layout::alignment_of_value(v);
    if (!a) return err(cast::expected_found_error(input(), v));
    if (std::optional<layout::HAlignment> x = a->x()) {
        // The mirror image of the page rule: here the horizontal part is restricted and the
        // vertical one is free. `horizon` alone passes with an empty x, while `center + top` fails
        // with a message naming the centre part.
        if (*x == layout::HAlignment::Center) {
            return err(expected_alignment("`start`, `left`, `right`, or `end`", h_part(*x)));
        }
    }
    return layout::NumberAlignment{a->x(), a->y()};
}
bool EquationNumberAlignCast::admits(const Value& v) noexcept {
    return layout::alignment_of_value(v) != nullptr;
}
AcceptedTypes EquationNumberAlignCast::input() { return one(ty::kAlignmentType); }
}  // namespace morla_library::foundations::args
