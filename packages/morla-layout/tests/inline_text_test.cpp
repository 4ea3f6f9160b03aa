// Shaping with fallback, bidirectional lines, commit (hanging punctuation,
// fractional boxes), decorations and long text items.
#include <algorithm>
#include <bit>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "inline/util.hpp"
#include "inline_test_support.hpp"
#include "morla_layout/inline/commit.hpp"
#include "morla_layout/inline/shaping.hpp"
#include "morla_library/layout/align_elem.hpp"
#include "morla_library/text/font/provider.hpp"
#include "morla_library/text/records.hpp"
#include "platform_memo/memo.hpp"

namespace inline_test {
namespace {

namespace il = morla_layout::inline_layout;
namespace ft = ml::layout::frame;

TEST(InlineShaping, FallsBackForArabicAndTofusWhatNoFontHas) {
    TestEngine te;
    Styled s(10);
    Children c;
    c.text("ab \u0645\u0631\u062d\u0628\u0627 \U0010FFFD", s.chain);
    Prepared p(te, c, s.chain);
    bool arabic = false, tofu = false;
    for (const auto& it : p.p.items) {
        const auto* t = std::get_if<il::ShapedText>(&it.item);
        if (!t) continue;
        for (std::size_t i = 0; i < t->len(); ++i) {
            const il::ShapedGlyph& g = t->data()[i];
            if (g.c == 0x0645)
                arabic = g.glyph_id != 0 && t->font_of(g).info().family.find("Arabic") != std::string::npos;
            if (g.c == 0x10FFFD)
                tofu = g.glyph_id == 0 && t->font_of(g).info().family.find("Serif") != std::string::npos;
        }
    }
    EXPECT_TRUE(arabic);
    EXPECT_TRUE(tofu);
}

// Glyphs name their fonts by index among their block's: a run cut at every
// pair of boundaries (borrowed glyphs joined to pieces shaped again, each
// block with its own list) still gives each glyph the font that set it.
TEST(InlineShaping, CutRunsKeepEachGlyphsFont) {
    TestEngine te;
    Styled s(10);
    const std::string text = "ab \u0645\u0631\u062d\u0628\u0627 Tea \U0010FFFD ef";
    const il::ShapedText run = il::shape_text(te.engine, 0, text, s.chain, ml::layout::Dir::Ltr,
                                              ml::text::lang::Lang(), std::nullopt);
    ASSERT_TRUE(run.block);
    ASSERT_GE(run.block->fonts.size(), 2u);
    std::map<std::size_t, std::string> family;
    for (std::size_t i = 0; i < run.len(); ++i)
        family[run.data()[i].range_start] = run.font_of(run.data()[i]).info().family;
    std::vector<std::size_t> bounds;
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) bounds.push_back(i);
    il::ReshapeCache cache;
    std::size_t checked = 0;
    for (std::size_t a = 0; a < bounds.size(); ++a) {
        for (std::size_t b = a + 1; b < bounds.size(); ++b) {
            const il::ShapedText cut = il::reshape(run, te.engine, bounds[a], bounds[b], &cache);
            for (std::size_t i = 0; i < cut.len(); ++i) {
                const il::ShapedGlyph& g = cut.data()[i];
                const auto it = family.find(g.range_start);
                if (it == family.end()) continue;
                EXPECT_EQ(cut.font_of(g).info().family, it->second) << bounds[a] << ".." << bounds[b];
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 500u);

    // Appended after a block that lists another font first, the glyphs
    // are renamed to this block's indices.
    il::GlyphBlock joined;
    joined.fonts.push_back(run.block->fonts.back());
    joined.append(*run.block, 0, run.len());
    ASSERT_EQ(joined.glyphs.size(), run.len());
    for (std::size_t i = 0; i < run.len(); ++i)
        EXPECT_TRUE(joined.font_of(joined.glyphs[i]).ptr_eq(run.font_of(run.data()[i]))) << i;
    EXPECT_EQ(joined.fonts.size(), run.block->fonts.size());
}

// A pile of marks on one letter is shaped in parts of at most 127 marks:
// the shaper's work on one cluster grows with the square of its marks. The
// parts cover the text in order, leftmost first in a right-to-left run,
// and a cluster of a few dozen marks stays whole.
TEST(InlineShaping, APileOfMarksIsShapedInParts) {
    TestEngine te;
    Styled s(10);
    std::string marks;
    for (int i = 0; i < 1000; ++i) marks += "\u0301";
    struct Case {
        std::string text;
        ml::layout::Dir dir;
    };
    const Case cases[] = {{"a" + marks + "b", ml::layout::Dir::Ltr},
                          {"\u05d0" + marks + "\u05d1", ml::layout::Dir::Rtl}};
    for (const Case& c : cases) {
        const il::ShapedText run =
            il::shape_text(te.engine, 0, c.text, s.chain, c.dir, ml::text::lang::Lang(), std::nullopt);
        ASSERT_GT(run.len(), 0u);
        std::size_t widest = 0;
        std::vector<std::size_t> starts;
        for (std::size_t i = 0; i < run.len(); ++i) {
            const il::ShapedGlyph& g = run.data()[i];
            widest = std::max(widest, g.range_end - g.range_start);
            if (starts.empty() || starts.back() != g.range_start) starts.push_back(g.range_start);
        }
        // At most the letter and 127 marks of two bytes each.
        EXPECT_LE(widest, 2u + 2 * 127) << c.text.substr(0, 2);
        EXPECT_GE(starts.size(), 8u);
        if (c.dir == ml::layout::Dir::Rtl) std::reverse(starts.begin(), starts.end());
        EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end()));
        EXPECT_EQ(starts.front(), 0u);
    }
    // Thirty marks on a letter stay one cluster.
    std::string few = "a";
    for (int i = 0; i < 30; ++i) few += "\u0301";
    const il::ShapedText whole = il::shape_text(te.engine, 0, few, s.chain, ml::layout::Dir::Ltr,
                                                ml::text::lang::Lang(), std::nullopt);
    for (std::size_t i = 0; i < whole.len(); ++i) EXPECT_EQ(whole.data()[i].range_start, 0u);
}

// A run's edges are the highest of its glyphs' (metric edges are a font's,
// bounds each glyph's), in a run of one font as in one of several.
TEST(InlineShaping, ARunMeasuresAsTheHighestOfItsGlyphs) {
    namespace cast = ml::foundations::cast;
    namespace enums = ml::foundations::enums;
    TestEngine te;
    Styled s(10);
    struct Edges {
        cast::TopEdge top;
        enums::BottomEdge bottom;
        bool by_glyph;
    };
    const Edges edges[] = {{cast::TopEdgeMetric::Ascender, enums::BottomEdgeMetric::Descender, false},
                           {cast::TopEdgeMetric::CapHeight, enums::BottomEdgeMetric::Baseline, false},
                           {cast::TopEdgeMetric::Bounds, enums::BottomEdgeMetric::Bounds, true}};
    for (const std::string text : {"Tag by", "Tag \u0645\u0631\u062d\u0628\u0627 by"}) {
        const il::ShapedText run = il::shape_text(te.engine, 0, text, s.chain, ml::layout::Dir::Ltr,
                                                  ml::text::lang::Lang(), std::nullopt);
        ASSERT_TRUE(run.block);
        const bool one_font = run.block->fonts.size() == 1;
        EXPECT_EQ(one_font, text.size() == 6) << text;
        const Abs size = Abs::pt(10);
        for (const Edges& e : edges) {
            Abs top, bottom;
            bool differ = false;
            std::pair<Abs, Abs> first;
            for (std::uint32_t i = 0; i < run.len(); ++i) {
                il::ShapedText one = run;
                one.begin = i;
                one.end = i + 1;
                one.kept_begin = 0;
                one.kept_end = 1;
                const auto m = il::measure_text(one, te.engine, size, e.top, e.bottom);
                if (i == 0) first = m;
                differ = differ || m != first;
                top = std::max(top, m.first);
                bottom = std::max(bottom, m.second);
            }
            // Glyphs that differ, so that a run measured by one of them shows.
            EXPECT_EQ(differ, e.by_glyph || !one_font) << text;
            const auto [t, b] = il::measure_text(run, te.engine, size, e.top, e.bottom);
            EXPECT_EQ(t.to_raw(), top.to_raw()) << text;
            EXPECT_EQ(b.to_raw(), bottom.to_raw()) << text;
        }
    }
}

TEST(InlineShaping, WarnsOnceWhenNoFontAtAll) {
    TestEngine te;
    Styled s(10, "no such family");
    ml::text::text_set_font_property(s.styles,
                                     ml::text::FontList{ml::text::font::font_family_from_name("none")});
    s.styles.push(
        ml::foundations::element::property<ml::text::TextElem, ml::text::TextElem::kFallback>(false));
    s.chain = StyleChain(s.styles, nullptr);
    Children c;
    c.text("vanishing text", s.chain);
    const auto lines = lay_out(te, c, s.chain, 100);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(te.sink.warnings().size(), 1u);
}

// Short runs are shaped once per text and styles: a remembered run equals
// one shaped afresh, whatever was shaped before it and wherever it stands
// in its paragraph.
TEST(InlineShaping, RememberedRunsEqualFreshOnes) {
    namespace el = ml::foundations::element;
    using ml::text::TextElem;
    TestEngine te;
    std::vector<std::unique_ptr<Styled>> variants;
    variants.push_back(std::make_unique<Styled>(10));
    variants.push_back(std::make_unique<Styled>(14));
    variants.push_back(std::make_unique<Styled>(10, "jetbrains mono"));
    variants.emplace_back(std::make_unique<Styled>(10))
        ->push(el::property<TextElem, TextElem::kWeight>(ml::text::font::FontWeight::from_number(700)));
    variants.emplace_back(std::make_unique<Styled>(10))
        ->push(el::property<TextElem, TextElem::kTracking>(ml::layout::Length::from_abs(Abs::pt(1))));
    variants.emplace_back(std::make_unique<Styled>(10))
        ->push(el::property<TextElem, TextElem::kKerning>(false));
    variants.emplace_back(std::make_unique<Styled>(10))
        ->push(el::property<TextElem, TextElem::kLang>(ml::text::lang::Lang::from_code("tr")));
    // A property of another element parts nothing.
    variants.emplace_back(std::make_unique<Styled>(10))
        ->push(el::property<ml::layout::align::AlignElem, 0>(
            ml::layout::Alignment::horizontal(ml::layout::HAlignment::Right)));
    // Remembered runs are packed: several fonts in one run (fallback),
    // glyphs moved and narrowed by their neighbours (CJK punctuation), a
    // cluster of two characters, a text of the longest kept size.
    const std::vector<std::string> texts = {"fi 1.2.",
                                            "AVAT office",
                                            " To 12",
                                            "ab \u0645\u0631\u062d\u0628\u0627 \U0010FFFD",
                                            "\u300c\u65e5\u672c\u300d\u3001\u3002\u300c",
                                            "e\u0301x\u0323\u00a0y",
                                            "thirty-two bytes exactly, right?"};

    struct Glyph {
        std::uint16_t id;
        double advance, offset, y_offset;
        Abs size;
        std::size_t start, end;
        double stretch_left, stretch, shrink_left, shrink;
        bool safe_to_break, justifiable;
        char32_t c;
        std::int16_t script;
        std::string family;
        bool operator==(const Glyph&) const = default;
    };
    const auto shape_all = [&] {
        std::vector<std::vector<Glyph>> out;
        for (const std::string& t : texts)
            for (const auto& v : variants)
                for (const std::size_t base : {std::size_t(0), std::size_t(7)}) {
                    const il::ShapedText run =
                        il::shape_text(te.engine, base, t, v->chain, ml::layout::Dir::Ltr,
                                       ml::text::lang::Lang(), std::nullopt);
                    std::vector<Glyph>& gs = out.emplace_back();
                    for (std::size_t i = 0; i < run.len(); ++i) {
                        const il::ShapedGlyph& g = run.data()[i];
                        gs.push_back({g.glyph_id, g.x_advance, g.x_offset, g.y_offset, g.size, g.range_start,
                                      g.range_end, g.adjustability.stretch_left,
                                      g.adjustability.stretch_right, g.adjustability.shrink_left,
                                      g.adjustability.shrink_right, g.safe_to_break, g.is_justifiable, g.c,
                                      g.script, run.font_of(g).info().family});
                    }
                }
        return out;
    };
    // Runs shaped in an unkept scope are the same and are not kept (their
    // words are, once the plans cut runs into words).
    platform_memo::evict(0);
    const auto shape_unkept = [&] {
        const il::UnkeptShapingScope scope;
        return shape_all();
    };
    const auto unkept = shape_unkept();
    // Each plan shapes 32 runs whole before it cuts them.
    for (int round = 0; round < 6; ++round) EXPECT_EQ(shape_unkept(), unkept);
    const std::size_t held = platform_memo::total_entries();
    EXPECT_EQ(shape_unkept(), unkept);
    EXPECT_EQ(platform_memo::total_entries(), held);
    const auto first = shape_all();
    EXPECT_GT(platform_memo::total_entries(), held);
    const auto again = shape_all();
    platform_memo::set_enabled(false);
    const auto fresh = shape_all();
    platform_memo::set_enabled(true);
    EXPECT_EQ(first, fresh);
    EXPECT_EQ(again, fresh);
    EXPECT_EQ(unkept, fresh);
    // The variants do shape apart: size, family, weight and tracking each
    // change the width of the first text.
    const auto width = [&](std::size_t variant) {
        double w = 0;
        for (const Glyph& g : fresh[variant * 2]) w += g.advance * g.size.to_raw();
        return w;
    };
    for (std::size_t v = 1; v <= 4; ++v) EXPECT_NE(width(v), width(0)) << v;
    EXPECT_EQ(fresh[0].front().start, 0u);
    EXPECT_EQ(fresh[1].front().start, 7u);
    // The texts do reach what a packed run keeps apart: moved glyphs, a
    // left shrink, more than one font and more than one look in a run.
    bool moved = false, shrink_left = false, fonts = false, looks = false;
    for (const std::vector<Glyph>& gs : fresh)
        for (const Glyph& g : gs) {
            moved = moved || g.offset != 0 || g.y_offset != 0;
            shrink_left = shrink_left || g.shrink_left != 0;
            fonts = fonts || g.family != gs.front().family;
            looks = looks || g.shrink != gs.front().shrink;
        }
    EXPECT_TRUE(moved);
    EXPECT_TRUE(shrink_left);
    EXPECT_TRUE(fonts);
    EXPECT_TRUE(looks);
}

// A short text the shaping memo keeps whole is not kept word by word as
// well: the chunks of a block of base64, a few digits apart, were held
// twice.
TEST(InlineShaping, AShortTextKeptWholeIsNotAlsoKeptByItsWords) {
    TestEngine te;
    Styled plain(10);
    const auto shape = [&](const std::string& text) {
        return il::shape_text(te.engine, 0, text, plain.chain, ml::layout::Dir::Ltr, ml::text::lang::Lang(),
                              std::nullopt);
    };
    platform_memo::evict(0);
    // Past the runs a plan shapes whole before it cuts them at digits.
    for (int i = 0; i < 40; ++i) shape("warm" + std::to_string(i) + "up");
    const std::size_t held = platform_memo::total_entries();
    for (int i = 0; i < 10; ++i) {
        const std::string n = std::to_string(i);
        const std::string text = "ab" + n + "cd" + n + "ef";
        const il::ShapedText kept = shape(text);
        platform_memo::set_enabled(false);
        const il::ShapedText fresh = shape(text);
        platform_memo::set_enabled(true);
        ASSERT_EQ(kept.len(), fresh.len());
        for (std::size_t g = 0; g < kept.len(); ++g)
            EXPECT_EQ(kept.data()[g].x_advance, fresh.data()[g].x_advance);
    }
    EXPECT_EQ(platform_memo::total_entries(), held + 10);
}

// The pieces of a highlighted line differ by their source offset alone
// (one per piece of a minified line), which only their spans read: they
// share one shaped entry, and each keeps its own properties for its spans.
TEST(InlineShaping, PiecesApartOnlyByTheirSourceOffsetShareTheirGlyphs) {
    TestEngine te;
    const auto shape = [&](const std::string& text, const StyleChain& chain) {
        return il::shape_text(te.engine, 0, text, chain, ml::layout::Dir::Ltr, ml::text::lang::Lang(),
                              std::nullopt);
    };
    platform_memo::evict(0);
    Styled warm(10);
    for (int i = 0; i < 40; ++i) shape("warm" + std::to_string(i) + "up", warm.chain);
    for (const std::string text : {"{\"key\":[1,2.5,null]},", "x"}) {
        const std::size_t held = platform_memo::total_entries();
        std::vector<std::unique_ptr<Styled>> pieces;
        std::vector<il::ShapedText> shaped;
        for (const std::uint64_t offset : {0ull, 1ull, 7ull, 4096ull, 1ull << 20}) {
            pieces.push_back(std::make_unique<Styled>(10));
            if (offset != 0) pieces.back()->push(ml::text::text_source_offset_property(offset));
            shaped.push_back(shape(text, pieces.back()->chain));
        }
        EXPECT_EQ(platform_memo::total_entries(), held + 1) << text;
        platform_memo::set_enabled(false);
        const il::ShapedText fresh = shape(text, pieces.back()->chain);
        platform_memo::set_enabled(true);
        for (std::size_t i = 0; i < shaped.size(); ++i) {
            ASSERT_EQ(shaped[i].len(), fresh.len()) << text;
            for (std::size_t g = 0; g < fresh.len(); ++g) {
                EXPECT_EQ(shaped[i].data()[g].glyph_id, fresh.data()[g].glyph_id);
                EXPECT_EQ(shaped[i].data()[g].x_advance, fresh.data()[g].x_advance);
            }
            for (std::size_t j = 0; j < i; ++j) EXPECT_NE(shaped[i].properties, shaped[j].properties);
        }
    }
    // Another property still parts them.
    const std::size_t held = platform_memo::total_entries();
    Styled bigger(11);
    bigger.push(ml::text::text_source_offset_property(7));
    shape("x", bigger.chain);
    EXPECT_GT(platform_memo::total_entries(), held);
}

// A paragraph's runs take their keys each after the one before, hashing
// only the links they do not share: each run's keys are its chain's own,
// whatever came before (shared links, copies, unrelated and deep chains).
TEST(InlineShaping, KeysAlongAParagraphAreEachChainsOwn) {
    std::deque<Styles> styles;
    std::deque<StyleChain> links;
    // A link of a size (when not 0) and a source offset (when given).
    const auto link = [&](const StyleChain* parent, double size_pt, std::optional<std::uint64_t> offset) {
        styles.emplace_back();
        if (size_pt > 0)
            ml::text::text_set_size_property(styles.back(), ml::text::TextSize::from_abs(Abs::pt(size_pt)));
        if (offset) styles.back().push(ml::text::text_source_offset_property(*offset));
        links.emplace_back(styles.back(), parent);
        return &links.back();
    };
    const StyleChain* root = link(nullptr, 10, std::nullopt);
    const StyleChain* mid = link(root, 0, 5);
    const StyleChain* a = link(mid, 0, 1);
    const StyleChain* b = link(mid, 0, 2);
    const StyleChain* c = link(root, 11, std::nullopt);
    const StyleChain* empty = link(a, 0, std::nullopt);
    const StyleChain* deep = root;
    for (int i = 0; i < 3000; ++i)
        deep = link(deep, 0, i % 7 == 0 ? std::optional<std::uint64_t>(i) : std::nullopt);
    const StyleChain copy = *a;
    il::ShapingKeysAlong along;
    for (const StyleChain* chain : {a, b, &copy, c, empty, deep, root, a, deep, b, mid}) {
        const il::ShapingKeys k = along.of(*chain);
        const il::ShapingKeys fresh = il::shaping_properties_of(*chain);
        EXPECT_EQ(k.properties, fresh.properties);
        EXPECT_EQ(k.glyphs, fresh.glyphs);
    }
    const auto keys = [](const StyleChain* chain) { return il::shaping_properties_of(*chain); };
    EXPECT_EQ(keys(a).glyphs, keys(b).glyphs);
    EXPECT_EQ(keys(a).glyphs, keys(root).glyphs);
    EXPECT_NE(keys(a).properties, keys(b).properties);
    EXPECT_NE(keys(a).glyphs, keys(c).glyphs);
    EXPECT_EQ(keys(empty).properties, keys(a).properties);
}

// A chain's keys are kept by the link that holds what shaping reads (the
// links above it skipped, a fresh one over a hashed chain hashed alone):
// like links over other chains, chains with digests and without, in any
// order, each still get their own chain's keys.
TEST(InlineShaping, KeysKeptByTheLinkThatHoldsThemAreEachChainsOwn) {
    namespace el = ml::foundations::element;
    std::deque<Styles> styles;
    std::deque<StyleChain> links;
    // A link of a size (when not 0) and an alignment (which shaping does not
    // read) when asked.
    const auto link = [&](const StyleChain* parent, double size_pt, bool align) {
        styles.emplace_back();
        if (size_pt > 0)
            ml::text::text_set_size_property(styles.back(), ml::text::TextSize::from_abs(Abs::pt(size_pt)));
        if (align)
            styles.back().push(el::property<ml::layout::align::AlignElem, 0>(
                ml::layout::Alignment::horizontal(ml::layout::HAlignment::Right)));
        links.emplace_back(styles.back(), parent);
        return &links.back();
    };
    std::vector<const StyleChain*> chains;
    const StyleChain* hashed10 = link(nullptr, 10, false);
    const StyleChain* hashed11 = link(nullptr, 11, false);
    const StyleChain* unhashed = link(nullptr, 10, false);
    ml::foundations::styles::style_chain_digest(*hashed10);
    ml::foundations::styles::style_chain_digest(*hashed11);
    for (const StyleChain* root : {hashed10, hashed11, unhashed}) {
        for (int i = 0; i < 3; ++i) {
            // An entry's own text setting, under a show rule's link and an
            // empty one: like links over each root.
            const StyleChain* setting = link(root, 12, false);
            const StyleChain* shown = link(setting, 0, true);
            const StyleChain* top = link(shown, 0, false);
            chains.insert(chains.end(), {setting, shown, top});
            if (i == 1) ml::foundations::styles::style_chain_digest(*top);
        }
        chains.push_back(link(root, 0, true));
        chains.push_back(root);
    }
    il::set_recent_settings(false);
    std::vector<il::ShapingKeys> walked;
    for (const StyleChain* chain : chains) walked.push_back(il::shaping_properties_of(*chain));
    il::set_recent_settings(true);
    for (int round = 0; round < 3; ++round) {
        for (std::size_t k = 0; k < chains.size(); ++k) {
            const std::size_t i = round == 1 ? chains.size() - 1 - k : k;
            const il::ShapingKeys keys = il::shaping_properties_of(*chains[i]);
            EXPECT_EQ(keys.properties, walked[i].properties) << "chain " << i << " round " << round;
            EXPECT_EQ(keys.glyphs, walked[i].glyphs) << "chain " << i << " round " << round;
        }
    }
    // The same setting over roots of other sizes is not the same chain.
    EXPECT_NE(walked[0].glyphs, walked[11].glyphs);
    EXPECT_EQ(walked[0].glyphs, walked[2].glyphs);
    EXPECT_EQ(walked[0].glyphs, walked[22].glyphs);
}

// A short text in the plain style, shaped through the caches; the words
// the word cache holds; and the glyphs of two shapings compared.
struct WordShaping {
    TestEngine te;
    Styled plain{10};
    il::ShapedText shape(const std::string& text) {
        return il::shape_text(te.engine, 0, text, plain.chain, ml::layout::Dir::Ltr, ml::text::lang::Lang(),
                              std::nullopt);
    }
    static std::size_t words_held() {
        const std::string digest = platform_memo::key_digest();
        const std::string name = "morla_layout::shape_word ";
        const std::size_t at = digest.find(name);
        return at == std::string::npos ? std::size_t{0} : std::stoul(digest.substr(at + name.size()));
    }
    // From an empty cache, past the runs a plan shapes whole before it
    // cuts them.
    void warm() {
        platform_memo::evict(0);
        for (int i = 0; i < 40; ++i) shape("warm" + std::to_string(i));
        platform_memo::evict(0);
    }
    static void expect_same_glyphs(const il::ShapedText& x, const il::ShapedText& y,
                                   const std::string& text) {
        ASSERT_EQ(x.len(), y.len()) << text;
        for (std::size_t g = 0; g < x.len(); ++g) {
            const il::ShapedGlyph& a = x.data()[g];
            const il::ShapedGlyph& b = y.data()[g];
            EXPECT_EQ(std::tie(a.glyph_id, a.x_advance, a.x_offset, a.y_offset, a.range_start, a.range_end,
                               a.safe_to_break, a.is_justifiable, a.c),
                      std::tie(b.glyph_id, b.x_advance, b.x_offset, b.y_offset, b.range_start, b.range_end,
                               b.safe_to_break, b.is_justifiable, b.c))
                << text << " glyph " << g;
            EXPECT_EQ(a.adjustability.stretch_right, b.adjustability.stretch_right);
            EXPECT_EQ(a.adjustability.shrink_left, b.adjustability.shrink_left);
        }
    }
};

// The words of short texts kept whole that recur (a heading's, an outline
// entry's) are shaped once, in the word cache: a text then comes from its
// words, with the glyphs and flags the whole text was shaped with.
TEST(InlineShaping, AShortTextKeptWholeIsShapedByItsWordsOnceTheyRecur) {
    WordShaping w;
    // Kerning, ligatures and punctuation beside the spaces; words no other
    // test shapes.
    const std::vector<std::string> texts = {"Qvzx WAVE office", "To qvzx, fly Yo.", "AVAT 12 Qvzx"};
    std::vector<il::ShapedText> whole;
    w.warm();
    for (const std::string& t : texts) whole.push_back(w.shape(t));
    EXPECT_EQ(w.words_held(), 0u);
    // Cached again, the same texts are made of their words.
    platform_memo::evict(0);
    for (std::size_t i = 0; i < texts.size(); ++i)
        w.expect_same_glyphs(w.shape(texts[i]), whole[i], texts[i]);
    // At least the pieces with "qvzx", which no other test shapes (the
    // thread's recent words may answer the others).
    EXPECT_GE(w.words_held(), 3u);
}

// A short text of known pieces but one (a heading's title with one word
// new) is shaped by its pieces: the new one joins the word cache, and the
// text has the glyphs and flags it has shaped whole. Two new pieces keep it
// whole.
TEST(InlineShaping, AShortTextWithOneNewPieceIsShapedByItsPieces) {
    WordShaping w;
    w.warm();
    // Words no other test shapes: "Wqkj " and " Yxvq" become known.
    w.shape("Wqkj Yxvq");
    w.shape("Wqkj Yxvq");
    platform_memo::evict(0);
    struct Case {
        std::string text;
        bool by_pieces;
    };
    const std::vector<Case> cases = {
        {"Wqkj AVATo, Yxvq", true},      // one new piece, kerned and with punctuation
        {"Wqkj Vwzz Tqzz Yxvq", false},  // two new pieces
    };
    for (const Case& c : cases) {
        const std::size_t before = w.words_held();
        const il::ShapedText kept = w.shape(c.text);
        if (c.by_pieces) {
            EXPECT_GT(w.words_held(), before) << c.text;
        } else {
            EXPECT_EQ(w.words_held(), before) << c.text;
        }
        platform_memo::set_enabled(false);
        const il::ShapedText fresh = w.shape(c.text);
        platform_memo::set_enabled(true);
        w.expect_same_glyphs(kept, fresh, c.text);
    }
}

// A plan cuts runs into words once it has shaped a long paragraph's text,
// that paragraph's run included, while a short run before is shaped whole
// (its words not kept); the words give the glyphs the whole text has.
TEST(InlineShaping, APlanCutsALongTextIntoWordsFromItsFirstRun) {
    TestEngine te;
    // A size no other test shapes at: another optical size, a plan of its own.
    Styled odd(10.37);
    const auto shape = [&](const std::string& text) {
        return il::shape_text(te.engine, 0, text, odd.chain, ml::layout::Dir::Ltr, ml::text::lang::Lang(),
                              std::nullopt);
    };
    platform_memo::evict(0);
    shape("A short title, shaped whole.");
    EXPECT_EQ(WordShaping::words_held(), 0u);
    std::string paragraph;
    for (int i = 0; paragraph.size() < 1000; ++i)
        paragraph += "Word" + std::to_string(i) + " of a long paragraph, AVAT office. ";
    const il::ShapedText kept = shape(paragraph);
    EXPECT_GT(WordShaping::words_held(), 0u);
    platform_memo::set_enabled(false);
    const il::ShapedText fresh = shape(paragraph);
    platform_memo::set_enabled(true);
    WordShaping::expect_same_glyphs(kept, fresh, paragraph);
}

// A short text's width read off its kept glyphs is the width of the run
// shaping makes of it, to the bit: shaped on the spot or kept, tracked,
// inside an unkept scope, too long to keep, and with no glyphs at all.
TEST(InlineShaping, AWidthReadOffTheKeptGlyphsIsTheRunsWidth) {
    namespace el = ml::foundations::element;
    using ml::text::TextElem;
    TestEngine te;
    Styled plain(10), tracked(11);
    tracked.push(el::property<TextElem, TextElem::kTracking>(ml::layout::Length::from_abs(Abs::pt(0.7))));
    const std::vector<std::string> texts = {
        "1.2.3", "Qvzm AVAT", "Wqjx fly, Yo.", "", "\u200B", std::string(60, 'x') + " beyond what is kept"};
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    for (const Styled* st : {&plain, &tracked}) {
        for (const il::Unkept how : {il::Unkept::No, il::Unkept::Always}) {
            const il::UnkeptShapingScope scope(how);
            for (const std::string& text : texts) {
                // The first read shapes (a miss), the second finds the kept glyphs.
                for (int round = 0; round < 2; ++round) {
                    const il::ShapedWidth w =
                        il::shaped_width(te.engine, text, st->chain, ml::layout::Dir::Ltr,
                                         ml::text::lang::Lang(), std::nullopt);
                    const il::ShapedText run =
                        il::shape_text(te.engine, 0, text, st->chain, ml::layout::Dir::Ltr,
                                       ml::text::lang::Lang(), std::nullopt);
                    EXPECT_EQ(w.glyphs, run.len()) << text << " round " << round;
                    EXPECT_EQ(bits(w.width), bits(run.width_raw())) << text << " round " << round;
                }
            }
        }
        platform_memo::evict(0);
    }
}

// A run's sums over all its glyphs are the same bits whether they are
// summed directly (no window asked yet) or read from the prefix sums a
// window needs, and follow a change to the glyphs.
// Tracking goes after the last glyph of each cluster but the run's last;
// CJK punctuation side by side narrows the first of a pair.
TEST(InlineShaping, TrackingAndPunctuationPairs) {
    namespace el = ml::foundations::element;
    using ml::text::TextElem;
    TestEngine te;
    Styled plain(10), tracked(10);
    tracked.push(el::property<TextElem, TextElem::kTracking>(ml::layout::Length::from_abs(Abs::pt(1))));
    const auto advances = [&](std::string_view text, const Styled& s) {
        const il::ShapedText run = il::shape_text(te.engine, 0, text, s.chain, ml::layout::Dir::Ltr,
                                                  ml::text::lang::Lang(), std::nullopt);
        std::vector<double> out;
        for (std::size_t i = 0; i < run.len(); ++i) out.push_back(run.data()[i].x_advance);
        return out;
    };
    const std::vector<double> a = advances("ab c", plain), b = advances("ab c", tracked);
    ASSERT_EQ(a.size(), 4u);
    ASSERT_EQ(b.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(b[i] - a[i], 0.1, 1e-9) << i;
    EXPECT_EQ(b[3], a[3]);
    // A closing bracket before a full stop gives up half its width.
    const std::vector<double> pair = advances("\u300d\u3002", plain), alone = advances("\u300d", plain);
    ASSERT_EQ(pair.size(), 2u);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_GT(alone[0], 0);
    EXPECT_NEAR(pair[0], alone[0] / 2, 1e-9);
}

// An emoji after ASCII text goes to the colour face wherever it stands: at
// the start, within the first eight bytes after a letter, past them, in
// a tail shorter than eight bytes.
TEST(InlineShaping, EmojiAfterAsciiGoesToTheColourFace) {
    TestEngine te;
    Styled s(10);
    for (const std::string prefix : {"", "a", "12 ", "ab", "abcdefgh", "abcdefghij", "abcdefghijklmnopq"}) {
        for (const std::string suffix : {"", " and more text"}) {
            const std::string text = prefix + "\U0001F600" + suffix;
            const il::ShapedText run = il::shape_text(te.engine, 0, text, s.chain, ml::layout::Dir::Ltr,
                                                      ml::text::lang::Lang(), std::nullopt);
            std::size_t colour = 0, emoji = 0;
            for (std::size_t i = 0; i < run.len(); ++i) {
                const il::ShapedGlyph& g = run.data()[i];
                colour += run.font_of(g).info().flags.color();
                emoji += g.c == U'\U0001F600' && run.font_of(g).info().flags.color();
            }
            EXPECT_EQ(emoji, 1u) << text;
            EXPECT_EQ(colour, 1u) << text;
        }
    }
}

TEST(InlineShaping, WholeSumsAreThePrefixSums) {
    TestEngine te;
    Styled s(11);
    const il::ShapedText run =
        il::shape_text(te.engine, 0, "Justified text, with spaces and 1.5 em.", s.chain, ml::layout::Dir::Ltr,
                       ml::text::lang::Lang(), std::nullopt);
    ASSERT_GT(run.len(), 4u);
    const auto bits = [](const il::GlyphSums& g) {
        return std::tuple{std::bit_cast<std::uint64_t>(g.width), std::bit_cast<std::uint64_t>(g.stretch),
                          std::bit_cast<std::uint64_t>(g.shrink), g.justifiables};
    };
    const il::GlyphSums direct = run.sums();
    EXPECT_GT(direct.width, 0);
    EXPECT_GT(direct.justifiables, 0u);
    il::ShapedText window = run;
    window.kept_begin = 1;
    window.kept_end = static_cast<std::uint32_t>(run.len() - 1);
    EXPECT_LT(window.sums().width, direct.width);
    EXPECT_EQ(bits(run.sums()), bits(direct));
    // A fresh block sums directly again after a change.
    il::ShapedText changed = run;
    changed.glyphs_make_mut()[0].x_advance += 1;
    EXPECT_GT(changed.sums().width, direct.width);
    EXPECT_EQ(bits(run.sums()), bits(direct));
}

// A long text's prefix sums, made as it is shaped, are to the bit the sums
// a block of the same glyphs makes when first asked, and so is whether no
// glyph has a negative part: plain, tracked tighter than nothing, right to
// left, mixed, with CJK punctuation pairs (adjusted after the pass, summed
// later) and just short of the length that sums as it shapes.
TEST(InlineShaping, PrefixSumsMadeInShapingAreTheBlocksOwn) {
    namespace el = ml::foundations::element;
    using ml::text::TextElem;
    TestEngine te;
    Styled plain(11), tight(11), rtl(11);
    tight.push(el::property<TextElem, TextElem::kTracking>(ml::layout::Length::from_abs(Abs::pt(-9))));
    const auto repeat = [](std::string_view unit, std::size_t bytes) {
        std::string out;
        while (out.size() < bytes) out += unit;
        return out;
    };
    const std::string latin = repeat("Justified text, with spaces and 1.5 em; office AV To. ", 900);
    const std::string mixed =
        repeat("Latin \u6f22\u5b57\u304b\u306a \u05e9\u05dc\u05d5\u05dd \U0001F600 x. ", 700);
    const std::string cjk = repeat("\u6f22\u5b57\u300d\u3002\u304b\u306a\u3001", 600);
    const std::string hebrew = repeat("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd ", 600);
    const std::string short_one = latin.substr(0, 511);
    struct Case {
        const std::string* text;
        const Styled* style;
        ml::layout::Dir dir;
    };
    const Case cases[] = {{&latin, &plain, ml::layout::Dir::Ltr}, {&latin, &tight, ml::layout::Dir::Ltr},
                          {&mixed, &plain, ml::layout::Dir::Ltr}, {&cjk, &plain, ml::layout::Dir::Ltr},
                          {&hebrew, &rtl, ml::layout::Dir::Rtl},  {&short_one, &plain, ml::layout::Dir::Ltr}};
    const auto bits = [](const il::GlyphSums& g) {
        return std::tuple{std::bit_cast<std::uint64_t>(g.width), std::bit_cast<std::uint64_t>(g.stretch),
                          std::bit_cast<std::uint64_t>(g.shrink), g.justifiables};
    };
    bool some_negative = false;
    for (const Case& c : cases) {
        const il::ShapedText run = il::shape_text(te.engine, 0, *c.text, c.style->chain, c.dir,
                                                  ml::text::lang::Lang(), std::nullopt);
        ASSERT_TRUE(run.block);
        il::GlyphBlock fresh;
        fresh.glyphs = run.block->glyphs;
        fresh.fonts = run.block->fonts;
        const std::vector<il::GlyphSums>& made = run.block->prefix_sums();
        const std::vector<il::GlyphSums>& asked = fresh.prefix_sums();
        ASSERT_EQ(made.size(), asked.size()) << *c.text;
        for (std::size_t i = 0; i < made.size(); ++i) ASSERT_EQ(bits(made[i]), bits(asked[i])) << i;
        EXPECT_EQ(run.block->prefix_nonnegative, fresh.prefix_nonnegative);
        some_negative = some_negative || !fresh.prefix_nonnegative;
        EXPECT_EQ(bits(run.sums()), bits(fresh.sum(0, fresh.glyphs.size())));
    }
    EXPECT_TRUE(some_negative);
}

// A family's font, asked in turn at other sizes, weights, variations (a
// -0.0 is not a 0.0 to the font) and families, and again after them, is
// the font the world's face makes for exactly what was asked.
TEST(InlineShaping, FamilyFontAnswersWhatWasAsked) {
    namespace fo = ml::text::font;
    TestEngine te;
    const fo::FontVariant bold{fo::FontStyle::Normal, fo::FontWeight::from_number(700), {}};
    const fo::FontVariations wght{{fo::FontTag{'w', 'g', 'h', 't'}, 0.0f}};
    const fo::FontVariations negative{{fo::FontTag{'w', 'g', 'h', 't'}, -0.0f}};
    struct Ask {
        std::string family;
        fo::FontVariant variant;
        double size_pt;
        fo::FontVariations variations;
    };
    const std::vector<Ask> asks = {
        {"source serif 4", {}, 10, {}},   {"source serif 4", {}, 12, {}},
        {"source serif 4", bold, 12, {}}, {"jetbrains mono", {}, 12, {}},
        {"source serif 4", {}, 12, wght}, {"source serif 4", {}, 12, negative},
        {"no such family", {}, 12, {}},   {"source serif 4", {}, 10, {}},
        {"source serif 4", bold, 10, {}}, {"jetbrains mono", bold, 10, {}},
        {"source serif 4", {}, 10, {}},
    };
    const fo::FontBook& book = fo::tracked_book(te.engine.world);
    for (int round = 0; round < 2; ++round)
        for (const Ask& a : asks) {
            const fo::FontFamily family{a.family, std::nullopt};
            const std::optional<fo::Font> got =
                il::family_font(te.engine, family, a.variant, Abs::pt(a.size_pt), a.variations);
            const std::optional<std::size_t> index = fo::font_book_select_family(book, a.family, a.variant);
            ASSERT_EQ(got.has_value(), index.has_value()) << a.family;
            if (!got) continue;
            const fo::Font want = fo::font_with_variations(*fo::tracked_font(te.engine.world, *index),
                                                           a.variant, Abs::pt(a.size_pt), a.variations);
            EXPECT_EQ(*got, want) << a.family << ' ' << a.size_pt;
        }
}

TEST(InlineBidi, HebrewInEnglishIsReorderedPerParagraph) {
    TestEngine te;
    Styled s(10);
    Children c;
    c.text("ab \u05e9\u05dc\u05d5\u05dd cd", s.chain);
    {
        Prepared p(te, c, s.chain);
        ASSERT_TRUE(p.p.bidi.has_value());
        const il::Line line =
            il::build_line(te.engine, p.p, 0, p.p.text.size(), il::Breakpoint::mandatory(), nullptr);
        ASSERT_EQ(line.items.size(), 3u);
        EXPECT_EQ(line.items[1].text()->dir, ml::layout::Dir::Rtl);
    }
    // A right-to-left paragraph lays its runs out from the right.
    Styled rtl(10);
    rtl.push(ml::foundations::element::property<ml::text::TextElem, ml::text::TextElem::kLang>(
        ml::text::lang::Lang::from_code("he")));
    Children c2;
    c2.text("\u05e9\u05dc\u05d5\u05dd ab \u05e2\u05d5\u05dc\u05dd", rtl.chain);
    Prepared p2(te, c2, rtl.chain);
    const il::Line line2 =
        il::build_line(te.engine, p2.p, 0, p2.p.text.size(), il::Breakpoint::mandatory(), nullptr);
    ASSERT_GE(line2.items.size(), 3u);
    EXPECT_GT(line2.items.front().key, line2.items.back().key);
}

// A right-to-left letter or a Han character anywhere in a run of ASCII,
// before, inside or after each group of eight bytes the scan steps over,
// is found: the paragraph gets levels, the Han text a run of its own.
TEST(InlineBidi, ALetterAnywhereInAsciiIsFound) {
    TestEngine te;
    Styled s(10);
    for (std::size_t at = 0; at <= 19; ++at) {
        const std::string before(at, 'a'), after(19 - at, 'b');
        Children hebrew;
        hebrew.text(before + "\u05e9" + after, s.chain);
        const Prepared h(te, hebrew, s.chain);
        EXPECT_TRUE(h.p.bidi.has_value()) << at;
        Children han;
        han.text(before + "\u6f22" + after, s.chain);
        const Prepared c(te, han, s.chain);
        EXPECT_FALSE(c.p.bidi.has_value()) << at;
        EXPECT_EQ(c.p.items.size(), 1u + (at > 0) + (at < 19)) << at;
    }
    Children plain;
    plain.text(std::string(19, 'a'), s.chain);
    const Prepared a(te, plain, s.chain);
    EXPECT_FALSE(a.p.bidi.has_value());
    EXPECT_EQ(a.p.items.size(), 1u);
}

TEST(InlineBidi, LineAcrossAParagraphSeparator) {
    TestEngine te;
    Styled s(10);
    Children c;
    c.text("\u05e9\u05dc\u05d5\u05dd x\u001Cy \u05e2\u05d5\u05dc\u05dd z", s.chain);
    Prepared p(te, c, s.chain);
    ASSERT_TRUE(p.p.bidi.has_value());
    EXPECT_EQ(p.p.bidi->paragraphs.size(), 2u);
    const il::Line line =
        il::build_line(te.engine, p.p, 0, p.p.text.size(), il::Breakpoint::mandatory(), nullptr);
    std::size_t bytes = 0;
    for (const auto& li : line.items)
        if (li.text()) bytes += li.text()->text.size();
    EXPECT_EQ(bytes, p.p.text.size());
    EXPECT_FALSE(lay_out(te, c, s.chain, 40).empty());
}

TEST(InlineCommit, CommaHangsIntoTheMargin) {
    TestEngine te;
    Styled s(10);
    s.push(ml::foundations::element::property<ml::layout::align::AlignElem, 0>(
        ml::layout::Alignment::horizontal(ml::layout::HAlignment::Right)));
    Children c;
    c.text("word,", s.chain);
    const auto lines = lay_out(te, c, s.chain, 100);
    ASSERT_EQ(lines.size(), 1u);
    // The frame is as wide as the line; laid into 100pt instead it shifts.
    Prepared p(te, c, s.chain);
    const il::Line line =
        il::build_line(te.engine, p.p, 0, p.p.text.size(), il::Breakpoint::mandatory(), nullptr);
    auto frame = il::commit_line(te.engine, p.p, line, Abs::pt(100), Abs::pt(100), {});
    ASSERT_TRUE(frame.is_ok());
    const auto items = text_items(frame.value());
    ASSERT_EQ(items.size(), 1u);
    const auto& comma = items[0]->glyphs.back();
    const double comma_w = comma.x_advance.get() * items[0]->size().to_raw();
    const double x = frame.value().entries().front().pos.x.to_raw();
    EXPECT_NEAR(x, Abs::pt(100).to_raw() - line.width + 0.8 * comma_w, 1e-6);
}

TEST(InlineCommit, FractionalBoxTakesItsShare) {
    TestEngine te;
    Styled s(10);
    Children c;
    c.text("a", s.chain);
    ml::layout::spacing::HElem h{ml::layout::Spacing::fr(ml::layout::Fr(1)), std::nullopt};
    c.push(ml::foundations::content::content_new(h), s.chain);
    ml::layout::container::BoxElem box;
    box.width = ml::layout::Sizing::fr(ml::layout::Fr(2));
    c.push(ml::foundations::content::content_new(box), s.chain);
    c.text("b", s.chain);
    const auto lines = lay_out(te, c, s.chain, 100);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].width(), Abs::pt(100));
    double text_w = 0, box_w = -1;
    for (const auto& e : lines[0].entries()) {
        if (const auto* t = e.item.get_if<ft::TextItem>())
            for (const auto& g : t->glyphs) text_w += g.x_advance.get() * t->size().to_raw();
        if (const auto* g = e.item.get_if<ft::GroupItem>()) box_w = g->frame.width().to_raw();
    }
    EXPECT_NEAR(box_w, (Abs::pt(100).to_raw() - text_w) * 2.0 / 3.0, 1e-6);
}

std::size_t shape_count(const ft::Frame& f) {
    std::size_t n = 0;
    for (const auto& e : f.entries()) n += e.item.get_if<ft::ShapeItem>() != nullptr;
    return n;
}

TEST(InlineDecorations, UnderlineEvadesDescenders) {
    const auto underlined = [](bool evade, double extent_pt) {
        TestEngine te;
        Styled s(12);
        ml::text::Decorations d{
            ml::text::Decoration{ml::text::UnderlineLine{ml::visualize::Stroke{}, std::nullopt, evade, false},
                                 Abs::pt(extent_pt)}};
        s.push(ml::text::text_decorations_property(d));
        Children c;
        c.text("gypsy", s.chain);
        const auto lines = lay_out(te, c, s.chain, 200);
        return lines.empty() ? std::size_t(99) : shape_count(lines[0]);
    };
    EXPECT_EQ(underlined(false, 0), 1u);
    EXPECT_GT(underlined(true, 0), 1u);
    // An extent that eats the whole run draws nothing.
    EXPECT_EQ(underlined(false, -200), 0u);
}

TEST(InlineCommit, LongUnbreakableTextSplitsItsItems) {
    TestEngine te;
    Styled s(10);
    Children c;
    c.text(std::string(70000, 'a'), s.chain);
    const auto lines = lay_out(te, c, s.chain, 100);
    ASSERT_EQ(lines.size(), 1u);
    const auto items = text_items(lines[0]);
    ASSERT_GE(items.size(), 2u);
    std::size_t bytes = 0;
    for (const auto* t : items) {
        EXPECT_LE(t->text.size(), 65535u);
        bytes += t->text.size();
    }
    EXPECT_EQ(bytes, 70000u);
}

// A line holds the entries of its runs as it would hold their own frames:
// inlined at their places, or as a group when a run has more than five
// entries and the line holds something already.
TEST(InlineCommit, RunsSitInTheLineAsTheirFramesWould) {
    TestEngine te;
    Styled s(10);
    Children c;
    c.text("b", s.chain);
    c.push(
        ml::foundations::content::content_new(ml::layout::spacing::HElem{
            ml::layout::Spacing::rel(ml::layout::Rel::from_length(ml::layout::Length::from_abs(Abs::pt(3)))),
            std::nullopt}),
        s.chain);
    // Six text items: more than a line inlines after other entries.
    c.text(std::string(5 * 65535 + 1, 'a'), s.chain);
    Prepared p(te, c, s.chain);
    const il::Line line =
        il::build_line(te.engine, p.p, 0, p.p.text.size(), il::Breakpoint::mandatory(), nullptr);
    const Abs width = Abs::raw(line.width);
    auto got = il::commit_line(te.engine, p.p, line, width, Abs::pt(100), {});
    ASSERT_TRUE(got.is_ok());

    std::vector<std::pair<double, ft::Frame>> frames;
    double x = 0, top = 0, bottom = 0;
    for (const il::LineItem& li : line.items) {
        if (const auto* a = std::get_if<il::AbsoluteItem>(&li.item())) x += a->amount.to_raw();
        const il::ShapedText* t = li.text();
        if (!t) continue;
        ft::Frame f = il::shaped_text_to_frame(*t, te.engine, p.p.spans, 0, 0);
        top = std::max(top, f.baseline()->to_raw());
        bottom = std::max(bottom, f.height().to_raw() - f.baseline()->to_raw());
        const double w = f.width().to_raw();
        frames.emplace_back(x, std::move(f));
        x += w;
    }
    ASSERT_EQ(frames.size(), 2u);
    ASSERT_GT(frames[1].second.size_entries(), 5u);
    ft::Frame want = ft::Frame::soft(ml::layout::Size{width, Abs::raw(top + bottom)});
    want.set_baseline(Abs::raw(top));
    for (auto& [fx, f] : frames)
        want.push_child(ml::layout::Point{Abs::raw(fx), Abs::raw(top - f.baseline()->to_raw())}, f);
    EXPECT_EQ(ft::frame_debug(got.value()), ft::frame_debug(want));
    EXPECT_EQ(got.value().hash128(), want.hash128());
    std::size_t groups = 0;
    for (const auto& e : got.value().entries()) groups += e.item.get_if<ft::GroupItem>() != nullptr;
    EXPECT_EQ(groups, 1u);
}

// A run's one text item is its frame's, with the frame's size and baseline;
// a run whose frame holds more (a text past the bytes one item holds, an
// underline) gives none. An underline that draws nothing leaves the item
// alone.
TEST(InlineCommit, ASoleTextItemIsTheRunFramesOnly) {
    struct Case {
        std::string text;
        std::optional<double> underline_extent_pt;
        bool sole;
    };
    const Case cases[] = {
        {"b", std::nullopt, true},
        {"two words, kerned: AVAW.", std::nullopt, true},
        {std::string(65535, 'a'), std::nullopt, true},
        {std::string(65536, 'a'), std::nullopt, false},
        {"gypsy", 0.0, false},
        {"gypsy", -200.0, true},
    };
    for (const Case& k : cases) {
        TestEngine te;
        Styled s(10);
        if (k.underline_extent_pt)
            s.push(ml::text::text_decorations_property(ml::text::Decorations{ml::text::Decoration{
                ml::text::UnderlineLine{ml::visualize::Stroke{}, std::nullopt, false, false},
                Abs::pt(*k.underline_extent_pt)}}));
        Children c;
        c.text(k.text, s.chain);
        Prepared p(te, c, s.chain);
        ASSERT_EQ(p.p.items.size(), 1u);
        const il::ShapedText* t = std::get_if<il::ShapedText>(&p.p.items[0].item);
        ASSERT_NE(t, nullptr);
        const ft::Frame f = il::shaped_text_to_frame(*t, te.engine, p.p.spans, 0, 0);
        const std::optional<il::SoleTextItem> sole = il::sole_text_item(*t, te.engine, p.p.spans);
        ASSERT_EQ(f.size_entries() == 1, k.sole) << k.text.size();
        ASSERT_EQ(sole.has_value(), k.sole) << k.text.size();
        if (!sole) continue;
        ft::Frame built = ft::Frame::soft(sole->size);
        built.set_baseline(sole->baseline);
        built.push_item(sole->pos, sole->item);
        EXPECT_EQ(ft::frame_debug(built), ft::frame_debug(f)) << k.text.size();
        EXPECT_EQ(built.hash128(), f.hash128()) << k.text.size();
    }
}

// Each committed glyph takes the span of the entry its byte is in and its
// offset there, whether one entry holds the whole run or the entries cut
// it (mid-word, empty ones, a gap with none), justified or not, and past
// the 16 bits an offset holds.
TEST(InlineCommit, GlyphsTakeTheSpansOfTheirBytes) {
    const auto entry = [](std::size_t start, std::size_t len, std::uint64_t id) {
        il::SpanEntry e;
        e.start = start;
        e.len = len;
        e.span = morla_syntax::Span(id);
        return e;
    };
    struct Case {
        std::string text;
        std::vector<il::SpanEntry> spans;
    };
    const std::string words = "Several words in one run, cut into spans of their own.";
    const std::size_t n = words.size();
    const std::string along(70000, 'a');
    const std::vector<Case> cases = {
        {words, {entry(0, n, 7)}},
        {words, {entry(0, 5, 1), entry(5, 0, 2), entry(5, 8, 3), entry(13, 17, 4), entry(30, n - 30, 5)}},
        {words, {entry(0, 9, 1), entry(20, n - 20, 2)}},  // bytes 9 to 19 in none
        {words, {entry(3, n - 3, 9)}},
        {along, {entry(0, along.size(), 3)}},
        {along, {entry(0, 65600, 1), entry(65600, along.size() - 65600, 2)}},
    };
    TestEngine te;
    Styled s(10);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& cs = cases[k];
        Children c;
        c.text(cs.text, s.chain);
        Prepared p(te, c, s.chain);
        ASSERT_EQ(p.p.text, cs.text);
        p.p.spans = cs.spans;
        const il::Line built =
            il::build_line(te.engine, p.p, 0, cs.text.size(), il::Breakpoint::mandatory(), nullptr);
        for (const bool justify : {false, true}) {
            il::Line line = built;
            line.justify = justify;
            auto got =
                il::commit_line(te.engine, p.p, line, Abs::raw(line.width) + Abs::pt(40), Abs::pt(100), {});
            ASSERT_TRUE(got.is_ok());
            // One run from the paragraph's start: its items follow one
            // another, and a glyph's range is its bytes in its item.
            std::size_t base = 0, glyphs = 0;
            for (const ft::TextItem* item : text_items(got.value())) {
                for (const ft::Glyph& g : item->glyphs) {
                    const std::size_t at = base + g.range.first;
                    std::pair<morla_syntax::Span, std::uint16_t> want{morla_syntax::Span(), 0};
                    for (const il::SpanEntry& e : cs.spans)
                        if (e.start <= at && at < e.start + e.len) {
                            // An offset past 16 bits is not told.
                            const std::size_t off = at - e.start;
                            want = {e.span, static_cast<std::uint16_t>(off <= 65535 ? off : 0)};
                            break;
                        }
                    ASSERT_EQ(g.span, want) << k << " " << justify << " " << at;
                    ++glyphs;
                }
                base += item->text.size();
            }
            EXPECT_EQ(glyphs, cs.text.size()) << k;
        }
    }
}

// What a run's frame takes from its text properties is found again for
// runs of other properties: paragraphs one after another on one thread,
// more kinds than are remembered, each as its own properties say.
TEST(InlineCommit, EachParagraphTakesItsOwnTextProperties) {
    namespace vis = ml::visualize;
    using ml::text::TextElem;
    TestEngine te;
    struct Case {
        float grey;
        double baseline_pt;
        bool underline;
        bool bounds;  // top edge at the glyphs' bounds
    };
    std::vector<Case> cases;
    for (int i = 0; i < 10; ++i)
        cases.push_back({0.05f * static_cast<float>(i), 0.5 * (i % 3), i % 2 == 1, i % 4 == 3});
    const auto lay = [&](const Case& k) {
        Styled s(10);
        s.push(ml::foundations::element::property<TextElem, TextElem::kFill>(
            vis::Paint(vis::Color::in_space(vis::ColorSpace::Luma, {k.grey, 0, 0, 1}))));
        s.push(ml::foundations::element::property<TextElem, TextElem::kBaseline>(
            ml::layout::Length::from_abs(Abs::pt(k.baseline_pt))));
        if (k.bounds)
            s.push(ml::foundations::element::property<TextElem, TextElem::kTopEdge>(
                ml::foundations::cast::TopEdge(ml::foundations::cast::TopEdgeMetric::Bounds)));
        if (k.underline)
            s.push(ml::text::text_decorations_property(ml::text::Decorations{ml::text::Decoration{
                ml::text::UnderlineLine{vis::Stroke{}, std::nullopt, false, false}, Abs()}}));
        Children c;
        c.text("Same words", s.chain);
        const morla_utils::Hash128 h = lay_out(te, c, s.chain, 200).at(0).hash128();
        return std::to_string(h.lo) + ":" + std::to_string(h.hi);
    };
    std::vector<std::string> first;
    for (const Case& k : cases) first.push_back(lay(k));
    for (std::size_t i = 0; i < cases.size(); ++i)
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(first[i], first[j]) << i << " " << j;
    // Backwards, and each alone on a fresh thread: the same frames.
    for (std::size_t i = cases.size(); i-- > 0;) EXPECT_EQ(lay(cases[i]), first[i]) << i;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::string alone;
        std::thread([&] { alone = lay(cases[i]); }).join();
        EXPECT_EQ(alone, first[i]) << i;
    }
}

TEST(InlineParagraphThreads, TwoHundredParagraphsOnEightThreads) {
    const std::string text =
        "Far out in the uncharted backwaters of the unfashionable end of the western spiral arm of the "
        "galaxy "
        "lies a small unregarded yellow sun, \u05e9\u05dc\u05d5\u05dd, with hyphenation and justification.";
    const auto widths = [&](std::size_t i) {
        TestEngine te;
        Styled s(10);
        Children c;
        c.text(text, s.chain);
        il::ParBase base;
        base.justify = i % 2 == 0;
        std::vector<double> out;
        for (const auto& f : lay_out(te, c, s.chain, 80 + static_cast<double>(i % 5) * 10, base))
            out.push_back(f.height().to_raw() + f.size_entries());
        return out;
    };
    std::vector<std::vector<double>> expected(200), got(200);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (std::size_t i = t; i < 200; i += 8) got[i] = widths(i);
        });
    for (auto& th : threads) th.join();
    // The threads ran first, so that they also met every first use.
    for (std::size_t i = 0; i < 200; ++i) expected[i] = widths(i);
    EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace inline_test
