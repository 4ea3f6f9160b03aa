#pragma once
// Shaping a run piece by piece: where a plan lets runs be cut (at spaces,
// digits, punctuation), where a run is cut, and the process-wide cache of
// shaped pieces (words, mostly) that runs are assembled from.
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include <hb.h>

#include "morla_utils/hash.hpp"

namespace morla_layout::inline_layout::words {

// The ASCII characters at which runs shaped with a plan may be cut into
// pieces, each shaped with the characters at its cuts. A character may
// stand at a cut when no lookup the plan applies (or calls from a context)
// sees its glyph, except pair adjustments that move only the first glyph
// of a pair (kerning with it then stays within the piece before and the
// piece after); when no lookup skips over it; and when no table outside
// GSUB and GPOS (legacy kerning, tracking, extended layout) may position
// glyphs; and when the font has no random alternates. Spaces, digits and
// punctuation are considered.
using CutChars = std::bitset<128>;
// `fractions`: whether the automatic fractions may act (the text has a
// fraction slash, or the features turn them on); without, their lookups
// touch no glyph. Worth deciding once per plan.
CutChars plan_cut_chars(hb_shape_plan_t* plan, hb_face_t* face, bool fractions);

// The part of the decision that reads a raw GSUB or GPOS table: what lookup
// `index` does with the given glyphs (at most 64, bit k for glyph k).
// Class-based subtables (pairs of classes, contexts of classes) are read
// here, since a class 0 holds every glyph not listed.
struct LookupFacts {
    bool readable = true;
    std::uint16_t flag = 0;
    // Every subtable adjusts pairs and moves only their first glyph.
    bool pairs_of_first = false;
    // Glyphs a class-based subtable can match by their class.
    std::uint64_t class_match = 0;
    // Glyphs HarfBuzz finds in the lookup's coverage, contexts or output
    // (filled in by the caller).
    std::uint64_t listed = 0;
    // The lookups its contexts call.
    std::vector<unsigned> nested;
};
LookupFacts lookup_facts(std::span<const std::uint8_t> table, bool gpos, unsigned index,
                         std::span<const hb_codepoint_t> glyphs);
// The glyphs (bits) that the lookups `lookups` of a table of `count`, and
// the lookups they call, may see: all when a lookup cannot be read.
// `bases`: the glyphs that count as base glyphs.
std::uint64_t lookups_see(const std::function<const LookupFacts&(unsigned)>& facts,
                          std::vector<unsigned> lookups, std::size_t count, std::uint64_t bases);

// The byte offsets of the characters of `at` at which a run may be cut:
// inside the run, between characters that cannot join them (no mark or
// other continuation after, no default ignorable before).
void word_cuts(std::string_view text, const CutChars& at, std::vector<std::uint32_t>& cuts);

// Whether every piece of `text` cut at `cuts` (as `shape_by_words` cuts it)
// but at most one was asked about before (by any thread) under the plan
// `plan_key`; notes the pieces that were not. A short text kept whole is
// shaped by its pieces only once they recur: the words of headings come
// back, the chunks of a block of base64 do not, and are then not kept in
// the word cache. One new piece is shaped for less than the whole text (a
// call's fixed cost is most of a short text's), and kept as a word.
bool pieces_recur(morla_utils::Hash128 plan_key, std::string_view text,
                  const std::vector<std::uint32_t>& cuts);

// Appends the glyphs of `text` shaped with `plan` (whose properties,
// features and font instance `plan_key` identifies) and `font` under
// `props` and `features`, cut at `cuts`: each piece with the characters at
// the cuts beside it comes from the cache or is shaped once (a run's new
// pieces in one call, cut apart into what each alone gives); a character
// at a cut takes its place from the piece after it and its flags from
// both. False (and nothing appended) when a piece's ends are not single
// glyphs of its cut characters. With `notdef`, whether a glyph appended is
// the font's missing glyph.
bool shape_by_words(hb_shape_plan_t* plan, morla_utils::Hash128 plan_key, hb_font_t* font,
                    const hb_segment_properties_t& props, const hb_feature_t* features,
                    unsigned int nfeatures, std::string_view text, const std::vector<std::uint32_t>& cuts,
                    std::vector<hb_glyph_info_t>& infos, std::vector<hb_glyph_position_t>& positions,
                    bool* notdef = nullptr);

// For tests: whether every word that `shape_by_words` takes from a run of
// new words shaped together is shaped alone as well and compared, a
// difference failing the job.
void check_batches(bool on) noexcept;

}  // namespace morla_layout::inline_layout::words
