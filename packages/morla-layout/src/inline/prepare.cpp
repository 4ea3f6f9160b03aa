// Preparing a collected paragraph: bidirectional levels, shaped runs, the
// item list with its byte index and the spacing between CJ and Latin text.
#include "morla_layout/inline/prepare.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include "inline/util.hpp"
#include "morla_layout/inline/shaping.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/text/text.hpp"
#include "morla_timing/timing.hpp"
#include "morla_utils/panic.hpp"

namespace morla_layout::inline_layout {

namespace el = morla_library::foundations::element;
namespace text = morla_library::text;
using text::TextElem;

// Tries the item of the previous lookup first, then a binary search over the item starts. The
// answer is remembered in `last_item_`, so a run of lookups inside one item costs two comparisons
// each, even though the method is const.
std::size_t Preparation::item_index(std::size_t offset) const noexcept {
    if (offset < text.size()) {
        // The items cover the text in order, each byte once: the one that
        // holds it is the last starting at or before it that ends after it.
        // Lookups mostly stay in the item of the one before.
        if (last_item_ < items.size() && items[last_item_].start <= offset && offset < items[last_item_].end)
            return last_item_;
        // Relies on item starts never decreasing. An empty item shares its start with the item
        // after it: with items [0,5), [5,5), [5,9) and offset 5, the search ends past the third,
        // and one step back gives [5,9), which ends after 5. The empty item is passed over.
        auto it = std::partition_point(items.begin(), items.end(),
                                       [&](const PreparedItem& item) { return item.start <= offset; });
        while (it != items.begin()) {
            --it;
            if (it->end > offset) return last_item_ = static_cast<std::size_t>(it - items.begin());
        }
        // Reached when no item holds the offset, which cannot happen while the items cover the
        // text as `prepare` checks.
        return 0;
    }
    // An offset at or past the end of the text belongs to the last item. An empty list gives 0 as
    // well, so the result is an index only when there are items.
    return items.empty() ? 0 : items.size() - 1;
}

// Reads `bidi` without a check, so it may be called only when `prepare` stored levels, that is for
// mixed directions. A boundary between two paragraphs belongs to the later one, except at the end
// of the text: with [0,6) and [6,10), offset 6 gives the second, and so does 10.
const BidiParagraph& Preparation::bidi_paragraph(std::size_t offset) const {
    for (const BidiParagraph& para : bidi->paragraphs)
        if (offset >= para.start && (offset < para.end || (offset == para.end && para.end == text.size())))
            return para;
    morla_utils::panic("a line starts outside every bidirectional paragraph");
}

namespace {

struct BidiCloser {
    void operator()(UBiDi* b) const noexcept { ubidi_close(b); }
};

// Levels of every byte (and the classes and paragraphs), from ICU over the
// text in UTF-16.
BidiInfo bidi_levels(std::string_view s, std::uint8_t para_level) {
    BidiInfo info;
    info.levels.assign(s.size(), para_level);
    info.classes.assign(s.size(), 0);
    std::u16string u16;
    std::vector<std::uint32_t> byte_of;  // UTF-16 unit -> byte start
    // UTF-16 never needs more units than UTF-8 needs bytes, so neither buffer grows in the loop.
    // The extra entry in `byte_of` is for the end of the text.
    u16.reserve(s.size());
    byte_of.reserve(s.size() + 1);
    for (std::size_t i = 0; i < s.size();) {
        const char32_t c = decode_at(s, i);
        const std::size_t n = utf8_len(c);
        const std::uint8_t cls = static_cast<std::uint8_t>(u_charDirection(static_cast<UChar32>(c)));
        // Levels and classes are indexed by byte, so each byte of a character carries its class.
        // The second bound keeps a character cut off by the end of the text from writing past the
        // array.
        for (std::size_t k = 0; k < n && i + k < s.size(); ++k) info.classes[i + k] = cls;
        // Characters beyond U+FFFF take a surrogate pair: U+1F600 less 0x10000 is 0xF600, giving
        // 0xD83D and 0xDE00. Both units map to the same byte, which keeps `byte_of` in step with
        // `u16`.
        if (c >= 0x10000) {
            u16.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            u16.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            byte_of.push_back(static_cast<std::uint32_t>(i));
            byte_of.push_back(static_cast<std::uint32_t>(i));
        } else {
            u16.push_back(static_cast<char16_t>(c));
            byte_of.push_back(static_cast<std::uint32_t>(i));
        }
        i += n;
    }
    // Paragraph limits are exclusive and may equal the number of units, so the position one past
    // the last unit needs a byte offset too.
    byte_of.push_back(static_cast<std::uint32_t>(s.size()));
    // Empty text still gets one paragraph, [0,0), so that `bidi_paragraph(0)` finds one.
    if (s.empty()) {
        info.paragraphs.push_back({0, 0, para_level});
        return info;
    }
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UBiDi, BidiCloser> bidi(ubidi_openSized(static_cast<int32_t>(u16.size()), 0, &err));
    if (U_FAILURE(err)) morla_utils::panic("the bidirectional algorithm could not start");
    // ICU keeps a pointer to the text instead of copying it. `u16` is declared before `bidi` and
    // so outlives it, and it must not change from here on. The level is passed explicitly, so the
    // base direction comes from the configuration and not from the first strong character.
    ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(u16.data()), static_cast<int32_t>(u16.size()),
                  para_level, nullptr, &err);
    if (U_FAILURE(err)) morla_utils::panic("the bidirectional algorithm failed on a paragraph");
    const UBiDiLevel* levels = ubidi_getLevels(bidi.get(), &err);
    if (U_FAILURE(err) || !levels) morla_utils::panic("the bidirectional levels are not available");
    // Spreads the level of each unit over all the bytes of its character: for a two-byte character
    // at byte 3, `e` stops at 5 and bytes 3 and 4 are written. The halves of a surrogate pair
    // write the same bytes.
    for (std::size_t u = 0; u < u16.size(); ++u) {
        const std::size_t b = byte_of[u];
        std::size_t e = b;
        while (e < s.size() && (e == b || (static_cast<unsigned char>(s[e]) & 0xC0) == 0x80)) ++e;
        for (std::size_t k = b; k < e; ++k) info.levels[k] = levels[u];
    }
    // ICU splits the text at paragraph separators and reports the parts in UTF-16 units, which
    // `byte_of` turns back into bytes.
    const int32_t count = ubidi_countParagraphs(bidi.get());
    for (int32_t p = 0; p < count; ++p) {
        int32_t start = 0, limit = 0;
        UBiDiLevel level = 0;
        ubidi_getParagraphByIndex(bidi.get(), p, &start, &limit, &level, &err);
        info.paragraphs.push_back(
            {byte_of[static_cast<std::size_t>(start)], byte_of[static_cast<std::size_t>(limit)], para_level});
    }
    return info;
}

// Text that no font could show would vanish without a word: say so, once
// per span.
void warn_without_font(Engine& engine, const std::vector<SpanEntry>& spans, std::string_view s, std::size_t a,
                       std::size_t b) {
    bool visible = false;
    for (std::size_t i = a; i < b && !visible;) {
        const char32_t c = decode_at(s, i);
        visible = !is_white_space(c) && !is_default_ignorable(c);
        i += utf8_len(c);
    }
    // Spaces and default-ignorable characters leave nothing to see, so a run made only of them
    // gives no warning.
    if (!visible) return;
    morla_syntax::Span span;
    // Finds the entry that covers byte `a` by adding up lengths. An entry of length zero covers no
    // byte and is passed over; if none matches, the warning carries a default span.
    std::size_t cursor = 0;
    for (const SpanEntry& e : spans) {
        if (a >= cursor && a < cursor + e.len) {
            span = e.span;
            break;
        }
        cursor += e.len;
    }
    morla_library::engine::engine_push_warning(
        engine, morla_library::diag::Diagnostic::warning(span, "no font could be found to show this text"));
}

// Spaces, most punctuation and combining marks have a common or inherited script. They must not
// start a new run, so they take the script of the text around them.
bool specific_script(std::int16_t s) noexcept {
    return s != USCRIPT_COMMON && s != USCRIPT_INHERITED && s != USCRIPT_UNKNOWN && s != USCRIPT_INVALID_CODE;
}

// Greek and Cyrillic count as Latin here. Digits and the four signs have the common script, so
// they are told by character.
bool is_latin_glyph(const ShapedGlyph& g) noexcept {
    if (g.script == USCRIPT_LATIN || g.script == USCRIPT_GREEK || g.script == USCRIPT_CYRILLIC) return true;
    return g.c == '#' || g.c == '$' || g.c == '%' || g.c == '&' || (g.c >= '0' && g.c <= '9');
}

// Zero means no shift; the kinds are moved up by one so that none of them can be mistaken for it.
std::uint8_t shift_kind(const ShapedText& t) {
    const text::ShiftSettings* s = morla_library::foundations::styles::style_chain_get<text::ShiftSettings>(
        t.styles, morla_library::foundations::content::element_of<TextElem>(), TextElem::kShift);
    return s ? static_cast<std::uint8_t>(s->kind) + 1 : 0;
}

// Gathers the glyphs of neighbouring text items into one chain, looking through tags, so that a
// Chinese or Japanese glyph and a Latin one are seen as neighbours across runs. Any other item
// ends the chain. Pairs of different shift kinds, such as text and its superscript, get no space.
// The space goes on the Chinese or Japanese glyph: between two Latin letters, an advance of 1 em
// becomes 1.5, with an offset of 0.25.
void cjk_latin_spacing(std::vector<PreparedItem>& items) {
    struct Ref {
        ShapedText* text;
        std::size_t index;
        std::uint8_t kind;
    };
    std::vector<Ref> chain;
    const auto flush = [&] {
        for (std::size_t i = 0; i < chain.size(); ++i) {
            // Changing advances makes the block's cached sums stale, and this call marks them so.
            // The glyphs were made unique when the chain was built, so repeated calls return the
            // same storage and `g` stays valid below.
            ShapedGlyph* gs = chain[i].text->glyphs_make_mut();
            ShapedGlyph& g = gs[chain[i].index];
            if (!is_cj_script(g.c, g.script)) continue;
            if (i + 1 < chain.size() && chain[i + 1].kind == chain[i].kind) {
                const ShapedGlyph& n = chain[i + 1].text->data()[chain[i + 1].index];
                if (is_latin_glyph(n)) {
                    g.x_advance += 0.25;
                    g.adjustability.shrink_right += 0.125;
                }
            }
            if (i > 0 && chain[i - 1].kind == chain[i].kind) {
                ShapedGlyph& p = chain[i - 1].text->glyphs_make_mut()[chain[i - 1].index];
                if (is_latin_glyph(p)) {
                    ShapedGlyph& g2 = chain[i].text->glyphs_make_mut()[chain[i].index];
                    g2.x_advance += 0.25;
                    // With the space on its left, the glyph itself has to move right by the same
                    // amount; widening the advance alone would put the space after it.
                    g2.x_offset += 0.25;
                    g2.adjustability.shrink_left += 0.125;
                    // The Latin glyph then counts among the justifiable ones in the run's sums.
                    p.is_justifiable = true;
                }
            }
        }
        chain.clear();
    };
    for (PreparedItem& it : items) {
        if (auto* t = std::get_if<ShapedText>(&it.item)) {
            const std::uint8_t kind = shift_kind(*t);
            // Own the glyphs once, so that the pointers below stay put.
            if (t->len() > 0) t->glyphs_make_mut();
            for (std::size_t i = 0; i < t->len(); ++i) chain.push_back({t, i, kind});
        } else if (!std::holds_alternative<TagItem>(it.item)) {
            flush();
        }
    }
    flush();
}

// Checked before `cjk_latin_spacing`, which would copy shared glyph blocks and drop their cached
// sums even where there is nothing to space.
bool has_cj(const std::vector<PreparedItem>& items) {
    for (const PreparedItem& it : items) {
        if (const auto* t = std::get_if<ShapedText>(&it.item)) {
            for (const ShapedGlyph *g = t->all().first, *e = t->all().second; g != e; ++g) {
                // ASCII in Latin or Common script is never Chinese or Japanese.
                if (g->c < 0x80 && (g->script == USCRIPT_LATIN || g->script == USCRIPT_COMMON)) continue;
                if (is_cj_script(g->c, g->script)) return true;
            }
        }
    }
    return false;
}

// What a run's shaping takes of its chain besides its keys.
struct RunText {
    decltype(el::get_from_styles<TextElem, TextElem::kScript>(StyleChain())) script;
    Lang lang;
    decltype(el::get_from_styles<TextElem, TextElem::kRegion>(StyleChain())) region;
};

RunText read_run_text(const StyleChain& styles) {
    return {el::get_from_styles<TextElem, TextElem::kScript>(styles),
            el::get_from_styles<TextElem, TextElem::kLang>(styles),
            el::get_from_styles<TextElem, TextElem::kRegion>(styles)};
}

}  // namespace

// Walks the segments in text order with a byte cursor, splitting text into runs of one level and
// one script and moving other items over as they are. `text` and `config` must outlive the result:
// its runs view the first and it points to the second.
Preparation prepare(Engine& engine, const InlineConfig& config, std::string_view s,
                    std::vector<InlineSegment> segments, std::vector<SpanEntry> spans) {
    morla_timing::TimingScope scope("prepare");
    Preparation p;
    p.text = s;
    p.config = &config;
    p.spans = std::move(spans);
    // The starts are worked out here from the lengths; whatever the entries held before is
    // overwritten.
    std::size_t at = 0;
    for (SpanEntry& e : p.spans) {
        e.start = at;
        at += e.len;
    }

    const std::uint8_t para_level = config.dir == Dir::Rtl ? 1 : 0;
    // Plain left-to-right text without a right-to-left character needs no
    // levels at all.
    bool needs_bidi = para_level != 0;
    // ASCII text splits at no script change (its letters are all Latin) and
    // holds nothing Chinese or Japanese.
    bool ascii = !needs_bidi;
    for (std::size_t i = 0; i < s.size() && !needs_bidi;) {
        // Eight ASCII bytes at a time while all is ASCII.
        if (ascii && s.size() - i >= 8) {
            std::uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            // Every byte outside ASCII has its top bit set, so one mask tests all eight.
            if ((w & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        // Lead bytes below 0xD6 encode characters before U+0580, none of them right-to-left, and
        // continuation bytes are below it too. Such text can be stepped through byte by byte
        // without decoding.
        if (static_cast<unsigned char>(s[i]) < 0xD6) {
            ascii = ascii && static_cast<unsigned char>(s[i]) < 0x80;
            ++i;
            continue;
        }
        ascii = false;
        const char32_t c = decode_at(s, i);
        i += utf8_len(c);
        switch (u_charDirection(static_cast<UChar32>(c))) {
            case U_RIGHT_TO_LEFT:
            case U_RIGHT_TO_LEFT_ARABIC:
            case U_ARABIC_NUMBER:
            case U_RIGHT_TO_LEFT_EMBEDDING:
            case U_RIGHT_TO_LEFT_OVERRIDE:
            case U_LEFT_TO_RIGHT_EMBEDDING:
            case U_LEFT_TO_RIGHT_OVERRIDE:
            case U_RIGHT_TO_LEFT_ISOLATE:
            case U_FIRST_STRONG_ISOLATE:
                needs_bidi = true;
                break;
            default:
                break;
        }
    }
    std::optional<BidiInfo> bidi;
    if (needs_bidi) {
        bidi = bidi_levels(s, para_level);
        // An odd level is right to left. A right-to-left paragraph of Hebrew alone has level 1
        // throughout and is not mixed; a number in it gets level 2 and makes it so.
        bool mixed = false;
        for (std::uint8_t l : bidi->levels) mixed = mixed || ((l & 1) != para_level);
        // Without mixed parities the levels only split runs below.
        if (mixed) p.bidi = bidi;
    }

    std::size_t cursor = 0;
    // At least an item a segment.
    p.items.reserve(segments.size());
    // Runs apart (around a space, say) mostly share their chain.
    const StyleChain* read_chain = nullptr;
    RunText run_text;
    // References, so that assigning `run_text` for a new chain also changes what the lambdas below
    // pass to shaping.
    const auto& script = run_text.script;
    const Lang& lang = run_text.lang;
    const auto& region = run_text.region;
    ShapingKeys properties;
    ShapingKeysAlong keys_along;
    // A text between two boxes is a piece of a token cut at its breaks (a
    // block of base64 in chunks of 8): mostly its own, it is kept in the
    // shape cache only once it recurs (unless the caller keeps none).
    const bool kept = unkept_shaping() == Unkept::No;
    // Looks from a segment in one direction, past tags, for a box. Text or the end of the list
    // answers no; the index is signed so that stepping back from segment 0 ends the loop.
    const auto boxed = [&](std::size_t at, std::ptrdiff_t step) {
        for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(at) + step;
             i >= 0 && i < static_cast<std::ptrdiff_t>(segments.size()); i += step) {
            // Looking back, this reads items already moved into the result. That works because a
            // moved-from variant still holds the same alternative; only its kind may be asked for.
            const auto* item = std::get_if<InlineItem>(&segments[static_cast<std::size_t>(i)]);
            if (!item) return false;
            if (std::holds_alternative<TagItem>(*item)) continue;
            return std::holds_alternative<FrameItem>(*item);
        }
        return false;
    };
    for (std::size_t at = 0; at < segments.size(); ++at) {
        InlineSegment& seg = segments[at];
        if (auto* run = std::get_if<TextSegment>(&seg)) {
            const std::size_t start = cursor, end = cursor + run->len;
            std::optional<UnkeptShapingScope> unkept;
            // Lasts for this segment alone: the scope's destructor puts the earlier setting back.
            if (kept && boxed(at, -1) && boxed(at, 1)) unkept.emplace(Unkept::OnceWhole);
            if (!read_chain || !(*read_chain == run->styles)) {
                run_text = read_by_digest<RunText>(run->styles, [&] { return read_run_text(run->styles); });
                properties = keys_along.of(run->styles);
                read_chain = &run->styles;
            }
            const auto level_at = [&](std::size_t i) -> std::uint8_t { return bidi ? bidi->levels[i] : 0; };
            const auto shape = [&](std::size_t a, std::size_t b) {
                // The level of the first byte stands for the whole run, because runs are split
                // wherever the level changes.
                const Dir d = (level_at(a) & 1) ? Dir::Rtl : Dir::Ltr;
                ShapedText t =
                    shape_text(engine, a, s.substr(a, b - a), run->styles, properties, d, lang, region);
                if (t.len() == 0) warn_without_font(engine, p.spans, s, a, b);
                p.items.push_back({a, b, std::move(t)});
            };
            // An empty text still gets an item without glyphs, since its styles matter:
            // `measure_text` takes the height of such a run from the first of its families that
            // has a font.
            if (start == end) {
                p.items.push_back({start, end,
                                   shape_text(engine, start, std::string_view(), run->styles, properties,
                                              para_level ? Dir::Rtl : Dir::Ltr, lang, region)});
            }
            std::size_t run_start = start;
            std::int16_t run_script = -1;
            // ASCII text without levels cannot split, so the loop is skipped and the segment is
            // shaped in one call after it.
            for (std::size_t i = ascii && !bidi ? end : start; i < end;) {
                const char32_t c = decode_at(s, i);
                const std::int16_t sc = char_script(c);
                if (i > run_start) {
                    bool split = level_at(i) != level_at(run_start);
                    // A script set in the styles turns this split off. Otherwise "abc где" splits
                    // at byte 4: the space keeps the Latin run going, and the first Cyrillic
                    // letter ends it, giving [0,4) and [4,10).
                    if (!split && script.is_auto() && specific_script(sc) && run_script >= 0 &&
                        sc != run_script)
                        split = true;
                    if (split) {
                        shape(run_start, i);
                        run_start = i;
                        run_script = -1;
                    }
                }
                // A run takes the script of its first character that has a specific one, so an
                // opening bracket or quote joins the letters after it.
                if (run_script < 0 && specific_script(sc)) run_script = sc;
                i += utf8_len(c);
            }
            if (run_start < end) shape(run_start, end);
            cursor = end;
        } else {
            InlineItem& item = std::get<InlineItem>(seg);
            // Measured before the item is moved away on the next line.
            const std::size_t n = inline_item_text(item).size();
            p.items.push_back({cursor, cursor + n, std::move(item)});
            cursor += n;
        }
    }
    // `item_index` and the byte ranges of the runs depend on the segments adding up to exactly the
    // text.
    if (cursor != s.size()) morla_utils::panic("the paragraph's segments do not cover its text");

    // Done last, because the spacing looks across neighbouring items and so needs the whole list.
    if (config.cjk_latin_spacing && !ascii && has_cj(p.items)) cjk_latin_spacing(p.items);
    return p;
}

}  // namespace morla_layout::inline_layout
