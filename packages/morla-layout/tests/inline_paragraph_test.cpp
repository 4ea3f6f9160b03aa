// The paragraph driver end to end: lines, widths, fallback and threads.
#include <algorithm>
#include <deque>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "inline/util.hpp"
#include "inline_test_support.hpp"
#include "morla_layout/dump.hpp"
#include "morla_layout/inline/paragraph.hpp"
#include "morla_library/layout/align_elem.hpp"

namespace inline_test {
namespace {

using morla_layout::inline_layout::ParBase;

// The family names are joined into one string so that a failure prints the whole list. The name
// searched for is in lower case, so the test also holds the book to lower-case family keys.
TEST(InlineParagraph, BooksFamilies) {
    const auto& book = test_world().fonts()->book();
    std::string names;
    for (const auto& [name, ids] : book.families()) names += name + ";";
    EXPECT_NE(names.find("source serif 4"), std::string::npos) << names;
}

TEST(InlineParagraph, BreaksIntoLinesThatFit) {
    TestEngine te;
    Styled s(10);
    Children c;
    c.text("The quick brown fox jumps over the lazy dog and keeps running through the field.", s.chain);
    const auto lines = lay_out(te, c, s.chain, 100);
    // The count is asserted first: with a single line, the width checks below would say nothing
    // about breaking.
    ASSERT_GT(lines.size(), 2u);
    std::string all;
    for (const auto& f : lines) {
        // The 0.0001 pt on top of the 100 pt region leaves room for rounding when the width is
        // turned into points.
        EXPECT_LE(f.width().to_pt(), 100.0001);
        all += frame_text(f);
    }
    // One word near the start and the very last one are looked for, so text lost at either end of
    // the paragraph shows.
    EXPECT_NE(all.find("quick"), std::string::npos);
    EXPECT_NE(all.find("field."), std::string::npos);
}

// With no children there is nothing to shape, yet the result must hold one line, ragged and
// justified alike, rather than an empty fragment.
TEST(InlineParagraph, EmptyParagraphHasOneLine) {
    TestEngine te;
    Styled s(10);
    Children c;
    EXPECT_EQ(lay_out(te, c, s.chain, 100).size(), 1u);
    ParBase justified;
    justified.justify = true;
    EXPECT_EQ(lay_out(te, c, s.chain, 100, justified).size(), 1u);
}

}  // namespace
}  // namespace inline_test

namespace inline_test {
namespace {

// Sizes and texts a hostile document might bring.
TEST(InlineParagraphHostile, ExtremeWidthsAndTexts) {
    TestEngine te;
    Styled s(10);
    std::string words;
    // Every seventh word is Hebrew, starting with the first (i = 0, 7, 14 and so on up to 19999),
    // which makes 2858 of the 20000. The text direction therefore changes throughout the
    // paragraph, and the first strong character is right-to-left.
    for (int i = 0; i < 20000; ++i) words += i % 7 ? "word " : "\u05e9\u05dc\u05d5\u05dd ";
    Children big;
    big.text(words, s.chain);
    ParBase justified;
    justified.justify = true;
    // At 0 and 1 pt not even one glyph of 10 pt text fits, so the breaker must still move forward
    // and give lines; at 3000 pt each line holds many words.
    for (double width : {0.0, 1.0, 3000.0}) {
        const auto simple = lay_out(te, big, s.chain, width);
        const auto optimized = lay_out(te, big, s.chain, width, justified);
        EXPECT_FALSE(simple.empty()) << width;
        EXPECT_FALSE(optimized.empty()) << width;
        for (const auto& f : optimized) EXPECT_TRUE(f.width().is_finite() && f.height().is_finite());
    }
    // An unbounded region gives the natural width.
    for (bool justify : {false, true}) {
        // The call below is given no ParBase, so justification has to come from the style chain.
        // That is why each pass builds its own Styled instead of using s.
        Styled js(10);
        js.push(
            ml::foundations::element::property<ml::model::par::ParElem, ml::model::par::ParElem::kJustify>(
                justify));
        Children c;
        c.text(words, js.chain);
        auto r = morla_layout::inline_layout::layout_paragraph(te.engine, c.pieces, {}, js.chain, Abs::inf(),
                                                               Abs::inf(), false);
        // This is an assertion and not an expectation because the value of a failed result must
        // not be read on the next lines.
        ASSERT_TRUE(r.is_ok());
        EXPECT_EQ(r.value().size(), 1u);
        // The region is infinite in both directions, so a width copied from it, or space stretched
        // to fill it, would show here as a width that is not finite.
        EXPECT_TRUE(r.value()[0].width().is_finite());
    }
}

TEST(InlineParagraphHostile, BidiControlsAndSeparatorsEverywhere) {
    TestEngine te;
    Styled s(10);
    std::string text;
    // The mix holds an embedding and an isolate with their closers, three separator controls,
    // letters and digits of both directions, a space, a line break, a soft hyphen, a joiner and a
    // combining mark.
    const char* pieces[] = {"\u202b", "\u202c", "\u2067", "\u2069", "\u001c", "\u001d", "\u001e", "a",
                            "\u05d0", " ",      "1",      "\u0661", "\n",     "\u00ad", "\u200d", "\u0301"};
    // The index starts 0, 7, 14, 5, 12 and then, as i / 5 goes up by one, 4, 11, 2. It repeats
    // after 20 steps, which between them reach all 16 pieces. In each such run U+202B comes twice
    // and U+202C once, so openers and closers do not pair up.
    for (int i = 0; i < 3000; ++i) text += pieces[(i * 7 + i / 5) % 16];
    Children c;
    c.text(text, s.chain);
    ParBase justified;
    justified.justify = true;
    // Only the presence of lines is checked, since the point is that neither way of breaking fails
    // or comes back empty on such text.
    EXPECT_FALSE(lay_out(te, c, s.chain, 30).empty());
    EXPECT_FALSE(lay_out(te, c, s.chain, 30, justified).empty());
}

}  // namespace
}  // namespace inline_test

namespace inline_test {
namespace {

namespace il = morla_layout::inline_layout;

TEST(InlineConfig, FirstLineAndHangingIndents) {
    Styled s(10);
    Styled centered(10);
    centered.push(ml::foundations::element::property<ml::layout::align::AlignElem, 0>(
        ml::layout::Alignment::horizontal(ml::layout::HAlignment::Center)));
    // Gives the resolved first-line and hanging indents in points. At the 10 pt text size the 1.5
    // em amount comes to 15 pt, while the hanging indent is absolute and stays 4.
    const auto indent = [](const Styled& st, std::optional<il::ParSituation> situation, bool all) {
        il::ParBase base;
        base.first_line_indent.amount = ml::layout::Length::from_em(ml::layout::Em(1.5));
        base.first_line_indent.all = all;
        base.hanging_indent = Abs::pt(4);
        const il::InlineConfig c = il::inline_config(st.chain, {}, base, situation);
        return std::pair{c.first_line_indent.to_pt(), c.hanging_indent.to_pt()};
    };
    using S = il::ParSituation;
    // A first-line indent needs a consecutive paragraph, or the `all` flag, which lets a first one
    // have it too. The hanging indent does not depend on either.
    EXPECT_EQ(indent(s, S::Consecutive, false), (std::pair{15.0, 4.0}));
    EXPECT_EQ(indent(s, S::First, false), (std::pair{0.0, 4.0}));
    EXPECT_EQ(indent(s, S::First, true), (std::pair{15.0, 4.0}));
    EXPECT_EQ(indent(s, S::Other, false), (std::pair{0.0, 4.0}));
    // Centred text drops the first-line indent even where a consecutive paragraph would get it,
    // but keeps the hanging one.
    EXPECT_EQ(indent(centered, S::Consecutive, false), (std::pair{0.0, 4.0}));
    // Without a situation both indents are zero, although the base sets both and `all` is true.
    EXPECT_EQ(indent(s, std::nullopt, true), (std::pair{0.0, 0.0}));
}

// A paragraph's settings are kept by the link that holds what they read
// (the links above it skipped, a fresh one over a hashed chain hashed
// alone): like links over other chains, chains with digests and without,
// in any order, each still get their own chain's settings.
TEST(InlineConfig, SettingsKeptByTheLinkThatHoldsThemAreEachChainsOwn) {
    namespace el = ml::foundations::element;
    using ml::model::par::ParElem;
    // Deques are used because links are kept by address, as parents and in `chains`. Adding at the
    // end of a deque leaves its elements where they are; a vector could move them and leave those
    // pointers dangling.
    std::deque<Styles> styles;
    std::deque<StyleChain> links;
    const auto link = [&](const StyleChain* parent, auto&& set) {
        styles.emplace_back();
        set(styles.back());
        links.emplace_back(styles.back(), parent);
        return &links.back();
    };
    const auto size = [](double pt) {
        return [pt](Styles& s) {
            ml::text::text_set_size_property(s, ml::text::TextSize::from_abs(Abs::pt(pt)));
        };
    };
    // Gives a link with empty styles, one that a lookup has to pass through to reach the settings
    // below it.
    const auto nothing = [](Styles&) {};
    // The settings of an entry, each over every root.
    const std::vector<std::function<void(Styles&)>> settings = {
        size(12),
        [](Styles& s) { s.push(el::property<ParElem, ParElem::kJustify>(true)); },
        [](Styles& s) {
            s.push(el::property<ml::layout::align::AlignElem, 0>(
                ml::layout::Alignment::horizontal(ml::layout::HAlignment::Right)));
        },
        [](Styles& s) { ml::text::text_set_lang_property(s, ml::text::lang::Lang::from_code("ar")); },
    };
    std::vector<const StyleChain*> chains;
    const StyleChain* hashed10 = link(nullptr, size(10));
    const StyleChain* hashed11 = link(nullptr, size(11));
    // Has the same content as hashed10 but gets no digest of its own, so equal settings are read
    // both over a hashed root and over a plain one.
    const StyleChain* unhashed = link(nullptr, size(10));
    // The digests are computed before any link is put over these roots; the returned values are
    // not needed.
    ml::foundations::styles::style_chain_digest(*hashed10);
    ml::foundations::styles::style_chain_digest(*hashed11);
    // Each root adds nine chains: a pair for each of the four settings, then one that sets
    // nothing. Over root r, setting i is at 9r + 2i, and the same setting under two empty links is
    // at 9r + 2i + 1. Index 3 is thus justification seen through empty links over the first root,
    // and index 17 the plain chain over the second.
    for (const StyleChain* root : {hashed10, hashed11, unhashed}) {
        for (std::size_t i = 0; i < settings.size(); ++i) {
            const StyleChain* setting = link(root, settings[i]);
            const StyleChain* top = link(link(setting, nothing), nothing);
            chains.insert(chains.end(), {setting, top});
            // One chain per root is hashed at its top as well, so a digest also occurs above the
            // link that holds the setting.
            if (i == 1) ml::foundations::styles::style_chain_digest(*top);
        }
        chains.push_back(link(root, nothing));
    }
    struct Read {
        double size, hanging;
        bool justify;
        il::HAlign align;
        il::Dir dir;
        bool operator==(const Read&) const = default;
    };
    // Goes through both steps of resolving settings, the paragraph base and then the
    // configuration. Justification is taken from the base, the other fields from the
    // configuration.
    const auto read = [](const StyleChain& chain) {
        il::ParBase base = il::par_base_from_styles(chain);
        const il::InlineConfig c = il::inline_config(chain, {}, base, il::ParSituation::First);
        return Read{c.font_size.to_pt(), c.hanging_indent.to_pt(), base.justify, c.align, c.dir};
    };
    // The expected values are read with the keeping of settings turned off. It has to be on again
    // before the rounds below, or they would compare the plain reading with itself.
    il::set_recent_settings(false);
    std::vector<Read> walked;
    for (const StyleChain* chain : chains) walked.push_back(read(*chain));
    il::set_recent_settings(true);
    for (int round = 0; round < 3; ++round)
        for (std::size_t k = 0; k < chains.size(); ++k) {
            // The middle round goes backwards, from index 26 down to 0, so each chain is read
            // after different neighbours than before. A result that leaked from the chain read
            // last would differ in one of the rounds.
            const std::size_t i = round == 1 ? chains.size() - 1 - k : k;
            EXPECT_TRUE(read(*chains[i]) == walked[i]) << "chain " << i << " round " << round;
        }
    // Each setting tells: the size, justification, alignment and direction.
    EXPECT_EQ(walked[0].size, 12);
    // These fixed values guard against both ways of reading being wrong alike, which the
    // comparison above could not notice.
    EXPECT_EQ(walked[1].size, 12);
    EXPECT_TRUE(walked[3].justify);
    EXPECT_EQ(walked[5].align, il::HAlign::Right);
    EXPECT_EQ(walked[7].dir, il::Dir::Rtl);
    // With no setting of its own this chain must fall through to its root's 10 pt, and the one
    // below to 11 pt, though both have the same empty link on top.
    EXPECT_EQ(walked[8].size, 10);
    EXPECT_EQ(walked[17].size, 11);
}

// Short paragraphs (an outline's entries, a list's markers), each under a
// chain of its own over shared settings, come out as when every setting is
// read afresh: one word, words, right-to-left text, mixed sizes, a line that
// just fits and one that just does not.
TEST(InlineConfig, ShortParagraphsUnderChainsOfTheirOwnAreLaidOutAsReadAfresh) {
    TestEngine te;
    Styled root(10);
    ml::foundations::styles::style_chain_digest(root.chain);
    std::deque<Styles> styles;
    std::deque<StyleChain> links;
    // An entry's chain: its own text size over the root, under an empty link.
    const auto entry = [&](double size_pt) {
        styles.emplace_back();
        ml::text::text_set_size_property(styles.back(), ml::text::TextSize::from_abs(Abs::pt(size_pt)));
        links.emplace_back(styles.back(), &root.chain);
        styles.emplace_back();
        // The parent's address is taken before the new link is added, so it is the link with the
        // size and not the new link itself.
        links.emplace_back(styles.back(), &links.back());
        return &links.back();
    };
    struct Case {
        std::vector<std::string> texts;
        double width_less = 0;  // the width is the natural width less this (pt)
    };
    const std::vector<Case> cases = {
        {{"Word"}},
        {{"Name so land"}},
        {{"\u0645\u0631\u062d\u0628\u0627 \u0628\u0643"}},
        {{"1.2", " ", "Mixed sizes"}},
        {{"Just fits here"}, 0},
        {{"Just does not fit"}, 0.01},
    };
    const auto lay_all = [&](bool recent) {
        il::set_recent_settings(recent);
        std::vector<std::string> out;
        // Each pass makes new chains for the same cases, so the second meets settings already
        // seen, but under links that are new.
        for (int pass = 0; pass < 2; ++pass)
            for (const Case& k : cases) {
                Children c;
                const StyleChain* chain = entry(12);
                // In a paragraph of several texts the first is set at 9 pt and the rest at 12; a
                // single text keeps the paragraph's own chain.
                for (std::size_t i = 0; i < k.texts.size(); ++i)
                    c.text(k.texts[i], i == 0 && k.texts.size() > 1 ? *entry(9) : *chain);
                // At 1000 pt each of these texts stays on one line, so the first line's width is
                // the natural one. `at` throws if no line came out.
                const double natural = lay_out(te, c, *chain, 1000).at(0).width().to_pt();
                std::string dump;
                // Each line's dump ends in a bar, which is what the line counts at the end of the
                // test rely on.
                for (const auto& f : lay_out(te, c, *chain, natural - k.width_less))
                    dump += morla_layout::dump_frame(f) + "|";
                out.push_back(dump);
            }
        // Turned on again whichever way the run went, so that later tests do not inherit the
        // switch.
        il::set_recent_settings(true);
        return out;
    };
    const std::vector<std::string> afresh = lay_all(false);
    const std::vector<std::string> kept = lay_all(true);
    ASSERT_EQ(afresh.size(), kept.size());
    for (std::size_t i = 0; i < afresh.size(); ++i) EXPECT_EQ(kept[i], afresh[i]) << "case " << i;
    // The last case breaks, the one before does not.
    EXPECT_EQ(std::count(afresh[4].begin(), afresh[4].end(), '|'), 1);
    // Taking 0.01 pt off the natural width is enough to force a second line, so the two cases
    // stand on either side of the exact fit.
    EXPECT_GT(std::count(afresh[5].begin(), afresh[5].end(), '|'), 1);
}

TEST(InlineConfig, HyphenateAndLanguageAgreeOrNot) {
    Styled s(10);
    ml::text::text_set_hyphenate_property(s.styles, ml::foundations::smart::Smart<bool>::custom(true));
    // The chain is made anew once the property is in the styles, so that it covers what was just
    // added.
    s.chain = StyleChain(s.styles, nullptr);
    Styled off(10);
    ml::text::text_set_hyphenate_property(off.styles, ml::foundations::smart::Smart<bool>::custom(false));
    ml::text::text_set_lang_property(off.styles, ml::text::lang::Lang::from_code("de"));
    off.chain = StyleChain(off.styles, nullptr);
    Children same, mixed;
    same.text("a", s.chain);
    mixed.text("a", s.chain);
    mixed.text("b", off.chain);
    // When the children agree, the configuration carries their common value; the language is the
    // default one, as nothing sets it here.
    const il::InlineConfig a = il::inline_config(s.chain, same.pieces, {}, std::nullopt);
    const il::InlineConfig b = il::inline_config(s.chain, mixed.pieces, {}, std::nullopt);
    EXPECT_EQ(a.hyphenate, std::optional<bool>(true));
    EXPECT_EQ(a.lang, std::optional<ml::text::lang::Lang>(ml::text::lang::Lang()));
    // An empty optional means that the children differ, not that hyphenation is off. The second
    // child differs in both fields, so both come out empty.
    EXPECT_EQ(b.hyphenate, std::nullopt);
    EXPECT_EQ(b.lang, std::nullopt);
}

// A child's chain over the shared one agrees without a read only where
// its own links set nothing of the field: a link that sets it, nearest or
// under one that sets nothing, is read, whatever else the links set.
TEST(InlineConfig, HyphenateAndLanguageOfChildrenOverTheSharedChain) {
    using ml::foundations::smart::Smart;
    using ml::text::lang::Lang;
    Styled s(10);
    ml::text::text_set_hyphenate_property(s.styles, Smart<bool>::custom(true));
    s.chain = StyleChain(s.styles, nullptr);
    std::deque<Styles> styles;
    std::deque<StyleChain> links;
    // Returns a reference so that calls nest in the table below: the innermost call makes the link
    // nearest the shared chain, the outermost the one the child holds.
    const auto link = [&](const StyleChain* parent, auto&& set) -> const StyleChain& {
        styles.emplace_back();
        set(styles.back());
        links.emplace_back(styles.back(), parent);
        return links.back();
    };
    const auto nothing = [](Styles&) {};
    const auto size = [](Styles& st) {
        ml::text::text_set_size_property(st, ml::text::TextSize::from_abs(Abs::pt(12)));
    };
    const auto german = [](Styles& st) { ml::text::text_set_lang_property(st, Lang::from_code("de")); };
    const auto english = [](Styles& st) { ml::text::text_set_lang_property(st, Lang()); };
    const auto no_hyphens = [](Styles& st) {
        ml::text::text_set_hyphenate_property(st, Smart<bool>::custom(false));
    };
    // A copy has the same content at another address, so a child using it must be found to agree
    // although it does not point to the shared chain.
    const StyleChain shared_copy = s.chain;
    struct Case {
        const StyleChain* chain;
        std::optional<bool> hyphenate;
        std::optional<Lang> lang;
    };
    // The two fields are judged apart: German alone empties the language and leaves hyphenation
    // true, and turning hyphens off does the reverse. Setting English outright still agrees,
    // because it equals the default, so what counts is the value read and not that a link sets it.
    const std::vector<Case> cases = {
        {&shared_copy, true, Lang()},
        {&link(&link(&s.chain, nothing), size), true, Lang()},
        {&link(&s.chain, german), true, std::nullopt},
        {&link(&s.chain, english), true, Lang()},
        {&link(&link(&s.chain, no_hyphens), nothing), std::nullopt, Lang()},
        {&link(&link(&link(&s.chain, german), size), nothing), true, std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Children children;
        // The first child uses the shared chain itself, so any disagreement comes from the second
        // child, whose chain is the case's.
        children.text("a", s.chain);
        children.text("b", *cases[i].chain);
        const il::InlineConfig c = il::inline_config(s.chain, children.pieces, {}, std::nullopt);
        EXPECT_EQ(c.hyphenate, cases[i].hyphenate) << "case " << i;
        EXPECT_EQ(c.lang, cases[i].lang) << "case " << i;
    }
}

}  // namespace
}  // namespace inline_test
