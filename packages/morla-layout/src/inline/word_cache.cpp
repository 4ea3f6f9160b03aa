// Shaping runs piece by piece where the plan lets them be cut.
#include "inline/word_cache.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>

#include <hb-ot.h>
#include <unicode/uchar.h>

#include "inline/util.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/hash.hpp"
#include "morla_utils/panic.hpp"
#include "platform_memo/memo.hpp"

namespace morla_layout::inline_layout::words {

namespace {

// ---- the raw layout tables ------------------------------------------------------------

// Big-endian reads that remember a read out of bounds: a table it cannot
// read is taken to involve the glyph. Offsets may point back at data read
// before, so the reads of one lookup are counted and limited: a lookup
// that takes more is taken to involve every glyph.
struct Reader {
    std::span<const std::uint8_t> d;
    bool ok = true;
    std::size_t budget = std::size_t{1} << 22;
    std::uint16_t u16(std::size_t at) noexcept {
        if (at > d.size() || d.size() - at < 2 || budget == 0) {
            ok = false;
            return 0;
        }
        --budget;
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

// The classes of the glyphs in one class definition, as a table from class
// to the glyphs (bits) in it.
struct ClassMasks {
    std::vector<std::pair<std::uint16_t, std::uint64_t>> by_class;  // sorted by class
    ClassMasks(Reader& r, std::size_t base, std::uint16_t offset, std::span<const hb_codepoint_t> glyphs) {
        for (std::size_t k = 0; k < glyphs.size(); ++k) {
            const std::uint16_t c = class_at(r, base, offset, glyphs[k]);
            auto it = std::lower_bound(by_class.begin(), by_class.end(),
                                       std::pair<std::uint16_t, std::uint64_t>{c, 0});
            if (it == by_class.end() || it->first != c) it = by_class.insert(it, {c, 0});
            it->second |= std::uint64_t{1} << k;
        }
    }
    std::uint64_t of(std::uint16_t c) const noexcept {
        auto it =
            std::lower_bound(by_class.begin(), by_class.end(), std::pair<std::uint16_t, std::uint64_t>{c, 0});
        return it != by_class.end() && it->first == c ? it->second : 0;
    }
};

std::uint64_t sequence_mask(Reader& r, std::size_t at, std::uint32_t count, const ClassMasks& classes) {
    std::uint64_t m = 0;
    for (std::uint32_t i = 0; i < count && r.ok; ++i) m |= classes.of(r.u16(at + 2 * std::size_t{i}));
    return m;
}

// Calls `rule(offset)` for every rule of the rule sets listed at `sets`
// (`count` offsets, relative to `sub`).
template <class F>
void each_rule(Reader& r, std::size_t sub, std::size_t sets, std::uint32_t count, F&& rule) {
    for (std::uint32_t i = 0; i < count && r.ok; ++i) {
        const std::uint16_t so = r.u16(sets + 2 * std::size_t{i});
        if (so == 0) continue;
        const std::size_t set = sub + so;
        const std::uint32_t rules = r.u16(set);
        for (std::uint32_t j = 0; j < rules && r.ok; ++j) rule(set + r.u16(set + 2 + 2 * std::size_t{j}));
    }
}

// Appends the lookups that the sequence lookup records at `at` call.
void push_records(Reader& r, std::size_t at, std::uint32_t count, std::vector<unsigned>& nested) {
    for (std::uint32_t i = 0; i < count && r.ok; ++i) nested.push_back(r.u16(at + 4 * std::size_t{i} + 2));
}

// What one subtable does with the glyphs: which it can match by their
// class (the glyphs it lists or covers are asked of HarfBuzz), whether it
// adjusts pairs leaving the second glyph in place, and the lookups it calls.
struct SubtableFacts {
    std::uint64_t class_match = 0;
    bool pairs_of_first = false;
};

SubtableFacts subtable_facts(Reader& r, std::size_t sub, std::uint16_t type, bool gpos,
                             std::span<const hb_codepoint_t> glyphs, std::vector<unsigned>& nested,
                             int depth) {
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
        return subtable_facts(r, sub + r.u32(sub + 4), inner, gpos, glyphs, nested, depth + 1);
    }
    if (gpos && type == 2) {
        const std::uint16_t vf1 = r.u16(sub + 4);
        const std::uint16_t vf2 = r.u16(sub + 6);
        out.pairs_of_first = (format == 1 || format == 2) && vf2 == 0;
        // A pair that moves its first glyph only is kerning within the
        // piece before the cut; else the glyph as the second of a pair, by
        // its class (class 0 holds every glyph not listed), is seen unless
        // the pair has no value.
        if (format != 2 || out.pairs_of_first) return out;
        const std::uint16_t cd2 = r.u16(sub + 10);
        const std::uint32_t class1_count = r.u16(sub + 12);
        const std::uint32_t class2_count = r.u16(sub + 14);
        const std::size_t rec = 2 * static_cast<std::size_t>(std::popcount(vf1) + std::popcount(vf2));
        if (rec == 0) return out;
        for (std::size_t k = 0; k < glyphs.size() && r.ok; ++k) {
            const std::uint16_t c2 = class_at(r, sub, cd2, glyphs[k]);
            if (c2 >= class2_count) continue;
            bool hit = false;
            for (std::uint32_t c1 = 0; c1 < class1_count && r.ok && !hit; ++c1) {
                const std::size_t at = sub + 16 + (static_cast<std::size_t>(c1) * class2_count + c2) * rec;
                for (std::size_t b = 0; b < rec; b += 2) hit = hit || r.u16(at + b) != 0;
            }
            if (hit) out.class_match |= std::uint64_t{1} << k;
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
        const ClassMasks classes(r, sub, format == 2 ? r.u16(sub + 4) : 0,
                                 format == 2 ? glyphs : std::span<const hb_codepoint_t>());
        const std::size_t sets = format == 2 ? sub + 8 : sub + 6;
        const std::uint32_t count = r.u16(format == 2 ? sub + 6 : sub + 4);
        each_rule(r, sub, sets, count, [&](std::size_t rule) {
            const std::uint32_t n = r.u16(rule);
            const std::uint32_t inputs = n > 0 ? n - 1 : 0;
            if (format == 2) out.class_match |= sequence_mask(r, rule + 4, inputs, classes);
            push_records(r, rule + 4 + 2 * std::size_t{inputs}, r.u16(rule + 2), nested);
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
        const std::span<const hb_codepoint_t> by_class =
            format == 2 ? glyphs : std::span<const hb_codepoint_t>();
        const ClassMasks kb(r, sub, format == 2 ? r.u16(sub + 4) : 0, by_class);
        const ClassMasks ki(r, sub, format == 2 ? r.u16(sub + 6) : 0, by_class);
        const ClassMasks kl(r, sub, format == 2 ? r.u16(sub + 8) : 0, by_class);
        const std::size_t sets = format == 2 ? sub + 12 : sub + 6;
        const std::uint32_t count = r.u16(format == 2 ? sub + 10 : sub + 4);
        each_rule(r, sub, sets, count, [&](std::size_t rule) {
            std::size_t at = rule;
            const std::uint32_t nb = r.u16(at);
            std::uint64_t hit = sequence_mask(r, at + 2, nb, kb);
            at += 2 + 2 * std::size_t{nb};
            const std::uint32_t ni = r.u16(at);
            const std::uint32_t inputs = ni > 0 ? ni - 1 : 0;
            hit |= sequence_mask(r, at + 2, inputs, ki);
            at += 2 + 2 * std::size_t{inputs};
            const std::uint32_t nl = r.u16(at);
            hit |= sequence_mask(r, at + 2, nl, kl);
            at += 2 + 2 * std::size_t{nl};
            push_records(r, at + 2, r.u16(at), nested);
            if (format == 2) out.class_match |= hit;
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

LookupFacts lookup_facts(std::span<const std::uint8_t> table, bool gpos, unsigned index,
                         std::span<const hb_codepoint_t> glyphs) {
    LookupFacts out;
    Reader r{table};
    const std::size_t list = r.u16(8);
    const std::uint32_t count = r.u16(list);
    if (r.u16(0) != 1 || index >= count || glyphs.size() > 64) {
        out.readable = false;
        return out;
    }
    const std::size_t lookup = list + r.u16(list + 2 + 2 * std::size_t{index});
    const std::uint16_t type = r.u16(lookup);
    out.flag = r.u16(lookup + 2);
    const std::uint32_t subtables = r.u16(lookup + 4);
    out.pairs_of_first = subtables > 0;
    for (std::uint32_t k = 0; k < subtables && r.ok; ++k) {
        const std::size_t sub = lookup + r.u16(lookup + 6 + 2 * std::size_t{k});
        const SubtableFacts f = subtable_facts(r, sub, type, gpos, glyphs, out.nested, 0);
        out.class_match |= f.class_match;
        out.pairs_of_first = out.pairs_of_first && f.pairs_of_first;
    }
    out.readable = r.ok;
    return out;
}

std::uint64_t lookups_see(const std::function<const LookupFacts&(unsigned)>& facts,
                          std::vector<unsigned> lookups, std::size_t count, std::uint64_t bases) {
    std::vector<bool> seen(count, false);
    std::uint64_t seen_glyphs = 0;
    while (!lookups.empty()) {
        const unsigned i = lookups.back();
        lookups.pop_back();
        if (i >= count) return ~std::uint64_t{0};
        if (seen[i]) continue;
        seen[i] = true;
        const LookupFacts& f = facts(i);
        if (!f.readable) return ~std::uint64_t{0};
        // A lookup that skips base glyphs may match across one.
        if (f.flag & 0x0002) seen_glyphs |= bases;
        // Pairs that move only their first glyph see a glyph only next to
        // it: the pieces before and after a cut, each shaped with the
        // glyph at the cut, place their glyphs as the whole run does.
        if (!f.pairs_of_first) seen_glyphs |= f.class_match | f.listed;
        lookups.insert(lookups.end(), f.nested.begin(), f.nested.end());
    }
    return seen_glyphs;
}

namespace {

// The characters that may stand at a cut: spaces, digits and punctuation
// of ASCII. Letters mostly take part in ligatures, and cutting at them
// would make pieces too short to recur.
bool may_cut_at(char32_t c) noexcept {
    return c >= 0x20 && c < 0x7F && !((c | 0x20) >= U'a' && (c | 0x20) <= U'z');
}

// What a face's lookups do with the glyphs of the characters that may
// stand at a cut, gathered once per face and lookup.
struct FaceFacts {
    std::vector<char> chars;             // the characters asked about,
    std::vector<hb_codepoint_t> glyphs;  // their glyphs
    std::uint64_t bases = 0;             // which count as base glyphs
    bool usable = false;
    struct Table {
        hb_tag_t tag = 0;
        hb_blob_t* blob = nullptr;
        std::vector<std::optional<LookupFacts>> lookups;
    };
    Table tables[2];
    std::mutex mutex;  // guards the lookups' facts
};

FaceFacts& face_facts(hb_face_t* face) {
    // Faces are held for the life of the process, as the plan cache holds
    // them, so that a face's address names it.
    static std::mutex mutex;
    static auto& faces = *new std::unordered_map<hb_face_t*, std::unique_ptr<FaceFacts>>();
    const std::lock_guard lock(mutex);
    std::unique_ptr<FaceFacts>& slot = faces[face];
    if (slot) return *slot;
    slot = std::make_unique<FaceFacts>();
    FaceFacts& f = *slot;
    hb_face_reference(face);
    f.tables[0].tag = HB_OT_TAG_GSUB;
    f.tables[1].tag = HB_OT_TAG_GPOS;
    for (FaceFacts::Table& t : f.tables) {
        t.blob = hb_face_reference_table(face, t.tag);
        t.lookups.resize(hb_ot_layout_table_get_lookup_count(face, t.tag));
    }
    // Legacy kerning, tracking and extended layout are applied outside the
    // lookups.
    for (hb_tag_t tag : {HB_TAG('k', 'e', 'r', 'n'), HB_TAG('k', 'e', 'r', 'x'), HB_TAG('m', 'o', 'r', 'x'),
                         HB_TAG('m', 'o', 'r', 't'), HB_TAG('t', 'r', 'a', 'k')}) {
        const Blob b(hb_face_reference_table(face, tag));
        if (!b.bytes().empty()) return f;
    }
    // Random alternates draw from the buffer's one sequence of numbers:
    // pieces shaped apart would draw other numbers than the whole run.
    std::vector<hb_tag_t> tags(
        hb_ot_layout_table_get_feature_tags(face, HB_OT_TAG_GSUB, 0, nullptr, nullptr));
    unsigned int n = static_cast<unsigned int>(tags.size());
    hb_ot_layout_table_get_feature_tags(face, HB_OT_TAG_GSUB, 0, &n, tags.data());
    for (unsigned int i = 0; i < n; ++i)
        if (tags[i] == HB_TAG('r', 'a', 'n', 'd')) return f;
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
        if (klass == HB_OT_LAYOUT_GLYPH_CLASS_BASE_GLYPH ||
            (klass == HB_OT_LAYOUT_GLYPH_CLASS_UNCLASSIFIED && !classes))
            f.bases |= std::uint64_t{1} << f.glyphs.size();
        f.chars.push_back(static_cast<char>(c));
        f.glyphs.push_back(glyph);
    }
    hb_font_destroy(font);
    f.usable = true;
    return f;
}

}  // namespace

CutChars plan_cut_chars(hb_shape_plan_t* plan, hb_face_t* face, bool fractions) {
    CutChars out;
    FaceFacts& f = face_facts(face);
    if (!f.usable) return out;
    std::uint64_t seen = 0;
    hb_set_t* planned = hb_set_create();
    hb_set_t* other = hb_set_create();
    hb_set_t* sets[4] = {hb_set_create(), hb_set_create(), hb_set_create(), hb_set_create()};
    for (FaceFacts::Table& t : f.tables) {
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
        unsigned int length = 0;
        const char* data = hb_blob_get_data(t.blob, &length);
        const std::span<const std::uint8_t> table(reinterpret_cast<const std::uint8_t*>(data), length);
        const std::lock_guard lock(f.mutex);
        const auto facts = [&](unsigned i) -> const LookupFacts& {
            std::optional<LookupFacts>& slot = t.lookups[i];
            if (!slot) {
                slot = lookup_facts(table, t.tag == HB_OT_TAG_GPOS, i, f.glyphs);
                // What pairs of first glyphs list does not matter.
                if (slot->pairs_of_first) return *slot;
                for (hb_set_t* x : sets) hb_set_clear(x);
                hb_ot_layout_lookup_collect_glyphs(face, t.tag, i, sets[0], sets[1], sets[2], sets[3]);
                for (std::size_t k = 0; k < f.glyphs.size(); ++k)
                    for (hb_set_t* x : sets)
                        if (hb_set_has(x, f.glyphs[k])) slot->listed |= std::uint64_t{1} << k;
            }
            return *slot;
        };
        seen |= lookups_see(facts, set_elements(planned), t.lookups.size(), f.bases);
    }
    for (hb_set_t* x : sets) hb_set_destroy(x);
    hb_set_destroy(other);
    hb_set_destroy(planned);
    for (std::size_t k = 0; k < f.glyphs.size(); ++k)
        if (!(seen >> k & 1)) out.set(static_cast<unsigned char>(f.chars[k]));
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

namespace {

// One word shaped on its own, as HarfBuzz gives it: its glyphs' infos and
// then their positions after the count, in one block. A run is assembled
// from hundreds of words, each looked up where the last left the cache:
// with the glyphs behind the word's own record rather than in two lists
// of their own, a word costs one miss, not two after each other.
class WordGlyphs final : public morla_utils::RefCounted {
public:
    // `n` glyphs, then `tail` (one more) when given. Of a glyph's mask only
    // its flags are kept, and HarfBuzz's private fields are cleared: the
    // rest depends on the whole buffer (a flag anywhere in it clears every
    // glyph's other bits), and a word holds the same however it was shaped.
    static morla_utils::Arc<WordGlyphs> make(const hb_glyph_info_t* infos,
                                             const hb_glyph_position_t* positions, std::size_t n,
                                             const hb_glyph_info_t* tail_info = nullptr,
                                             const hb_glyph_position_t* tail_position = nullptr) {
        const std::size_t total = n + (tail_info != nullptr);
        void* at = ::operator new(sizeof(WordGlyphs) +
                                  total * (sizeof(hb_glyph_info_t) + sizeof(hb_glyph_position_t)));
        auto* w = new (at) WordGlyphs(total);
        hb_glyph_info_t* gi = w->info_data();
        hb_glyph_position_t* gp = w->position_data();
        for (std::size_t i = 0; i < total; ++i) {
            const hb_glyph_info_t& from = i < n ? infos[i] : *tail_info;
            const hb_glyph_position_t& at_pos = i < n ? positions[i] : *tail_position;
            gi[i] = hb_glyph_info_t{};
            gi[i].codepoint = from.codepoint;
            gi[i].mask = from.mask & HB_GLYPH_FLAG_DEFINED;
            gi[i].cluster = from.cluster;
            gp[i] = hb_glyph_position_t{};
            gp[i].x_advance = at_pos.x_advance;
            gp[i].y_advance = at_pos.y_advance;
            gp[i].x_offset = at_pos.x_offset;
            gp[i].y_offset = at_pos.y_offset;
            if (i + 1 < total) w->missing_before_last_ |= from.codepoint == 0;
        }
        w->missing_ = w->missing_before_last_ || (total != 0 && gi[total - 1].codepoint == 0);
        return morla_utils::Arc<WordGlyphs>::adopt(w);
    }
    // Made by `make` only, in a block of its glyphs' size.
    WordGlyphs(const WordGlyphs&) = delete;
    WordGlyphs& operator=(const WordGlyphs&) = delete;
    static void operator delete(void* p) { ::operator delete(p); }

    std::size_t size() const noexcept { return n_; }
    const hb_glyph_info_t* infos() const noexcept { return info_data(); }
    const hb_glyph_position_t* positions() const noexcept { return position_data(); }
    // Whether a glyph is the font's missing one (the last left out).
    bool missing() const noexcept { return missing_; }
    bool missing_before_last() const noexcept { return missing_before_last_; }

private:
    explicit WordGlyphs(std::size_t n) noexcept : n_(n) {}
    hb_glyph_info_t* info_data() const noexcept {
        return reinterpret_cast<hb_glyph_info_t*>(const_cast<WordGlyphs*>(this) + 1);
    }
    hb_glyph_position_t* position_data() const noexcept {
        return reinterpret_cast<hb_glyph_position_t*>(info_data() + n_);
    }
    std::size_t n_;
    bool missing_ = false;
    bool missing_before_last_ = false;
};
static_assert(sizeof(WordGlyphs) % alignof(hb_glyph_info_t) == 0 &&
              sizeof(hb_glyph_info_t) % alignof(hb_glyph_position_t) == 0);

// The words a thread shaped last, in front of the shared cache: a word
// found here skips the key's hashing and the shared table. Shaping a word
// reads nothing tracked, so an answer kept here is the cache's answer.
// They are kept in sets of a few by a hash of the plan and the word, the
// oldest of a full set giving way: the few hundred words and pieces of
// like paragraphs (a list's items, a table's cells) then seldom push each
// other out. 1,024 words (more cost more memory than they save time),
// about 66 KB, made by a thread when it first shapes: as thread-local
// storage every thread would have them from its start.
struct RecentWord {
    std::uint64_t hash = 0;
    morla_utils::Hash128 plan;
    std::string word;
    morla_utils::Arc<WordGlyphs> glyphs;
};
constexpr std::size_t kRecentWays = 4;
constexpr std::size_t kRecentSets = 256;
struct RecentSet {
    std::array<RecentWord, kRecentWays> ways;
    std::uint8_t next = 0;
};
// Longer words go to the shared cache alone: what a thread keeps stays
// small whatever the text.
constexpr std::size_t kRecentWordBytes = 32;

// The slot that holds the word (`found`), else the one it is to take.
struct RecentLookup {
    RecentWord* slot;
    bool found;
};
using RecentWords = std::array<RecentSet, kRecentSets>;

// The thread's recent words. Emptied caches take them along: a compile
// after `evict(0)` shapes its words as a process's first compile does.
RecentWords& recent_words() {
    thread_local std::unique_ptr<RecentWords> recent;
    thread_local std::uint64_t emptied = 0;
    if (const std::uint64_t now = platform_memo::times_emptied(); !recent || now != emptied) {
        recent = std::make_unique<RecentWords>();
        emptied = now;
    }
    return *recent;
}

std::uint64_t recent_hash(morla_utils::Hash128 plan, std::string_view word) noexcept {
    std::uint64_t h = plan.lo ^ 0xcbf29ce484222325ull;
    for (const char c : word) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    return h;
}

// The words shaped for the cache (by any thread) since caches were last
// emptied (`emptied` times), a slot per hash of the plan and the word,
// 128 KB for the process: a batch leaves them out, as the cache most
// likely holds them. A slot another word took, or a race for one, only
// decides what is batched.
class MadeWords {
public:
    static std::uint64_t mark(std::uint64_t recent_hash, std::uint64_t emptied) noexcept {
        const std::uint64_t h = (recent_hash ^ emptied * 0x9E3779B97F4A7C15ull) * 0xFF51AFD7ED558CCDull;
        // Zero marks an empty slot.
        return h | 1;
    }
    static bool holds(std::uint64_t mark) noexcept {
        return slot(mark).load(std::memory_order_relaxed) == mark;
    }
    static void note(std::uint64_t mark) noexcept { slot(mark).store(mark, std::memory_order_relaxed); }

private:
    static constexpr std::size_t kSlots = 16384;
    static std::atomic<std::uint64_t>& slot(std::uint64_t mark) noexcept {
        static std::array<std::atomic<std::uint64_t>, kSlots> slots{};
        return slots[(mark >> 40) % kSlots];
    }
};

// Whether the thread holds the word (of hash `h`), the slots left as they are.
bool recent_holds(const RecentWords& recent, std::uint64_t h, morla_utils::Hash128 plan,
                  std::string_view word) {
    if (word.size() > kRecentWordBytes) return false;
    for (const RecentWord& w : recent[(h ^ h >> 29) % kRecentSets].ways)
        if (w.hash == h && w.glyphs && w.plan == plan && w.word == word) return true;
    return false;
}

RecentLookup recent_slot(RecentWords& recent, morla_utils::Hash128 plan, std::string_view word) {
    const std::uint64_t h = recent_hash(plan, word);
    RecentSet& set = recent[(h ^ h >> 29) % kRecentSets];
    for (RecentWord& w : set.ways)
        if (w.hash == h && w.glyphs && w.plan == plan && w.word == word) return {&w, true};
    RecentWord& oldest = set.ways[set.next];
    set.next = static_cast<std::uint8_t>((set.next + 1) % kRecentWays);
    oldest.hash = h;
    return {&oldest, false};
}

}  // namespace

bool pieces_recur(morla_utils::Hash128 plan_key, std::string_view text,
                  const std::vector<std::uint32_t>& cuts) {
    // A slot per hash of the plan and the piece, 128 KB for the process:
    // shared, so the threads that lay out a document's parts learn its words
    // together. A slot another piece took, or a race for one, only decides
    // what is kept.
    constexpr std::size_t kSlots = 16384;
    static std::array<std::atomic<std::uint64_t>, kSlots> seen{};
    std::size_t fresh = 0;
    std::size_t start = 0;
    for (std::size_t k = 0; k <= cuts.size(); ++k) {
        const std::size_t end = k == cuts.size() ? text.size() : cuts[k] + 1;
        std::uint64_t h = (plan_key.lo ^ plan_key.hi) ^ 0xcbf29ce484222325ull;
        for (std::size_t i = start; i < end; ++i)
            h = (h ^ static_cast<unsigned char>(text[i])) * 0x100000001b3ull;
        h ^= h >> 29;
        // Zero marks an empty slot.
        h |= 1;
        std::atomic<std::uint64_t>& slot = seen[(h >> 7) % kSlots];
        if (slot.load(std::memory_order_relaxed) != h) {
            slot.store(h, std::memory_order_relaxed);
            ++fresh;
        }
        start = end - 1;
    }
    return fresh <= 1;
}

namespace {

std::atomic<bool> g_check_batches{false};

// What shaping needs besides the text.
struct Shaper {
    hb_shape_plan_t* plan;
    hb_font_t* font;
    const hb_segment_properties_t& props;
    const hb_feature_t* features;
    unsigned int nfeatures;

    // `text` shaped into one of the thread's two buffers (the second for
    // what is shaped while the first is read), which is returned.
    hb_buffer_t* shape(std::string_view text, bool second = false) const {
        thread_local struct Holder {
            hb_buffer_t* b[2] = {hb_buffer_create(), hb_buffer_create()};
            ~Holder() {
                hb_buffer_destroy(b[0]);
                hb_buffer_destroy(b[1]);
            }
        } holder;
        hb_buffer_t*& slot = holder.b[second];
        // One made when memory had run out is HarfBuzz's inert buffer.
        if (slot == hb_buffer_get_empty()) slot = hb_buffer_create();
        hb_buffer_t* buf = slot;
        hb_buffer_clear_contents(buf);
        hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
        hb_buffer_set_segment_properties(buf, &props);
        hb_buffer_set_flags(buf, HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
        hb_shape_plan_execute(plan, font, buf, features, nfeatures);
        // Out of memory, HarfBuzz leaves the buffer empty: kept, the text
        // would show as nothing from then on.
        if (!hb_buffer_allocation_successful(buf)) throw std::bad_alloc();
        return buf;
    }

    morla_utils::Arc<WordGlyphs> shape_alone(std::string_view word, bool second = false) const {
        hb_buffer_t* buf = shape(word, second);
        unsigned int n = 0;
        const hb_glyph_info_t* gi = hb_buffer_get_glyph_infos(buf, &n);
        const hb_glyph_position_t* gp = hb_buffer_get_glyph_positions(buf, &n);
        return WordGlyphs::make(gi, gp, n);
    }
};

// The place of a cut character shaped alone under a plan, which is where
// it stands at the end of a piece: no lookup sees it but pairs that move
// their first glyph, and at the end it is first of none. Kept for the
// thread's last plan and character, dropped with emptied caches.
std::optional<hb_glyph_position_t> alone_position(const Shaper& shaper, morla_utils::Hash128 plan_key,
                                                  char c) {
    thread_local struct {
        std::uint64_t emptied = ~std::uint64_t{0};
        morla_utils::Hash128 plan;
        char c = 0;
        std::optional<hb_glyph_position_t> position;
    } last;
    const std::uint64_t now = platform_memo::times_emptied();
    if (last.emptied != now || last.plan != plan_key || last.c != c) {
        const morla_utils::Arc<WordGlyphs> g = shaper.shape_alone(std::string_view(&c, 1), true);
        last.emptied = now;
        last.plan = plan_key;
        last.c = c;
        last.position.reset();
        if (g->size() == 1 && g->infos()[0].cluster == 0) last.position = g->positions()[0];
    }
    return last.position;
}

// The pieces of a run, as `shape_by_words` cuts it.
struct Pieces {
    std::string_view text;
    const std::vector<std::uint32_t>& cuts;
    std::size_t count() const noexcept { return cuts.size() + 1; }
    std::size_t start(std::size_t k) const noexcept { return k == 0 ? 0 : cuts[k - 1]; }
    std::size_t end(std::size_t k) const noexcept { return k == cuts.size() ? text.size() : cuts[k] + 1; }
    std::string_view word(std::size_t k) const noexcept { return text.substr(start(k), end(k) - start(k)); }
};

// Pieces new to the thread and to the process, shaped in one call and cut
// apart into what shaping each alone gives: HarfBuzz's setting up of each
// lookup for a call costs about as much as a short word's glyphs. The
// pieces follow each other as a run of their own, each sharing its cut
// character with the next, and a plan that lets runs be cut at such a
// character shapes that run as it shapes its pieces alone: the run's
// glyph at a cut is the next piece's, with the flags of both. So a piece's
// glyphs are the run's, its first without flags (the first glyph of a
// text has none), and its cut character at the end is the run's glyph
// there with the run's flags, placed where the character stands alone (no
// lookup moves it but pairs it comes after). A piece whose cut character
// shares a cluster, or with a missing glyph, is shaped alone.
struct Batch {
    std::size_t first = 0, end = 0;                   // the pieces looked at
    std::vector<morla_utils::Arc<WordGlyphs>> words;  // from `first`; none: shape it alone
};

// At most this many pieces a call.
constexpr std::size_t kBatchPieces = 64;

void shape_batch(Batch& batch, const Shaper& shaper, morla_utils::Hash128 plan_key, const Pieces& pieces,
                 std::size_t first, const RecentWords& recent) {
    struct Member {
        std::size_t piece, offset;
    };
    thread_local std::vector<Member> members;
    thread_local std::string joined;
    thread_local std::vector<hb_glyph_info_t> infos;
    members.clear();
    batch.first = first;
    batch.end = first + 1;
    batch.words.clear();
    const std::size_t last = pieces.count() - 1;
    // A fraction slash sets apart the digits around it, as far as they
    // reach: such runs are left as they were.
    if (first == last || pieces.text.find("\xE2\x81\x84") != std::string_view::npos) return;
    const std::uint64_t emptied = platform_memo::times_emptied();
    joined.assign(pieces.word(first));
    members.push_back({first, 0});
    for (std::size_t k = first + 1; k <= last && members.size() < kBatchPieces; ++k) {
        const std::string_view word = pieces.word(k);
        const std::uint64_t h = recent_hash(plan_key, word);
        const std::uint64_t made = MadeWords::mark(h, emptied);
        // The thread's recent words hold some of those whose slot another took.
        if (MadeWords::holds(made) || recent_holds(recent, h, plan_key, word)) {
            batch.end = k + 1;
            continue;
        }
        if (word.front() != joined.back()) break;
        MadeWords::note(made);
        batch.end = k + 1;
        members.push_back({k, joined.size() - 1});
        joined.append(word.substr(1));
    }
    if (members.size() < 2) return;

    hb_buffer_t* buf = shaper.shape(joined);
    unsigned int n = 0;
    const hb_glyph_info_t* gi = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* gp = hb_buffer_get_glyph_positions(buf, &n);
    for (unsigned int i = 1; i < n; ++i)
        if (gi[i].cluster < gi[i - 1].cluster) return;
    // Whether glyph `i` is the only one of the character at `at`.
    const auto single = [&](std::size_t i, std::size_t at) {
        return i < n && gi[i].cluster == at && (i + 1 == n || gi[i + 1].cluster > at);
    };
    batch.words.resize(batch.end - first);
    std::size_t g = 0;
    for (const Member& m : members) {
        const std::size_t length = pieces.end(m.piece) - pieces.start(m.piece);
        const bool lead = m.piece > 0;
        const bool trail = m.piece != last;
        while (g < n && gi[g].cluster < m.offset) ++g;
        const std::size_t lo = g;
        if (lead && !single(lo, m.offset)) continue;
        std::size_t hi = n;
        if (trail) {
            const std::size_t at = m.offset + length - 1;
            hi = lo + 1;
            while (hi < n && gi[hi].cluster < at) ++hi;
            if (!single(hi, at)) continue;
        }
        bool missing = false;
        for (std::size_t i = lo; i < hi + trail; ++i) missing |= gi[i].codepoint == 0;
        if (missing) continue;
        std::optional<hb_glyph_position_t> tail_position;
        if (trail) {
            tail_position = hi + 1 == n ? std::optional(gp[hi])
                                        : alone_position(shaper, plan_key, joined[m.offset + length - 1]);
            if (!tail_position) continue;
        }
        infos.assign(gi + lo, gi + hi);
        for (hb_glyph_info_t& info : infos) info.cluster -= static_cast<unsigned int>(m.offset);
        if (lead) infos[0].mask &= ~hb_mask_t{HB_GLYPH_FLAG_DEFINED};
        hb_glyph_info_t tail{};
        if (trail) {
            tail = gi[hi];
            tail.cluster = static_cast<unsigned int>(length - 1);
        }
        morla_utils::Arc<WordGlyphs> word = WordGlyphs::make(
            infos.data(), gp + lo, hi - lo, trail ? &tail : nullptr, trail ? &*tail_position : nullptr);
        batch.words[m.piece - first] = std::move(word);
    }
    if (infos.capacity() > 4096) infos = {};
    if (joined.capacity() > 65536) joined = {};

    if (!g_check_batches.load(std::memory_order_relaxed)) return;
    for (const Member& m : members) {
        const morla_utils::Arc<WordGlyphs>& got = batch.words[m.piece - first];
        if (!got) continue;
        const morla_utils::Arc<WordGlyphs> alone = shaper.shape_alone(pieces.word(m.piece));
        bool same = alone->size() == got->size();
        for (std::size_t i = 0; same && i < got->size(); ++i) {
            const hb_glyph_info_t &a = alone->infos()[i], &b = got->infos()[i];
            const hb_glyph_position_t &p = alone->positions()[i], &q = got->positions()[i];
            same = a.codepoint == b.codepoint && a.mask == b.mask && a.cluster == b.cluster &&
                   p.x_advance == q.x_advance && p.y_advance == q.y_advance && p.x_offset == q.x_offset &&
                   p.y_offset == q.y_offset;
        }
        const auto show = [](const WordGlyphs& w) {
            std::string out;
            for (std::size_t i = 0; i < w.size(); ++i) {
                const hb_glyph_info_t& a = w.infos()[i];
                const hb_glyph_position_t& p = w.positions()[i];
                out += " " + std::to_string(a.codepoint) + "@" + std::to_string(a.cluster) + "/" +
                       std::to_string(a.mask) + "+" + std::to_string(p.x_advance) + "," +
                       std::to_string(p.y_advance) + "," + std::to_string(p.x_offset) + "," +
                       std::to_string(p.y_offset);
            }
            return out;
        };
        if (!same)
            morla_utils::panic("a word cut from a batch differs from the word shaped alone: \"" +
                               std::string(pieces.word(m.piece)) + "\" alone" + show(*alone) + ", cut" +
                               show(*got));
    }
}

}  // namespace

void check_batches(bool on) noexcept { g_check_batches.store(on, std::memory_order_relaxed); }

bool shape_by_words(hb_shape_plan_t* plan, morla_utils::Hash128 plan_key, hb_font_t* font,
                    const hb_segment_properties_t& props, const hb_feature_t* features,
                    unsigned int nfeatures, std::string_view text, const std::vector<std::uint32_t>& cuts,
                    std::vector<hb_glyph_info_t>& infos, std::vector<hb_glyph_position_t>& positions,
                    bool* notdef) {
    // The plan's key stands for its face, font instance, properties and
    // features: with the word it is the key.
    // Words recur under every run, which a later pass may shape anew.
    static platform_memo::Memo<morla_utils::Arc<WordGlyphs>>& memo = *[] {
        auto* m = new platform_memo::Memo<morla_utils::Arc<WordGlyphs>>("morla_layout::shape_word");
        m->kept_for_next_pass();
        return m;
    }();
    const Shaper shaper{plan, font, props, features, nfeatures};
    const Pieces pieces{text, cuts};
    const std::size_t first = infos.size();
    const auto fail = [&] {
        infos.resize(first);
        positions.resize(first);
        return false;
    };
    // Caching off, every word is shaped afresh, alone.
    RecentWords* recent = platform_memo::passes_through() ? nullptr : &recent_words();
    Batch batch;
    const auto shape_word = [&](std::size_t k) {
        const std::string_view word = pieces.word(k);
        const morla_utils::Hash128 key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
            h.write_hash(plan_key);
            h.write_str(word);
        });
        return memo.call(key, [&] {
            MadeWords::note(MadeWords::mark(recent_hash(plan_key, word), platform_memo::times_emptied()));
            if (recent) {
                if (k >= batch.end) shape_batch(batch, shaper, plan_key, pieces, k, *recent);
                if (k - batch.first < batch.words.size() && batch.words[k - batch.first])
                    return batch.words[k - batch.first];
            }
            return shaper.shape_alone(word);
        });
    };
    morla_utils::Arc<WordGlyphs> held;
    const WordGlyphs* shaped = nullptr;
    std::size_t start = 0;
    unsigned int space_flags = 0;
    bool missing = false;
    for (std::size_t k = 0; k <= cuts.size(); ++k) {
        const bool last = k == cuts.size();
        const std::size_t end = pieces.end(k);
        const std::string_view word = text.substr(start, end - start);
        const RecentLookup found = recent && word.size() <= kRecentWordBytes
                                       ? recent_slot(*recent, plan_key, word)
                                       : RecentLookup{nullptr, false};
        RecentWord* slot = found.slot;
        if (found.found) {
            shaped = slot->glyphs.get();
        } else {
            held = shape_word(k);
            if (slot) {
                slot->plan = plan_key;
                slot->word.assign(word);
                slot->glyphs = held;
            }
            shaped = held.get();
        }
        std::size_t from = 0, to = shaped->size();
        // After a cut the word begins with its space, before one it ends
        // with it: the space is taken once, from the word after it.
        const hb_glyph_info_t* gi = shaped->infos();
        if (k > 0 && (to == 0 || gi[0].cluster != 0 || (to > 1 && gi[1].cluster == 0))) return fail();
        if (!last) {
            const std::size_t space = end - 1 - start;
            if (to == 0 || gi[to - 1].cluster != space || (to > 1 && gi[to - 2].cluster == space))
                return fail();
            --to;
        }
        if (from >= to && !last) return fail();
        const std::size_t at = infos.size();
        infos.insert(infos.end(), gi + from, gi + to);
        positions.insert(positions.end(), shaped->positions() + from, shaped->positions() + to);
        for (std::size_t i = at; i < infos.size(); ++i) infos[i].cluster += static_cast<unsigned int>(start);
        missing |= to == shaped->size() ? shaped->missing() : shaped->missing_before_last();
        if (k > 0) infos[at].mask |= space_flags;
        if (!last) space_flags = gi[to].mask & HB_GLYPH_FLAG_DEFINED;
        start = end - 1;
    }
    if (notdef) *notdef = missing;
    return true;
}

}  // namespace morla_layout::inline_layout::words
