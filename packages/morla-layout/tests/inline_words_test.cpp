// Shaping word by word: runs assembled from separately shaped words equal
// the runs shaped whole wherever the font is found to keep spaces out of
// its lookups, and the decision says no where a lookup can see a space.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hb-ot.h>
#include <hb.h>

#include "inline/word_cache.hpp"
#include "morla_kit/fonts.hpp"
#include "morla_utils/hash.hpp"
#include "platform_memo/memo.hpp"

namespace {

namespace words = morla_layout::inline_layout::words;

struct Face {
    explicit Face(const morla_kit::fonts::EmbeddedFont& f) {
        blob =
            hb_blob_create(reinterpret_cast<const char*>(f.data.data()), static_cast<unsigned>(f.data.size()),
                           HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        face = hb_face_create(blob, 0);
        font = hb_font_create(face);
    }
    ~Face() {
        hb_font_destroy(font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    hb_blob_t* blob;
    hb_face_t* face;
    hb_font_t* font;
};

struct Glyphs {
    std::vector<hb_glyph_info_t> infos;
    std::vector<hb_glyph_position_t> positions;
};

hb_segment_properties_t props_of(std::string_view text) {
    hb_buffer_t* b = hb_buffer_create();
    hb_buffer_add_utf8(b, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    hb_buffer_set_language(b, hb_language_from_string("en", -1));
    hb_buffer_set_direction(b, HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(b);
    hb_segment_properties_t props;
    hb_buffer_get_segment_properties(b, &props);
    hb_buffer_destroy(b);
    return props;
}

Glyphs shape_whole(hb_shape_plan_t* plan, hb_font_t* font, const hb_segment_properties_t& props,
                   const std::vector<hb_feature_t>& features, std::string_view text) {
    hb_buffer_t* b = hb_buffer_create();
    hb_buffer_add_utf8(b, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    hb_buffer_set_segment_properties(b, &props);
    hb_buffer_set_flags(b, HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
    hb_shape_plan_execute(plan, font, b, features.data(), static_cast<unsigned>(features.size()));
    unsigned n = 0;
    const hb_glyph_info_t* gi = hb_buffer_get_glyph_infos(b, &n);
    const hb_glyph_position_t* gp = hb_buffer_get_glyph_positions(b, &n);
    Glyphs out{{gi, gi + n}, {gp, gp + n}};
    hb_buffer_destroy(b);
    return out;
}

std::string chars_of(const words::CutChars& set) {
    std::string s;
    for (std::size_t c = 0; c < set.size(); ++c)
        if (set.test(c)) s += static_cast<char>(c);
    return s;
}

std::string describe(const Glyphs& g) {
    std::string s;
    for (std::size_t i = 0; i < g.infos.size(); ++i) {
        const bool unsafe = hb_glyph_info_get_glyph_flags(&g.infos[i]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK;
        s += std::to_string(g.infos[i].codepoint) + "@" + std::to_string(g.infos[i].cluster) +
             (unsafe ? "!" : "") + "+" + std::to_string(g.positions[i].x_advance) + "," +
             std::to_string(g.positions[i].y_advance) + "/" + std::to_string(g.positions[i].x_offset) + "," +
             std::to_string(g.positions[i].y_offset) + " ";
    }
    return s;
}

// Texts that try what could cross a space: kerning pairs around it,
// ligature candidates, numbers and fractions, punctuation, marks after and
// ignorables before a space, runs of spaces and spaces at the ends; and
// feature sets to shape them with.
const std::vector<std::string> kTexts = {
    "Heading 123",
    "Heading 123 ",
    " leading and trailing ",
    "AV AT To Ty Wa Yo LT P. F, \"A\" 'y'",
    "office affluent ffl fi fl ff ffi Th st ct",
    "1.2.3. 17 1/2 3\u20444 1\u20442 H\u2082O x\u00B2 12:30 1,000.50",
    "multiple   spaces  between",
    "a, b; c: d! e? (f) [g] {h} \u201Cquoted\u201D \u2018single\u2019 \u2014 dash \u2013 en",
    "caf\u00E9 cafe\u0301 a \u0301b na\u00EFve \u00C5ngstr\u00F6m \u0141\u00F3d\u017A",
    "soft\u00AD hyphen zero\u200B width \u200Bjoiner a\u200D b \u00ADx",
    "\u0391\u03B8\u03AE\u03BD\u03B1 \u041C\u043E\u0441\u043A\u0432\u0430 mixed",
    "-> => != == <= >= :: ... www |> <| // /* */",
    "x\ty\nz \u00A0nbsp\u00A0 \u2009thin\u2009",
    "     ",
    "(12) [3] {4} 5,6;7:8!9? 10% $11 #12 @13 1-2 3\u20134 a.b.c T.V,Y;W: 'A' \"P.\"",
    "1.2.3. 17.4.1. 100.200.300. 0.5 3.14159 12:30:45 1,000,000",
    "T.\u0301 7\u0301.8 x.\u00ADy 1.\u200B2",
    "\u2615 \U0001F600 \U0001F44D\U0001F3FD ok \U0001F1E9\U0001F1EA",
};
const std::vector<std::vector<hb_feature_t>> kFeatureSets = {
    {},
    {{HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END}},
    {{HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
     {HB_TAG('s', 'm', 'c', 'p'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END}},
    {{HB_TAG('o', 'n', 'u', 'm'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
     {HB_TAG('d', 'l', 'i', 'g'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
     {HB_TAG('f', 'r', 'a', 'c'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END}},
};

// Each built-in font (every face that says yes) with several feature sets
// over the texts.
TEST(InlineWords, AssembledRunsEqualWholeRunsForEveryBuiltInFont) {
    const std::vector<std::string>& texts = kTexts;
    const std::vector<std::vector<hb_feature_t>>& feature_sets = kFeatureSets;
    std::size_t compared = 0, notdefs = 0;
    for (const morla_kit::fonts::EmbeddedFont& f : morla_kit::fonts::embedded_fonts()) {
        const Face face(f);
        for (const auto& features : feature_sets) {
            const bool fractions_enabled = features.size() == 3;
            for (const std::string& text : texts) {
                const hb_segment_properties_t props = props_of(text);
                hb_shape_plan_t* plan = hb_shape_plan_create_cached(
                    face.face, &props, features.data(), static_cast<unsigned>(features.size()), nullptr);
                struct {
                    words::CutChars with_fractions, without_fractions;
                } decision{words::plan_cut_chars(plan, face.face, true),
                           words::plan_cut_chars(plan, face.face, fractions_enabled)};
                if (&text == &texts.front())
                    std::printf(
                        "[          ] %s, features %zu: cuts at \"%s\", without a fraction slash \"%s\"\n",
                        std::string(f.file_name).c_str(),
                        static_cast<std::size_t>(&features - feature_sets.data()),
                        chars_of(decision.with_fractions).c_str(),
                        chars_of(decision.without_fractions).c_str());
                const bool slash = text.find("\u2044") != std::string::npos;
                std::vector<std::uint32_t> cuts;
                words::word_cuts(text, slash ? decision.with_fractions : decision.without_fractions, cuts);
                if (cuts.empty()) {
                    hb_shape_plan_destroy(plan);
                    continue;
                }
                Glyphs assembled;
                // Plans made here die with their faces: the key names them.
                const morla_utils::Hash128 key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
                    h.write_str(f.file_name);
                    h.write_usize(static_cast<std::size_t>(&features - feature_sets.data()));
                    h.write_u32(static_cast<std::uint32_t>(props.script));
                });
                bool notdef = false;
                ASSERT_TRUE(words::shape_by_words(plan, key, face.font, props, features.data(),
                                                  static_cast<unsigned>(features.size()), text, cuts,
                                                  assembled.infos, assembled.positions, &notdef));
                const Glyphs whole = shape_whole(plan, face.font, props, features, text);
                EXPECT_EQ(describe(assembled), describe(whole)) << f.file_name << ": \"" << text << "\"";
                // Told whether the font misses a glyph, as a look at the whole run tells.
                const bool missing = std::any_of(whole.infos.begin(), whole.infos.end(),
                                                 [](const hb_glyph_info_t& g) { return g.codepoint == 0; });
                EXPECT_EQ(notdef, missing) << f.file_name << ": \"" << text << "\"";
                notdefs += missing;
                hb_shape_plan_destroy(plan);
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 100u);
    // Some runs hold characters the faces lack (emoji in the text faces).
    EXPECT_GT(notdefs, 0u);
}

// A run's new words are shaped together and cut apart: each word kept
// holds what shaping it alone gives (checked word by word as they are cut),
// and reused where all of it counts (its cut character at a run's end, its
// first glyph after another word's kerning) it assembles runs equal to the
// runs shaped whole. Caches are emptied before each text, so that its
// words are new.
TEST(InlineWords, WordsShapedTogetherAnswerAsWordsShapedAlone) {
    words::check_batches(true);
    std::size_t reused = 0;
    for (const morla_kit::fonts::EmbeddedFont& f : morla_kit::fonts::embedded_fonts()) {
        const Face face(f);
        for (const auto& features : kFeatureSets) {
            const bool fractions_enabled = features.size() == 3;
            for (const std::string& text : kTexts) {
                const hb_segment_properties_t props = props_of(text);
                hb_shape_plan_t* plan = hb_shape_plan_create_cached(
                    face.face, &props, features.data(), static_cast<unsigned>(features.size()), nullptr);
                const bool slash = text.find("\u2044") != std::string::npos;
                const words::CutChars at = words::plan_cut_chars(plan, face.face, slash || fractions_enabled);
                const morla_utils::Hash128 key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
                    h.write_str("together");
                    h.write_str(f.file_name);
                    h.write_usize(static_cast<std::size_t>(&features - kFeatureSets.data()));
                    h.write_u32(static_cast<std::uint32_t>(props.script));
                });
                const auto by_words = [&](const std::string& run) {
                    std::vector<std::uint32_t> cuts;
                    words::word_cuts(run, at, cuts);
                    Glyphs g;
                    if (cuts.empty() || !words::shape_by_words(plan, key, face.font, props, features.data(),
                                                               static_cast<unsigned>(features.size()), run,
                                                               cuts, g.infos, g.positions))
                        return std::optional<Glyphs>();
                    return std::optional<Glyphs>(std::move(g));
                };
                platform_memo::evict(0);
                std::vector<std::uint32_t> cuts;
                words::word_cuts(text, at, cuts);
                if (cuts.empty()) {
                    hb_shape_plan_destroy(plan);
                    continue;
                }
                EXPECT_NO_THROW(by_words(text)) << f.file_name << ": \"" << text << "\"";
                // Each word again, last in a run (all of its glyphs count)
                // or first, after or before a letter of no kerning.
                for (std::size_t k = 0; k <= cuts.size(); ++k) {
                    const std::size_t start = k == 0 ? 0 : cuts[k - 1];
                    const std::size_t end = k == cuts.size() ? text.size() : cuts[k] + 1;
                    const std::string word = text.substr(start, end - start);
                    const std::string run = k == 0 ? word + "x" : "x" + word;
                    const std::optional<Glyphs> assembled = by_words(run);
                    if (!assembled) continue;
                    EXPECT_EQ(describe(*assembled),
                              describe(shape_whole(plan, face.font, props, features, run)))
                        << f.file_name << ": \"" << run << "\" after \"" << text << "\"";
                    ++reused;
                }
                hb_shape_plan_destroy(plan);
            }
        }
    }
    words::check_batches(false);
    EXPECT_GT(reused, 100u);
}

// The symbols face's glyph composition sees the space: its runs are not
// cut, nor are runs with a fraction slash in a face whose automatic
// fractions look at spaces; the text faces cut both elsewhere.
TEST(InlineWords, DecisionsForTheBuiltInFaces) {
    struct Decision {
        words::CutChars with_fractions, without_fractions;
    };
    const auto decide = [](std::string_view name) {
        for (const morla_kit::fonts::EmbeddedFont& f : morla_kit::fonts::embedded_fonts()) {
            if (f.file_name != name) continue;
            const Face face(f);
            const hb_segment_properties_t props = props_of("Heading 12");
            hb_shape_plan_t* plan = hb_shape_plan_create_cached(face.face, &props, nullptr, 0, nullptr);
            const Decision out{words::plan_cut_chars(plan, face.face, true),
                               words::plan_cut_chars(plan, face.face, false)};
            hb_shape_plan_destroy(plan);
            return out;
        }
        ADD_FAILURE() << "no built-in " << name;
        return Decision{};
    };
    // Source Serif kerns with spaces, which moves only the glyph before
    // the space; its fractions look at spaces.
    const Decision serif = decide("SourceSerif4.ttf");
    EXPECT_TRUE(serif.without_fractions.test(' '));
    EXPECT_TRUE(serif.without_fractions.test('.'));
    EXPECT_FALSE(serif.with_fractions.test(' '));
    EXPECT_FALSE(serif.without_fractions.test('A'));
    const Decision symbols = decide("NotoSansSymbols2.ttf");
    EXPECT_FALSE(symbols.without_fractions.test(' '));
}

// Cuts fall only inside a run, where nothing joins the character at the
// cut.
TEST(InlineWords, CutsOnlyWhereNothingJoinsAcrossTheCut) {
    words::CutChars at;
    for (char c : std::string_view(" .0123456789")) at.set(static_cast<unsigned char>(c));
    const struct {
        const char* text;
        std::vector<std::uint32_t> cuts;
    } cases[] = {
        {"Heading 123", {7, 8, 9}},
        {"1.2.3.", {1, 2, 3, 4}},
        {"a b c", {1, 3}},
        {"a  b", {2}},      // not before a space
        {" a ", {}},        // nor at the ends
        {"a,b", {}},        // nor at a character not asked for
        {"a \u0301b", {}},  // a mark after the space joins it
        {"a\u200B b", {}},  // an ignorable before the space
        {"a \u200Bb", {}},  // or after it
        {"x \u00ADy", {}},  // a soft hyphen is ignorable
        {"\u201Cq\u201D \u00E9t\u00E9", {7}},
        {"nospace", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::uint32_t> cuts;
        words::word_cuts(c.text, at, cuts);
        EXPECT_EQ(cuts, c.cuts) << c.text;
    }
}

// ---- the raw-table decision on small hand-made tables -----------------------------------

struct TableBuilder {
    std::vector<std::uint8_t> bytes;
    void u16(std::uint32_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        bytes.push_back(static_cast<std::uint8_t>(v));
    }
};

struct Lookup {
    std::uint16_t type;
    std::uint16_t flag;
    std::vector<std::uint8_t> subtable;
};

// A GPOS (or GSUB) table of the given lookups of one subtable each.
std::vector<std::uint8_t> table_of(const std::vector<Lookup>& lookups) {
    TableBuilder t;
    t.u16(1);   // major
    t.u16(0);   // minor
    t.u16(0);   // scripts
    t.u16(0);   // features
    t.u16(10);  // lookup list
    t.u16(static_cast<std::uint32_t>(lookups.size()));
    std::size_t at = 2 + 2 * lookups.size();
    for (const Lookup& l : lookups) {
        t.u16(static_cast<std::uint32_t>(at));
        at += 8 + l.subtable.size();
    }
    for (const Lookup& l : lookups) {
        t.u16(l.type);
        t.u16(l.flag);
        t.u16(1);
        t.u16(8);  // the subtable right after the lookup
        t.bytes.insert(t.bytes.end(), l.subtable.begin(), l.subtable.end());
    }
    return t.bytes;
}

// Pair adjustment by classes where the second class 0 (every glyph not
// listed, the space among them) has the value `value` after class 1 0:
// moving the first glyph (`second` false) or the second.
std::vector<std::uint8_t> class_pairs(std::int16_t value, bool second) {
    TableBuilder s;
    s.u16(2);                                  // format
    s.u16(0);                                  // coverage (not read here)
    s.u16(second ? 0 : 0x0004);                // value format 1: x advance
    s.u16(second ? 0x0004 : 0);                // value format 2
    s.u16(0);                                  // class def 1: none
    s.u16(20);                                 // class def 2
    s.u16(1);                                  // class 1 count
    s.u16(2);                                  // class 2 count
    s.u16(static_cast<std::uint16_t>(value));  // class 1 0, class 2 0
    s.u16(0);                                  // class 1 0, class 2 1
    // class def 2 at 20: format 1, glyphs 10..11 in class 1
    s.u16(1);
    s.u16(10);
    s.u16(2);
    s.u16(1);
    s.u16(1);
    return s.bytes;
}

// Chained contexts by classes: one rule whose backtrack is of the class.
std::vector<std::uint8_t> class_chain(std::uint16_t backtrack_class) {
    TableBuilder s;
    s.u16(2);   // format
    s.u16(0);   // coverage
    s.u16(0);   // backtrack class def: none (all class 0)
    s.u16(0);   // input class def
    s.u16(0);   // lookahead class def
    s.u16(1);   // one rule set
    s.u16(14);  // at 14
    // rule set: one rule at 4
    s.u16(1);
    s.u16(4);
    // rule: one backtrack class, one input glyph, no lookahead, no lookups
    s.u16(1);
    s.u16(backtrack_class);
    s.u16(1);
    s.u16(0);
    s.u16(0);
    return s.bytes;
}

// Chained contexts by coverages calling lookup 1 on their one glyph.
std::vector<std::uint8_t> calling_chain() {
    TableBuilder s;
    for (std::uint32_t v : {3, 0, 1, 0, 0, 1, 0, 1}) s.u16(v);
    return s.bytes;
}

TEST(InlineWords, RawTablesSayNoWhereAClassFlagOrCallReachesTheGlyph) {
    const hb_codepoint_t space = 3;
    const auto none = [](unsigned) { return false; };
    // Whether the first lookup of the table, and what it calls, keep the
    // glyph apart; `lists(i)` stands for HarfBuzz's glyph sets.
    const auto apart_in = [&](const std::vector<std::uint8_t>& table, bool gpos, hb_codepoint_t glyph,
                              bool base, const std::function<bool(unsigned)>& lists) {
        const std::vector<hb_codepoint_t> glyphs = {glyph};
        std::vector<std::optional<words::LookupFacts>> facts(16);
        const auto of = [&](unsigned i) -> const words::LookupFacts& {
            if (!facts[i]) {
                facts[i] = words::lookup_facts(table, gpos, i, glyphs);
                if (lists(i)) facts[i]->listed = 1;
            }
            return *facts[i];
        };
        return (words::lookups_see(of, {0}, facts.size(), base ? 1 : 0) & 1) == 0;
    };
    const auto allow = [&](const std::vector<Lookup>& lookups, bool gpos, hb_codepoint_t glyph, bool base,
                           const std::function<bool(unsigned)>& lists) {
        return apart_in(table_of(lookups), gpos, glyph, base, lists);
    };
    // Moving the second glyph of a pair by the class of every glyph not
    // listed moves the space; moving only the first is kerning within the
    // word and its space.
    EXPECT_FALSE(allow({{2, 0, class_pairs(-40, true)}}, true, space, true, none));
    EXPECT_TRUE(allow({{2, 0, class_pairs(0, true)}}, true, space, true, none));
    EXPECT_TRUE(allow({{2, 0, class_pairs(-40, true)}}, true, 10, true, none));
    EXPECT_TRUE(allow({{2, 0, class_pairs(-40, false)}}, true, space, true, [](unsigned) { return true; }));
    // Contexts of classes, in GPOS and GSUB.
    EXPECT_FALSE(allow({{8, 0, class_chain(0)}}, true, space, true, none));
    EXPECT_TRUE(allow({{8, 0, class_chain(1)}}, true, space, true, none));
    EXPECT_FALSE(allow({{6, 0, class_chain(0)}}, false, space, true, none));
    // A lookup that skips base glyphs skips a space that is one.
    EXPECT_FALSE(allow({{1, 0x0002, {0, 1}}}, true, space, true, none));
    EXPECT_TRUE(allow({{1, 0x0002, {0, 1}}}, true, space, false, none));
    // A lookup called from a context counts like the caller's own.
    const std::vector<Lookup> called = {{8, 0, calling_chain()}, {1, 0, {0, 1}}};
    EXPECT_FALSE(allow(called, true, space, true, [](unsigned i) { return i == 1; }));
    EXPECT_TRUE(allow(called, true, space, true, [](unsigned i) { return i == 2; }));
    // A table cut short is read as involving the glyph.
    std::vector<std::uint8_t> cut = table_of({{2, 0, class_pairs(0, true)}});
    cut.resize(cut.size() - 8);
    EXPECT_FALSE(apart_in(cut, true, space, true, none));
    EXPECT_FALSE(apart_in(table_of({}), true, space, true, none));
    // Offsets that all point into a run of 0xFFFF make rule sets of rules
    // of sequences without end: the reads are limited, and the lookup then
    // counts as seeing every glyph.
    TableBuilder loops;
    for (std::uint32_t v : {1u, 0u, 65535u}) loops.u16(v);
    for (int i = 0; i < 65535; ++i) loops.u16(0xFFFF);
    EXPECT_FALSE(allow({{8, 0, loops.bytes}}, true, space, true, none));
}

// A word a thread shaped recently answers as the shared cache would: under
// its own plan only (the same words with small capitals on differ), past
// the recent words' room (thousands of distinct words, each asked twice
// under two plans), for words too long to be kept, and with caching off.
TEST(InlineWords, RecentWordsAnswerAsAFreshShaping) {
    const morla_kit::fonts::EmbeddedFont* serif = nullptr;
    for (const morla_kit::fonts::EmbeddedFont& f : morla_kit::fonts::embedded_fonts())
        if (f.file_name == "SourceSerif4.ttf") serif = &f;
    ASSERT_NE(serif, nullptr);
    const Face face(*serif);
    const std::vector<std::vector<hb_feature_t>> feature_sets = {
        {}, {{HB_TAG('s', 'm', 'c', 'p'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END}}};
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i) {
        std::string t = "word";
        for (int k = i; k > 0; k /= 26) t += static_cast<char>('a' + k % 26);
        texts.push_back("The " + t + " fig. " + std::to_string(i) + " of " + t + ", end " +
                        std::string(20 + i % 40, static_cast<char>('a' + i % 26)) + t);
    }
    struct Plan {
        hb_shape_plan_t* plan;
        morla_utils::Hash128 key;
        words::CutChars cuts;
    };
    std::vector<Plan> plans;
    const hb_segment_properties_t props = props_of(texts.front());
    for (std::size_t i = 0; i < feature_sets.size(); ++i) {
        hb_shape_plan_t* plan =
            hb_shape_plan_create_cached(face.face, &props, feature_sets[i].data(),
                                        static_cast<unsigned>(feature_sets[i].size()), nullptr);
        const morla_utils::Hash128 key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
            h.write_str("recent words");
            h.write_usize(i);
        });
        plans.push_back({plan, key, words::plan_cut_chars(plan, face.face, false)});
        ASSERT_TRUE(plans.back().cuts.test(' '));
    }
    const auto check_all = [&] {
        for (int round = 0; round < 2; ++round) {
            for (const std::string& text : texts) {
                for (std::size_t i = 0; i < plans.size(); ++i) {
                    std::vector<std::uint32_t> cuts;
                    words::word_cuts(text, plans[i].cuts, cuts);
                    Glyphs assembled;
                    ASSERT_TRUE(words::shape_by_words(plans[i].plan, plans[i].key, face.font, props,
                                                      feature_sets[i].data(),
                                                      static_cast<unsigned>(feature_sets[i].size()), text,
                                                      cuts, assembled.infos, assembled.positions));
                    ASSERT_EQ(describe(assembled),
                              describe(shape_whole(plans[i].plan, face.font, props, feature_sets[i], text)))
                        << text << " with features " << i << ", round " << round;
                }
            }
        }
    };
    check_all();
    platform_memo::set_enabled(false);
    check_all();
    platform_memo::set_enabled(true);
    for (const Plan& p : plans) hb_shape_plan_destroy(p.plan);
}

// Emptied caches leave no words behind in front of them: a compile after
// `evict(0)` asks the shared cache for its words, as a process's first
// compile does (a benchmark's iterations measure that compile).
TEST(InlineWords, EmptiedCachesTakeTheThreadsRecentWords) {
    const morla_kit::fonts::EmbeddedFont* serif = nullptr;
    for (const morla_kit::fonts::EmbeddedFont& f : morla_kit::fonts::embedded_fonts())
        if (f.file_name == "SourceSerif4.ttf") serif = &f;
    ASSERT_NE(serif, nullptr);
    const Face face(*serif);
    const std::string text = "Emptied caches take every word along";
    const hb_segment_properties_t props = props_of(text);
    hb_shape_plan_t* plan = hb_shape_plan_create_cached(face.face, &props, nullptr, 0, nullptr);
    const words::CutChars at = words::plan_cut_chars(plan, face.face, false);
    ASSERT_TRUE(at.test(' '));
    std::vector<std::uint32_t> cuts;
    words::word_cuts(text, at, cuts);
    ASSERT_EQ(cuts.size(), 5u);
    const morla_utils::Hash128 key =
        morla_utils::hash128_with([](morla_utils::Hasher& h) { h.write_str("emptied caches"); });
    const auto shape = [&] {
        Glyphs g;
        EXPECT_TRUE(
            words::shape_by_words(plan, key, face.font, props, nullptr, 0, text, cuts, g.infos, g.positions));
        return describe(g);
    };
    platform_memo::evict(0);
    const std::string first = shape();
    const std::size_t held = platform_memo::total_entries();
    ASSERT_GE(held, cuts.size() + 1);
    for (int round = 0; round < 2; ++round) {
        platform_memo::evict(0);
        ASSERT_EQ(platform_memo::total_entries(), 0u);
        EXPECT_EQ(shape(), first);
        EXPECT_EQ(platform_memo::total_entries(), held) << "round " << round;
    }
    hb_shape_plan_destroy(plan);
}

}  // namespace
