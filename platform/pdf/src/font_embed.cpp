// Writing a font into the file: the subset program (glyph ids kept as
// character ids), the CID font with its widths, the character map back to
// text, and Type 3 fonts for glyphs that cannot be embedded as outlines.
#include <algorithm>
#include <cmath>
#include <map>

#include <hb-ot.h>
#include <hb-subset.h>
#include <png.h>

#include "doc_impl.hpp"
#include "text.hpp"

namespace platform_pdf::detail {

namespace {

using morla_utils::Hasher;

// write_widths uses this both as the length at which a run of widths stops growing and as the cap
// on the outer W array. That array takes two items per run, so up to 4,000 runs fit.
constexpr std::size_t kMaxArrayItems = 8000;

// The six letters are base 26 digits of the low half of the hash, lowest digit first: a value of
// 27 would give BBAAAA. The ids are hashed in the order given, so the same font with the same
// glyph list gets the same tag.
std::string subset_tag(const FontUsage& u, const std::vector<uint16_t>& glyphs) {
    auto h = morla_utils::hash128_with([&](Hasher& hs) {
        hs.write_hash(u.f->identity);
        hs.write_usize(glyphs.size());
        for (uint16_t g : glyphs) hs.write_u16(g);
    });
    std::string tag;
    uint64_t v = h.lo;
    for (int i = 0; i < 6; ++i) {
        tag += static_cast<char>('A' + v % 26);
        v /= 26;
    }
    return tag;
}

// The character map from codes to the texts the glyphs stand for.
std::string to_unicode_cmap(const std::vector<std::pair<uint32_t, std::string>>& entries, int code_bytes) {
    std::string s =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n";
    // The codespace must have the same code width as the hex codes written below: two bytes for
    // the CID font, one for Type 3.
    s += code_bytes == 2 ? "<0000> <FFFF>\n" : "<00> <FF>\n";
    s += "endcodespacerange\n";
    static constexpr char kHex[] = "0123456789ABCDEF";
    auto hex_code = [&](uint32_t c) {
        s += '<';
        // The highest byte goes first and leading zeros stay, so code 0x1A2 is written <01A2> when
        // codes have two bytes.
        for (int b = code_bytes - 1; b >= 0; --b) {
            unsigned byte = (c >> (8 * b)) & 0xFF;
            s += kHex[byte >> 4];
            s += kHex[byte & 15];
        }
        s += '>';
    };
    // A bfchar block may hold at most 100 entries, so 250 of them become blocks of 100, 100 and
    // 50. An empty list writes no block at all.
    for (std::size_t i = 0; i < entries.size(); i += 100) {
        std::size_t n = std::min<std::size_t>(100, entries.size() - i);
        push_int(s, static_cast<int64_t>(n));
        s += " beginbfchar\n";
        for (std::size_t k = i; k < i + n; ++k) {
            hex_code(entries[k].first);
            s += ' ';
            std::string units;
            push_utf16be(units, entries[k].second);
            // One code's text is held to 512 bytes, which come out as 1,024 hex digits.
            if (units.size() > 512) units.resize(512);
            s += '<';
            for (unsigned char c : units) {
                s += kHex[c >> 4];
                s += kHex[c & 15];
            }
            s += ">\n";
        }
        s += "endbfchar\n";
    }
    s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return s;
}

// The flags are independent bits added to the symbolic one: a fixed pitch italic font without
// serifs gets 4 + 1 + 64 = 69.
int font_flags(const Font::Impl& f) {
    int flags = 4;  // symbolic: glyphs outside the standard character set
    if (f.fixed_pitch) flags |= 1;
    if (f.serif) flags |= 2;
    if (f.italic) flags |= 64;
    return flags;
}

// Font units are scaled to thousandths of an em: with 2,048 units per em an ascent of 1,900
// becomes 928. The italic angle is a number of degrees and stays unscaled. The caller's file_key
// must suit the kind of program that the file reference names.
void write_descriptor(Dict& d, const Font::Impl& f, const std::string& name, const char* file_key, Ref file) {
    float k = 1000.0f / static_cast<float>(f.upem);
    d.pair_name("Type", "FontDescriptor");
    d.pair_name("FontName", name);
    d.pair("Flags", font_flags(f));
    {
        Array b = d.key("FontBBox").array();
        b.push_real(std::round(f.bbox.x0 * k)).push_real(std::round(f.bbox.y0 * k));
        b.push_real(std::round(f.bbox.x1 * k)).push_real(std::round(f.bbox.y1 * k));
    }
    d.pair_real("ItalicAngle", f.italic_angle);
    d.pair_real("Ascent", std::round(f.ascent * k));
    d.pair_real("Descent", std::round(f.descent * k));
    d.pair_real("CapHeight", std::round(f.cap_height * k));
    // Every font gets this same stem width; it is not measured from the glyphs.
    d.pair("StemV", 80);
    if (file.valid()) d.pair_ref(file_key, file);
}

// The W array: runs of consecutive character ids, joined across small gaps
// when the array would otherwise grow past the limit.
void write_widths(Dict& d, const std::vector<std::pair<uint16_t, float>>& widths, float dw) {
    // Only widths that differ from the default are listed, since a reader falls back to DW for the
    // rest. The exact float comparison works because font_job picks dw from these same values, or
    // leaves it at 1000. When nothing differs, no W key is written.
    std::vector<std::pair<uint16_t, float>> w;
    for (const auto& e : widths)
        if (e.second != dw) w.push_back(e);
    if (w.empty()) return;
    uint32_t gap = 0;
    std::vector<std::pair<uint32_t, std::vector<float>>> runs;
    // Each pass rebuilds the runs from the start with a wider allowed gap: 0, 1, 3, 7 and so on.
    // Wider gaps join more runs at the cost of listing default widths, so the first pass whose
    // array fits is used. The ids have to arrive in ascending order, or runs would break
    // needlessly.
    for (;;) {
        runs.clear();
        for (const auto& [cid, width] : w) {
            if (!runs.empty()) {
                auto& last = runs.back();
                uint32_t next = last.first + static_cast<uint32_t>(last.second.size());
                // With a gap of 1 and ids 5 and 7, the run starting at 5 expects 6 next. 7 - 6 is
                // within the gap, so the default width is filled in for 6 and the width of 7
                // follows in the same run.
                if (cid >= next && cid - next <= gap && last.second.size() < kMaxArrayItems) {
                    while (next < cid) last.second.push_back(dw), ++next;
                    last.second.push_back(width);
                    continue;
                }
            }
            runs.push_back({cid, {width}});
        }
        if (runs.size() * 2 <= kMaxArrayItems) break;
        gap = gap * 2 + 1;
    }
    Array a = d.key("W").array();
    for (const auto& [first, ws] : runs) {
        a.push(first);
        Array inner = a.item().array();
        for (float v : ws) inner.push_real(v);
    }
}

// The ids come out in ascending order without duplicates. font_job relies on this when it takes
// the last one as the highest.
std::vector<uint16_t> used_glyphs(const FontUsage& u) {
    std::vector<uint16_t> out;
    for (std::size_t g = 0; g < u.used.size(); ++g)
        if (u.used[g]) out.push_back(static_cast<uint16_t>(g));
    return out;
}

// Every axis gets a location, so that the subset is one fixed instance. An axis without a
// requested coordinate sits at its default, and a requested one is clamped: 950 on an axis from
// 100 to 900 becomes 900. Coordinates for axes the font lacks are ignored.
void pin_axes(hb_subset_input_t* input, const Font::Impl& f) {
    unsigned count = hb_ot_var_get_axis_count(f.face);
    if (count == 0) return;
    std::vector<hb_ot_var_axis_info_t> axes(count);
    hb_ot_var_get_axis_infos(f.face, 0, &count, axes.data());
    for (unsigned i = 0; i < count; ++i) {
        float value = axes[i].default_value;
        for (const auto& v : f.coordinates)
            if (v.tag == axes[i].tag) value = std::clamp(v.value, axes[i].min_value, axes[i].max_value);
        hb_subset_input_pin_axis_location(input, f.face, axes[i].tag, value);
    }
}

// A face of the font's CFF table alone, of the font's glyph count and
// units per em.
hb_face_t* cff_table_face(const Font::Impl& f) {
    // The new face owns a reference to the original one, which its table callback reads from and
    // its destroy callback gives back. The caller may therefore release the font's face
    // independently, and must destroy the returned one.
    hb_face_t* face = hb_face_create_for_tables(
        [](hb_face_t*, hb_tag_t tag, void* whole) -> hb_blob_t* {
            return tag == HB_TAG('C', 'F', 'F', ' ')
                       ? hb_face_reference_table(static_cast<hb_face_t*>(whole), tag)
                       : nullptr;
        },
        hb_face_reference(f.face), [](void* whole) { hb_face_destroy(static_cast<hb_face_t*>(whole)); });
    // This face has no head or maxp table to read the units per em and the glyph count from, so
    // both are set by hand before the face is made immutable.
    hb_face_set_index(face, f.index);
    hb_face_set_upem(face, f.upem);
    hb_face_set_glyph_count(face, f.glyph_count);
    hb_face_make_immutable(face);
    return face;
}

// A face of the font with its character map cut down to the glyphs kept,
// or nothing when the map cannot be cut.
hb_face_t* kept_cmap_face(const Font::Impl& f, const std::vector<uint16_t>& glyphs) {
    // The kept glyphs become a flag per glyph id, the form kept_cmap wants. An absent or empty map
    // makes kept_cmap return nothing, and the null result sends subset_font back to the original
    // face.
    hb_blob_t* whole = hb_face_reference_table(f.face, HB_TAG('c', 'm', 'a', 'p'));
    unsigned len = 0;
    const char* data = hb_blob_get_data(whole, &len);
    std::vector<bool> kept(f.glyph_count, false);
    for (uint16_t g : glyphs)
        if (g < f.glyph_count) kept[g] = true;
    std::optional<std::string> cut =
        kept_cmap({reinterpret_cast<const uint8_t*>(data), data ? len : 0}, kept, f.glyph_count);
    // The cut map is a string of its own, so the table can be released here, ahead of the test,
    // for both outcomes.
    hb_blob_destroy(whole);
    if (!cut) return nullptr;
    struct Tables {
        hb_face_t* whole;
        hb_blob_t* cmap;
    };
    // The blob points into this string without copying it, so the string must live on the heap
    // until the blob's last reference is gone; the blob's destroy callback then deletes it.
    auto* held = new std::string(std::move(*cut));
    auto* tables =
        new Tables{hb_face_reference(f.face),
                   hb_blob_create(held->data(), static_cast<unsigned>(held->size()), HB_MEMORY_MODE_READONLY,
                                  held, [](void* s) { delete static_cast<std::string*>(s); })};
    hb_face_t* face = hb_face_create_for_tables(
        [](hb_face_t*, hb_tag_t tag, void* t) -> hb_blob_t* {
            // Only the character map is replaced; requests for other tables pass to the original
            // face. Each answer is a new reference, which the caller of the callback releases, so
            // the blob held in Tables keeps its own.
            auto* tables = static_cast<Tables*>(t);
            return tag == HB_TAG('c', 'm', 'a', 'p') ? hb_blob_reference(tables->cmap)
                                                     : hb_face_reference_table(tables->whole, tag);
        },
        tables,
        [](void* t) {
            auto* tables = static_cast<Tables*>(t);
            hb_blob_destroy(tables->cmap);
            hb_face_destroy(tables->whole);
            delete tables;
        });
    hb_face_set_index(face, f.index);
    hb_face_set_upem(face, f.upem);
    hb_face_set_glyph_count(face, f.glyph_count);
    hb_face_make_immutable(face);
    return face;
}

}  // namespace

// Returns the subset as bytes, with ok left false at any failure, so callers must test it before
// using the program. A CFF font gives only its bare CFF table and keeps its glyph ids. A TrueType
// font gives a whole font file with new ids, and new_gid maps the old ids to them. Setting
// whole_cmap skips the cut map and hands over the original face.
Subset subset_font(const Font::Impl& f, const std::vector<uint16_t>& glyphs, bool cff, bool whole_cmap) {
    Subset out;
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input) return out;
    hb_set_t* gset = hb_subset_input_glyph_set(input);
    for (uint16_t g : glyphs) hb_set_add(gset, g);
    // Glyphs are chosen by id alone, so no characters are requested.
    hb_set_clear(hb_subset_input_unicode_set(input));
    unsigned flags = HB_SUBSET_FLAGS_NOTDEF_OUTLINE | HB_SUBSET_FLAGS_NO_HINTING;
    // A CFF font's glyphs are selected by their ids directly, so they keep
    // them; TrueType fonts are renumbered and mapped back.
    if (cff) flags |= HB_SUBSET_FLAGS_RETAIN_GIDS;
    hb_subset_input_set_flags(input, flags);
    hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    // The file addresses glyphs by id at set positions, so layout tables have no use in it, nor do
    // the colour and bitmap tables in an outline font. The fpgm, prep and cvt tables serve only
    // hinting, which the flags above remove.
    for (const char* t :
         {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "kern", "DSIG", "LTSH", "VDMX", "hdmx", "gasp",
          "PCLT", "vhea", "vmtx", "VORG", "STAT", "COLR", "CPAL", "SVG ", "sbix", "CBDT", "CBLC", "EBDT",
          "EBLC", "EBSC", "meta", "morx", "mort", "feat", "trak", "fpgm", "prep", "cvt "})
        hb_set_add(drop, hb_tag_from_string(t, 4));
    // The tables that vary the outlines are dropped only in the other branch: to pin an axis, the
    // subsetter has to read them.
    if (f.pinned) {
        pin_axes(input, f);
    } else if (f.variable) {
        // The default instance, without the tables that vary it.
        for (const char* t : {"fvar", "gvar", "avar", "cvar", "HVAR", "VVAR", "MVAR"})
            hb_set_add(drop, hb_tag_from_string(t, 4));
    }
    // Of a CFF font only the bare CFF table is kept: the subsetter is given
    // it alone, as a face of its own, and writes the same table without
    // reading the rest of the font (a whole character map, the layout).
    // Of a TrueType font the subsetter reads the whole character map to
    // find the characters of the glyphs kept: it is given those alone.
    hb_face_t* source = cff ? cff_table_face(f) : whole_cmap ? nullptr : kept_cmap_face(f, glyphs);
    // Taking a reference here lets the destroy below be right for all three sources.
    if (!source) source = hb_face_reference(f.face);
    hb_subset_plan_t* plan = hb_subset_plan_create_or_fail(source, input);
    // The plan keeps what it needs of the input and the source, so both are released before the
    // test and the failure path has nothing left to free.
    hb_subset_input_destroy(input);
    hb_face_destroy(source);
    if (!plan) return out;
    if (!cff) {
        // The table is indexed by old id, so each id in glyphs must be below the font's glyph
        // count. Ids outside the subset stay at 0, the .notdef glyph.
        const hb_map_t* map = hb_subset_plan_old_to_new_glyph_mapping(plan);
        out.new_gid.assign(f.glyph_count, 0);
        for (uint16_t g : glyphs) {
            hb_codepoint_t n = hb_map_get(map, g);
            if (n != HB_MAP_VALUE_INVALID) out.new_gid[g] = static_cast<uint16_t>(n);
        }
    }
    hb_face_t* result = hb_subset_plan_execute_or_fail(plan);
    hb_subset_plan_destroy(plan);
    if (!result) return out;
    hb_blob_t* blob =
        cff ? hb_face_reference_table(result, HB_TAG('C', 'F', 'F', ' ')) : hb_face_reference_blob(result);
    unsigned len = 0;
    const char* data = hb_blob_get_data(blob, &len);
    if (data && len > 0) {
        // The bytes are copied out, since the blob that holds them is destroyed just below.
        out.program.assign(data, len);
        out.ok = true;
    }
    hb_blob_destroy(blob);
    hb_face_destroy(result);
    return out;
}

namespace {

// ---------------------------------------------------------------------------
// Type 3 glyphs.

struct Rgba {
    uint32_t width = 0, height = 0;
    // Three colour bytes and one alpha byte per pixel, rows packed without padding. They are kept
    // apart because a PDF image carries its transparency in a second image, the soft mask.
    std::string rgb, alpha;
};

// The size is checked after the header is read and before the pixel buffer is allocated, so the
// buffer never exceeds 4096 x 4096 x 4 bytes, or 64 MiB. Any failure gives no image, and
// type3_fonts then writes the glyph with its width alone.
std::optional<Rgba> decode_png(const char* data, unsigned len) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data, len)) return std::nullopt;
    img.format = PNG_FORMAT_RGBA;
    // Emoji strikes are small; anything huge is not a glyph.
    if (img.width == 0 || img.height == 0 || img.width > 4096 || img.height > 4096) {
        png_image_free(&img);
        return std::nullopt;
    }
    std::string buf(PNG_IMAGE_SIZE(img), '\0');
    if (!png_image_finish_read(&img, nullptr, buf.data(), 0, nullptr)) {
        png_image_free(&img);
        return std::nullopt;
    }
    Rgba out;
    out.width = img.width;
    out.height = img.height;
    std::size_t n = std::size_t(img.width) * img.height;
    out.rgb.resize(n * 3);
    out.alpha.resize(n);
    // Pixel 2, for example, takes bytes 8 to 11 of the buffer: the first three go to rgb at 6 to
    // 8, the last to alpha at 2.
    for (std::size_t i = 0; i < n; ++i) {
        out.rgb[3 * i] = buf[4 * i];
        out.rgb[3 * i + 1] = buf[4 * i + 1];
        out.rgb[3 * i + 2] = buf[4 * i + 2];
        out.alpha[i] = buf[4 * i + 3];
    }
    return out;
}

// Each chunk becomes one Type 3 font with its own glyph procedures, images and character map. The
// references come from font_job, so this function allocates none and only fills in objects whose
// numbers are already fixed.
JobOutput type3_fonts(const FontUsage& u, const std::vector<std::vector<Ref>>& glyph_refs,
                      const std::vector<Ref>& cmap_refs, const StreamOptions& o_in, bool conforming) {
    JobOutput out;
    out.limits = job_limits(o_in.limits);
    StreamOptions o = o_in;
    o.limits = &out.limits;
    const Font::Impl& f = *u.f;
    bool bitmap = f.embedding == FontEmbedding::BitmapType3;
    // Glyph space in thousandths of an em, as the text is positioned.
    float k = 1000.0f / static_cast<float>(f.upem);
    for (std::size_t c = 0; c < u.chunks.size(); ++c) {
        const auto& chunk = u.chunks[c];
        std::vector<std::string> names;
        std::vector<bool> has_image(chunk.glyphs.size(), false);
        // Each glyph owns three references in a row, for its procedure, image and mask, and the
        // blank glyph's comes last. With two glyphs there are seven, the blank one at index 6.
        const Ref blank = glyph_refs[c].back();
        // The d0 operator is for glyphs that bring their own colours, as bitmaps do; d1 also
        // declares a bounding box and takes the colour of the text. The width of 500 must match
        // the first entry of Widths.
        out.objects.push_back({blank, stream_object(blank, bitmap ? "500 0 d0\n" : "500 0 0 0 0 0 d1\n",
                                                    StreamKind::Content, o, [](Dict&) {})});
        for (std::size_t code = 0; code < chunk.glyphs.size(); ++code) {
            uint16_t gid = chunk.glyphs[code];
            std::string glyph_name = "g";
            glyph_name += std::to_string(code);
            names.push_back(std::move(glyph_name));
            const auto& refs = glyph_refs[c];
            Ref proc = refs[code * 3];
            std::string body;
            push_real(body, f.width1000(gid));
            if (bitmap) {
                body += " 0 d0\n";
                hb_blob_t* png = hb_ot_color_glyph_reference_png(f.font, gid);
                unsigned len = 0;
                const char* data = hb_blob_get_data(png, &len);
                hb_glyph_extents_t ext{};
                std::optional<Rgba> img;
                if (data && len > 0 && hb_font_get_glyph_extents(f.font, gid, &ext))
                    img = decode_png(data, len);
                // The decoded image has its own copy of the pixels, so the blob can go once
                // decoding is over.
                hb_blob_destroy(png);
                if (img && ext.width != 0 && ext.height != 0) {
                    has_image[code] = true;
                    Ref image = refs[code * 3 + 1], mask = refs[code * 3 + 2];
                    body += "q ";
                    // The matrix stretches the unit square of an image over the glyph's box.
                    // HarfBuzz gives the top edge and a height that runs downwards, hence
                    // negative. At 1,000 units per em, a width of 1200, height of -1100 and
                    // bearings of 50 and 900 give "1200 0 0 1100 50 -200 cm".
                    push_real(body, k * static_cast<float>(ext.width));
                    body += " 0 0 ";
                    push_real(body, k * static_cast<float>(-ext.height));
                    body += ' ';
                    push_real(body, k * static_cast<float>(ext.x_bearing));
                    body += ' ';
                    push_real(body, k * static_cast<float>(ext.y_bearing + ext.height));
                    body += " cm /I";
                    body += std::to_string(code);
                    body += " Do Q\n";
                    auto image_dict = [&](Dict& d, const char* space) {
                        d.pair_name("Type", "XObject");
                        d.pair_name("Subtype", "Image");
                        d.pair("Width", img->width);
                        d.pair("Height", img->height);
                        d.pair_name("ColorSpace", space);
                        d.pair("BitsPerComponent", 8);
                        // Archival files may not ask for smoothing.
                        if (!conforming) d.pair_bool("Interpolate", true);
                    };
                    out.objects.push_back(
                        {image, stream_object(image, img->rgb, StreamKind::Binary, o, [&](Dict& d) {
                             image_dict(d, "DeviceRGB");
                             d.pair_ref("SMask", mask);
                         })});
                    out.objects.push_back(
                        {mask, stream_object(mask, img->alpha, StreamKind::Binary, o,
                                             [&](Dict& d) { image_dict(d, "DeviceGray"); })});
                }
            } else {
                auto outline = u.font->outline(gid);
                if (outline) {
                    Rect b = outline->bounds();
                    body += " 0 ";
                    // These follow the advance width pushed above and the vertical advance of 0,
                    // completing the six operands of d1. The box uses the same scale as the path
                    // below.
                    for (float v : {b.x0, b.y0, b.x1, b.y1}) {
                        push_real(body, std::round(v * k));
                        body += ' ';
                    }
                    body += "d1\n";
                    write_path_ops(body, *outline, k, o.limits);
                    body += "f\n";
                } else {
                    body += " 0 0 0 0 0 d1\n";
                }
            }
            out.objects.push_back({proc, stream_object(proc, body, StreamKind::Content, o, [](Dict&) {})});
        }
        std::vector<std::pair<uint32_t, std::string>> cmap;
        for (std::size_t code = 0; code < chunk.glyphs.size(); ++code) {
            uint16_t gid = chunk.glyphs[code];
            // Glyphs in any other text state get no entry.
            if (u.text_state[gid] == GlyphText::Text)
                cmap.push_back({FontUsage::type3_code(code), u.texts[gid]});
        }
        Ref cmap_ref = cmap_refs[c];
        out.objects.push_back({cmap_ref, stream_object(cmap_ref, to_unicode_cmap(cmap, 1),
                                                       StreamKind::Content, o, [](Dict&) {})});

        std::string font;
        Writer w(font, o.readable, o.limits);
        w.indirect(chunk.ref, [&](Obj slot) {
            Dict d = slot.dict();
            d.pair_name("Type", "Font");
            d.pair_name("Subtype", "Type3");
            {
                Array b = d.key("FontBBox").array();
                b.push_real(std::round(f.bbox.x0 * k)).push_real(std::round(f.bbox.y0 * k));
                b.push_real(std::round(f.bbox.x1 * k)).push_real(std::round(f.bbox.y1 * k));
            }
            {
                Array m = d.key("FontMatrix").array();
                // Glyph procedures are written in thousandths of an em, so this matrix brings them
                // back to text space.
                m.push_real(0.001).push(0).push(0).push_real(0.001).push(0).push(0);
            }
            {
                Dict procs = d.key("CharProcs").dict();
                procs.pair_ref("blank", blank);
                for (std::size_t code = 0; code < chunk.glyphs.size(); ++code)
                    procs.pair_ref(names[code], glyph_refs[c][code * 3]);
            }
            {
                Dict enc = d.key("Encoding").dict();
                enc.pair_name("Type", "Encoding");
                Array diff = enc.key("Differences").array();
                // The names count up from code 0: the blank glyph takes 0, g0 takes 1, g1 takes 2.
                // Widths below has to keep the same order.
                diff.push(0);
                diff.push_name("blank");
                for (const auto& n : names) diff.push_name(n);
            }
            d.pair("FirstChar", 0);
            // The chunk must hold at least one glyph, or the size less one would wrap round.
            d.pair("LastChar", static_cast<int64_t>(FontUsage::type3_code(chunk.glyphs.size() - 1)));
            {
                Array ws = d.key("Widths").array();
                ws.push(500);
                for (uint16_t gid : chunk.glyphs) ws.push_real(f.width1000(gid));
            }
            {
                Dict res = d.key("Resources").dict();
                if (bitmap) {
                    // Only images that were written are named here. A bitmap glyph that gave no
                    // image keeps its two references unused, and its procedure draws nothing.
                    Dict x = res.key("XObject").dict();
                    for (std::size_t code = 0; code < chunk.glyphs.size(); ++code)
                        if (has_image[code]) {
                            std::string image_name = "I";
                            image_name += std::to_string(code);
                            x.pair_ref(image_name, glyph_refs[c][code * 3 + 1]);
                        }
                }
            }
            d.pair_ref("ToUnicode", cmap_ref);
        });
        out.objects.push_back({chunk.ref, std::move(font)});
    }
    return out;
}

}  // namespace

// Object numbers are allocated here, while the document is at hand; the returned job works from
// what it captured and never touches the document. It holds the usage by pointer, so the usage
// must outlive the job and stay unchanged until it has run.
Job font_job(DocumentImpl& d, const FontUsage& usage) {
    const FontUsage* u = &usage;
    StreamOptions o = d.stream_options();
    // Each job points this at the limits inside its own output when it runs.
    o.limits = nullptr;
    if (u->f->embedding == FontEmbedding::OutlineType3 || u->f->embedding == FontEmbedding::BitmapType3) {
        std::vector<std::vector<Ref>> glyph_refs;
        std::vector<Ref> cmap_refs;
        for (const auto& chunk : u->chunks) {
            std::vector<Ref> refs;
            for (std::size_t i = 0; i < chunk.glyphs.size(); ++i) {
                refs.push_back(d.alloc());
                // An image and its mask for bitmap glyphs; left as null
                // objects for glyphs without one.
                if (u->f->embedding == FontEmbedding::BitmapType3) {
                    refs.push_back(d.alloc());
                    refs.push_back(d.alloc());
                } else {
                    // Empty references keep three slots per glyph for outlines too, so type3_fonts
                    // can use the same index arithmetic for both kinds.
                    refs.push_back(Ref{});
                    refs.push_back(Ref{});
                }
            }
            refs.push_back(d.alloc());  // the blank glyph of code 0
            glyph_refs.push_back(std::move(refs));
            cmap_refs.push_back(d.alloc());
        }
        return [u, glyph_refs, cmap_refs, o, conforming = d.conforming()] {
            return type3_fonts(*u, glyph_refs, cmap_refs, o, conforming);
        };
    }
    bool cff = u->f->embedding == FontEmbedding::Cff;
    Ref cidfont = d.alloc(), descriptor = d.alloc(), program = d.alloc(), cmap = d.alloc();
    // CFF subsets retain their glyph ids, so only a TrueType font needs the map from character ids
    // to its new glyph ids.
    Ref cid_to_gid = cff ? Ref{} : d.alloc();
    return [u, cff, cidfont, descriptor, program, cmap, cid_to_gid, o]() mutable {
        JobOutput out;
        out.limits = job_limits(o.limits);
        o.limits = &out.limits;
        const Font::Impl& f = *u->f;
        std::vector<uint16_t> glyphs = used_glyphs(*u);
        Subset sub = subset_font(f, glyphs, cff);
        if (!sub.ok) {
            out.errors.push_back({ErrorKind::FontFailed, "the font could not be subset", {}, u->font, {}});
            return out;
        }
        if (cff && !f.cids.empty()) {
            // The codes written are the font's character ids; a subset that
            // renumbered them would show other glyphs.
            auto cids = cff_cids(sub.program, f.glyph_count);
            for (uint16_t g : glyphs) {
                // The size is compared first, so that indexing by glyph id stays in range.
                if (cids.size() != f.glyph_count || cids[g] != f.cids[g]) {
                    out.errors.push_back({ErrorKind::FontFailed,
                                          "the CFF font's character ids changed in subsetting",
                                          {},
                                          u->font,
                                          {}});
                    return out;
                }
            }
        }
        // The descriptor, the CID font and the Type 0 font all carry this one name.
        std::string name = subset_tag(*u, glyphs) + "+" + f.postscript_name;

        out.objects.push_back(
            {program, stream_object(program, sub.program, StreamKind::Binary, o, [&](Dict& s) {
                 if (cff)
                     s.pair_name("Subtype", "CIDFontType0C");
                 else
                     s.pair("Length1", static_cast<int64_t>(sub.program.size()));
             })});
        if (!cff) {
            // Glyph ids, then the codes that stand for a glyph's other texts.
            const std::size_t max_cid =
                u->aliases.empty() ? glyphs.back() : f.glyph_count + u->aliases.size() - 1;
            // Two bytes per code, high byte first, with unused codes left at glyph 0. In a font of
            // 1,000 glyphs with two aliases, the aliases take codes 1000 and 1001 and the map has
            // 2,004 bytes. Without aliases it ends at the highest glyph used, so the glyph list
            // must not be empty then.
            std::string map((max_cid + 1) * 2, '\0');
            auto map_to = [&](std::size_t code, uint16_t g) {
                map[2 * code] = static_cast<char>(sub.new_gid[g] >> 8);
                map[2 * code + 1] = static_cast<char>(sub.new_gid[g] & 0xFF);
            };
            // If glyph 7 became glyph 3 in the subset, bytes 14 and 15 hold 0 and 3: the text
            // keeps writing 7 and the reader finds the right outline.
            for (uint16_t g : glyphs) map_to(g, g);
            for (std::size_t k = 0; k < u->aliases.size(); ++k)
                map_to(f.glyph_count + k, u->aliases[k].first);
            out.objects.push_back(
                {cid_to_gid, stream_object(cid_to_gid, map, StreamKind::Binary, o, [](Dict&) {})});
        }

        std::vector<std::pair<uint32_t, std::string>> texts;
        std::vector<std::pair<uint16_t, float>> widths;
        std::map<float, std::size_t> freq;
        for (uint16_t g : glyphs) {
            uint16_t cid = f.cid(g);
            float w = f.width1000(g);
            widths.push_back({cid, w});
            // Some readers take the default width only as an integer.
            if (w == std::floor(w)) ++freq[w];
            if (u->text_state[g] == GlyphText::Text) texts.push_back({cid, u->texts[g]});
        }
        for (std::size_t k = 0; k < u->aliases.size(); ++k) {
            // An alias draws the same glyph under a code past the font's last one, so that it can
            // stand for another text. The glyph count plus the number of aliases has to fit in 16
            // bits.
            const auto code = static_cast<uint16_t>(f.glyph_count + k);
            widths.push_back({code, f.width1000(u->aliases[k].first)});
            texts.push_back({code, u->aliases[k].second});
        }
        // Character ids need not follow the order of glyph ids, and write_widths needs them
        // ascending.
        std::sort(widths.begin(), widths.end());
        std::sort(texts.begin(), texts.end());
        float dw = 1000;
        std::size_t best = 0;
        // The most frequent whole width becomes the default, which leaves the fewest entries for
        // W. On a tie the smaller one wins, because the map runs upwards and the test is strict.
        // Without any whole width it stays at 1000.
        for (const auto& [w, n] : freq)
            if (n > best) best = n, dw = w;
        out.objects.push_back(
            {cmap, stream_object(cmap, to_unicode_cmap(texts, 2), StreamKind::Content, o, [](Dict&) {})});

        auto put = [&](Ref r, auto&& body) {
            std::string s;
            Writer w(s, o.readable, o.limits);
            w.indirect(r, body);
            out.objects.push_back({r, std::move(s)});
        };
        put(descriptor, [&](Obj slot) {
            Dict d = slot.dict();
            write_descriptor(d, f, name, cff ? "FontFile3" : "FontFile2", program);
        });
        put(cidfont, [&](Obj slot) {
            Dict d = slot.dict();
            d.pair_name("Type", "Font");
            d.pair_name("Subtype", cff ? "CIDFontType0" : "CIDFontType2");
            d.pair_name("BaseFont", name);
            {
                Dict info = d.key("CIDSystemInfo").dict();
                info.key("Registry").string("Adobe");
                info.key("Ordering").string("Identity");
                info.pair("Supplement", 0);
            }
            d.pair_ref("FontDescriptor", descriptor);
            // A missing DW already means 1000. The value written must be the one passed to
            // write_widths, which leaves out every width equal to it.
            if (dw != 1000) d.pair_real("DW", dw);
            write_widths(d, widths, dw);
            if (!cff) d.pair_ref("CIDToGIDMap", cid_to_gid);
        });
        put(u->ref, [&](Obj slot) {
            Dict d = slot.dict();
            d.pair_name("Type", "Font");
            d.pair_name("Subtype", "Type0");
            d.pair_name("BaseFont", name);
            // Identity-H reads two-byte codes and uses them directly as character ids, so the
            // codes in the W array, the glyph map and the text map all mean the same thing.
            d.pair_name("Encoding", "Identity-H");
            {
                Array a = d.key("DescendantFonts").array();
                a.push_ref(cidfont);
            }
            d.pair_ref("ToUnicode", cmap);
        });
        return out;
    };
}

}  // namespace platform_pdf::detail
