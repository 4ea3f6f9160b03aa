// Loaded faces and their instances: FontData, Font and the two memoised
// steps from a request (variant, size, variations) to an instance.
#include "morla_library/text/font/font.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

#include <hb-ot.h>
#include <hb.h>

#include "morla_library/text/font/info.hpp"
#include "morla_library/text/font/math.hpp"
#include "morla_library/text/font/math_table.hpp"
#include "morla_utils/panic.hpp"
#include "platform_memo/memo.hpp"

namespace morla_library::text::font {

// ---- FontData ---------------------------------------------------------------------

std::optional<FontData> FontData::make(foundations::bytes::Bytes data, std::uint32_t index) {
    // The face is a view into the bytes of `data`, so both go into one repr, and moving the handle
    // there must not relocate the bytes.
    auto face = FontFace::parse(data.as_slice(), index);
    if (face.is_err()) return std::nullopt;
    std::optional<FontInfo> info = font_info_from_font(face.value());
    if (!info) return std::nullopt;
    return FontData(morla_utils::make_arc<detail::FontDataRepr>(std::move(data), std::move(face).value(),
                                                                std::move(*info)));
}

// Takes the caller's info as given and skips reading it from the face; the bytes still have to
// parse.
std::optional<FontData> FontData::make(foundations::bytes::Bytes data, std::uint32_t index, FontInfo info) {
    auto face = FontFace::parse(data.as_slice(), index);
    if (face.is_err()) return std::nullopt;
    return FontData(morla_utils::make_arc<detail::FontDataRepr>(std::move(data), std::move(face).value(),
                                                                std::move(info)));
}

namespace detail {

FontDataRepr::~FontDataRepr() {
    // Drops just this repr's reference. HarfBuzz fonts made from the face hold their own and keep
    // it alive.
    if (shaping) hb_face_destroy(shaping);
}

}  // namespace detail

// Built on first use, once even with concurrent callers, and owned by the repr: callers must not
// destroy the returned face.
hb_face_t* FontData::shaping_face() const {
    std::call_once(repr_->shaping_once, [this] {
        const auto bytes = repr_->data.as_slice();
        // The blob holds its own handle to the bytes: plan caches may keep
        // the face longer than this data.
        auto* held = new foundations::bytes::Bytes(repr_->data);
        hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                         static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY, held,
                                         [](void* p) { delete static_cast<foundations::bytes::Bytes*>(p); });
        hb_face_t* face = hb_face_create(blob, index());
        // The face took its own reference to the blob, so this one is released. The bytes handle
        // is deleted when the last reference goes.
        hb_blob_destroy(blob);
        // Makes the face read-only before it is published, as fonts on several threads share it.
        hb_face_make_immutable(face);
        repr_->shaping = face;
    });
    return repr_->shaping;
}

const MathTable& FontData::math_table() const {
    std::call_once(repr_->math_table_once,
                   [this] { repr_->math_table = std::make_unique<MathTable>(MathTable::read(repr_->face)); });
    return *repr_->math_table;
}

const FontFace& FontData::face() const noexcept { return repr_->face; }
const FontInfo& FontData::info() const noexcept { return repr_->info; }
const foundations::bytes::Bytes& FontData::data() const noexcept { return repr_->data; }
std::uint32_t FontData::index() const noexcept { return repr_->face.index(); }

// Hashes the content and the face index, the same two things operator== compares, so separately
// loaded copies of a file agree.
void FontData::hash_into(morla_utils::Hasher& h) const {
    h.write_hash(repr_->data.content_hash());
    h.write_u32(index());
}

morla_utils::Hash128 FontData::identity_hash() const {
    return repr_->identity.get(
        [this] { return morla_utils::hash128_with([this](morla_utils::Hasher& h) { hash_into(h); }); });
}

bool operator==(const FontData& a, const FontData& b) noexcept {
    // The shared pointer settles the usual case. Otherwise equal content hashes stand for equal
    // bytes; the bytes themselves are not compared.
    if (a.repr_.ptr_eq(b.repr_)) return true;
    return a.index() == b.index() && a.data().content_hash() == b.data().content_hash();
}

// ---- coordinates ---------------------------------------------------------------------

void VariationCoords::push_back(VariationCoord c) {
    if (size_ < kInline) {
        inline_[size_++] = c;
        return;
    }
    // Runs just on the push that crosses the limit. The inline copies are stale from then on.
    if (size_ == kInline) heap_.assign(inline_.begin(), inline_.end());
    heap_.push_back(c);
    ++size_;
}

void VariationCoords::truncate(std::size_t n) noexcept {
    if (n >= size_) return;
    // Going back to kInline entries or fewer has to copy them inline before the heap is cleared,
    // since the heap held the current list.
    if (size_ > kInline && n <= kInline) std::copy_n(heap_.begin(), n, inline_.begin());
    if (n > kInline) heap_.resize(n);
    if (n <= kInline) heap_.clear();
    size_ = n;
}

bool operator==(const VariationCoords& a, const VariationCoords& b) noexcept {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

void VariationCoords::hash_into(morla_utils::Hasher& h) const {
    // Writing the length first keeps this list apart from whatever is hashed after it.
    h.write_usize(size_);
    for (const VariationCoord& c : *this) {
        h.write(c.tag.data(), 4);
        std::uint32_t bits;
        std::memcpy(&bits, &c.value, 4);
        h.write_u32(bits);
    }
}

namespace {

float clamp_to(const FontAxis& axis, double v) noexcept {
    const float f = static_cast<float>(v);
    // std::clamp would pass NaN through, since comparisons with it are false. It also requires
    // axis.min <= axis.max.
    if (std::isnan(f)) return axis.min;
    return std::clamp(f, axis.min, axis.max);
}

// Picks the end of the axis with full slant, preferring the negative side: -12 to 0 gives -12, and
// 0 to 10 gives 10. An axis fixed at 0 adds nothing.
void push_slant(std::vector<VariationCoord>& out, const FontAxis& slnt) {
    if (slnt.min < 0) {
        out.push_back({slnt.tag, slnt.min});
    } else if (slnt.max > 0) {
        out.push_back({slnt.tag, slnt.max});
    }
}

}  // namespace

// Turns a request into one coordinate per tag in tag order, so requests that mean the same
// instance yield equal lists. Italic and oblique each fall back on the other's axis when their own
// is missing.
VariationCoords variation_coords(const std::vector<FontAxis>& axes, FontVariant variant, layout::Abs size,
                                 const FontVariations& variations) {
    const StandardAxes pick = font_variation_axes_pick(axes);
    std::vector<VariationCoord> list;
    list.reserve(4 + variations.size());
    if (variant.style == FontStyle::Italic) {
        if (pick.ital) {
            list.push_back({pick.ital->tag, clamp_to(*pick.ital, 1.0)});
        } else if (pick.slnt) {
            push_slant(list, *pick.slnt);
        }
    } else if (variant.style == FontStyle::Oblique) {
        if (pick.slnt) {
            push_slant(list, *pick.slnt);
        } else if (pick.ital) {
            list.push_back({pick.ital->tag, clamp_to(*pick.ital, 1.0)});
        }
    }
    if (pick.wdth) list.push_back({pick.wdth->tag, clamp_to(*pick.wdth, variant.stretch.to_ratio() * 100.0)});
    if (pick.wght) list.push_back({pick.wght->tag, clamp_to(*pick.wght, variant.weight.to_number())});
    if (pick.opsz) list.push_back({pick.opsz->tag, clamp_to(*pick.opsz, size.to_raw() / 127.0)});
    // Explicit variations go last and unclamped. With weight 700 and a variation of 650 for the
    // same tag, the list holds 700 then 650, and 650 is kept.
    for (const auto& [tag, value] : variations) list.push_back({tag, value});

    // The sort must be stable: the order among equal tags decides which value wins.
    std::stable_sort(list.begin(), list.end(), [](const VariationCoord& a, const VariationCoord& b) {
        return font_tag_number(a.tag) < font_tag_number(b.tag);
    });
    VariationCoords out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Of a run of equal tags the last entry stands.
        if (i + 1 < list.size() && list[i + 1].tag == list[i].tag) continue;
        out.push_back(list[i]);
    }
    return out;
}

// ---- Font -------------------------------------------------------------------------------

namespace detail {

FontRepr::FontRepr(FontData d, VariationCoords c) : data(std::move(d)), coords(std::move(c)) {}

FontRepr::~FontRepr() {
    // The advance table and any other holder have their own references, so this releases just the
    // repr's.
    if (font) hb_font_destroy(font);
}

}  // namespace detail

const FontMetrics& Font::metrics() const noexcept { return repr_->metrics; }
const FontData& Font::data() const noexcept { return repr_->data; }
const VariationCoords& Font::coords() const noexcept { return repr_->coords; }
hb_font_t* Font::shaping_face() const noexcept { return repr_->font; }

const MathConstants& Font::math() const {
    // Deferred to first use because many fonts never set math; call_once lets threads share the
    // one result.
    std::call_once(repr_->math_once,
                   [this] { repr_->math = std::make_unique<MathConstants>(math_constants_compute(*this)); });
    return *repr_->math;
}

void Font::hash_into(morla_utils::Hasher& h) const {
    // Feeds the hasher in the same order as the key in font_instance: data, then coordinates.
    repr_->data.hash_into(h);
    repr_->coords.hash_into(h);
}

bool operator==(const Font& a, const Font& b) noexcept {
    if (a.repr_.ptr_eq(b.repr_)) return true;
    return a.data() == b.data() && a.coords() == b.coords();
}

namespace {

// Starts inverted, at plus and minus infinity, so the first point sets all four sides. `any` tells
// an outline without points, such as a space, from a real box.
struct Bounds {
    double x_min = HUGE_VAL, y_min = HUGE_VAL, x_max = -HUGE_VAL, y_max = -HUGE_VAL;
    bool any = false;
    void add(float x, float y) noexcept {
        any = true;
        x_min = std::min<double>(x_min, x);
        y_min = std::min<double>(y_min, y);
        x_max = std::max<double>(x_max, x);
        y_max = std::max<double>(y_max, y);
    }
};

hb_draw_funcs_t* bounds_funcs() {
    // Built once, under the thread-safe initialisation of function statics, and kept for the life
    // of the process. Closing a contour adds no point, so no callback is set for it.
    static hb_draw_funcs_t* funcs = [] {
        hb_draw_funcs_t* f = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(
            f,
            [](hb_draw_funcs_t*, void* b, hb_draw_state_t*, float x, float y, void*) {
                static_cast<Bounds*>(b)->add(x, y);
            },
            nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(
            f,
            [](hb_draw_funcs_t*, void* b, hb_draw_state_t*, float x, float y, void*) {
                static_cast<Bounds*>(b)->add(x, y);
            },
            nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(
            f,
            [](hb_draw_funcs_t*, void* b, hb_draw_state_t*, float cx, float cy, float x, float y, void*) {
                // Control points count as well, so the box surrounds the curve but may be larger
                // than its tightest bounds.
                static_cast<Bounds*>(b)->add(cx, cy);
                static_cast<Bounds*>(b)->add(x, y);
            },
            nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(
            f,
            [](hb_draw_funcs_t*, void* b, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y,
               float x, float y, void*) {
                auto* bounds = static_cast<Bounds*>(b);
                bounds->add(c1x, c1y);
                bounds->add(c2x, c2y);
                bounds->add(x, y);
            },
            nullptr, nullptr);
        hb_draw_funcs_make_immutable(f);
        return f;
    }();
    return funcs;
}

}  // namespace

namespace detail {

GlyphBoundsCache::~GlyphBoundsCache() {
    for (auto& b : blocks_) delete b.load(std::memory_order_relaxed);
}

// Finds the block for the glyph's high byte, allocating it on demand without a lock. Glyph 0x0123
// is entry 0x23 of block 1. Blocks are never replaced or freed before the destructor, so
// references into them stay valid.
GlyphBoundsCache::Block* GlyphBoundsCache::block(std::uint16_t glyph) {
    std::atomic<Block*>& slot = blocks_[glyph >> 8];
    Block* b = slot.load(std::memory_order_acquire);
    if (b) return b;
    auto* fresh = new Block();
    // When two threads race, one installs its block. The other's exchange fails and loads the
    // winner into `b`, so it deletes its own and returns that.
    if (slot.compare_exchange_strong(b, fresh, std::memory_order_acq_rel)) return fresh;
    delete fresh;
    return b;
}

}  // namespace detail

// Takes its own reference to the font, released in the destructor, so the table may outlive the
// repr that created it.
AdvanceTable::AdvanceTable(hb_font_t* font) noexcept : font_(hb_font_reference(font)) {}

AdvanceTable::~AdvanceTable() {
    for (auto& b : blocks_) delete[] b.load(std::memory_order_relaxed);
    hb_font_destroy(font_);
}

// Fetches 256 advances in one call and publishes them as a block: block 2 covers glyphs 512 to
// 767. Threads may fill the same block at once; the loser frees its copy and returns the winner's.
const std::int16_t* AdvanceTable::fill(std::size_t block) const {
    std::array<hb_codepoint_t, 256> glyphs;
    for (unsigned i = 0; i < 256; ++i) glyphs[i] = static_cast<hb_codepoint_t>(block * 256 + i);
    std::array<hb_position_t, 256> advances;
    hb_font_get_glyph_h_advances(font_, 256, glyphs.data(), sizeof(hb_codepoint_t), advances.data(),
                                 sizeof(hb_position_t));
    auto* fresh = new std::int16_t[256];
    for (unsigned i = 0; i < 256; ++i) {
        const hb_position_t a = advances[i];
        // Advances that don't fit 16 bits are stored as kNone, and so is -32768, because the lower
        // test is strict. 32767 still fits.
        fresh[i] =
            a > std::numeric_limits<std::int16_t>::min() && a <= std::numeric_limits<std::int16_t>::max()
                ? static_cast<std::int16_t>(a)
                : kNone;
    }
    std::int16_t* had = nullptr;
    if (blocks_[block].compare_exchange_strong(had, fresh, std::memory_order_acq_rel)) return fresh;
    delete[] fresh;
    return had;
}

std::optional<GlyphBounds> Font::glyph_bounds(std::uint16_t glyph) const {
    detail::GlyphBoundsCache::Entry& e = repr_->bounds.block(glyph)->entries[glyph & 0xFF];
    // An entry goes from 0 (empty) to 1 (being written) to 2 (ready). The acquire load pairs with
    // the release store of 2, so the box is read only once it is complete.
    std::uint8_t state = e.state.load(std::memory_order_acquire);
    if (state == 2) {
        if (!e.has) return std::nullopt;
        return GlyphBounds{e.x_min, e.y_min, e.x_max, e.y_max};
    }
    // The outline's points are floats: the cached box is exact.
    Bounds b;
    hb_font_get_glyph_shape(repr_->font, glyph, bounds_funcs(), &b);
    // Just the thread that moves the state from 0 to 1 may write the entry. Others, including
    // those that saw state 1, return the box they computed themselves instead of waiting.
    if (state == 0 && e.state.compare_exchange_strong(state, 1, std::memory_order_acquire)) {
        // An empty outline is cached too, so later calls don't draw it again.
        e.has = b.any;
        if (b.any) {
            e.x_min = static_cast<float>(b.x_min);
            e.y_min = static_cast<float>(b.y_min);
            e.x_max = static_cast<float>(b.x_max);
            e.y_max = static_cast<float>(b.y_max);
        }
        e.state.store(2, std::memory_order_release);
    }
    if (!b.any) return std::nullopt;
    return GlyphBounds{b.x_min, b.y_min, b.x_max, b.y_max};
}

std::optional<double> font_vertical_advance(const Font& font, std::uint16_t glyph) {
    // HarfBuzz makes up an advance for a face without vertical metrics.
    const FontFace& face = font.data().face();
    if (!face.has_table(font_tag("vhea")) || !face.has_table(font_tag("vmtx"))) return std::nullopt;
    // HarfBuzz counts downward advances as negative with y pointing up; the sign is flipped to
    // give a positive length, then scaled to ems.
    const double advance = -static_cast<double>(hb_font_get_glyph_v_advance(font.shaping_face(), glyph));
    const double upem = font.units_per_em();
    return advance / upem;
}

double Font::glyph_advance(std::uint16_t glyph) const {
    return static_cast<double>(hb_font_get_glyph_h_advance(repr_->font, glyph));
}

// The memo key covers the data and the final coordinates, so requests that resolve to the same
// coordinates share one instance.
Font font_instance(const FontData& data, const VariationCoords& coords) {
    static platform_memo::Memo<Font> memo("font_instance");
    morla_utils::Hasher h;
    data.hash_into(h);
    coords.hash_into(h);
    return memo.call(h.finish128(), [&] {
        auto repr = morla_utils::make_arc<detail::FontRepr>(data, coords);
        repr->font = hb_font_create(data.shaping_face());
        // HarfBuzz reports a failed creation by returning its empty singleton, not null.
        if (repr->font == hb_font_get_empty())
            morla_utils::panic("font face that parsed before fails to load");
        std::vector<hb_variation_t> vars;
        vars.reserve(coords.size());
        for (const VariationCoord& c : coords)
            vars.push_back({HB_TAG(c.tag[0], c.tag[1], c.tag[2], c.tag[3]), c.value});
        // Variations have to be set before the font is made immutable, as HarfBuzz ignores later
        // changes, and before metrics and advances are taken from it.
        if (!vars.empty())
            hb_font_set_variations(repr->font, vars.data(), static_cast<unsigned>(vars.size()));
        hb_font_make_immutable(repr->font);
        repr->metrics = font_metrics_compute(data.face(), repr->font);
        repr->advances = morla_utils::make_arc<AdvanceTable>(repr->font);
        return Font(std::move(repr));
    });
}

// Memoises the request itself, so a repeated one skips choosing axes. Requests that differ may
// still meet in font_instance: two sizes on a face without an optical size axis have two keys here
// but one instance there.
Font font_with_variations(const FontData& data, FontVariant variant, layout::Abs size,
                          const FontVariations& variations) {
    static platform_memo::Memo<Font> memo("font_with_variations");
    morla_utils::Hasher h;
    data.hash_into(h);
    variant.hash_into(h);
    h.write_f64(size.to_raw());
    // The count goes in before the entries to mark where the variable part of the key ends.
    h.write_usize(variations.size());
    for (const auto& [tag, value] : variations) {
        h.write(tag.data(), 4);
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        h.write_u32(bits);
    }
    return memo.call(h.finish128(), [&] {
        return font_instance(data, variation_coords(data.info().axes, variant, size, variations));
    });
}

}  // namespace morla_library::text::font
