// Tilings: the constructor with its checks, the tile's layout, placement
// copies, equality, hashing and text.
#include "morla_library/visualize/tiling.hpp"

#include <cmath>

#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/introspection/locator.hpp"
#include "morla_library/layout/sides.hpp"
#include "morla_library/visualize/paint.hpp"
#include "morla_library/visualize/tiling_data.hpp"
#include "morla_utils/panic.hpp"
#include "text_join.hpp"

// A tiling travels in a value's box: the value layer copies, drops, hashes
// and prints it through these operations.
template <>
struct morla_library::foundations::dynamic::DynamicTraits<morla_library::visualize::Tiling> {
    // The box finds the operations for a tiling by this specialization, so it has to be visible
    // before the first `Dynamic::make<Tiling>`, which `from_tiling` calls at the end.
    static constexpr std::string_view kTypeName = "morla_library::visualize::Tiling";
    static const ty::TypeRecord& type() { return ty::kTilingType; }
    static morla_utils::CompactStr repr(const visualize::Tiling& t) { return visualize::tiling_repr(t); }
    // Compares by content, so two tilings built apart from equal parts are equal as values. `hash`
    // below must keep feeding parts that this test compares, or equal values could hash apart.
    static bool equals(const visualize::Tiling& a, const visualize::Tiling& b) {
        return visualize::tiling_eq(a, b);
    }
    static void hash(const visualize::Tiling& t, morla_utils::Hasher& h) { visualize::tiling_hash(t, h); }
};

namespace morla_library::visualize {

// The copy shares the data and adds one count for itself; a tiling without data copies as one
// without data.
Tiling::Tiling(const Tiling& o) noexcept : data_(o.data_) {
    if (data_) data_->arc_retain();
}
// The copy takes its count before the old data is let go, which happens when `copy` is destroyed.
// Assigning a tiling to itself therefore never drops the last count halfway.
Tiling& Tiling::operator=(const Tiling& o) noexcept {
    Tiling copy(o);
    std::swap(data_, copy.data_);
    return *this;
}
// The old data leaves with `taken` at the end of this call rather than waiting in `o`.
Tiling& Tiling::operator=(Tiling&& o) noexcept {
    Tiling taken(std::move(o));
    std::swap(data_, taken.data_);
    return *this;
}
// Deletes the data when `arc_release` reports that this was the last count.
Tiling::~Tiling() {
    if (data_ && data_->arc_release()) delete data_;
}
// `adopt` takes over a count without adding one, so the count is raised first. While the returned
// Arc lives, `is_unique` is false for this tiling.
morla_utils::Arc<TilingData> Tiling::shared() const noexcept {
    if (data_) data_->arc_retain();
    return morla_utils::Arc<TilingData>::adopt(data_);
}
bool Tiling::is_unique() const noexcept { return data_ && data_->arc_is_unique(); }

// Computed at the first call and kept. Nothing here computes it again once `hashed_` is set, so
// the frame must not change after that.
morla_utils::Hash128 TilingData::frame_hash() const noexcept {
    // The acquire load pairs with the release store below: whoever sees the flag set also sees
    // both halves, so these can be read relaxed.
    if (hashed_.load(std::memory_order_acquire)) {
        return {hash_lo_.load(std::memory_order_relaxed), hash_hi_.load(std::memory_order_relaxed)};
    }
    // Two threads may both compute it; they store the same value.
    const morla_utils::Hash128 h = frame.hash128();
    hash_lo_.store(h.lo, std::memory_order_relaxed);
    hash_hi_.store(h.hi, std::memory_order_relaxed);
    // The flag goes last. Set any earlier, it could lead another thread to read a half that is not
    // yet written.
    hashed_.store(true, std::memory_order_release);
    return h;
}

inline namespace tiling {

namespace {

namespace fnd = foundations;
namespace ty = fnd::ty;
namespace cast = fnd::cast;
using diag::SourceResult;
using fnd::Value;
using fnd::ValueKind;
using layout::Abs;
using layout::Axes;
using layout::Length;
using layout::Rel;
using morla_syntax::Span;
using morla_utils::err;

// The result has no value of its own, so `MORLA_TRY` can pass its error on from functions with
// other result types.
SourceResult<void> fail(Span span, std::string_view message) {
    return err(diag::error_at_span_list(span, diag::CompactStr(message)));
}

double finite_or_zero(double x) noexcept { return std::isfinite(x) ? x : 0.0; }
// Unlike `finite_or_zero`, this lets an infinity through and replaces NaN alone.
double number_or_zero(double x) noexcept { return std::isnan(x) ? 0.0 : x; }

}  // namespace

// The arguments are checked before the body is laid out, so a bad one is reported without that
// work. The tile's size comes next, then the step from one cell to the next, and last the offset,
// which needs the step. The first failure ends the call.
SourceResult<Tiling> tiling_new(engine::Engine& engine, Span span,
                                const std::optional<SpannedPair<Length>>& size,
                                const SpannedPair<Length>& spacing, const SpannedPair<Rel>& offset,
                                std::optional<RelativeTo> relative, const fnd::content::Content& body) {
    // No size means an automatic one: the region is then unbounded and the laid-out body gives the
    // size.
    if (size) {
        const Axes<Length>& s = size->v;
        // A length has an absolute and an em part. 2pt + 1em is refused for its em part, although
        // 2pt alone would do.
        if (!s.x.em.is_zero() || !s.y.em.is_zero()) MORLA_TRY(fail(size->span, "tile size must be absolute"));
        if (s.x.abs.is_zero() || s.y.abs.is_zero() || !s.x.abs.is_finite() || !s.y.abs.is_finite())
            MORLA_TRY(fail(size->span, "tile size must be non-zero and non-infinite"));
    }
    // Spacing may be negative: -5pt on a 20pt tile makes cells overlap. The lower bound depends on
    // the tile's size, so it is checked once that is known.
    const Axes<Length>& sp = spacing.v;
    if (!sp.x.em.is_zero() || !sp.y.em.is_zero())
        MORLA_TRY(fail(spacing.span, "tile spacing must be absolute"));
    if (!sp.x.abs.is_finite() || !sp.y.abs.is_finite())
        MORLA_TRY(fail(spacing.span, "tile spacing must be finite"));
    // An offset is a ratio plus a length, so its em part sits one level deeper, at `abs.em`, and
    // its absolute part at `abs.abs`.
    const Axes<Rel>& off = offset.v;
    if (!off.x.abs.em.is_zero() || !off.y.abs.em.is_zero())
        MORLA_TRY(fail(offset.span, "tile offset must not be font-relative"));
    if (!off.x.abs.abs.is_finite() || !off.y.abs.abs.is_finite() || !std::isfinite(off.x.rel.get()) ||
        !std::isfinite(off.y.rel.get()))
        MORLA_TRY(fail(offset.span, "tile offset must be finite"));

    // The body sees only the default styles, not the set rules where
    // `tiling` is called; the library's default list is empty so far.
    const layout::Size region =
        size ? layout::Size{size->v.x.abs, size->v.y.abs} : layout::Size{Abs::inf(), Abs::inf()};
    const fnd::styles::StyleChain styles;
    const introspection::locator::Locator root;
    // A missing routine is a fault in how the program was set up, not in the document, so it
    // panics instead of giving a diagnostic.
    const auto layout_frame = engine.routines_ref().layout_frame;
    if (!layout_frame) morla_utils::panic("tiling: no single-frame layout routine is installed");
    MORLA_TRY_ASSIGN(layout::frame::Frame frame,
                     layout_frame(engine, body, root, styles, region, false, false));
    // A given size replaces the one the layout found, so a smaller or larger body does not change
    // the grid.
    if (size) frame.set_size(region);
    const layout::Size tile = frame.size();
    // A given size was already refused if zero, so this is met when the size is automatic and the
    // body takes no room on an axis. Hence the hint.
    if (tile.x.is_zero() || tile.y.is_zero()) {
        diag::Diagnostic d = diag::Diagnostic::error(span, "tile size must be non-zero");
        diag::diagnostic_push_hint(d, "try setting the size manually");
        return err(diag::diagnostic_list_of(std::move(d)));
    }
    // A step of zero or less would tile without end.
    const Abs step_x = tile.x + sp.x.abs, step_y = tile.y + sp.y.abs;
    // The negated comparison refuses NaN too, which a test for `<= 0` would let pass.
    if (!(step_x.to_raw() > 0.0) || !(step_y.to_raw() > 0.0))
        MORLA_TRY(fail(spacing.span, "tile spacing must not cancel the tile size"));

    // The data is filled in while this is its one owner; after the return it may be shared, and
    // must then be copied to be changed.
    auto data = morla_utils::make_arc<TilingData>();
    data->frame = std::move(frame);
    data->size = tile;
    data->spacing = {sp.x.abs, sp.y.abs};
    // The ratio counts against the step, not the tile. With a 20pt tile and 4pt spacing, 50% + 1pt
    // gives 0.5 * 24 + 1 = 13pt.
    auto resolve = [](const Rel& r, Abs step) {
        // A product that overflows counts as zero, so the absolute part still takes effect.
        const double product = finite_or_zero(r.rel.get() * step.to_raw());
        return Abs::raw(number_or_zero(product + r.abs.abs.to_raw()));
    };
    data->offset = {resolve(off.x, step_x), resolve(off.y, step_y)};
    data->relative = relative;
    return Tiling(std::move(data));
}

// Returns the same data if nothing changes. Otherwise it changes the data in place when `t` is its
// one holder, and a copy when others share it, so they do not see the change.
Tiling tiling_with_relative(Tiling t, RelativeTo relative) {
    if (t.data().relative == relative) return t;
    morla_utils::Arc<TilingData> data =
        t.is_unique() ? t.shared() : morla_utils::make_arc<TilingData>(t.data());
    t = Tiling(morla_utils::Arc<TilingData>());  // drop our count before changing in place
    // The placement is no part of the frame, so a frame hash computed earlier stays right.
    data->relative = relative;
    return Tiling(std::move(data));
}

// Shared data is equal at once. Otherwise the plain fields come first, so the frames are hashed
// only when those agree; the frames themselves are compared by their 128-bit hash, not item by
// item.
bool tiling_eq(const Tiling& a, const Tiling& b) {
    if (a.ptr_eq(b)) return true;
    const TilingData& x = a.data();
    const TilingData& y = b.data();
    return x.size == y.size && x.spacing == y.spacing && x.offset == y.offset && x.relative == y.relative &&
           x.frame_hash().to_u128() == y.frame_hash().to_u128();
}

// Writes the same parts that `tiling_eq` compares. A field added to one must be added to the
// other.
void tiling_hash(const Tiling& t, morla_utils::Hasher& h) {
    const TilingData& d = t.data();
    const morla_utils::Hash128 f = d.frame_hash();
    h.write_u64(f.lo);
    h.write_u64(f.hi);
    d.size.hash_into(h);
    d.spacing.x.hash_into(h);
    d.spacing.y.hash_into(h);
    d.offset.x.hash_into(h);
    d.offset.y.hash_into(h);
    // 2 stands for no given placement, so no `RelativeTo` enumerator may have that value if the
    // two are to hash apart.
    h.write_u8(d.relative ? static_cast<std::uint8_t>(*d.relative) : 2);
}

// A 20pt by 10pt tile with 5pt spacing reads `tiling((20pt, 10pt), spacing: (5pt, 5pt), ..)`. The
// closing `..` stands for what is left out, such as the body and the placement.
morla_utils::CompactStr tiling_repr(const Tiling& t) {
    const TilingData& d = t.data();
    auto pt = [](Abs a) { return fnd::repr::format_float(a.to_pt(), 2, false, "pt"); };
    auto pair = [&](Abs x, Abs y) { return join("(", pt(x), ", ", pt(y), ")"); };
    std::string out = join("tiling(", pair(d.size.x, d.size.y));
    // One axis that is not zero is enough to print both.
    if (!d.spacing.x.is_zero() || !d.spacing.y.is_zero())
        out += join(", spacing: ", pair(d.spacing.x, d.spacing.y));
    if (!d.offset.x.is_zero() || !d.offset.y.is_zero())
        out += join(", offset: ", pair(d.offset.x, d.offset.y));
    out += ", ..)";
    return morla_utils::CompactStr(out);
}

// Checks the kind, then the count, then the items, so an array of three strings is refused for its
// count.
diag::HintedResult<Axes<Length>> length_pair_from_value(Value v) {
    if (!v.is(ValueKind::Array)) return err(cast::expected_found_type(ty::kArrayType, v));
    const fnd::Array& items = v.as_array();
    if (items.size() != 2) {
        return err(
            diag::HintedString("array must contain exactly two items",
                               {"the first item determines the value for the X axis and the second item "
                                "the value for the Y axis"}));
    }
    // The items must be plain lengths: a ratio or a relative length is refused, and the first
    // wrong item is the one reported.
    for (const Value& item : items)
        if (!item.is(ValueKind::Length)) return err(cast::expected_found_type(ty::kLengthType, item));
    return Axes<Length>{items[0].as_length(), items[1].as_length()};
}

// ---- the constructor ------------------------------------------------------------------

namespace {

namespace native = fnd::native;
using fnd::args::Args;
using fnd::args::Spanned;
using fnd::args::WithSpan;

using SmartSizeCast = fnd::args::TilingSizeCast;
using fnd::args::LengthPairCast;
using RelPairCast = fnd::args::PointCast;

SourceResult<Value> tiling_call(native::Engine& engine, const native::Context&, Args& args) {
    MORLA_TRY_ASSIGN(auto size, fnd::args::take_named<WithSpan<SmartSizeCast>>(args, "size"));
    MORLA_TRY_ASSIGN(auto spacing, fnd::args::take_named<WithSpan<LengthPairCast>>(args, "spacing"));
    MORLA_TRY_ASSIGN(auto offset, fnd::args::take_named<WithSpan<RelPairCast>>(args, "offset"));
    MORLA_TRY_ASSIGN(auto relative, fnd::args::take_named<fnd::args::SmartRelativeToCast>(args, "relative"));
    MORLA_TRY_ASSIGN(fnd::content::Content body,
                     fnd::args::expect_positional<fnd::args::ContentCast>(args, "body"));
    // Comes after everything has been taken, so that what is left in the list is what nothing here
    // asked for.
    MORLA_TRY(args.finish());
    std::optional<SpannedPair<Length>> given_size;
    // `size` is empty when not given, and `size->v` is empty for auto. Both lead to an automatic
    // size.
    if (size && size->v) given_size = SpannedPair<Length>{*size->v, size->span};
    // Without spacing, zero lengths stand in and carry the span of the whole call, where an error
    // about the step would then point.
    const SpannedPair<Length> given_spacing =
        spacing ? SpannedPair<Length>{spacing->v, spacing->span} : SpannedPair<Length>{{}, args.span};
    const SpannedPair<Rel> given_offset =
        offset ? SpannedPair<Rel>{offset->v, offset->span} : SpannedPair<Rel>{{}, args.span};
    // A placement of auto and one not given both arrive as no placement.
    MORLA_TRY_ASSIGN(
        Tiling t,
        tiling_new(engine, args.span, given_size, given_spacing, given_offset,
                   relative && !relative->is_auto() ? std::optional(relative->get()) : std::nullopt, body));
    return from_tiling(std::move(t));
}

Value auto_value() { return Value::auto_(); }
// Two items, because the cast for `spacing` takes an array of exactly that many.
Value zero_pair() {
    morla_utils::CowVec<Value> items;
    items.push_back(Value::from_length(Length()));
    items.push_back(Value::from_length(Length()));
    return Value::from_array(std::move(items));
}
Value zero_rel_pair() {
    morla_utils::CowVec<Value> items;
    items.push_back(Value::from_rel(Rel()));
    items.push_back(Value::from_rel(Rel()));
    return Value::from_array(std::move(items));
}

// Describes the parameters; `tiling_call` reads them. Names and defaults here must agree with what
// that function takes and with how it treats a missing argument.
std::vector<native::ParamInfo> tiling_params() {
    const cast::AcceptedTypes array = cast::AcceptedTypes::of_type(ty::kArrayType);
    return {
        native::param_named("size", cast::accepted_types_of({&ty::kArrayType, &ty::kAutoType}),
                            "The bounding box of each cell of the tiling; by default the size of the body.",
                            &auto_value, "Tiling::construct::size"),
        native::param_named("spacing", array,
                            "The spacing between cells of the tiling; less than the size makes them overlap.",
                            &zero_pair, "Tiling::construct::spacing"),
        native::param_named("offset", array, "The offset of the grid of cells.", &zero_rel_pair,
                            "Tiling::construct::offset"),
        native::param_named("relative", fnd::args::SmartRelativeToCast::input(),
                            "The box the tiling is placed relative to: its own (\"self\") or its parent's "
                            "(\"parent\").",
                            &auto_value, "Tiling::construct::relative"),
        native::param_positional("body", cast::AcceptedTypes::of_type(ty::kContentType),
                                 "The content of each cell of the tiling.", "Tiling::construct::body"),
    };
}

cast::AcceptedTypes returns_tiling() { return cast::AcceptedTypes::of_type(ty::kTilingType); }

}  // namespace

// Designated initializers must follow the order in which the record declares its members.
const native::NativeFuncRecord kTilingConstruct = {
    .call = &tiling_call,
    .name = "tiling",
    .title = "Construct",
    .docs = "Construct a new tiling: one laid-out cell repeated in a grid over the painted area.",
    .source_path = "visualize/tiling",
    .qualified_name = "Tiling::construct",
    .params = &tiling_params,
    .returns = &returns_tiling,
};

const native::NativeFuncRecord* tiling_constructor() noexcept { return &kTilingConstruct; }

// Moving `t` into the box hands over its count instead of adding one.
foundations::Value from_tiling(Tiling t) {
    return foundations::Value::from_boxed(foundations::ValueKind::Tiling,
                                          foundations::dynamic::Dynamic::make<Tiling>(std::move(t)));
}

}  // namespace tiling

}  // namespace morla_library::visualize
