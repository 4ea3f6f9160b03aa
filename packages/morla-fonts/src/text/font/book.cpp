// The font book: family and fallback selection by variant distance.
#include "morla_library/text/font/book.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include "morla_library/foundations/str/str_unicode.hpp"
#include "morla_library/text/font/emoji.hpp"
#include "morla_library/text/font/info.hpp"
#include "morla_utils/utf8.hpp"

namespace morla_library::text::font {

namespace {

using Words = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Code points that normally show nothing by themselves. Fallback selection skips them when it
// looks for the character to cover, since otherwise a leading U+200B or variation selector would
// decide the face.
bool is_default_ignorable(char32_t c) noexcept {
    return c == 0x00AD || c == 0x034F || c == 0x061C || (c >= 0x115F && c <= 0x1160) ||
           (c >= 0x17B4 && c <= 0x17B5) || (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0x3164 ||
           (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFF8) ||
           (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE0FFF);
}

std::uint16_t clamp_weight(float v) noexcept {
    double d = v;
    // The negated test catches NaN as well as negative values. Both bounds come before the cast,
    // because converting a float outside the range of uint16 is undefined. An axis end of 1000
    // passes through and comes out of from_number as 900, and a NaN comes out as 100.
    if (!(d >= 0)) d = 0;
    if (d > 65535) d = 65535;
    return FontWeight::from_number(static_cast<std::uint16_t>(d)).to_number();
}

// The like part of a candidate's key: flags that match, shared leading words
// and the family's length.
struct LikeKey {
    bool mono_differs;
    bool serif_differs;
    // Counted in whole words from the start of both names, not in characters.
    std::size_t shared_words;
    // In bytes of the family name.
    std::size_t family_len;
};

// -1 when a is better, 1 when b is, 0 on a tie.
int compare_like(const LikeKey& a, const LikeKey& b) noexcept {
    // The fields rank strictly in this order: a later one is looked at only when the earlier ones
    // tie, so a matching monospace flag outweighs any number of shared words.
    if (a.mono_differs != b.mono_differs) return a.mono_differs ? 1 : -1;
    if (a.serif_differs != b.serif_differs) return a.serif_differs ? 1 : -1;
    if (a.shared_words != b.shared_words) return a.shared_words > b.shared_words ? -1 : 1;
    // Among names that share as many words, the shorter has less that sets it apart: for "Noto
    // Sans" (9 bytes) and "Noto Sans Display" (17 bytes), both sharing two words, the first wins.
    if (a.family_len != b.family_len) return a.family_len < b.family_len ? -1 : 1;
    return 0;
}

// Uses the sign convention of compare_like. Style outranks stretch and stretch outranks weight, so
// a face with the right style beats one that only has the right weight. On equal distances a
// variable face goes before a static one.
int compare_distance(const FontVariantDistance& a, bool a_var, const FontVariantDistance& b,
                     bool b_var) noexcept {
    if (a.style != b.style) return a.style < b.style ? -1 : 1;
    if (a.stretch != b.stretch) return a.stretch < b.stretch ? -1 : 1;
    if (a.weight != b.weight) return a.weight < b.weight ? -1 : 1;
    if (a_var != b_var) return a_var ? -1 : 1;
    return 0;
}

// Compares position by position and stops at the first mismatch: the ids 1, 2, 3 and 1, 9, 3 share
// one leading word, although the third agrees too.
std::size_t shared_leading_words(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}

// The code space up to U+10FFFF in blocks of 256 code points, which makes 4352 blocks. The shift
// has to agree with the one in index_coverage and block.
constexpr std::uint32_t kBlocks = 0x110000 >> 8;

}  // namespace

namespace {

// Whether `family` holds only ASCII letters, digits, spaces and hyphens.
// Word breaking then keeps each run of letters and digits together (they
// join across letter-digit boundaries) and breaks at every space and
// hyphen, which are words without a letter: the runs are its words.
bool plain_ascii_family(std::string_view family) noexcept {
    return std::all_of(family.begin(), family.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
               c == '-';
    });
}

}  // namespace

// Gives the words as byte offset and length within `family`, in text order and with their case
// kept: "Noto Sans-CJK" yields (0, 4), (5, 4) and (10, 3). Callers cut the words out of the same
// string, so the offsets mean nothing for a lowercased copy.
Words font_family_words(std::string_view family) {
    Words out;
    if (family.empty()) return out;
    if (plain_ascii_family(family)) {
        for (std::size_t i = 0; i < family.size();) {
            // Separators are skipped one at a time before a run starts, so doubled, leading or
            // trailing ones never yield an empty word.
            if (family[i] == ' ' || family[i] == '-') {
                ++i;
                continue;
            }
            const std::size_t start = i;
            while (i < family.size() && family[i] != ' ' && family[i] != '-') ++i;
            out.emplace_back(std::uint32_t(start), std::uint32_t(i - start));
        }
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    // One iterator per thread, because it holds the text and position of the current walk and
    // could not be shared between threads without a lock. It is made on the first name of the
    // thread that is not plain ASCII, and later calls reuse it.
    thread_local std::unique_ptr<icu::BreakIterator> words(
        icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (!words) return out;
    UText text = UTEXT_INITIALIZER;
    // Drops whatever creating the iterator left in the status, since ICU calls do nothing when
    // handed a failed one.
    status = U_ZERO_ERROR;
    // Over a UTF-8 UText the iterator reports boundaries as byte offsets, so they index `family`
    // directly without a detour through UTF-16.
    utext_openUTF8(&text, family.data(), static_cast<std::int64_t>(family.size()), &status);
    if (U_FAILURE(status)) return out;
    words->setText(&text, status);
    if (U_SUCCESS(status)) {
        std::int32_t start = words->first();
        for (std::int32_t end = words->next(); end != icu::BreakIterator::DONE;
             start = end, end = words->next()) {
            // The iterator also reports the spaces and punctuation between words as segments. A
            // segment counts as a word only when at least one letter or digit is in it.
            bool letter = false;
            for (std::size_t i = std::size_t(start); i < std::size_t(end);) {
                std::size_t len = 1;
                const char32_t c = morla_utils::utf8::decode(family, i, len);
                letter |= u_isalnum(static_cast<UChar32>(c)) != 0;
                // Moves on by at least one byte, so that a decoded length of zero cannot stall the
                // loop.
                i += len == 0 ? 1 : len;
            }
            if (letter) out.emplace_back(std::uint32_t(start), std::uint32_t(end - start));
        }
    }
    utext_close(&text);
    return out;
}

// A face's index is its position in infos_, and word_ids_ runs parallel to it, so both grow by
// exactly one entry per call.
void FontBook::push(FontInfo info) {
    const auto index = static_cast<std::uint32_t>(infos_.size());
    std::vector<std::size_t>& same_key = families_[font_family_key(info.family)];
    // The faces of a family share its words: they are found for the first
    // (or where the last face under the key spells its family otherwise).
    std::vector<std::uint32_t> ids;
    if (!same_key.empty() && infos_[same_key.back()].family == info.family) {
        ids = word_ids_[same_key.back()];
    } else {
        for (auto [start, len] : font_family_words(info.family)) {
            // A known word keeps its id, as emplace leaves an existing entry alone. A new one
            // takes the current size, so ids count up from 0 in the order the words first appear.
            const auto it =
                words_.emplace(info.family.substr(start, len), std::uint32_t(words_.size())).first;
            ids.push_back(it->second);
        }
    }
    same_key.push_back(index);
    word_ids_.push_back(std::move(ids));
    infos_.push_back(std::move(info));
    // Both caches are derived from the faces. Kept, the hash would still describe the shorter book
    // and the block index would never offer the new face.
    hash_.reset();
    index_.reset();
}

// Lets a face already in the book be found under another family name. An index past the end and a
// repeated pair change nothing, and the name is keyed in lowercase like the real families.
void FontBook::answer_for(std::size_t index, std::string_view family) {
    if (index >= infos_.size()) return;
    std::vector<std::size_t>& list = stand_ins_[font_family_key(family)];
    if (std::find(list.begin(), list.end(), index) != list.end()) return;
    list.push_back(index);
    // Keeps the name as it was spelled by the caller, unlike the lowercase key above.
    answers_for_[index].emplace_back(family);
    hash_.reset();
}

// Looks the name up as given, without the lowercasing that answer_for applies to its keys. Null
// means that no face stands in for the family.
const std::vector<std::size_t>* FontBook::stand_ins(std::string_view family) const {
    const auto it = stand_ins_.find(family);
    return it == stand_ins_.end() ? nullptr : &it->second;
}

const std::vector<std::string>& FontBook::answers_for(std::size_t index) const {
    // Outlives the call, so that the empty answer can be returned by reference too.
    static const std::vector<std::string> kNone;
    const auto it = answers_for_.find(index);
    return it == answers_for_.end() ? kNone : it->second;
}

bool FontBook::knows_family(std::string_view family) const {
    // The same two tables that font_book_select_family consults. Each list in them holds at least
    // one face, so a known family always yields a selection there.
    return families_.find(family) != families_.end() || stand_ins_.find(family) != stand_ins_.end();
}

// Words are compared with their case. Unlike push, this never adds a word, and one that no face's
// name contains gives kNoWord.
std::uint32_t FontBook::word_id(std::string_view word) const {
    const auto it = words_.find(std::string(word));
    return it == words_.end() ? kNoWord : it->second;
}

const FontBook::BlockIndex& FontBook::block_index() const {
    // The index is built on first use, possibly by several threads at once. The acquire pairs with
    // the release store below, so a thread that sees the pointer also sees the finished index and
    // needs no lock.
    if (const BlockIndex* built = index_.built.load(std::memory_order_acquire)) return *built;
    const std::lock_guard<std::mutex> lock(index_.making);
    // Another thread may have built it while this one waited. The mutex already orders the two, so
    // a relaxed load is enough.
    if (const BlockIndex* built = index_.built.load(std::memory_order_relaxed)) return *built;
    auto made = std::make_unique<BlockIndex>();
    // Faces go in by ascending index, one after the other. index_coverage relies on this when it
    // looks for a face's entry only at the back of a block's list.
    for (std::size_t i = 0; i < infos_.size(); ++i)
        index_coverage(*made, static_cast<std::uint32_t>(i), infos_[i].coverage);
    index_.owned = std::move(made);
    index_.built.store(index_.owned.get(), std::memory_order_release);
    return *index_.owned;
}

// Cuts each covered range at the block borders and notes, per block, the face with either kFull or
// the position of a bitmap. For the runs 240, 33 the range 240 to 272 becomes 240 to 255 in block
// 0 and 256 to 272 in block 1, each with its own bitmap.
void FontBook::index_coverage(BlockIndex& index, std::uint32_t face, const Coverage& coverage) {
    // Marks an entry just added, for which neither a full block nor a bitmap has been chosen yet.
    constexpr std::uint32_t kPending = kFull - 1;
    auto& blocks = index.blocks;
    auto& bitmaps = index.bitmaps;
    if (blocks.empty()) blocks.resize(kBlocks);
    const auto& runs = coverage.runs();
    // Summed in 64 bits, so that large run lengths do not wrap before the cut at 0x110000.
    std::uint64_t at = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::uint64_t start = at;
        at += runs[i];
        if (i % 2 == 0) continue;  // not covered
        const std::uint64_t end = std::min<std::uint64_t>(at, 0x110000);
        for (std::uint64_t lo = start; lo < end;) {
            const auto block = static_cast<std::uint32_t>(lo >> 8);
            const std::uint64_t block_start = std::uint64_t(block) << 8;
            const std::uint64_t hi = std::min(end, block_start + 256);
            auto& list = blocks[block];
            // A face with several ranges in one block gets a single entry there, which the later
            // ranges reuse.
            if (list.empty() || list.back().face != face) list.push_back(BlockEntry{face, kPending});
            BlockEntry& e = list.back();
            if (e.bits == kPending && lo == block_start && hi == block_start + 256) {
                e.bits = kFull;  // ranges are disjoint: nothing else of this face lands here
            } else {
                if (e.bits == kPending) {
                    e.bits = static_cast<std::uint32_t>(bitmaps.size());
                    bitmaps.push_back({});
                }
                // Taken only after the push_back, which may move the bitmaps.
                auto& bits = bitmaps[e.bits];
                // Four words of 64 bits hold a block. U+0141 is 321, the 65th after its block's
                // start at 256, and sets bit 1 of word 1.
                for (std::uint64_t c = lo; c < hi; ++c) bits[(c >> 6) & 3] |= std::uint64_t(1) << (c & 63);
            }
            lo = hi;
        }
    }
}

// The list names faces that cover something in the block of `c`, not necessarily `c` itself, so
// callers still have to ask block_has. Null for a book without faces and for values past U+10FFFF.
const std::vector<FontBook::BlockEntry>* FontBook::block(std::uint32_t c) const {
    const BlockIndex& index = block_index();
    if (index.blocks.empty() || c >= 0x110000) return nullptr;
    return &index.blocks[c >> 8];
}

morla_utils::Hash128 FontBook::compute_hash() const {
    morla_utils::Hasher h;
    const auto hash_families = [&h](const auto& families) {
        // Each count goes in before its items, so that the same indices split differently among
        // families do not feed the hasher the same sequence.
        h.write_usize(families.size());
        for (const auto& [key, indices] : families) {
            h.write_str(key);
            h.write_usize(indices.size());
            for (std::size_t i : indices) h.write_usize(i);
        }
    };
    hash_families(families_);
    h.write_usize(infos_.size());
    for (const FontInfo& info : infos_) info.hash_into(h);
    hash_families(stand_ins_);
    return h.finish128();
}

FontVariantDistance font_variant_distance(const FontInfo& info, FontVariant variant) noexcept {
    FontVariantDistance d;
    if (info.axes.empty()) {
        // Without axes the face can only be what it declares, so all three distances are plain
        // differences.
        d.style = font_style_distance(info.variant.style, variant.style);
        d.stretch = info.variant.stretch.distance(variant.stretch);
        d.weight = info.variant.weight.distance(variant.weight);
        return d;
    }
    const StandardAxes axes = font_variation_axes_pick(info.axes);

    d.style = font_style_distance(info.variant.style, variant.style);
    // An italic axis meets an italic request exactly. For an oblique one it is one step away,
    // unless the face itself is oblique. A normal request keeps the distance of the declared
    // style.
    if (axes.ital) {
        if (variant.style == FontStyle::Italic) {
            d.style = 0;
        } else if (variant.style == FontStyle::Oblique) {
            d.style = info.variant.style == FontStyle::Oblique ? 0 : 1;
        }
    }
    if (axes.slnt) {
        if (variant.style == FontStyle::Oblique) {
            d.style = 0;
        } else if (variant.style == FontStyle::Italic) {
            // A slant axis only approximates an italic: an upright face drops from 2 to 1, while a
            // 0 reached through the face's style or the italic axis stays.
            d.style = d.style != 0 ? 1 : 0;
        }
    }

    if (axes.wdth) {
        // The width axis is in percent, hence the division. For an axis of 75 to 100 a wanted 1250
        // per mille lies 0.25 above, a wanted 500 lies 0.25 below, and anything between the ends
        // costs nothing.
        const double lo = FontStretch::from_ratio(double(axes.wdth->min) / 100.0).to_per_mille();
        const double hi = FontStretch::from_ratio(double(axes.wdth->max) / 100.0).to_per_mille();
        const double want = variant.stretch.to_per_mille();
        d.stretch = want < lo ? (lo - want) / 1000.0 : want >= hi ? (want - hi) / 1000.0 : 0.0;
    } else {
        d.stretch = info.variant.stretch.distance(variant.stretch);
    }

    const std::uint16_t want = variant.weight.to_number();
    if (axes.wght) {
        const std::uint16_t lo = clamp_weight(axes.wght->min);
        const std::uint16_t hi = clamp_weight(axes.wght->max);
        // The distance to the nearer end of the axis: with 300 to 700, a wanted 900 gives 200, 100
        // gives 200 and 500 gives 0.
        d.weight = static_cast<std::uint16_t>(want < lo ? lo - want : want >= hi ? want - hi : 0);
    } else {
        d.weight = info.variant.weight.distance(variant.weight);
    }
    return d;
}

std::optional<std::size_t> font_book_select_family(const FontBook& book, std::string_view family,
                                                   FontVariant variant) {
    const auto it = book.families().find(family);
    const std::vector<std::size_t>* faces =
        it != book.families().end() ? &it->second : book.stand_ins(family);
    if (!faces) return std::nullopt;
    std::optional<std::size_t> best;
    FontVariantDistance best_d;
    bool best_var = false;
    for (std::size_t index : *faces) {
        const FontInfo& info = book.infos()[index];
        const FontVariantDistance d = font_variant_distance(info, variant);
        const bool var = info.flags.variable();
        // Strictly better only, so that on a full tie the face earlier in the list stays.
        if (!best || compare_distance(d, var, best_d, best_var) < 0) {
            best = index;
            best_d = d;
            best_var = var;
        }
    }
    return best;
}

bool font_book_covers(const FontBook& book, char32_t c, bool color) {
    const std::vector<FontBook::BlockEntry>* faces = book.block(c);
    if (!faces) return false;
    for (const FontBook::BlockEntry& entry : *faces)
        if (book.infos()[entry.face].flags.color() == color && book.block_has(entry, c)) return true;
    return false;
}

// Ranks the faces that cover the first visible character of `text`: first by colour or text
// presentation, then by likeness to `like`, last by variant distance. The rest of the text is not
// checked for coverage, and without a visible character there is no choice.
std::optional<std::size_t> font_book_select_fallback(const FontBook& book, const FontInfo* like,
                                                     FontVariant variant, std::string_view text) {
    std::optional<char32_t> wanted;
    bool emoji = false;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 1;
        const char32_t c = morla_utils::utf8::decode(text, i, len);
        const std::size_t at = i;
        i += len == 0 ? 1 : len;
        if (foundations::str::unicode::is_white_space(c) || is_default_ignorable(c)) continue;
        wanted = c;
        // Judged from the character onwards, not from it alone, so that what follows it can count
        // too.
        emoji = emoji_presentation(text.substr(at));
        break;
    }
    if (!wanted) return std::nullopt;

    std::vector<std::uint32_t> like_words;
    if (like) {
        // The words become the book's own ids once, so that the loop below compares numbers
        // instead of strings.
        for (auto [start, len] : font_family_words(like->family))
            like_words.push_back(book.word_id(std::string_view(like->family).substr(start, len)));
    }
    const std::vector<FontBook::BlockEntry>* candidates = book.block(*wanted);
    if (!candidates) return std::nullopt;
    std::optional<std::size_t> best;
    bool best_presentation_differs = false;
    LikeKey best_like{};
    FontVariantDistance best_d;
    bool best_var = false;
    for (const FontBook::BlockEntry& entry : *candidates) {
        if (!book.block_has(entry, *wanted)) continue;
        const std::size_t index = entry.face;
        const FontInfo& info = book.infos()[index];
        // A colour face only for an emoji, a text face only for text, while
        // the book has one.
        const bool presentation_differs = info.flags.color() != emoji;
        // Without `like` the key stays zero and is not compared, which leaves the choice to
        // presentation and variant.
        LikeKey key{};
        if (like) {
            key.mono_differs = info.flags.monospace() != like->flags.monospace();
            key.serif_differs = info.flags.serif() != like->flags.serif();
            key.family_len = info.family.size();
            key.shared_words = shared_leading_words(book.family_word_ids(index), like_words);
        }
        // The first covering face is taken without a comparison. The best_ values mean nothing
        // until then.
        int c = -1;
        if (best && presentation_differs != best_presentation_differs) {
            c = presentation_differs ? 1 : -1;
        } else if (best) {
            c = like ? compare_like(key, best_like) : 0;
        }
        // A face that already lost is dropped before its distance is computed. One that already
        // won still needs it, as the measure for the faces after it.
        if (c > 0) continue;
        const FontVariantDistance d = font_variant_distance(info, variant);
        const bool var = info.flags.variable();
        if (c == 0) c = compare_distance(d, var, best_d, best_var);
        if (c < 0) {
            best = index;
            best_presentation_differs = presentation_differs;
            best_like = key;
            best_d = d;
            best_var = var;
        }
    }
    return best;
}

}  // namespace morla_library::text::font
