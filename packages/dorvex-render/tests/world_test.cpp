// The conversion world: its files, its sources, its clock and its fonts.
#include "dorvex_render/world.hpp"

#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "dorvex_render/compile.hpp"
#include "dorvex_render/export.hpp"
#include "morla_syntax/stored_tree.hpp"

namespace {

using namespace dorvex_render;
using namespace dorvex_render::world;
using morla_library::foundations::Datetime;
using morla_library::foundations::Duration;

// Uses the embedded font set, so a world made here doesn't depend on the fonts installed on the
// machine. Tests that need the full set construct RenderWorld directly.
RenderWorld make_world(std::string_view text, std::vector<InputFile> inputs = {},
                       RenderSettings settings = {}) {
    return RenderWorld(text, std::move(inputs), settings, morla_kit::fonts::embedded_font_set());
}

// The size comes from the bytes and not from a terminator, so a zero byte stays in the string and
// can't cut a comparison short.
std::string text_of(const Bytes& b) {
    return std::string(reinterpret_cast<const char*>(b.as_slice().data()), b.size());
}

TEST(World, MainIsServedAsSourceAndFile) {
    const std::string text = "= Title\n\nHello, *world*.";
    const RenderWorld w = make_world(text);
    EXPECT_EQ(w.main(), virtual_path("/main.mrl"));
    auto src = w.source(w.main());
    ASSERT_TRUE(src.is_ok());
    // Identity and not equal text: parsing the main text again for each call would pass a
    // comparison of contents but fail here.
    EXPECT_TRUE(src.value().ptr_eq(w.main_source()));
    auto bytes = w.file(w.main());
    ASSERT_TRUE(bytes.is_ok());
    EXPECT_EQ(text_of(bytes.value()), text);
}

TEST(World, TemplatesAreOneSharedSourceForEveryWorld) {
    const RenderWorld a = make_world("a"), b = make_world("b");
    const PathId theme = virtual_path("/dorvex/theme.mrl");
    auto sa = a.source(theme), sb = b.source(theme);
    ASSERT_TRUE(sa.is_ok());
    ASSERT_TRUE(sb.is_ok());
    // The two worlds have different main texts, yet the template must be the same object in both,
    // so it is neither parsed nor copied per world.
    EXPECT_TRUE(sa.value().ptr_eq(sb.value()));
    // The file of a template is a view of the same text.
    auto fa = a.file(theme);
    ASSERT_TRUE(fa.is_ok());
    // Compares addresses, so a copy with equal contents fails. The casts bring the byte pointer
    // and the character pointer to one comparable type.
    EXPECT_EQ(static_cast<const void*>(fa.value().as_slice().data()),
              static_cast<const void*>(morla_syntax::source::source_text(sa.value()).data()));
}

TEST(World, EveryBuiltinFileIsServedByItsPath) {
    const RenderWorld w = make_world("");
    // Without this check an empty list would let the loop below pass with nothing tested.
    ASSERT_FALSE(builtin_files().empty());
    for (const BuiltinFile& f : builtin_files()) {
        SCOPED_TRACE(std::string(f.path));
        const PathId id = virtual_path(f.path);
        auto bytes = w.file(id);
        ASSERT_TRUE(bytes.is_ok());
        EXPECT_EQ(text_of(bytes.value()), f.text);
        auto src = w.source(id);
        if (f.path.ends_with(".mrl")) {
            EXPECT_TRUE(src.is_ok());
        } else {
            // Served by `file` only.
            ASSERT_TRUE(src.is_err());
            EXPECT_EQ(src.error().kind, FileError::Kind::NotFound);
            // The error's detail is the path without its leading slash, hence the substr: "/x/y.z"
            // is reported as "x/y.z".
            EXPECT_EQ(src.error().detail.view(), f.path.substr(1));
        }
    }
}

// The same spans, node for node, over trees of one shape.
void expect_same_spans(const morla_syntax::SyntaxNode& a, const morla_syntax::SyntaxNode& b) {
    using namespace morla_syntax::node;
    ASSERT_EQ(node_span(a).raw(), node_span(b).raw());
    // Must come before the loop: it returns from this call when the counts differ, which keeps the
    // index into `b` in range. A fatal failure in a nested call ends only that call, so the
    // callers go on with the remaining siblings.
    ASSERT_EQ(node_children(a).size(), node_children(b).size());
    for (std::size_t i = 0; i < node_children(a).size(); ++i)
        expect_same_spans(node_children(a)[i], node_children(b)[i]);
}

TEST(World, EveryTemplateIsServedAsTheTreeParsingItsTextGives) {
    const RenderWorld w = make_world("");
    for (const BuiltinFile& f : builtin_files()) {
        if (!f.path.ends_with(".mrl")) continue;
        SCOPED_TRACE(std::string(f.path));
        const PathId id = virtual_path(f.path);
        auto src = w.source(id);
        ASSERT_TRUE(src.is_ok());
        // Parsed under the same id as the served source, so both trees belong to one file when
        // their spans are compared.
        const morla_syntax::Source parsed = morla_syntax::source::source_new(id, std::string(f.text));
        const auto expected = morla_syntax::stored_tree::encode(morla_syntax::source::source_root(parsed));
        // Every template parses without errors, so the build stored each.
        ASSERT_TRUE(expected);
        // The loop counts on past a match instead of stopping, so a template stored twice fails
        // the check for exactly one, just as a missing one does.
        std::size_t stored = 0;
        for (const StoredTemplateTree& t : stored_template_trees()) {
            if (t.path != f.path) continue;
            ++stored;
            EXPECT_EQ(t.tree, *expected);
        }
        EXPECT_EQ(stored, 1u);
        // The stored bytes were compared above; this encodes the tree the world really serves,
        // which also covers the way back from stored form to nodes.
        EXPECT_EQ(morla_syntax::stored_tree::encode(morla_syntax::source::source_root(src.value())),
                  expected);
        expect_same_spans(morla_syntax::source::source_root(src.value()),
                          morla_syntax::source::source_root(parsed));
    }
}

TEST(World, InputFilesAreBytesNotSources) {
    const PathId id = virtual_path("/inputs/0.png");
    // Three arbitrary bytes are enough although the path ends in .png: `file` hands them back
    // without decoding an image.
    const RenderWorld w = make_world("", {{id, Bytes(std::vector<std::uint8_t>{1, 2, 3})}});
    auto src = w.source(id);
    ASSERT_TRUE(src.is_err());
    // The path exists, so the refusal must differ from the "file not found" text that an unknown
    // path gives.
    EXPECT_EQ(morla_library::world::file_error_text(src.error()).view(), "not a Morla source file");
    auto bytes = w.file(id);
    ASSERT_TRUE(bytes.is_ok());
    EXPECT_EQ(bytes.value().size(), 3u);
}

TEST(World, UnknownPathsAreNotFoundWithoutTheirSlash) {
    const RenderWorld w = make_world("");
    auto f = w.file(virtual_path("/nowhere.png"));
    ASSERT_TRUE(f.is_err());
    EXPECT_EQ(f.error().kind, FileError::Kind::NotFound);
    EXPECT_EQ(f.error().detail.view(), "nowhere.png");
    // `source` reports an unknown path like `file` does, and the finished message also shows the
    // path without its slash.
    EXPECT_EQ(
        morla_library::world::file_error_text(w.source(virtual_path("/dorvex/none.mrl")).error()).view(),
        "file not found (searched at dorvex/none.mrl)");
}

TEST(World, VirtualPathsAreNormalised) {
    // "." is dropped and ".." takes back the segment before it: a, ., b, .., c leaves a, c. The
    // next check covers doubled and trailing slashes.
    EXPECT_EQ(virtual_path("/a/./b/../c"), virtual_path("/a/c"));
    EXPECT_EQ(virtual_path("//a//c/"), virtual_path("/a/c"));
}

TEST(World, PackageImportsAreNotFound) {
    const auto compiled = compile_with_world("#import \"@preview/x:1.0.0\": *", {}, {{}, false, false});
    ASSERT_TRUE(compiled.is_err());
    // Searches for a part of the message only, so other text around it may change without failing
    // the test.
    EXPECT_NE(compiled.error().message.find("package not found"), std::string::npos)
        << compiled.error().message;
}

// Each row must set `fixed`, because the loop dereferences it for its trace before anything else.
// An empty `want` marks a date that is refused as a fixed date.
struct DateCase {
    std::optional<FixedDate> fixed;
    std::optional<Duration> offset;
    std::optional<std::tuple<int, unsigned, unsigned>> want;  // none: the system clock
};

TEST(World, TodayFromTheFixedDateOrTheSystem) {
    // A fixed date counts as its midnight: an offset of -3600 seconds lands at 23:00 on the 28th,
    // while 86399 is 23:59:59 on the 29th. The rows without an offset test the calendar: 2000 is a
    // leap year and 1900 is not, April has no 31st, and the year may be -9999 but not 10000.
    const DateCase cases[] = {
        {FixedDate{2024, 2, 29}, std::nullopt, std::tuple{2024, 2u, 29u}},
        {FixedDate{2024, 2, 29}, Duration{-3600, 0}, std::tuple{2024, 2u, 28u}},
        {FixedDate{2024, 2, 29}, Duration{86399, 0}, std::tuple{2024, 2u, 29u}},
        {FixedDate{2024, 12, 31}, Duration{0, 0}, std::tuple{2024, 12u, 31u}},
        {FixedDate{2023, 2, 29}, std::nullopt, std::nullopt},
        {FixedDate{1900, 2, 29}, std::nullopt, std::nullopt},
        {FixedDate{2000, 2, 29}, std::nullopt, std::tuple{2000, 2u, 29u}},
        {FixedDate{2024, 4, 31}, std::nullopt, std::nullopt},
        {FixedDate{2024, 13, 1}, std::nullopt, std::nullopt},
        {FixedDate{10000, 1, 1}, std::nullopt, std::nullopt},
        {FixedDate{-9999, 1, 1}, std::nullopt, std::tuple{-9999, 1u, 1u}},
    };
    for (const DateCase& c : cases) {
        // Packs the date into one readable number for the failure message: 2024-02-29 becomes
        // 20240229.
        SCOPED_TRACE(c.fixed->year * 10000 + c.fixed->month * 100 + c.fixed->day);
        RenderSettings s;
        s.fixed_date = c.fixed;
        const RenderWorld w = make_world("", {}, s);
        EXPECT_EQ(clock_for(c.fixed).is_fixed(), c.want.has_value());
        // A refused date leaves the system clock in charge, and its date can't be known here, so
        // there is nothing further to compare.
        if (!c.want) continue;
        const auto today = w.today(c.offset);
        ASSERT_TRUE(today.has_value());
        EXPECT_EQ(today->year(), std::get<0>(*c.want));
        EXPECT_EQ(today->month(), std::get<1>(*c.want));
        EXPECT_EQ(today->day(), std::get<2>(*c.want));
    }
    RenderSettings s;
    s.fixed_date = FixedDate{2024, 2, 29};
    const RenderWorld w = make_world("", {}, s);
    // A whole day either way is the first offset refused; the table above shows that 86399 still
    // gives a date.
    EXPECT_FALSE(w.today(Duration{86400, 0}).has_value());
    EXPECT_FALSE(w.today(Duration{-86400, 0}).has_value());
}

TEST(World, TheSystemClockIsReadOncePerWorld) {
    const RenderWorld w = make_world("");
    const auto first = w.today(Duration{0, 0});
    ASSERT_TRUE(first.has_value());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(*w.today(Duration{0, 0}), *first);
}

TEST(World, FontsPastTheLastSlotAreNone) {
    const RenderWorld w = make_world("");
    const std::size_t n = w.font_set().size();
    ASSERT_GT(n, 0u);
    EXPECT_TRUE(w.fonts()->font(0).has_value());
    // Slots run from 0 to n - 1, so n is the first index past the end.
    EXPECT_FALSE(w.fonts()->font(n).has_value());
    EXPECT_EQ(w.fonts()->book().size(), n);
}

TEST(World, FontSetsAreBuiltOnceForConcurrentCompiles) {
    std::vector<std::thread> threads;
    // Sized before a thread starts and never resized after; each thread writes only the element at
    // its own index, so no lock is needed.
    std::vector<const morla_kit::fonts::FontSet*> seen(8, nullptr);
    // One byte per thread: a vector<bool> packs the flags into shared words.
    std::vector<char> ok(8, 0);
    for (int i = 0; i < 8; ++i) {
        // `i` is captured by value because the loop changes it while earlier threads may still be
        // running.
        threads.emplace_back([&, i] {
            const RenderSettings s{std::nullopt, i % 2 == 0, false};
            ok[i] = compile_with_world("Hello " + std::to_string(i), {}, s).is_ok();
            seen[i] =
                (s.system_fonts ? morla_kit::fonts::full_font_set() : morla_kit::fonts::embedded_font_set())
                    .get();
        });
    }
    // Joining before the results are read makes the threads' writes visible here.
    for (auto& t : threads) t.join();
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(ok[i]);
        // Even indices asked for the full set and odd ones for the embedded set, so 6 must match 0
        // and 7 must match 1: one object of each kind, whichever thread came first.
        EXPECT_EQ(seen[i], seen[i % 2]);
    }
    // The full set starts with the built-in faces, in order.
    const auto& full = morla_kit::fonts::full_font_set();
    const auto& embedded = morla_kit::fonts::embedded_font_set();
    // Also keeps the loop below within the full set's infos.
    ASSERT_GE(full->size(), embedded->size());
    for (std::size_t i = 0; i < embedded->size(); ++i)
        EXPECT_EQ(full->book().infos()[i].family, embedded->book().infos()[i].family);
}

// A compile with the system's fonts evaluates while the full set is built
// on a thread of its own: its world waits for the set when fonts are first
// asked for, and the document is the one of a world given the finished set.
TEST(World, AWorldOfTheFullSetBeingBuiltMakesTheDocumentOfTheBuiltSet) {
    const std::string text =
        "#set text(font: (\"DejaVu Serif\", \"Libertinus Serif\"))\n= Title\n\nHello, *world* \u4e16.";
    // The fixed date keeps the current day out of the two documents, which are compared as
    // exported bytes.
    const RenderSettings s{FixedDate{2024, 5, 1}, true, true};
    std::optional<std::string> pdfs[2];
    // The world with the pending set goes first: full_font_set() hands over the finished set, so
    // the other order would leave nothing to wait for. Index 1 holds the pending result and 0 the
    // finished one.
    for (int pending = 1; pending >= 0; --pending) {
        const auto compiled =
            pending ? compile_document(RenderWorld(text, {}, s, morla_kit::fonts::full_font_set_async()))
                    : compile_document(RenderWorld(text, {}, s, morla_kit::fonts::full_font_set()));
        ASSERT_TRUE(compiled.is_ok()) << compiled.error().message;
        auto pdf = export_pdf(compiled.value(), ExportSwitches{true, false, false});
        ASSERT_TRUE(pdf.is_ok());
        pdfs[pending] = std::move(pdf).value();
    }
    EXPECT_EQ(*pdfs[0], *pdfs[1]);
    const RenderWorld w(text, {}, s, morla_kit::fonts::full_font_set_async());
    // Addresses again: after waiting, the world uses the shared full set itself and not a second
    // one with equal faces.
    EXPECT_EQ(&w.fonts()->book(), &morla_kit::fonts::full_font_set()->book());
    EXPECT_EQ(&w.font_set(), morla_kit::fonts::full_font_set().get());
}

// Unknown families are reported as the built set reports them, whether the
// check ran before the system's faces were read or after.
TEST(World, AWorldOfTheFullSetBeingBuiltWarnsOfTheFamiliesTheBuiltSetLacks) {
    // The lower-case "libertinus serif" must give no warning, since families match whatever their
    // case. The two missing families stand in different rules, one of them as a fallback after a
    // known family.
    const std::string text =
        "#set text(font: (\"Libertinus Serif\", \"No Such Family\"))\nHello\n"
        "#set text(font: \"libertinus serif\")\n#set text(font: \"Another Missing One\")\nThere";
    const RenderSettings s{FixedDate{2024, 5, 1}, true, true};
    std::vector<std::string> warnings[2];
    for (int pending = 1; pending >= 0; --pending) {
        const auto compiled =
            pending ? compile_document(RenderWorld(text, {}, s, morla_kit::fonts::full_font_set_async()))
                    : compile_document(RenderWorld(text, {}, s, morla_kit::fonts::full_font_set()));
        ASSERT_TRUE(compiled.is_ok()) << compiled.error().message;
        warnings[pending] = compiled.value().warnings;
    }
    EXPECT_EQ(warnings[0], warnings[1]);
    // Warnings carry the family in lower case, so "No Such Family" appears as "no such family",
    // and they follow the order of the text.
    EXPECT_EQ(warnings[1], (std::vector<std::string>{"unknown font family: no such family",
                                                     "unknown font family: another missing one"}));
}

}  // namespace
