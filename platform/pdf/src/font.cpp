/*
 * Opens one face of a font file with HarfBuzz and works out what embedding it in a PDF needs: the
 * kind of embedding, names, metrics, character ids and an identity hash. Font::create does this in
 * a fixed order, since the kind of embedding decides whether the variation coordinates are kept,
 * and the coordinates then shape the HarfBuzz font, the names and the identity. Problems with the
 * file come back as error text. Afterwards the HarfBuzz objects are immutable and measure stores
 * glyph widths in atomics. The CFF reader at the end works on raw table bytes and returns an empty
 * list when it finds no usable character ids.
 */
#include "platform_pdf/font.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include <hb-ot.h>

#include "font_impl.hpp"

namespace platform_pdf {

namespace {

using morla_utils::Arc;

// Each byte passes through uint8_t first: plain char may be signed, and a byte such as 0xF4 would
// then be sign-extended into the higher bits. The caller checks that the bytes exist.
uint32_t be16(const char* p) { return (uint32_t(uint8_t(p[0])) << 8) | uint8_t(p[1]); }
uint32_t be32(const char* p) { return (be16(p) << 16) | be16(p + 2); }
// Reads the 16 bits as two's complement, so the bytes FF 38 give -200.
int16_t sbe16(const char* p) { return static_cast<int16_t>(be16(p)); }

// A table's bytes, read in place for as long as this holds them (a CFF
// table is hundreds of kilobytes: copied, it cost more than reading it).
class Table {
public:
    // Takes a reference on the table's blob, which the destructor gives back; copying is deleted
    // because two holders would give back the same reference twice. For a missing table HarfBuzz
    // hands out its empty blob, and bytes() is then empty.
    Table(hb_face_t* face, uint32_t tag) : blob_(hb_face_reference_table(face, tag)) {}
    ~Table() { hb_blob_destroy(blob_); }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    // The view points into the blob, so this object has to outlive every use of it.
    std::string_view bytes() const {
        unsigned len = 0;
        const char* d = hb_blob_get_data(blob_, &len);
        return d ? std::string_view(d, len) : std::string_view();
    }

private:
    hb_blob_t* blob_;
};

// A table of zero length counts as absent, because HarfBuzz answers a missing table with an empty
// blob too.
bool has_table(hb_face_t* face, uint32_t tag) {
    hb_blob_t* b = hb_face_reference_table(face, tag);
    bool has = hb_blob_get_length(b) > 0;
    hb_blob_destroy(b);
    return has;
}

// Reads the name in two passes: a call with no buffer returns the length in bytes, then a second
// call fills a string of that size. An empty result means that the face has no such name.
std::string name_entry(hb_face_t* face, hb_ot_name_id_t id) {
    unsigned len = 0;
    len = hb_ot_name_get_utf8(face, id, hb_language_from_string("en", -1), &len, nullptr);
    if (len == 0) len = hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, &len, nullptr);
    if (len == 0) return {};
    // One byte more than the text, because HarfBuzz counts its terminating zero in the buffer size
    // it is given. On return size holds the bytes written without that zero, so the resize below
    // drops it.
    std::string out(len + 1, '\0');
    unsigned size = len + 1;
    if (hb_ot_name_get_utf8(face, id, hb_language_from_string("en", -1), &size, out.data()) == 0) {
        size = len + 1;
        hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, &size, out.data());
    }
    out.resize(size);
    return out;
}

// A PostScript name keeps to printable ASCII without delimiters.
std::string clean_postscript_name(std::string_view raw) {
    std::string out;
    for (char c : raw) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_')
            out += c;
        // The cut at 63 characters also bounds the joined prefix and subfamily that
        // instance_postscript_name passes through here.
        if (out.size() == 63) break;
    }
    // Doubles as the mark for "no usable name": instance_postscript_name compares with "Font" to
    // decide whether to try the next source. A font really called "Font" is treated the same way,
    // and ends up with that name anyway if nothing else is found.
    if (out.empty()) out = "Font";
    return out;
}

// An axis value as a name part: at most three decimals, no trailing zeros.
std::string axis_value_text(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(v));
    // Three decimals are always printed, so the loop that strips zeros stops at the decimal point
    // at the latest: 400.000 becomes "400." and then "400", while 62.500 becomes "62.5".
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    // A tiny negative value such as -0.0001 prints as "-0.000" and would leave a minus sign on
    // zero.
    if (s == "-0") s = "0";
    return s;
}

// The PostScript name of a variable font's instance at `coordinates`: the
// named instance's own name (or the family's prefix and its subfamily) when
// the coordinates are one, else the prefix followed by every axis that is
// off its default, as "_<value><tag>". Too long a name keeps the prefix and
// a hash of the coordinates.
std::string instance_postscript_name(hb_face_t* face, std::span<const Variation> coordinates) {
    const unsigned axes = hb_ot_var_get_axis_count(face);
    std::vector<hb_ot_var_axis_info_t> info(axes);
    unsigned got = axes;
    hb_ot_var_get_axis_infos(face, 0, &got, info.data());
    // HarfBuzz reports how many axes it filled in; the arrays below follow that number rather than
    // the count asked for.
    info.resize(got);
    std::vector<float> at(info.size());
    for (std::size_t i = 0; i < info.size(); ++i) {
        // Axes that the caller does not mention stay at their default, tags that the font lacks
        // are ignored, and of two values for one tag the later wins. Values outside the axis range
        // are clamped, so 1200 on an axis that ends at 900 is named as 900.
        at[i] = info[i].default_value;
        for (const Variation& v : coordinates)
            if (v.tag == info[i].tag) at[i] = std::clamp(v.value, info[i].min_value, info[i].max_value);
    }
    // The prefix falls back from the name meant for variations to the typographic family and then
    // to the plain family; if all three are unusable it stays "Font".
    std::string prefix = clean_postscript_name(name_entry(face, HB_OT_NAME_ID_VARIATIONS_PS_PREFIX));
    if (prefix == "Font") prefix = clean_postscript_name(name_entry(face, HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY));
    if (prefix == "Font") prefix = clean_postscript_name(name_entry(face, HB_OT_NAME_ID_FONT_FAMILY));
    const unsigned instances = hb_ot_var_get_named_instance_count(face);
    std::vector<float> design(info.size());
    for (unsigned n = 0; n < instances; ++n) {
        unsigned count = static_cast<unsigned>(design.size());
        hb_ot_var_named_instance_get_design_coords(face, n, &count, design.data());
        bool same = count == design.size();
        // Compared with a tolerance, because coordinates in the file are 16.16 fixed point and a
        // caller's float may differ from them by a rounding step.
        for (std::size_t i = 0; same && i < design.size(); ++i) same = std::fabs(design[i] - at[i]) < 1e-3f;
        if (!same) continue;
        const hb_ot_name_id_t ps = hb_ot_var_named_instance_get_postscript_name_id(face, n);
        if (ps != HB_OT_NAME_ID_INVALID) {
            std::string own = clean_postscript_name(name_entry(face, ps));
            // An unusable name of its own does not end the search for this instance; the subfamily
            // is tried next, and after that the remaining instances.
            if (own != "Font") return own;
        }
        const std::string sub =
            clean_postscript_name(name_entry(face, hb_ot_var_named_instance_get_subfamily_name_id(face, n)));
        if (sub != "Font") return clean_postscript_name(prefix + "-" + sub);
    }
    std::string name = prefix;
    for (std::size_t i = 0; i < info.size(); ++i) {
        // With the prefix "Demo", wght at 650 and wdth at its default, the result is
        // "Demo_650wght". If every axis is at its default and no named instance matched, the bare
        // prefix remains.
        if (at[i] == info[i].default_value) continue;
        char tag[5];
        hb_tag_to_string(info[i].tag, tag);
        // HarfBuzz writes the four tag characters without a terminating zero. Shorter tags are
        // padded with spaces, which the loop below leaves out.
        tag[4] = 0;
        name += '_';
        name += axis_value_text(at[i]);
        for (char c : std::string_view(tag))
            if (c != ' ') name += c;
    }
    // Tags are four printable characters; anything else the name cannot hold.
    name.erase(std::remove_if(name.begin(), name.end(),
                              [](char c) {
                                  // The point is allowed here, unlike in clean_postscript_name,
                                  // because axis values such as 62.5 carry one.
                                  return !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.');
                              }),
               name.end());
    if (name.size() > 63) {
        // Hashes the clamped value of every axis, defaults included, by its exact bits, so
        // instances whose long names share a beginning still get different names.
        const auto h = morla_utils::hash128_with([&](morla_utils::Hasher& hh) {
            for (float v : at) hh.write_u32(std::bit_cast<uint32_t>(v));
        });
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h.lo));
        // At most 40 characters of prefix, a hyphen and 16 hex digits make 57, which keeps within
        // the limit of 63.
        name = prefix.substr(0, 40) + "-" + hex;
    }
    return name;
}

// HarfBuzz calls this once it no longer needs the bytes. It undoes the arc_retain in Font::create
// and deletes the Blob if that was the last reference.
void release_blob(void* user) {
    auto* b = static_cast<Blob*>(user);
    if (b->arc_release()) delete b;
}

struct ShapeSink {
    PathBuilder builder;
};

hb_draw_funcs_t* outline_funcs() {
    // Built on first use, which C++ guarantees happens once even when several threads arrive
    // together, and kept for the life of the process. The callbacks hold no state: the sink
    // arrives as the draw data of each call.
    static hb_draw_funcs_t* funcs = [] {
        hb_draw_funcs_t* f = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(
            f,
            [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) {
                static_cast<ShapeSink*>(d)->builder.move_to(x, y);
            },
            nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(
            f,
            [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) {
                static_cast<ShapeSink*>(d)->builder.line_to(x, y);
            },
            nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(
            f,
            [](hb_draw_funcs_t*, void* d, hb_draw_state_t* st, float cx, float cy, float x, float y, void*) {
                // PDF paths have no quadratic curves, so the curve is raised to an equal cubic
                // whose control points lie two thirds of the way from each end point to the
                // quadratic one. With x from 0 to 6 and the control at 3, they land at 2 and 4.
                float x0 = st->current_x, y0 = st->current_y;
                static_cast<ShapeSink*>(d)->builder.cubic_to(
                    x0 + 2.0f / 3 * (cx - x0), y0 + 2.0f / 3 * (cy - y0), x + 2.0f / 3 * (cx - x),
                    y + 2.0f / 3 * (cy - y), x, y);
            },
            nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(
            f,
            [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x1, float y1, float x2, float y2, float x,
               float y, void*) { static_cast<ShapeSink*>(d)->builder.cubic_to(x1, y1, x2, y2, x, y); },
            nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(
            f,
            [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, void*) {
                static_cast<ShapeSink*>(d)->builder.close();
            },
            nullptr, nullptr);
        hb_draw_funcs_make_immutable(f);
        return f;
    }();
    return funcs;
}

}  // namespace

// Needs glyph_count, as both arrays are indexed by glyph id. The slots start as NaN, a value that
// measure does not store, so an unmeasured glyph can be told from one of zero width.
void Font::Impl::make_advance_room() {
    advances_ = std::make_unique<std::atomic<float>[]>(glyph_count);
    widths1000_ = std::make_unique<std::atomic<float>[]>(glyph_count);
    for (uint32_t g = 0; g < glyph_count; ++g) {
        advances_[g].store(std::numeric_limits<float>::quiet_NaN(), std::memory_order_relaxed);
        widths1000_[g].store(std::numeric_limits<float>::quiet_NaN(), std::memory_order_relaxed);
    }
}

// The glyph id must be below glyph_count. The method can be const because it writes only through
// the array pointers. Threads that measure the same glyph at once store equal values, which is why
// relaxed ordering is enough.
float Font::Impl::measure(uint16_t gid) const {
    const hb_codepoint_t glyph = gid;
    hb_position_t units = 0;
    hb_font_get_glyph_h_advances(font, 1, &glyph, sizeof glyph, &units, sizeof units);
    const float advance = static_cast<float>(units);
    // Scales to thousandths of an em, the unit of PDF widths, rounded to one decimal. An advance
    // of 1229 at 2048 units per em gives 6000.98, rounded to 6001, and so 600.1.
    const float width = std::round(advance * 10000.0f / static_cast<float>(upem)) / 10.0f;
    advances_[gid].store(advance, std::memory_order_relaxed);
    widths1000_[gid].store(width, std::memory_order_relaxed);
    return width;
}

// Any of the three may be null, because Font::create can return an error before it has made them
// all. Dropping the last reference to the blob runs release_blob.
Font::Impl::~Impl() {
    if (font) hb_font_destroy(font);
    if (face) hb_face_destroy(face);
    if (blob) hb_blob_destroy(blob);
}

morla_utils::Result<Arc<Font>, std::string> Font::create(Arc<Blob> data, uint32_t index,
                                                         std::span<const Variation> coordinates) {
    if (!data) return morla_utils::err(std::string("no font data"));
    auto impl = std::make_unique<Impl>();
    impl->data = data;
    impl->index = index;
    impl->coordinates.assign(coordinates.begin(), coordinates.end());
    auto bytes = data->bytes();
    // Checked before the reference is taken, so this return has nothing to give back. HarfBuzz
    // takes the length as an unsigned int, and the cast below would cut a larger size.
    if (bytes.size() > 0x7FFFFFFF) return morla_utils::err(std::string("the font file is too large"));
    // The blob keeps the caller's bytes alive through their count.
    data->arc_retain();
    impl->blob =
        hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                       HB_MEMORY_MODE_READONLY, data.get(), release_blob);
    // HarfBuzz counts no faces in bytes it does not recognise as a font, so such data fails here
    // even for index 0.
    if (index >= hb_face_count(impl->blob))
        return morla_utils::err(std::string("the font file has no face ") + std::to_string(index));
    impl->face = hb_face_create(impl->blob, index);
    hb_face_make_immutable(impl->face);
    impl->glyph_count = hb_face_get_glyph_count(impl->face);
    impl->upem = hb_face_get_upem(impl->face);
    // The upper limit keeps every glyph id within the uint16_t that the public methods take.
    if (impl->glyph_count == 0 || impl->glyph_count > 65535)
        return morla_utils::err(std::string("the font has no usable glyph table"));
    // Also keeps the division by upem in measure away from zero.
    if (impl->upem < 16 || impl->upem > 16384)
        return morla_utils::err(std::string("the font's units per em are out of range"));

    {
        const Table os2_table(impl->face, HB_TAG('O', 'S', '/', '2'));
        const std::string_view os2 = os2_table.bytes();
        // Only "restricted licence embedding" and no wider permission.
        impl->restricted_license = os2.size() >= 10 && (be16(os2.data() + 8) & 0x000F) == 0x0002;
    }
    bool glyf = has_table(impl->face, HB_TAG('g', 'l', 'y', 'f'));
    bool cff = has_table(impl->face, HB_TAG('C', 'F', 'F', ' '));
    bool cff2 = has_table(impl->face, HB_TAG('C', 'F', 'F', '2'));
    // The bitmaps in CBDT can be found only through the index in CBLC, so one without the other
    // does not count.
    bool cbdt = has_table(impl->face, HB_TAG('C', 'B', 'D', 'T')) &&
                has_table(impl->face, HB_TAG('C', 'B', 'L', 'C'));
    // Outlines win over bitmaps when a font has both, and among outlines glyf wins over CFF and
    // CFF over CFF2.
    if (cbdt && !glyf && !cff && !cff2)
        impl->embedding = FontEmbedding::BitmapType3;
    else if (glyf)
        impl->embedding = FontEmbedding::TrueType;
    else if (cff)
        impl->embedding = FontEmbedding::Cff;
    else if (cff2)
        impl->embedding = FontEmbedding::OutlineType3;
    else
        return morla_utils::err(std::string("the font has no glyph outlines or bitmaps"));

    impl->font = hb_font_create(impl->face);
    impl->variable = hb_ot_var_has_data(impl->face);
    // Subset fonts are instanced by the subsetter, which only TrueType
    // fonts whose variation tables are sound may reach; any other is
    // embedded as its default instance: metrics, name and outlines alike.
    // Type 3 glyphs are drawn at the coordinates.
    const bool subset = impl->embedding == FontEmbedding::TrueType || impl->embedding == FontEmbedding::Cff;
    // The order of the tests matters for cost: variations_sound may read every variation table, so
    // it runs only for variable TrueType fonts.
    impl->pinned = impl->variable && impl->embedding == FontEmbedding::TrueType &&
                   detail::variations_sound(*data, index);
    // Done before the coordinates are used for the HarfBuzz font, the name and the identity, so
    // that all of them describe the default instance that gets embedded. CFF2 fonts, drawn as Type
    // 3, keep their coordinates.
    if (impl->variable && subset && !impl->pinned) impl->coordinates.clear();
    if (!impl->coordinates.empty()) {
        std::vector<hb_variation_t> vars;
        for (auto v : impl->coordinates) vars.push_back({v.tag, v.value});
        hb_font_set_variations(impl->font, vars.data(), static_cast<unsigned>(vars.size()));
    }
    // Comes after the variations are set, since HarfBuzz ignores changes to an immutable font.
    hb_font_make_immutable(impl->font);

    impl->make_advance_room();

    // A variable font's own name is that of its default instance.
    impl->postscript_name =
        impl->variable ? instance_postscript_name(impl->face, impl->coordinates)
                       : clean_postscript_name(name_entry(impl->face, HB_OT_NAME_ID_POSTSCRIPT_NAME));
    impl->family_name = name_entry(impl->face, HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY);
    if (impl->family_name.empty()) impl->family_name = name_entry(impl->face, HB_OT_NAME_ID_FONT_FAMILY);

    // HarfBuzz's default scale is the units per em, so these positions are in font units, and they
    // are taken at the coordinates set above. A metric that the font lacks leaves its field
    // untouched, and a cap height of zero is replaced by the ascent.
    hb_position_t pos = 0;
    if (hb_ot_metrics_get_position(impl->font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &pos))
        impl->ascent = pos;
    if (hb_ot_metrics_get_position(impl->font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &pos))
        impl->descent = pos;
    if (hb_ot_metrics_get_position(impl->font, HB_OT_METRICS_TAG_CAP_HEIGHT, &pos)) impl->cap_height = pos;
    if (impl->cap_height == 0) impl->cap_height = impl->ascent;
    const Table head_table(impl->face, HB_TAG('h', 'e', 'a', 'd'));
    const std::string_view head = head_table.bytes();
    // The bounding box is four signed values from byte 36 on, and bit 1 of the style word at byte
    // 44 marks italic. A shorter table leaves both fields as they were.
    if (head.size() >= 54) {
        impl->bbox = {float(sbe16(&head[36])), float(sbe16(&head[38])), float(sbe16(&head[40])),
                      float(sbe16(&head[42]))};
        impl->italic = (be16(&head[44]) & 2) != 0;
    }
    const Table post_table(impl->face, HB_TAG('p', 'o', 's', 't'));
    const std::string_view post = post_table.bytes();
    if (post.size() >= 16) {
        // The angle is signed 16.16 fixed point, so 0xFFF40000 is -786432 / 65536 = -12 degrees.
        impl->italic_angle = static_cast<float>(static_cast<int32_t>(be32(&post[4]))) / 65536.0f;
        impl->fixed_pitch = be32(&post[12]) != 0;
    }
    const Table os2_table(impl->face, HB_TAG('O', 'S', '/', '2'));
    const std::string_view os2 = os2_table.bytes();
    if (os2.size() >= 64) {
        // Either table may call the font italic: head above, or bit 0 of the selection flags here.
        impl->italic = impl->italic || (be16(&os2[62]) & 1) != 0;
        // The high byte is the family class and the low byte its subclass, so 0x0201 is class 2
        // and counts as serif, while 0x0805 is class 8 and does not.
        uint32_t family_class = be16(&os2[30]) >> 8;
        impl->serif = family_class >= 1 && family_class <= 7;
    }
    // The temporary Table lives until the end of the whole statement, long enough for cff_cids to
    // read the view and return its own vector.
    if (impl->embedding == FontEmbedding::Cff)
        impl->cids =
            detail::cff_cids(Table(impl->face, HB_TAG('C', 'F', 'F', ' ')).bytes(), impl->glyph_count);

    // Uses the coordinates as they stand after the possible clearing above, so a variable font
    // embedded as its default instance has one identity whatever was asked for. The count goes in
    // before the pairs, and the order of the pairs matters.
    impl->identity = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        h.write_hash(data->content_hash());
        h.write_u32(index);
        h.write_usize(impl->coordinates.size());
        for (auto v : impl->coordinates) {
            h.write_u32(v.tag);
            h.write_u32(std::bit_cast<uint32_t>(v.value));
        }
    });
    return Arc<Font>::adopt(new Font(std::move(impl)));
}

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

FontEmbedding Font::embedding() const { return impl_->embedding; }
uint32_t Font::units_per_em() const { return impl_->upem; }
uint32_t Font::glyph_count() const { return impl_->glyph_count; }
float Font::advance(uint16_t glyph) const { return impl_->advance(impl_->clamp(glyph)); }
std::string_view Font::postscript_name() const { return impl_->postscript_name; }
std::string_view Font::family_name() const { return impl_->family_name; }
morla_utils::Hash128 Font::identity() const { return impl_->identity; }

std::optional<Path> Font::outline(uint16_t glyph) const {
    ShapeSink sink;
    // HarfBuzz runs the callbacks before this call returns, so a sink on the stack is enough. The
    // outline is in font units at the coordinates of the font.
    hb_font_get_glyph_shape(impl_->font, impl_->clamp(glyph), outline_funcs(), &sink);
    return sink.builder.finish();
}

// ---------------------------------------------------------------------------
// The few parts of a CFF table that say whether it is CID-keyed and which
// character id each glyph has.

namespace detail {

namespace {

// Where the parts of a CFF index lie, as positions in the whole table. An empty index sets only
// count and end.
struct CffIndex {
    std::size_t count = 0;
    std::size_t end = 0;  // offset after the index
    std::size_t data_start = 0;
    std::size_t off_size = 0;
    std::size_t offsets_at = 0;
};

// An index is a count, an offset size, count + 1 offsets and then the data. Success means that the
// offsets and the end of the last item lie within the table; offsets in between are left to
// index_item.
bool read_index(std::string_view s, std::size_t at, CffIndex& ix) {
    if (at + 2 > s.size()) return false;
    ix.count = be16(&s[at]);
    if (ix.count == 0) {
        // An empty index is just its two count bytes, with no offset size after them.
        ix.end = at + 2;
        return true;
    }
    if (at + 3 > s.size()) return false;
    ix.off_size = static_cast<uint8_t>(s[at + 2]);
    if (ix.off_size < 1 || ix.off_size > 4) return false;
    ix.offsets_at = at + 3;
    std::size_t offsets_len = (ix.count + 1) * ix.off_size;
    if (ix.offsets_at + offsets_len > s.size()) return false;
    // Offsets count from the byte before the data, hence the minus one. With the index at 4, one
    // item and one-byte offsets 1 and 10, the offsets sit at 7 and data_start is 8, so the item
    // runs from 9 to 18.
    ix.data_start = ix.offsets_at + offsets_len - 1;
    auto off = [&](std::size_t i) {
        std::size_t v = 0;
        for (std::size_t k = 0; k < ix.off_size; ++k)
            v = (v << 8) | static_cast<uint8_t>(s[ix.offsets_at + i * ix.off_size + k]);
        return v;
    };
    ix.end = ix.data_start + off(ix.count);
    return ix.end <= s.size();
}

// Expects an index that read_index accepted. The order of from and to is tested here because
// read_index looked only at the last offset.
bool index_item(std::string_view s, const CffIndex& ix, std::size_t i, std::size_t& from, std::size_t& to) {
    if (i >= ix.count) return false;
    auto off = [&](std::size_t k) {
        std::size_t v = 0;
        for (std::size_t b = 0; b < ix.off_size; ++b)
            v = (v << 8) | static_cast<uint8_t>(s[ix.offsets_at + k * ix.off_size + b]);
        return v;
    };
    from = ix.data_start + off(i);
    to = ix.data_start + off(i + 1);
    return from <= to && to <= s.size();
}

}  // namespace

// Walks the header, the name index and the first top dictionary to find the charset, then lists a
// character id per glyph. An empty list means that the font is not CID-keyed or that something did
// not parse.
std::vector<uint16_t> cff_cids(std::string_view s, uint32_t glyph_count) {
    if (s.size() < 4) return {};
    std::size_t at = static_cast<uint8_t>(s[2]);
    CffIndex names, tops;
    if (!read_index(s, at, names) || !read_index(s, names.end, tops) || tops.count == 0) return {};
    std::size_t from, to;
    if (!index_item(s, tops, 0, from, to)) return {};
    bool ros = false;
    long charset = 0;
    // In a dictionary the operands come before their operator, so they collect here until an
    // operator byte uses them and empties the list.
    std::vector<long> operands;
    for (std::size_t i = from; i < to;) {
        uint8_t b0 = static_cast<uint8_t>(s[i]);
        if (b0 <= 21) {
            int op = b0;
            ++i;
            if (b0 == 12) {
                if (i >= to) return {};
                // Two-byte operators are folded into one number, 1200 plus the second byte. So
                // 1230 is the pair 12 30, the operator that marks a CID-keyed font, and 15 is the
                // charset offset.
                op = 1200 + static_cast<uint8_t>(s[i++]);
            }
            if (op == 1230) ros = true;
            if (op == 15 && !operands.empty()) charset = operands.back();
            operands.clear();
        } else if (b0 == 28) {
            if (i + 3 > to) return {};
            operands.push_back(sbe16(&s[i + 1]));
            i += 3;
        } else if (b0 == 29) {
            if (i + 5 > to) return {};
            operands.push_back(static_cast<int32_t>(be32(&s[i + 1])));
            i += 5;
        } else if (b0 == 30) {
            ++i;
            // A real number is packed two digits to a byte and ends at a nibble of 15. Its value
            // is not needed, so zero takes its place to keep an operand there.
            while (i < to) {
                uint8_t n = static_cast<uint8_t>(s[i++]);
                if ((n & 0x0F) == 0x0F || (n >> 4) == 0x0F) break;
            }
            operands.push_back(0);
        } else if (b0 >= 32 && b0 <= 246) {
            // One byte covers -107 to 107: byte 139 is 0 and byte 246 is 107.
            operands.push_back(static_cast<long>(b0) - 139);
            ++i;
        } else if (b0 >= 247 && b0 <= 250) {
            if (i + 2 > to) return {};
            // Two bytes carry on from there: 247 0 is 108 and 250 255 is 3 * 256 + 255 + 108 =
            // 1131. The next branch mirrors this for -108 to -1131.
            operands.push_back((static_cast<long>(b0) - 247) * 256 + static_cast<uint8_t>(s[i + 1]) + 108);
            i += 2;
        } else if (b0 >= 251 && b0 <= 254) {
            if (i + 2 > to) return {};
            operands.push_back(-(static_cast<long>(b0) - 251) * 256 - static_cast<uint8_t>(s[i + 1]) - 108);
            i += 2;
        } else {
            return {};
        }
    }
    // Without the CID mark the charset would hold name ids rather than character ids. Offsets 0 to
    // 2 stand for predefined charsets, not for places in the table.
    if (!ros || charset <= 2 || static_cast<std::size_t>(charset) >= s.size()) return {};
    std::vector<uint16_t> cids(glyph_count, 0);
    std::size_t p = static_cast<std::size_t>(charset);
    uint8_t format = static_cast<uint8_t>(s[p++]);
    // The charset leaves out glyph 0, whose id stays at the 0 it was filled with.
    uint32_t gid = 1;
    if (format == 0) {
        while (gid < glyph_count) {
            if (p + 2 > s.size()) return {};
            cids[gid++] = static_cast<uint16_t>(be16(&s[p]));
            p += 2;
        }
    } else if (format == 1 || format == 2) {
        while (gid < glyph_count) {
            // Both formats store ranges and differ only in the width of the count: one byte in
            // format 1, two in format 2.
            std::size_t need = format == 1 ? 3 : 4;
            if (p + need > s.size()) return {};
            uint32_t first = be16(&s[p]);
            uint32_t left = format == 1 ? static_cast<uint8_t>(s[p + 2]) : be16(&s[p + 2]);
            p += need;
            // The stored count excludes the first glyph, hence k <= left: first 34 with left 2
            // gives ids 34, 35 and 36. A last range that runs past the final glyph is cut off
            // there.
            for (uint32_t k = 0; k <= left && gid < glyph_count; ++k)
                cids[gid++] = static_cast<uint16_t>(first + k);
        }
    } else {
        return {};
    }
    return cids;
}

}  // namespace detail

}  // namespace platform_pdf
