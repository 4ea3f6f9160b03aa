// Boxes, blocks and inline containers: baseline positions, block bodies,
// the per-side and per-corner folds, and the block's spacing shorthand.
#include "morla_library/layout/container.hpp"

#include <array>
#include <cstring>
#include <optional>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/collections/dict_finish.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"

namespace morla_library::layout {

using foundations::Str;
using foundations::Value;
using foundations::ValueKind;
using foundations::dict::Dict;
using morla_utils::err;
namespace cast = foundations::cast;
namespace ty = foundations::ty;

namespace {

// auto, or an alignment with only a vertical part.
diag::HintedResult<std::optional<VAlignment>> baseline_at_from_value(const Value& v) {
    // An empty result stands for auto, not for a failure; failures travel in the HintedResult.
    if (v.is_auto()) return std::optional<VAlignment>();
    if (const Alignment* a = alignment_of_value(v)) {
        // Something like left + top is refused as well, since its shape is Both and not V.
        if (a->shape() == Alignment::Shape::V) return std::optional<VAlignment>(*a->y());
        return err(diag::HintedString(diag::concat(
            {"expected `top`, `horizon`, or `bottom`, found ", foundations::repr::value_repr(v).view()})));
    }
    return err(cast::expected_found_error(cast::accepted_types_of({&ty::kAlignmentType, &ty::kAutoType}), v));
}

}  // namespace

// Accepts three forms: an alignment or auto sets only `at`, a length, ratio or relative sets only
// `shift`, and a dictionary can set either or both.
diag::HintedResult<BaselinePos> baseline_pos_from_value(Value v) {
    if (v.is_auto() || alignment_of_value(v)) {
        MORLA_TRY_ASSIGN(auto at, baseline_at_from_value(v));
        // BaselinePos nests two optionals in `at`: the outer says whether it was given, the inner
        // is empty for auto. So auto arrives here as a given but empty value, not as an unset one.
        return BaselinePos{at, std::nullopt};
    }
    if (v.is(ValueKind::Length) || v.is(ValueKind::Ratio) || v.is(ValueKind::Relative)) {
        MORLA_TRY_ASSIGN(Rel r, rel_from_value(std::move(v)));
        return BaselinePos{std::nullopt, r};
    }
    if (v.is(ValueKind::Dict)) {
        // Known keys are removed from this local dictionary as they are read, so that finish below
        // receives only what was not understood. Reading a key without removing it would leave it
        // among the leftovers.
        Dict d = v.as_dict();
        BaselinePos out;
        if (auto at = d.remove("at")) {
            MORLA_TRY_ASSIGN(auto a, baseline_at_from_value(*at));
            out.at = a;
        }
        if (auto shift = d.remove("shift")) {
            MORLA_TRY_ASSIGN(Rel r, rel_from_value(std::move(*shift)));
            out.shift = r;
        }
        static constexpr std::array<std::string_view, 2> kKeys{"at", "shift"};
        MORLA_TRY(foundations::dict::finish(d, kKeys));
        return out;
    }
    return err(cast::expected_found_error(
        cast::accepted_types_of({&ty::kAlignmentType, &ty::kAutoType, &ty::kRelativeType, &ty::kDictType}),
        v));
}

// Writes the dictionary form whatever form was read, leaving unset parts out: a plain auto comes
// back as a dictionary whose `at` is auto, and a position with neither part as an empty one.
// Reading the result gives the same parts again.
Value baseline_pos_to_value(const BaselinePos& b) {
    Dict d;
    if (b.at) {
        d.insert(Str("at"),
                 *b.at ? Value::from_dynamic(foundations::dynamic::Dynamic::make(Alignment::vertical(**b.at)))
                       : Value::auto_());
    }
    if (b.shift) d.insert(Str("shift"), Value::from_rel(*b.shift));
    return Value::from_dict(std::move(d));
}

std::uint64_t layouter_key_of_name(std::string_view name) noexcept {
    morla_utils::Hasher h;
    h.write_str(name);
    // The key is the low half of the name's 128-bit hash, so it depends on nothing but the name,
    // and layouters given the same name share a key.
    return h.finish128().lo;
}

bool operator==(const BlockBody& a, const BlockBody& b) {
    return a.kind_ == b.kind_ && foundations::content::content_equals(a.content_, b.content_);
}

void BlockBody::hash(morla_utils::Hasher& h) const {
    // The kind is written first, so a single and a multi body with the same content and layouter
    // key still hash apart.
    h.write_variant(static_cast<std::uint64_t>(kind_));
    foundations::content::content_hash(content_, h);
    if (kind_ != Kind::Content) h.write_u64(layouter_.key);
}

}  // namespace morla_library::layout

namespace morla_library::foundations::field_value {

namespace {
void hash_rel_opt(const std::optional<layout::Rel>& r, morla_utils::Hasher& h) {
    h.write_usize(r ? 1 : 0);
    if (r) r->hash_into(h);
}
}  // namespace

void FieldValue<layout::BaselinePos>::hash(const layout::BaselinePos& b, morla_utils::Hasher& h) {
    // Unset is 0, auto is 1, and an alignment is 2 plus its enumerator value, so the three cases
    // cannot meet on one number.
    h.write_usize(!b.at ? 0 : (*b.at ? 2 + static_cast<std::size_t>(**b.at) : 1));
    hash_rel_opt(b.shift, h);
}

Value FieldValue<layout::BlockBody>::into_value(const layout::BlockBody& b) {
    if (b.kind() == layout::BlockBody::Kind::Content) return Value::from_content(b.content());
    // A body made by a layouter has no form as a user value, so it reads as auto.
    return Value::auto_();
}

}  // namespace morla_library::foundations::field_value

namespace morla_library::layout::container {

namespace detail = foundations::element::detail;
using foundations::styles::Styles;

namespace {

// The spacing shorthand of a block: `above` and `below` each fall back to
// `spacing` when not given themselves.
struct BlockSpacing {
    // The outer optional says whether a value was given at all; the Smart inside can itself be
    // auto. An explicit auto therefore still takes precedence over `spacing`.
    std::optional<Smart<Spacing>> above;
    std::optional<Smart<Spacing>> below;
};

diag::SourceResult<BlockSpacing> take_block_spacing(args::Args& a) {
    MORLA_TRY_ASSIGN(auto spacing, args::take_named<args::SmartSpacingCast>(a, "spacing"));
    MORLA_TRY_ASSIGN(auto above, args::take_named<args::SmartSpacingCast>(a, "above"));
    MORLA_TRY_ASSIGN(auto below, args::take_named<args::SmartSpacingCast>(a, "below"));
    // With spacing 1em and above 2em, above is 2em and below is 1em. All three names are taken
    // before this choice, so `spacing` is consumed even when the other two override it.
    return BlockSpacing{above ? above : spacing, below ? below : spacing};
}

template <std::size_t... Is>
diag::SourceResult<void> construct_block_fields(BlockElem& e, args::Args& a, std::index_sequence<Is...>) {
    // The fold over && runs the fields in index order and stops at the first failure, leaving that
    // error in r. An empty index list would return success.
    diag::SourceResult<void> r{};
    (void)((r = detail::construct_field<BlockElem, Is>(e, a), r.is_ok()) && ...);
    return r;
}

template <std::size_t... Is>
diag::SourceResult<void> set_block_fields(Styles& out, args::Args& a, std::index_sequence<Is...>) {
    diag::SourceResult<void> r{};
    (void)((r = detail::set_rule_field<BlockElem, Is>(out, a), r.is_ok()) && ...);
    return r;
}

// These are positions in BlockElem's field list and must move with it. Both index sequences used
// below leave out 9 and 10, because take_block_spacing supplies those two fields.
constexpr std::size_t kAbove = 9;
constexpr std::size_t kBelow = 10;

}  // namespace

const foundations::Shared<Smart<Spacing>>& auto_block_spacing() {
    // Allocated once and never deleted, so the reference stays valid even while other static
    // objects are being destroyed at exit.
    static const auto* const kAuto = new foundations::Shared<Smart<Spacing>>(Smart<Spacing>::auto_());
    return *kAuto;
}

diag::SourceResult<Content> BlockElem::construct(engine::Engine&, args::Args& a) {
    BlockElem e;
    // Arguments are read in stages: fields 0 to 7, the spacing trio, fields 11 and 12, and last
    // the positional body. When several arguments are bad, this order decides which error is
    // returned.
    MORLA_TRY(construct_block_fields(e, a, std::index_sequence<0, 1, 2, 3, 4, 5, 6, 7>{}));
    MORLA_TRY_ASSIGN(BlockSpacing s, take_block_spacing(a));
    // An unset result is assigned as it is, so the field stays unset when neither `above` nor
    // `spacing` was given.
    e.above = s.above;
    e.below = s.below;
    MORLA_TRY(construct_block_fields(e, a, std::index_sequence<11, 12>{}));
    MORLA_TRY_ASSIGN(auto body, args::find_positional<args::BlockBodyCast>(a));
    if (body) e.body = std::optional<BlockBody>(std::move(*body));
    return foundations::content::content_new(std::move(e));
}

diag::SourceResult<Styles> BlockElem::set_rule(engine::Engine&, args::Args& a) {
    Styles out;
    MORLA_TRY(set_block_fields(out, a, std::index_sequence<0, 1, 2, 3, 4, 5, 6, 7>{}));
    MORLA_TRY_ASSIGN(BlockSpacing s, take_block_spacing(a));
    // Only a spacing that was given becomes a property, so the rule says nothing about the other
    // side. A lone `spacing` pushes both, and a lone `above` pushes one.
    if (s.above) out.push(el::property<BlockElem, kAbove>(*s.above));
    if (s.below) out.push(el::property<BlockElem, kBelow>(*s.below));
    MORLA_TRY(set_block_fields(out, a, std::index_sequence<11, 12>{}));
    MORLA_TRY_ASSIGN(auto body, args::find_positional<args::BlockBodyCast>(a));
    if (body) out.push(el::property<BlockElem, 13>(std::optional<BlockBody>(std::move(*body))));
    return out;
}

// Arguments never produce an inline element; the call fails at the span of the arguments, and code
// that needs one uses inline_of.
diag::SourceResult<Content> InlineElem::construct(engine::Engine&, args::Args& a) {
    return morla_utils::err(
        diag::error_at_span_list(a.span, morla_utils::CompactStr("cannot be constructed manually")));
}

diag::SourceResult<Styles> InlineElem::set_rule(engine::Engine&, args::Args&) { return Styles(); }

bool InlineElem::equals(const Content& a, const Content& b) {
    return foundations::content::content_equals(a.as<InlineElem>().body.captured,
                                                b.as<InlineElem>().body.captured);
}

void InlineElem::debug(const Content& c, std::string& out, bool alternate) {
    out += "InlineElem { body: ";
    foundations::content::content_debug_into(c.as<InlineElem>().body.captured, out, alternate);
    out += " }";
}

void InlineElem::hash_internal(morla_utils::Hasher& h) const {
    foundations::content::content_hash(body.captured, h);
    h.write_u64(body.layouter.key);
}

// Builds a block with every field but the body left at its default. It differs from block_multi
// only in the kind the body records, which equality and hashing both take into account.
Content block_single(Content elem, Layouter layouter) {
    BlockElem b;
    b.body = std::optional<BlockBody>(BlockBody::single({std::move(elem), layouter}));
    return foundations::content::content_new(std::move(b));
}

Content block_multi(Content elem, Layouter layouter) {
    BlockElem b;
    b.body = std::optional<BlockBody>(BlockBody::multi({std::move(elem), layouter}));
    return foundations::content::content_new(std::move(b));
}

Content inline_of(Content elem, Layouter layouter) {
    return foundations::content::content_new(InlineElem{{std::move(elem), layouter}});
}

namespace {

bool same_bits(const RelSide& x, const RelSide& y) noexcept {
    if (x.has_value() != y.has_value()) return false;
    if (!x) return true;
    const double xs[3] = {x->rel.get(), x->abs.abs.to_raw(), x->abs.em.get()};
    const double ys[3] = {y->rel.get(), y->abs.abs.to_raw(), y->abs.em.get()};
    // Comparing bytes is stricter than comparing numbers: 0.0 and -0.0 count as different, while a
    // NaN matches its own bit pattern. Sides are thus shared only when their stored numbers are
    // identical, and a mismatch merely costs another shared value.
    return std::memcmp(xs, ys, sizeof xs) == 0;
}

}  // namespace

// Reuses one of the last four insets made on this thread when all four sides match bit for bit, so
// repeated equal insets do not each make a new shared value.
foundations::Shared<RelSides> shared_inset(const RelSides& sides) {
    thread_local std::array<std::optional<foundations::Shared<RelSides>>, 4> made;
    thread_local std::size_t next = 0;
    for (const auto& m : made) {
        // Slots are empty until the first four distinct insets have filled them.
        if (!m) continue;
        const RelSides& k = m->get();
        if (same_bits(k.left, sides.left) && same_bits(k.top, sides.top) && same_bits(k.right, sides.right) &&
            same_bits(k.bottom, sides.bottom))
            return *m;
    }
    // Replaces the oldest slot, so a fifth distinct inset takes the place of the first. A hit
    // returns earlier and leaves this order untouched.
    made[next].emplace(sides);
    const foundations::Shared<RelSides> out = *made[next];
    next = (next + 1) % made.size();
    return out;
}

}  // namespace morla_library::layout::container

MORLA_DEFINE_ELEMENT(morla_library::layout::container::BoxElem)
MORLA_DEFINE_ELEMENT(morla_library::layout::container::BlockElem)
MORLA_DEFINE_ELEMENT(morla_library::layout::container::InlineElem)
