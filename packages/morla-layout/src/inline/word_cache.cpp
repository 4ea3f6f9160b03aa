// Shaping runs word by word where the font lets words be shaped apart.
#include "inline/word_cache.hpp"

#include <algorithm>
#include <array>
#include <bit>

#include <hb-ot.h>
#include <unicode/uchar.h>

#include "inline/util.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/hash.hpp"
#include "platform_memo/memo.hpp"

namespace morla_layout::inline_layout::words {

namespace {

// ---- the raw layout tables ------------------------------------------------------------

// Big-endian reads that remember a read out of bounds: a table it cannot
// read is taken to involve the glyph.
struct Reader {
    std::span<const std::uint8_t> d;
    bool ok = true;
    std::uint16_t u16(std::size_t at) noexcept {
        if (at > d.size() || d.size() - at < 2) {
            ok = false;
            return 0;
        }
        return static_cast<std::uint16_t>(d[at] << 8 | d[at + 1]);
    }
    std::uint32_t u32(std::size_t at) noexcept {
        return static_cast<std::uint32_t>(u16(at)) << 16 | u16(at + 2);
    }
};

// The class of the glyph in the class definition at `at` (0 for none).
std::uint16_t class_of(Reader& r, std::size_t at, hb_codepoint_t glyph) {
    const std::uint16_t format = r.u16(at);
    if (format == 1) {
        const std::uint32_t start = r.u16(at + 2);
        const std::uint32_t count = r.u16(at + 4);
        if (glyph >= start && glyph - start < count) return r.u16(at + 6 + 2 * (glyph - start));
        return 0;
    }
    if (format == 2) {
        const std::uint32_t ranges = r.u16(at + 2);
        for (std::uint32_t i = 0; i < ranges && r.ok; ++i) {
            const std::size_t rec = at + 4 + 6 * static_cast<std::size_t>(i);
            if (glyph >= r.u16(rec) && glyph <= r.u16(rec + 2)) return r.u16(rec + 4);
        }
        return 0;
    }
    r.ok = false;
    return 0;
}

// A null offset stands for the empty class definition.
std::uint16_t class_at(Reader& r, std::size_t base, std::uint16_t offset, hb_codepoint_t glyph) {
    return offset == 0 ? 0 : class_of(r, base + offset, glyph);
}

bool sequence_has(Reader& r, std::size_t at, std::uint32_t count, std::uint16_t klass) {
    for (std::uint32_t i = 0; i < count && r.ok; ++i)
        if (r.u16(at + 2 * static_cast<std::size_t>(i)) == klass) return true;
    return false;
}

// Calls `rule(offset)` for every rule of the rule sets listed at `sets`
// (`count` offsets, relative to `sub`); stops at the first true.
template <class F>
bool any_rule(Reader& r, std::size_t sub, std::size_t sets, std::uint32_t count, F&& rule) {
    for (std::uint32_t i = 0; i < count && r.ok; ++i) {
        const std::uint16_t so = r.u16(sets + 2 * static_cast<std::size_t>(i));
        if (so == 0) continue;
        const std::size_t set = sub + so;
        const std::uint32_t rules = r.u16(set);
        for (std::uint32_t j = 0; j < rules && r.ok; ++j) {
            const std::uint16_t ro = r.u16(set + 2 + 2 * static_cast<std::size_t>(j));
            if (rule(set + ro)) return true;
        }
    }
    return false;
}

// Appends the lookups that the sequence lookup records at `at` call.
void push_records(Reader& r, std::size_t at, std::uint32_t count, std::vector<unsigned>& nested) {
    for (std::uint32_t i = 0; i < count && r.ok; ++i) nested.push_back(r.u16(at + 4 * std::size_t{i} + 2));
}

// What one subtable does with the glyph: whether it can match it by its
// class (the glyphs it lists or covers are asked of HarfBuzz), whether it
// adjusts pairs leaving the second glyph in place, and the lookups it calls.
struct SubtableFacts {
    bool class_match = false;
    bool pairs_of_first = false;
};

SubtableFacts subtable_facts(Reader& r, std::size_t sub, std::uint16_t type, bool gpos, hb_codepoint_t glyph,
                             std::vector<unsigned>& nested, int depth) {
    const std::uint16_t extension = gpos ? 9 : 7;
    const std::uint16_t context = gpos ? 7 : 5;
    const std::uint16_t chain = gpos ? 8 : 6;
    const std::uint16_t format = r.u16(sub);
    SubtableFacts out;
    if (type == extension) {
        const std::uint16_t inner = r.u16(sub + 2);
        if (format != 1 || inner == extension || depth > 0) {
            r.ok = false;
            return out;
        }
        return subtable_facts(r, sub + r.u32(sub + 4), inner, gpos, glyph, nested, depth + 1);
    }
    if (gpos && type == 2) {
        const std::uint16_t vf1 = r.u16(sub + 4);
        const std::uint16_t vf2 = r.u16(sub + 6);
        out.pairs_of_first = (format == 1 || format == 2) && vf2 == 0;
        if (format != 2) return out;
        // Pairs of classes: the glyph as the second of a pair, by its class
        // (class 0 holds every glyph not listed). A pair with no value
        // changes nothing.
        const std::uint16_t c2 = class_at(r, sub, r.u16(sub + 10), glyph);
        const std::uint32_t class1_count = r.u16(sub + 12);
        const std::uint32_t class2_count = r.u16(sub + 14);
        const std::size_t rec = 2 * static_cast<std::size_t>(std::popcount(vf1) + std::popcount(vf2));
        if (c2 >= class2_count || rec == 0) return out;
        for (std::uint32_t c1 = 0; c1 < class1_count && r.ok && !out.class_match; ++c1) {
            const std::size_t at = sub + 16 + (static_cast<std::size_t>(c1) * class2_count + c2) * rec;
            for (std::size_t k = 0; k < rec; k += 2) out.class_match = out.class_match || r.u16(at + k) != 0;
        }
        return out;
    }
    if (type == context) {
        if (format == 3) {
            const std::uint32_t n = r.u16(sub + 2);
            push_records(r, sub + 6 + 2 * std::size_t{n}, r.u16(sub + 4), nested);
            return out;
        }
        if (format != 1 && format != 2) return out;
        const std::uint16_t k = format == 2 ? class_at(r, sub, r.u16(sub + 4), glyph) : 0;
        const std::size_t sets = format == 2 ? sub + 8 : sub + 6;
        const std::uint32_t count = r.u16(format == 2 ? sub + 6 : sub + 4);
        any_rule(r, sub, sets, count, [&](std::size_t rule) {
            const std::uint32_t n = r.u16(rule);
            const std::uint32_t inputs = n > 0 ? n - 1 : 0;
            if (format == 2) out.class_match = out.class_match || sequence_has(r, rule + 4, inputs, k);
            push_records(r, rule + 4 + 2 * std::size_t{inputs}, r.u16(rule + 2), nested);
            return false;
        });
        return out;
    }
    if (type == chain) {
        if (format == 3) {
            std::size_t at = sub + 2;
            for (int part = 0; part < 3; ++part) at += 2 + 2 * std::size_t{r.u16(at)};
            push_records(r, at + 2, r.u16(at), nested);
            return out;
        }
        if (format != 1 && format != 2) return out;
        std::uint16_t kb = 0, ki = 0, kl = 0;
        if (format == 2) {
            kb = class_at(r, sub, r.u16(sub + 4), glyph);
            ki = class_at(r, sub, r.u16(sub + 6), glyph);
            kl = class_at(r, sub, r.u16(sub + 8), glyph);
        }
        const std::size_t sets = format == 2 ? sub + 12 : sub + 6;
        const std::uint32_t count = r.u16(format == 2 ? sub + 10 : sub + 4);
        any_rule(r, sub, sets, count, [&](std::size_t rule) {
            std::size_t at = rule;
            const std::uint32_t nb = r.u16(at);
            bool hit = sequence_has(r, at + 2, nb, kb);
            at += 2 + 2 * std::size_t{nb};
            const std::uint32_t ni = r.u16(at);
            const std::uint32_t inputs = ni > 0 ? ni - 1 : 0;
            hit = hit || sequence_has(r, at + 2, inputs, ki);
            at += 2 + 2 * std::size_t{inputs};
            const std::uint32_t nl = r.u16(at);
            hit = hit || sequence_has(r, at + 2, nl, kl);
            at += 2 + 2 * std::size_t{nl};
            push_records(r, at + 2, r.u16(at), nested);
            if (format == 2) out.class_match = out.class_match || hit;
            return false;
        });
        return out;
    }
    return out;
}

struct Blob {
    explicit Blob(hb_blob_t* b) noexcept : blob(b) {}
    ~Blob() { hb_blob_destroy(blob); }
    Blob(const Blob&) = delete;
    Blob& operator=(const Blob&) = delete;
    std::span<const std::uint8_t> bytes() const noexcept {
        unsigned int n = 0;
        const char* d = hb_blob_get_data(blob, &n);
        return {reinterpret_cast<const std::uint8_t*>(d), n};
    }
    hb_blob_t* blob;
};

std::vector<unsigned> set_elements(const hb_set_t* set) {
    std::vector<unsigned> out;
    hb_codepoint_t i = HB_SET_VALUE_INVALID;
    while (hb_set_next(set, &i)) out.push_back(i);
    return out;
}

}  // namespace

bool lookups_allow_cuts(std::span<const std::uint8_t> table, bool gpos, std::vector<unsigned> lookups,
                        hb_codepoint_t glyph, bool glyph_is_base,
                        const std::function<bool(unsigned)>& lists) {
    if (table.empty()) return true;
    Reader r{table};
    if (r.u16(0) != 1) return false;
    const std::size_t list = r.u16(8);
    const std::uint32_t count = r.u16(list);
    std::vector<bool> seen(count, false);
    std::vector<unsigned> nested;
    while (!lookups.empty()) {
        const unsigned i = lookups.back();
        lookups.pop_back();
        if (i >= count) return false;
        if (seen[i]) continue;
        seen[i] = true;
        const std::size_t lookup = list + r.u16(list + 2 + 2 * std::size_t{i});
        const std::uint16_t type = r.u16(lookup);
        const std::uint16_t flag = r.u16(lookup + 2);
        // A lookup that skips base glyphs may match across the glyph.
        if ((flag & 0x0002) && glyph_is_base) return false;
        const std::uint32_t subtables = r.u16(lookup + 4);
        bool class_match = false, pairs_of_first = subtables > 0;
        for (std::uint32_t k = 0; k < subtables && r.ok; ++k) {
            const std::size_t sub = lookup + r.u16(lookup + 6 + 2 * std::size_t{k});
            nested.clear();
            const SubtableFacts f = subtable_facts(r, sub, type, gpos, glyph, nested, 0);
            class_match = class_match || f.class_match;
            pairs_of_first = pairs_of_first && f.pairs_of_first;
            lookups.insert(lookups.end(), nested.begin(), nested.end());
        }
        if (!r.ok) return false;
        // Pairs that move only their first glyph see a space only next to
        // it: the word before and the word after, each shaped with the
        // space, place their glyphs as the whole run does.
        if (pairs_of_first) continue;
        if (class_match || lists(i)) return false;
    }
    return r.ok;
}

namespace {

// The characters that may stand at a cut: spaces, digits and punctuation
// of ASCII. Letters mostly take part in ligatures, and cutting at them
// would make pieces too short to recur.
bool may_cut_at(char32_t c) noexcept {
    return c >= 0x20 && c < 0x7F && !((c | 0x20) >= U'a' && (c | 0x20) <= U'z');
}

CutChars plan_cut_chars(hb_shape_plan_t* plan, hb_face_t* face, bool fractions) {
    CutChars out;
    // Legacy kerning, tracking and extended layout are applied outside the
    // lookups below.
    for (hb_tag_t tag : {HB_TAG('k', 'e', 'r', 'n'), HB_TAG('k', 'e', 'r', 'x'), HB_TAG('m', 'o', 'r', 'x'),
                         HB_TAG('m', 'o', 'r', 't'), HB_TAG('t', 'r', 'a', 'k')}) {
        const Blob b(hb_face_reference_table(face, tag));
        if (!b.bytes().empty()) return out;
    }
    struct Table {
        hb_tag_t tag;
        std::vector<unsigned> lookups;
        // Each lookup's glyph sets (before, input, after, output), read
        // when first asked for.
        std::vector<std::array<hb_set_t*, 4>> sets;
    };
    Table tables[2] = {{HB_OT_TAG_GSUB, {}, {}}, {HB_OT_TAG_GPOS, {}, {}}};
    hb_set_t* planned = hb_set_create();
    hb_set_t* other = hb_set_create();
    for (Table& t : tables) {
        hb_set_clear(planned);
        hb_ot_shape_plan_collect_lookups(plan, t.tag, planned);
        if (!fractions) {
            // Without a fraction slash in the text the automatic fractions
            // touch no glyph: their lookups stay out unless another
            // feature has them.
            std::vector<hb_tag_t> tags(hb_ot_layout_table_get_feature_tags(face, t.tag, 0, nullptr, nullptr));
            unsigned int n = static_cast<unsigned int>(tags.size());
            hb_ot_layout_table_get_feature_tags(face, t.tag, 0, &n, tags.data());
            tags.resize(n);
            std::erase_if(tags, [](hb_tag_t g) {
                return g == HB_TAG('f', 'r', 'a', 'c') || g == HB_TAG('n', 'u', 'm', 'r') ||
                       g == HB_TAG('d', 'n', 'o', 'm');
            });
            tags.push_back(HB_TAG_NONE);
            hb_set_clear(other);
            hb_ot_layout_collect_lookups(face, t.tag, nullptr, nullptr, tags.data(), other);
            hb_set_intersect(planned, other);
        }
        t.lookups = set_elements(planned);
        t.sets.resize(hb_ot_layout_table_get_lookup_count(face, t.tag), {nullptr, nullptr, nullptr, nullptr});
    }
    hb_set_destroy(other);
    hb_set_destroy(planned);
    const Blob gsub(hb_face_reference_table(face, HB_OT_TAG_GSUB));
    const Blob gpos(hb_face_reference_table(face, HB_OT_TAG_GPOS));
    hb_font_t* font = hb_font_create(face);
    const bool classes = hb_ot_layout_has_glyph_classes(face);
    for (char32_t c = 0x20; c < 0x7F; ++c) {
        if (!may_cut_at(c)) continue;
        hb_codepoint_t glyph = 0;
        if (!hb_font_get_nominal_glyph(font, c, &glyph)) continue;
        const hb_ot_layout_glyph_class_t klass = hb_ot_layout_get_glyph_class(face, glyph);
        if (klass == HB_OT_LAYOUT_GLYPH_CLASS_MARK || klass == HB_OT_LAYOUT_GLYPH_CLASS_LIGATURE ||
            klass == HB_OT_LAYOUT_GLYPH_CLASS_COMPONENT)
            continue;
        // Without glyph classes every glyph that is no mark counts as a base.
        const bool base = klass == HB_OT_LAYOUT_GLYPH_CLASS_BASE_GLYPH ||
                          (klass == HB_OT_LAYOUT_GLYPH_CLASS_UNCLASSIFIED && !classes);
        bool ok = true;
        for (Table& t : tables) {
            const auto lists = [&](unsigned i) {
                if (i >= t.sets.size()) return true;
                auto& s = t.sets[i];
                if (!s[0]) {
                    for (hb_set_t*& x : s) x = hb_set_create();
                    hb_ot_layout_lookup_collect_glyphs(face, t.tag, i, s[0], s[1], s[2], s[3]);
                }
                for (hb_set_t* x : s)
                    if (hb_set_has(x, glyph)) return true;
                return false;
            };
            const Blob& b = t.tag == HB_OT_TAG_GSUB ? gsub : gpos;
            ok = ok && lookups_allow_cuts(b.bytes(), t.tag == HB_OT_TAG_GPOS, t.lookups, glyph, base, lists);
        }
        if (ok) out.set(c);
    }
    hb_font_destroy(font);
    for (Table& t : tables)
        for (auto& s : t.sets)
            for (hb_set_t* x : s)
                if (x) hb_set_destroy(x);
    return out;
}

}  // namespace

WordCuts plan_word_cuts(hb_shape_plan_t* plan, hb_face_t* face, bool fractions_enabled) {
    WordCuts out;
    out.with_fractions = plan_cut_chars(plan, face, true);
    out.without_fractions = fractions_enabled ? out.with_fractions : plan_cut_chars(plan, face, false);
    return out;
}

// ---- cutting runs into words ----------------------------------------------------------

namespace {

// Characters that begin a grapheme cluster and that shaping never merges
// with what precedes them.
bool starts_word(char32_t c) noexcept {
    if (c >= 0x21 && c <= 0x7E) return true;
    if (c < 0xA1 || c == 0xAD) return false;
    if (c < 0x300) return true;
    if (c == 0xFF9E || c == 0xFF9F || is_default_ignorable(c) ||
        u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
        u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND) ||
        u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_MODIFIER) ||
        u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_REGIONAL_INDICATOR))
        return false;
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_OTHER_LETTER:
        case U_DECIMAL_DIGIT_NUMBER:
        case U_LETTER_NUMBER:
        case U_OTHER_NUMBER:
        case U_DASH_PUNCTUATION:
        case U_START_PUNCTUATION:
        case U_END_PUNCTUATION:
        case U_INITIAL_PUNCTUATION:
        case U_FINAL_PUNCTUATION:
        case U_OTHER_PUNCTUATION:
        case U_MATH_SYMBOL:
        case U_CURRENCY_SYMBOL:
            return true;
        default:
            return false;
    }
}

// Characters a following space cannot change: removing a default
// ignorable merges clusters with its neighbours.
bool ends_word(char32_t c) noexcept {
    if (c < 0x80) return true;
    return !is_default_ignorable(c) &&
           !u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

}  // namespace

void word_cuts(std::string_view text, const CutChars& at, std::vector<std::uint32_t>& cuts) {
    cuts.clear();
    if (text.size() < 3) return;
    for (std::size_t p = 1; p + 1 < text.size(); ++p) {
        const auto c = static_cast<unsigned char>(text[p]);
        if (c >= 0x80 || !at.test(c)) continue;
        if (!starts_word(decode_at(text, p + 1)) || !ends_word(decode_before(text, p))) continue;
        cuts.push_back(static_cast<std::uint32_t>(p));
    }
}

// ---- the cache of shaped words ----------------------------------------------------------

bool shape_by_words(hb_shape_plan_t* plan, morla_utils::Hash128 plan_key, hb_font_t* font,
                    const hb_segment_properties_t& props, const hb_feature_t* features,
                    unsigned int nfeatures, std::string_view text, const std::vector<std::uint32_t>& cuts,
                    std::vector<hb_glyph_info_t>& infos, std::vector<hb_glyph_position_t>& positions) {
    // The plan's key stands for its face, font instance, properties and
    // features: with the word it is the key.
    static platform_memo::Memo<morla_utils::Arc<WordGlyphs>>& memo =
        *new platform_memo::Memo<morla_utils::Arc<WordGlyphs>>("morla_layout::shape_word");
    thread_local struct Holder {
        hb_buffer_t* b = hb_buffer_create();
        ~Holder() { hb_buffer_destroy(b); }
    } holder;
    const std::size_t first = infos.size();
    const auto fail = [&] {
        infos.resize(first);
        positions.resize(first);
        return false;
    };
    std::size_t start = 0;
    unsigned int space_flags = 0;
    for (std::size_t k = 0; k <= cuts.size(); ++k) {
        const bool last = k == cuts.size();
        const std::size_t end = last ? text.size() : cuts[k] + 1;
        const std::string_view word = text.substr(start, end - start);
        const morla_utils::Hash128 key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
            h.write_hash(plan_key);
            h.write_str(word);
        });
        const morla_utils::Arc<WordGlyphs> shaped = memo.call(key, [&] {
            hb_buffer_t* buf = holder.b;
            hb_buffer_clear_contents(buf);
            hb_buffer_add_utf8(buf, word.data(), static_cast<int>(word.size()), 0,
                               static_cast<int>(word.size()));
            hb_buffer_set_segment_properties(buf, &props);
            hb_buffer_set_flags(buf, HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
            hb_shape_plan_execute(plan, font, buf, features, nfeatures);
            unsigned int n = 0;
            const hb_glyph_info_t* gi = hb_buffer_get_glyph_infos(buf, &n);
            const hb_glyph_position_t* gp = hb_buffer_get_glyph_positions(buf, &n);
            auto out = morla_utils::make_arc<WordGlyphs>();
            auto& o = const_cast<WordGlyphs&>(*out);
            o.infos.assign(gi, gi + n);
            o.positions.assign(gp, gp + n);
            return morla_utils::Arc<WordGlyphs>(std::move(out));
        });
        std::size_t from = 0, to = shaped->infos.size();
        // After a cut the word begins with its space, before one it ends
        // with it: the space is taken once, from the word after it.
        const auto& gi = shaped->infos;
        if (k > 0 && (to == 0 || gi[0].cluster != 0 || (to > 1 && gi[1].cluster == 0))) return fail();
        if (!last) {
            const std::size_t space = end - 1 - start;
            if (to == 0 || gi[to - 1].cluster != space || (to > 1 && gi[to - 2].cluster == space))
                return fail();
            --to;
        }
        if (from >= to && !last) return fail();
        const std::size_t at = infos.size();
        infos.insert(infos.end(), shaped->infos.begin() + from, shaped->infos.begin() + to);
        positions.insert(positions.end(), shaped->positions.begin() + from, shaped->positions.begin() + to);
        for (std::size_t i = at; i < infos.size(); ++i) infos[i].cluster += static_cast<unsigned int>(start);
        if (k > 0) infos[at].mask |= space_flags;
        if (!last) space_flags = shaped->infos[to].mask & HB_GLYPH_FLAG_DEFINED;
        start = end - 1;
    }
    return true;
}

}  // namespace morla_layout::inline_layout::words
