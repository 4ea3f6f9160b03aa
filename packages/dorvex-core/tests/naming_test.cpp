#include "dorvex_core/naming.hpp"

#include <gtest/gtest.h>

#include "dorvex_core/naming/paste.hpp"
#include "dorvex_core/naming/plan.hpp"
#include "dorvex_core/naming/sanitize.hpp"
#include "naming/paths.hpp"
#include "test_support.hpp"

namespace {

using namespace dorvex_core;
using test_support::repeat;
using namespace dorvex_core::naming;
using sanitize::BlockReason;
using sanitize::filter_typed_name;
using sanitize::sanitize_name;

TEST(Paths, ParentAndName) {
    struct Case {
        std::string_view path;
        std::optional<std::string_view> parent, name;
    };
    const Case cases[] = {
        {"C:\\a\\x.md", "C:\\a", "x.md"},
        {"C:/a//x.md/", "C:/a", "x.md"},
        {"C:\\x.md", "C:\\", "x.md"},
        {"C:x.md", "C:", "x.md"},
        {"x.md", "", "x.md"},
        {"a\\.\\x.md", "a", "x.md"},
        {"a\\x\\.", "a", "x"},
        {"a\\..", "a", std::nullopt},
        {"C:\\", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"\\\\server\\share", std::nullopt, std::nullopt},
        {"\\\\server\\share\\x", "\\\\server\\share\\", "x"},
        {"\\\\?\\UNC\\server\\share\\d\\x", "\\\\?\\UNC\\server\\share\\d", "x"},
        {"\\\\?\\C:\\x", "\\\\?\\C:\\", "x"},
        {"/home/ana/x", "/home/ana", "x"},
    };
    for (const Case& c : cases) {
        const paths::Split s = paths::split(c.path);
        EXPECT_EQ(s.parent, c.parent) << c.path;
        EXPECT_EQ(s.name, c.name) << c.path;
    }
    EXPECT_EQ(paths::canonical("C:/a//b/"), paths::canonical("C:\\a\\b"));
    EXPECT_NE(paths::canonical("C:\\a"), paths::canonical("C:a"));
    EXPECT_NE(paths::canonical("C:\\a"), paths::canonical("C:\\A"));
    EXPECT_EQ(paths::join("C:\\a", "x.pdf"), "C:\\a\\x.pdf");
    EXPECT_EQ(paths::join("C:\\", "x.pdf"), "C:\\x.pdf");
    EXPECT_EQ(paths::join("C:", "x.pdf"), "C:x.pdf");
    EXPECT_EQ(paths::join("", "x.pdf"), "x.pdf");
}

TEST(Sanitize, Names) {
    struct Case {
        std::string_view in, out;
    };
    const Case cases[] = {
        {"  a:b?.txt. . ", "ab.txt"},
        {"", "document"},
        {"???", "document"},
        {" . . ", "document"},
        {"com1", "com1_"},
        {"COM1.tar.gz", "COM1_.tar.gz"},
        {"CON", "CON_"},
        {"con.txt", "con_.txt"},
        {"NUL .md", "NUL_ .md"},
        {"CONSOLE", "CONSOLE"},
        {"LPT²", "LPT²_"},
        {"conin$", "conin$_"},
        {"COM10", "COM10"},
        {"a\x01\x7f\xc2\x85\xc2\x9f"
         "b",
         "ab"},
        {"\u3000\u00a0name\u2003", "name"},
        {"a\"*/:<>?\\|b", "ab"},
        {"report.", "report"},
        {"  AUX", "AUX_"},
    };
    for (const Case& c : cases) EXPECT_EQ(sanitize_name(c.in), c.out) << c.in;
}

TEST(Sanitize, LengthLimit) {
    EXPECT_EQ(sanitize_name(repeat("é", 250)), repeat("é", 115));
    EXPECT_EQ(sanitize_name(repeat("x", 250)), repeat("x", 200));
    // A cut that ends on spaces or dots loses them too.
    EXPECT_EQ(sanitize_name(repeat("x", 198) + "  y"), repeat("x", 198));
    const auto t = sanitize::truncate_name(repeat("x", 200));
    EXPECT_FALSE(t.cut);
    // Four-byte characters: 57 fit in 230 bytes.
    EXPECT_EQ(sanitize::truncate_name(repeat("\xF0\x9F\x98\x80", 100)).prefix,
              repeat("\xF0\x9F\x98\x80", 57));
}

TEST(Sanitize, FilterTypedName) {
    struct Case {
        std::string in, out;
        std::optional<BlockReason> reason;
    };
    const Case cases[] = {
        {"a/b", "ab", BlockReason::InvalidChar},
        {repeat("x", 201), repeat("x", 200), BlockReason::TooLong},
        {repeat("x", 100) + "?" + repeat("x", 101), repeat("x", 200), BlockReason::InvalidChar},
        {" CON. ", " CON. ", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const Case& c : cases) {
        const sanitize::Filtered f = filter_typed_name(c.in);
        EXPECT_EQ(f.text, c.out);
        EXPECT_EQ(f.reason, c.reason);
    }
}

TEST(Naming, OutputStem) {
    EXPECT_EQ(output_stem("C:\\x\\.gitignore", false), ".gitignore");
    EXPECT_EQ(output_stem("C:\\x\\a.md", true), "a.md");
    EXPECT_EQ(output_stem("C:\\x\\a.md", false), "a");
    EXPECT_EQ(output_stem("C:/x/a.tar.gz", false), "a.tar");
    EXPECT_EQ(output_stem("C:\\x\\README", false), "README");
    EXPECT_EQ(output_stem("C:\\x\\con.md", false), "con_");
    EXPECT_EQ(output_stem("C:\\", false), "document");
    EXPECT_EQ(output_stem("C:\\x\\..", false), "document");
}

std::vector<plan::PlannedFile> plan(std::vector<plan::PlanSource> sources, bool keep = false,
                                    std::optional<std::string> common = std::nullopt) {
    return plan::plan_names(sources, keep, common);
}

std::vector<std::string> stems(const std::vector<plan::PlannedFile>& files) {
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(f.stem);
    return out;
}

using Stems = std::vector<std::string>;

TEST(Plan, Names) {
    // A common folder makes two equal stems clash: whole names, then a number.
    const auto common = plan({{"C:\\a\\x.md", {}, {}}, {"C:\\b\\x.md", {}, {}}}, false, "D:\\out");
    EXPECT_EQ(stems(common), (Stems{"x.md", "x.md (1)"}));
    EXPECT_EQ(common[1].folder, "D:\\out");
    EXPECT_EQ(plan::pdf_path(common[1]), "D:\\out\\x.md (1).pdf");

    EXPECT_EQ(stems(plan({{"C:\\d\\notes.md", {}, {}}, {"C:\\d\\notes.txt", {}, {}}})),
              (Stems{"notes.md", "notes.txt"}));
    EXPECT_EQ(stems(plan({{"C:\\d\\report.md", {}, {}}, {"C:\\d\\other.md", "Report", {}}})),
              (Stems{"report.md", "Report"}));
    EXPECT_EQ(stems(plan({{"C:\\d\\1.md", "x", {}}, {"C:\\d\\2.md", "X", {}}, {"C:\\d\\3.md", "x", {}}})),
              (Stems{"x", "X (1)", "x (2)"}));
    // Different folders do not clash; equal folders written differently do.
    EXPECT_EQ(stems(plan({{"C:\\a\\x.md", {}, {}}, {"C:\\b\\x.md", {}, {}}})), (Stems{"x", "x"}));
    EXPECT_EQ(stems(plan({{"C:\\a\\x.md", {}, {}}, {"C:/a/x.md", {}, {}}})), (Stems{"x.md", "x.md (1)"}));
    // A file's own folder wins over its parent.
    const auto own = plan({{"C:\\a\\x.md", {}, "E:\\pdf"}, {"y.md", {}, {}}});
    EXPECT_EQ(own[0].folder, "E:\\pdf");
    EXPECT_EQ(own[1].folder, "");
    EXPECT_EQ(plan::pdf_path(own[1]), "y.pdf");
    // Keep-extension and typed names pass the sanitiser.
    EXPECT_EQ(stems(plan({{"C:\\a\\x.md", {}, {}}, {"C:\\a\\y.md", "a/b", {}}}, true)),
              (Stems{"x.md", "ab"}));
    // A numbered name can itself be taken by a typed one.
    EXPECT_EQ(
        stems(plan({{"C:\\d\\1.txt", "x (1)", {}}, {"C:\\d\\2.txt", "x", {}}, {"C:\\d\\3.txt", "x", {}}})),
        (Stems{"x (1)", "x", "x (2)"}));
    // Case folding is Unicode's, not only ASCII's.
    EXPECT_EQ(stems(plan({{"C:\\d\\1.md", "Ärger", {}}, {"C:\\d\\2.md", "ärger", {}}})),
              (Stems{"Ärger", "ärger (1)"}));
}

TEST(Plan, ManyEqualNames) {
    std::vector<plan::PlanSource> sources(10'000, plan::PlanSource{"C:\\in\\same.md", {}, {}});
    const auto files = plan(sources);
    EXPECT_EQ(files[0].stem, "same.md");
    EXPECT_EQ(files[1].stem, "same.md (1)");
    EXPECT_EQ(files[9'999].stem, "same.md (9999)");
}

TEST(Naming, MirrorAndMerge) {
    const Texts texts = test_support::fake_texts();
    EXPECT_EQ(mirror_folder_name("C:\\Docs\\Notes", std::nullopt, texts), "C:\\Docs\\Notes (PDF)");
    EXPECT_EQ(mirror_folder_name("C:\\Docs\\Notes", "D:\\", texts), "D:\\Notes (PDF)");
    EXPECT_EQ(mirror_folder_name("C:\\", std::nullopt, texts), std::nullopt);
    // A catalogue without the key shows the key, which lacks "{name}".
    EXPECT_EQ(mirror_folder_name("C:\\Docs\\Notes", std::nullopt, test_support::fake_texts({})),
              "C:\\Docs\\Notes (PDF)");

    const std::vector<std::string> same = {"C:\\Docs\\Notes\\a.md", "C:/Docs/Notes/b.md"};
    EXPECT_EQ(merge_output_name(same, texts), "Notes");
    const std::vector<std::string> apart = {"C:\\a\\first.md", "C:\\b\\y.md", "C:\\c\\z.md"};
    EXPECT_EQ(merge_output_name(apart, texts), "first and 2 more");
    const std::vector<std::string> root = {"C:\\one.md"};
    EXPECT_EQ(merge_output_name(root, texts), "one");
    EXPECT_EQ(merge_output_name({}, texts), "document");
    EXPECT_EQ(merge_name("a:b", 0, texts), "ab");
    EXPECT_EQ(merge_name("x", 1234, texts), "x and 1234 more");
}

TEST(Paste, Names) {
    const Texts texts = test_support::fake_texts();
    EXPECT_EQ(paste::paste_text_name("   \t\n ", "2026-01-31", texts), "Pasted 2026-01-31");
    EXPECT_EQ(paste::paste_text_name(std::nullopt, "2026-01-31", texts), "Pasted 2026-01-31");
    EXPECT_EQ(paste::paste_text_name(" .. . ", "d", texts), "Pasted d");
    EXPECT_EQ(paste::paste_text_name("  Hello,\n\n  world: a/b  ", "d", texts), "Hello, world ab");
    std::string words;
    for (int i = 0; i < 100; ++i) words += (i ? " word" : "word") + std::to_string(i);
    const std::string name = paste::paste_text_name(words, "d", texts);
    EXPECT_LE(name.size(), 60u);
    EXPECT_TRUE(words.starts_with(name + " "));
    EXPECT_EQ(paste::paste_image_name("12:30", texts), "Pasted image 1230");

    EXPECT_EQ(paste::cut_at_word("short", 60), "short");
    EXPECT_EQ(paste::cut_at_word("abc def", 3), "abc");
    EXPECT_EQ(paste::cut_at_word("abc defgh", 5), "abc");
    EXPECT_EQ(paste::cut_at_word("abcdefgh", 5), "abcde");
    EXPECT_EQ(paste::cut_at_word(". defgh", 5), ". def");
    EXPECT_EQ(paste::cut_at_word("ééé ééé", 5), "ééé");
}

TEST(Naming, DisplayPaths) {
    EXPECT_EQ(display_path("\\\\?\\UNC\\server\\share\\x"), "\\\\server\\share\\x");
    EXPECT_EQ(display_path("\\\\?\\C:\\x"), "C:\\x");
    EXPECT_EQ(display_path("C:\\x"), "C:\\x");
    EXPECT_EQ(display_path("/home/ana/Docs/a.pdf", "/home/ana"), "~/Docs/a.pdf");
    EXPECT_EQ(display_path("/home/ana", "/home/ana/"), "~");
    EXPECT_EQ(display_path("/home/anabel/a.pdf", "/home/ana"), "/home/anabel/a.pdf");
    EXPECT_EQ(display_folder_name("C:\\Docs\\Notes"), "Notes");
    EXPECT_EQ(display_folder_name("\\\\?\\C:\\"), "C:\\");
    EXPECT_EQ(display_folder_name("/home/ana", "/home/ana"), "ana");
}

TEST(Naming, LongPath) {
    // 259 UTF-16 units.
    const std::string tail = repeat("a", 259 - 7);
    EXPECT_EQ(long_path("C:/dir/" + tail), "\\\\?\\C:\\dir\\" + tail);
    const std::string unc = "\\\\server\\share\\" + repeat("b", 259 - 15);
    EXPECT_EQ(long_path(unc), "\\\\?\\UNC\\server\\share\\" + repeat("b", 259 - 15));
    const std::string short_enough = "C:/dir/" + repeat("a", 258 - 7);
    EXPECT_EQ(long_path(short_enough), short_enough);
    const std::string verbatim = "\\\\?\\C:\\" + repeat("c", 300);
    EXPECT_EQ(long_path(verbatim), verbatim);
    const std::string relative = "dir/" + repeat("d", 300);
    EXPECT_EQ(long_path(relative), "dir\\" + repeat("d", 300));
    // Units, not bytes: 129 three-byte characters are 129 units.
    const std::string wide = "C:\\" + repeat("\u00e9", 200);
    EXPECT_EQ(long_path(wide), wide);
    const std::string astral = "C:\\" + repeat("\xF0\x9F\x98\x80", 128);  // 3 + 256 units
    EXPECT_EQ(long_path(astral), "\\\\?\\" + astral);
}

TEST(Naming, NaturalOrder) {
    using std::strong_ordering;
    struct Case {
        std::string_view a, b;
        strong_ordering order;
    };
    const Case cases[] = {
        {"file2", "file10", strong_ordering::less},
        {"a001", "a1", strong_ordering::less},
        {"B", "b", strong_ordering::less},
        {"b", "B", strong_ordering::greater},
        {"x", "x", strong_ordering::equal},
        {"abc", "abcd", strong_ordering::less},
        {"Apple", "banana", strong_ordering::less},
        {"v1.10", "v1.9", strong_ordering::greater},
        {"00", "0", strong_ordering::greater},
        {"x99999999999999999999999", "x100000000000000000000000", strong_ordering::less},
        {"Äb", "äa", strong_ordering::greater},
        {"a2b", "a02c", strong_ordering::less},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(natural_cmp(c.a, c.b) == c.order) << c.a << " " << c.b;
    }
    std::vector<std::string> names = {"file10", "File2", "file1", "file2"};
    std::sort(names.begin(), names.end(), [](const auto& x, const auto& y) { return natural_cmp(x, y) < 0; });
    EXPECT_EQ(names, (std::vector<std::string>{"file1", "File2", "file2", "file10"}));
}

}  // namespace
