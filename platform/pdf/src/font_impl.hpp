#pragma once
// What a font knows once it is made: the HarfBuzz face and font at its
// coordinates and the metrics the file needs; the advances of the glyphs
// used, made when first asked for.
#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <hb.h>

#include "platform_pdf/font.hpp"

namespace platform_pdf {

struct Font::Impl {
    morla_utils::Arc<Blob> data;
    uint32_t index = 0;
    std::vector<Variation> coordinates;
    hb_blob_t* blob = nullptr;
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;

    FontEmbedding embedding = FontEmbedding::TrueType;
    uint32_t upem = 1000;
    uint32_t glyph_count = 0;
    std::string postscript_name;
    std::string family_name;
    bool variable = false;            // has variation axes
    bool restricted_license = false;  // its licence forbids embedding
    // A variable font whose variation tables passed the check is pinned at
    // its coordinates when it is subset; any other is its default instance.
    bool pinned = false;

    // Metrics in font units.
    float ascent = 0, descent = 0, cap_height = 0, italic_angle = 0;
    Rect bbox;
    bool fixed_pitch = false, serif = false, italic = false;

    // The character id of each glyph of a CID-keyed CFF font; empty when
    // glyph ids are the character ids.
    std::vector<uint16_t> cids;
    morla_utils::Hash128 identity;

    ~Impl();
    // Glyph ids the font does not have stand for its missing glyph.
    uint16_t clamp(uint16_t gid) const { return gid < glyph_count ? gid : 0; }
    uint16_t cid(uint16_t gid) const { return cids.empty() ? gid : cids[gid]; }
    // The advance of a glyph the font has, in font units.
    float advance(uint16_t gid) const {
        const float known = advances_[gid].load(std::memory_order_relaxed);
        if (known != known) [[unlikely]]
            measure(gid);
        return advances_[gid].load(std::memory_order_relaxed);
    }
    // The advance that the file states, in thousandths of an em to a tenth:
    // the same in widths and in the positioning of text.
    float width1000(uint16_t gid) const {
        const float known = widths1000_[gid].load(std::memory_order_relaxed);
        if (known != known) [[unlikely]]
            return measure(gid);
        return known;
    }
    // Every glyph's width as made so far (not a number: not yet), for
    // loops over glyphs whose width was asked for before.
    const std::atomic<float>* widths1000_made() const { return widths1000_.get(); }
    // Room for the advances of `glyph_count` glyphs, none made yet.
    void make_advance_room();

private:
    // A document uses a few hundred of a font's thousands of glyphs: each
    // advance is asked of HarfBuzz when first needed (its value is the
    // same whichever glyphs are asked together). Threads that make one at
    // once store the same.
    std::unique_ptr<std::atomic<float>[]> advances_, widths1000_;
    // Makes and keeps both advances of a glyph; returns its width.
    float measure(uint16_t gid) const;
};

namespace detail {

// A subset font program: TrueType fonts renumbered (`new_gid` by old glyph
// id), CFF fonts (the bare CFF table) keeping their glyph ids; variable
// fonts pinned at their coordinates.
struct Subset {
    std::string program;
    std::vector<uint16_t> new_gid;
    bool ok = false;
};
// `whole_cmap` gives the subsetter the font's own character map rather
// than one cut down to the glyphs kept (the same bytes, at more cost).
Subset subset_font(const Font::Impl& f, const std::vector<uint16_t>& glyphs, bool cff,
                   bool whole_cmap = false);

// The font's character map `cmap` with only the characters that map to a
// glyph `kept` (by glyph id) in any of its Unicode subtables, each
// subtable mapping them as before; nothing when a subtable is not one
// read here without doubt (formats 4 and 12, Macintosh ones copied).
std::optional<std::string> kept_cmap(std::span<const uint8_t> cmap, const std::vector<bool>& kept,
                                     uint32_t glyph_count);

// Whether the tables that pinning a TrueType variable font reads (the
// directory, metrics, `glyf`/`loca`, `fvar`, `avar`, `gvar`, `HVAR`/`VVAR`,
// `MVAR`, `STAT`) are whole and agree with each other. The second form
// remembers its answer for the file's content and face index.
bool variations_sound(std::span<const uint8_t> file, uint32_t index);
bool variations_sound(const Blob& data, uint32_t index);

// The remembered program font data whose bytes are exactly these, if any.
const ProgramFontData* program_font_data(std::span<const uint8_t> bytes);

// The character id of every glyph of a CID-keyed CFF table, or nothing when
// the table is not CID-keyed or cannot be read.
std::vector<uint16_t> cff_cids(std::string_view cff, uint32_t glyph_count);

}  // namespace detail

}  // namespace platform_pdf
