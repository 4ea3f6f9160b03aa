/*
 * Checks how a source path becomes the name of an output PDF. Paths are split under Windows or
 * POSIX rules, the name is sanitised, and a planner then makes the names unique within each
 * folder. Further tests cover names for mirrored folders, merged files and pasted content, the
 * paths shown to a user, and natural sorting. Functions that take a style are tested with both
 * styles on every platform; the others follow the native style, so their expectations branch on
 * it.
 */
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
        paths::Style style;
        std::string_view path;
        // An empty parent differs from none: "x.md" has the parent "", while a root such as "/"
        // has neither parent nor name.
        std::optional<std::string_view> parent, name;
    };
    constexpr paths::Style W = paths::Style::Windows, P = paths::Style::Posix;
    // Repeated separators, trailing separators and "." parts are dropped. A path ending in ".."
    // still has a parent but no usable name. On Windows a drive or a server share is a root, so
    // the parent of an item directly below it keeps the closing backslash.
    const Case cases[] = {
        {W, "C:\\a\\x.md", "C:\\a", "x.md"},
        {W, "C:/a//x.md/", "C:/a", "x.md"},
        {W, "C:\\x.md", "C:\\", "x.md"},
        {W, "C:x.md", "C:", "x.md"},
        {W, "x.md", "", "x.md"},
        {W, "a\\.\\x.md", "a", "x.md"},
        {W, "a\\x\\.", "a", "x"},
        {W, "a\\..", "a", std::nullopt},
        {W, "C:\\", std::nullopt, std::nullopt},
        {W, "", std::nullopt, std::nullopt},
        {W, "\\\\server\\share", std::nullopt, std::nullopt},
        {W, "\\\\server\\share\\x", "\\\\server\\share\\", "x"},
        {W, "\\\\?\\UNC\\server\\share\\d\\x", "\\\\?\\UNC\\server\\share\\d", "x"},
        {W, "\\\\?\\C:\\x", "\\\\?\\C:\\", "x"},
        {W, "/home/ana/x", "/home/ana", "x"},
        {W, "/home/ana/my\\report.md", "/home/ana/my", "report.md"},
        // Outside Windows "\" is a character of a name and "C:" a name.
        {P, "/home/ana/x", "/home/ana", "x"},
        {P, "/home/ana/my\\report.md", "/home/ana", "my\\report.md"},
        {P, "my\\report.md", "", "my\\report.md"},
        {P, "/a//x.md/", "/a", "x.md"},
        {P, "/x.md", "/", "x.md"},
        {P, "a/./x.md", "a", "x.md"},
        {P, "a/x/.", "a", "x"},
        {P, "a/..", "a", std::nullopt},
        {P, "/", std::nullopt, std::nullopt},
        {P, "", std::nullopt, std::nullopt},
        {P, "C:\\a\\x.md", "", "C:\\a\\x.md"},
        {P, "\\\\?\\C:\\x", "", "\\\\?\\C:\\x"},
        {P, "/a\\", "/", "a\\"},
    };
    for (const Case& c : cases) {
        const paths::Split s = paths::split(c.path, c.style);
        EXPECT_EQ(s.parent, c.parent) << c.path;
        EXPECT_EQ(s.name, c.name) << c.path;
    }
    // The canonical form serves to compare folders, so different spellings of one path must give
    // equal results.
    EXPECT_EQ(paths::canonical("C:/a//b/", W), paths::canonical("C:\\a\\b", W));
    // "C:a" is relative to the current folder of drive C, so it must not equal "C:\a".
    EXPECT_NE(paths::canonical("C:\\a", W), paths::canonical("C:a", W));
    // Case is kept here; the planner's case-insensitive matching of names is a separate step.
    EXPECT_NE(paths::canonical("C:\\a", W), paths::canonical("C:\\A", W));
    EXPECT_EQ(paths::join("C:\\a", "x.pdf", W), "C:\\a\\x.pdf");
    EXPECT_EQ(paths::join("C:\\", "x.pdf", W), "C:\\x.pdf");
    // Adding a backslash would turn a path relative to the drive's current folder into one at the
    // drive's root.
    EXPECT_EQ(paths::join("C:", "x.pdf", W), "C:x.pdf");
    EXPECT_EQ(paths::join("", "x.pdf", W), "x.pdf");

    EXPECT_EQ(paths::canonical("/a//b/./", P), "/a/b");
    EXPECT_NE(paths::canonical("/a/b", P), paths::canonical("/a\\b", P));
    EXPECT_NE(paths::canonical("/a", P), paths::canonical("a", P));
    EXPECT_EQ(paths::join("/a", "x.pdf", P), "/a/x.pdf");
    EXPECT_EQ(paths::join("/a/", "x.pdf", P), "/a/x.pdf");
    // The final backslash belongs to the folder's name under POSIX rules, so a "/" is still
    // needed.
    EXPECT_EQ(paths::join("/a\\", "x.pdf", P), "/a\\/x.pdf");
    EXPECT_EQ(paths::join("C:", "x.pdf", P), "C:/x.pdf");
    EXPECT_EQ(paths::join("", "x.pdf", P), "x.pdf");
}

TEST(Paths, VerbatimFormsAreWindowsOnly) {
    constexpr paths::Style W = paths::Style::Windows, P = paths::Style::Posix;
    // 259 UTF-16 units.
    const std::string tail = repeat("a", 259 - 7);
    // "C:/dir/" has 7 units and the tail 252, which makes 259, the first length to get the prefix.
    // The slashes must change too, because Windows does not convert them in a verbatim path.
    EXPECT_EQ(paths::long_form("C:/dir/" + tail, W), "\\\\?\\C:\\dir\\" + tail);
    // The server and share part takes 15 units, so 244 more reach 259. In the result "\\?\UNC\"
    // replaces the two leading backslashes.
    const std::string unc = "\\\\server\\share\\" + repeat("b", 259 - 15);
    EXPECT_EQ(paths::long_form(unc, W), "\\\\?\\UNC\\server\\share\\" + repeat("b", 259 - 15));
    // At 258 units, one below the threshold, the path comes back as it was, slashes included.
    const std::string short_enough = "C:/dir/" + repeat("a", 258 - 7);
    EXPECT_EQ(paths::long_form(short_enough, W), short_enough);
    const std::string verbatim = "\\\\?\\C:\\" + repeat("c", 300);
    // A path that already has the prefix must not get a second one.
    EXPECT_EQ(paths::long_form(verbatim, W), verbatim);
    // A verbatim path has to be absolute, so a long relative path gets its separators changed but
    // no prefix.
    const std::string relative = "dir/" + repeat("d", 300);
    EXPECT_EQ(paths::long_form(relative, W), "dir\\" + repeat("d", 300));
    // Units, not bytes: 129 three-byte characters are 129 units.
    const std::string wide = "C:\\" + repeat("\u00e9", 200);
    // This path has 3 + 200 = 203 units but 403 bytes, so a byte count would add the prefix too
    // early.
    EXPECT_EQ(paths::long_form(wide, W), wide);
    const std::string astral = "C:\\" + repeat("\xF0\x9F\x98\x80", 128);  // 3 + 256 units
    // Each of these characters is a surrogate pair in UTF-16. Counting characters would give 131
    // and miss the limit.
    EXPECT_EQ(paths::long_form(astral, W), "\\\\?\\" + astral);
    // Elsewhere a long path is just a path, its separators untouched.
    EXPECT_EQ(paths::long_form("/dir/" + tail, P), "/dir/" + tail);
    EXPECT_EQ(paths::long_form(relative, P), relative);
    EXPECT_EQ(paths::long_form("\\\\server\\share\\" + tail, P), "\\\\server\\share\\" + tail);

    // The UNC form needs its two leading backslashes back, while the drive form just loses the
    // prefix.
    EXPECT_EQ(paths::without_verbatim("\\\\?\\UNC\\server\\share\\x", W), "\\\\server\\share\\x");
    EXPECT_EQ(paths::without_verbatim("\\\\?\\C:\\x", W), "C:\\x");
    EXPECT_EQ(paths::without_verbatim("C:\\x", W), "C:\\x");
    EXPECT_EQ(paths::last_component("\\\\?\\C:\\", W), std::nullopt);  // shown as C:\ itself
    EXPECT_EQ(paths::without_verbatim("\\\\?\\C:\\x", P), "\\\\?\\C:\\x");
    EXPECT_EQ(paths::without_verbatim("\\\\?\\UNC\\s\\x", P), "\\\\?\\UNC\\s\\x");
}

TEST(Sanitize, Names) {
    struct Case {
        std::string_view in, out;
    };
    // Forbidden and control characters are removed, then outer spaces and dots are trimmed, and an
    // empty result becomes "document". A reserved device name gets "_" after the part before the
    // first dot, even when spaces follow it: "NUL .md" gives "NUL_ .md". Trimming must come before
    // that check, or "  AUX" would slip through. The literal with control characters is split
    // because "b" is a hex digit and would otherwise extend the escape before it.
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
        {"a\"*/:<>?|b", "ab"},
        // "\" separates on Windows only; elsewhere a name may hold it.
        {"my\\report", paths::NATIVE == paths::Style::Windows ? "myreport" : "my\\report"},
        {"report.", "report"},
        {"  AUX", "AUX_"},
    };
    for (const Case& c : cases) EXPECT_EQ(sanitize_name(c.in), c.out) << c.in;
}

TEST(Sanitize, LengthLimit) {
    // Two limits apply, 200 characters and 230 bytes. At two bytes each, 115 of these letters fill
    // the bytes first, whereas the plain "x" below meets the character limit.
    EXPECT_EQ(sanitize_name(repeat("é", 250)), repeat("é", 115));
    EXPECT_EQ(sanitize_name(repeat("x", 250)), repeat("x", 200));
    // A cut that ends on spaces or dots loses them too.
    EXPECT_EQ(sanitize_name(repeat("x", 198) + "  y"), repeat("x", 198));
    const auto t = sanitize::truncate_name(repeat("x", 200));
    // Exactly 200 characters is still within the limit, so nothing is reported as cut.
    EXPECT_FALSE(t.cut);
    // Four-byte characters: 57 fit in 230 bytes.
    EXPECT_EQ(sanitize::truncate_name(repeat("\xF0\x9F\x98\x80", 100)).prefix,
              repeat("\xF0\x9F\x98\x80", 57));
}

// This filter handles text still being typed, so it removes characters and limits length but
// leaves outer spaces, dots and device names alone.
TEST(Sanitize, FilterTypedName) {
    struct Case {
        std::string in, out;
        std::optional<BlockReason> reason;
    };
    // An invalid character takes precedence over length as the reason. In the third case 202
    // characters become 201 without the "?", then 200 after the cut, and the reason is still
    // InvalidChar.
    const Case cases[] = {
        {"a/b", "ab", BlockReason::InvalidChar},
        {repeat("x", 201), repeat("x", 200), BlockReason::TooLong},
        {repeat("x", 100) + "?" + repeat("x", 101), repeat("x", 200), BlockReason::InvalidChar},
        {" CON. ", " CON. ", std::nullopt},
        {"a\\b", paths::NATIVE == paths::Style::Windows ? "ab" : "a\\b",
         paths::NATIVE == paths::Style::Windows ? std::optional(BlockReason::InvalidChar) : std::nullopt},
        {"", "", std::nullopt},
    };
    for (const Case& c : cases) {
        const sanitize::Filtered f = filter_typed_name(c.in);
        EXPECT_EQ(f.text, c.out);
        EXPECT_EQ(f.reason, c.reason);
    }
}

TEST(Naming, OutputStem) {
    // The dot that starts a hidden name does not begin an extension, so the whole name is the
    // stem.
    EXPECT_EQ(output_stem("/x/.gitignore", false), ".gitignore");
    EXPECT_EQ(output_stem("/x/a.md", true), "a.md");
    EXPECT_EQ(output_stem("/x/a.md", false), "a");
    // Just the last extension goes, and the trailing separator does not count as an empty name.
    EXPECT_EQ(output_stem("/x//a.tar.gz/", false), "a.tar");
    EXPECT_EQ(output_stem("/x/README", false), "README");
    // The extension is removed before the name is sanitised, so the device check sees "con".
    EXPECT_EQ(output_stem("/x/con.md", false), "con_");
    EXPECT_EQ(output_stem("/", false), "document");
    EXPECT_EQ(output_stem("/x/..", false), "document");
    if (paths::NATIVE == paths::Style::Posix) {
        // The whole name, backslash and all: only "/" separates here.
        EXPECT_EQ(output_stem("/x/my\\report.md", false), "my\\report");
        EXPECT_EQ(output_stem("my\\report.md", true), "my\\report.md");
        EXPECT_EQ(output_stem("/x/a\\", false), "a\\");
    }
}

// Each source holds its path, then an optional typed name, then an optional folder of its own.
// Taking the vector by value lets the tests pass braced lists.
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

// Names clash when their folders are the same and their stems match without regard to case. An
// untyped stem first falls back to the whole file name, and a number is added if that is taken
// too. The number skips names already in use: with "x (1)" and "x" taken, a further "x" becomes "x
// (2)".
TEST(Plan, Names) {
    // A common folder makes two equal stems clash: whole names, then a number.
    const auto common = plan({{"/a/x.md", {}, {}}, {"/b/x.md", {}, {}}}, false, "/out");
    // Both stems would be "x", so both fall back to "x.md"; the first keeps it and the second is
    // numbered.
    EXPECT_EQ(stems(common), (Stems{"x.md", "x.md (1)"}));
    EXPECT_EQ(common[1].folder, "/out");
    // ".pdf" is appended, not swapped in, so the dot inside the stem does no harm.
    EXPECT_EQ(plan::pdf_path(common[1]), "/out/x.md (1).pdf");

    EXPECT_EQ(stems(plan({{"/d/notes.md", {}, {}}, {"/d/notes.txt", {}, {}}})),
              (Stems{"notes.md", "notes.txt"}));
    // The typed name stays as typed, and the untyped file gives way by taking its whole name.
    EXPECT_EQ(stems(plan({{"/d/report.md", {}, {}}, {"/d/other.md", "Report", {}}})),
              (Stems{"report.md", "Report"}));
    // Typed names have no extension to fall back on, so they go straight to numbers, each keeping
    // its own letter case.
    EXPECT_EQ(stems(plan({{"/d/1.md", "x", {}}, {"/d/2.md", "X", {}}, {"/d/3.md", "x", {}}})),
              (Stems{"x", "X (1)", "x (2)"}));
    // Different folders do not clash; equal folders written differently do.
    EXPECT_EQ(stems(plan({{"/a/x.md", {}, {}}, {"/b/x.md", {}, {}}})), (Stems{"x", "x"}));
    EXPECT_EQ(stems(plan({{"/a/x.md", {}, {}}, {"/a//./x.md", {}, {}}})), (Stems{"x.md", "x.md (1)"}));
    // A backslash is part of a name here, so it names no folder of its own.
    if (paths::NATIVE == paths::Style::Posix) {
        const auto slashed = plan({{"/a/b\\x.md", {}, {}}, {"/a/b/x.md", {}, {}}});
        // The two files lie in "/a" and "/a/b", so neither needs a longer name.
        EXPECT_EQ(stems(slashed), (Stems{"b\\x", "x"}));
        EXPECT_EQ(slashed[0].folder, "/a");
        EXPECT_EQ(plan::pdf_path(slashed[0]), "/a/b\\x.pdf");
    }
    // A file's own folder wins over its parent.
    const auto own = plan({{"/a/x.md", {}, "/pdf"}, {"y.md", {}, {}}});
    EXPECT_EQ(own[0].folder, "/pdf");
    // A bare file name has an empty parent, and joining that must not add a separator, which would
    // point at the root.
    EXPECT_EQ(own[1].folder, "");
    EXPECT_EQ(plan::pdf_path(own[1]), "y.pdf");
    // Keep-extension and typed names pass the sanitiser.
    EXPECT_EQ(stems(plan({{"/a/x.md", {}, {}}, {"/a/y.md", "a/b", {}}}, true)), (Stems{"x.md", "ab"}));
    // A numbered name can itself be taken by a typed one.
    EXPECT_EQ(stems(plan({{"/d/1.txt", "x (1)", {}}, {"/d/2.txt", "x", {}}, {"/d/3.txt", "x", {}}})),
              (Stems{"x (1)", "x", "x (2)"}));
    // Case folding is Unicode's, not only ASCII's.
    EXPECT_EQ(stems(plan({{"/d/1.md", "Ärger", {}}, {"/d/2.md", "ärger", {}}})),
              (Stems{"Ärger", "ärger (1)"}));
}

TEST(Plan, ManyEqualNames) {
    // With every path equal, trying numbers from 1 again for each file would take about 50 million
    // attempts, so this also guards the planner's running time.
    std::vector<plan::PlanSource> sources(10'000, plan::PlanSource{"/in/same.md", {}, {}});
    const auto files = plan(sources);
    EXPECT_EQ(files[0].stem, "same.md");
    EXPECT_EQ(files[1].stem, "same.md (1)");
    // The first file has no number, so the last of 10,000 carries 9999.
    EXPECT_EQ(files[9'999].stem, "same.md (9999)");
}

TEST(Naming, MirrorAndMerge) {
    const Texts texts = test_support::fake_texts();
    // Without a target folder the mirror sits beside the source; with one, as below, just the
    // folder's name is carried over.
    EXPECT_EQ(mirror_folder_name("/Docs/Notes", std::nullopt, texts), "/Docs/Notes (PDF)");
    EXPECT_EQ(mirror_folder_name("/Docs/Notes/", "/out", texts), "/out/Notes (PDF)");
    // A root has no name to build on, so there is no result instead of a fallback name.
    EXPECT_EQ(mirror_folder_name("/", std::nullopt, texts), std::nullopt);
    // A catalogue without the key shows the key, which lacks "{name}".
    EXPECT_EQ(mirror_folder_name("/Docs/Notes", std::nullopt, test_support::fake_texts({})),
              "/Docs/Notes (PDF)");

    const std::vector<std::string> same = {"/Docs/Notes/a.md", "/Docs//Notes/./b.md"};
    // Both files share one parent despite the different spellings, so the merged file takes that
    // folder's name.
    EXPECT_EQ(merge_output_name(same, texts), "Notes");
    const std::vector<std::string> apart = {"/a/first.md", "/b/y.md", "/c/z.md"};
    // With different parents the first file's stem leads, and the count covers the others: 3 - 1 =
    // 2.
    EXPECT_EQ(merge_output_name(apart, texts), "first and 2 more");
    const std::vector<std::string> root = {"/one.md"};
    // The shared parent is the root, which has no name, so the file's own stem is used.
    EXPECT_EQ(merge_output_name(root, texts), "one");
    if (paths::NATIVE == paths::Style::Posix) {
        EXPECT_EQ(mirror_folder_name("/Docs/my\\Notes", std::nullopt, texts), "/Docs/my\\Notes (PDF)");
        // Two folders "/d/a" and "/d/a\b": not one parent.
        const std::vector<std::string> two = {"/d/a/x.png", "/d/a\\b/y.png"};
        EXPECT_EQ(merge_output_name(two, texts), "x and 1 more");
    }
    EXPECT_EQ(merge_output_name({}, texts), "document");
    // A count of zero leaves out the "more" part, and the given name is still sanitised.
    EXPECT_EQ(merge_name("a:b", 0, texts), "ab");
    EXPECT_EQ(merge_name("x", 1234, texts), "x and 1234 more");
}

TEST(Paste, Names) {
    const Texts texts = test_support::fake_texts();
    EXPECT_EQ(paste::paste_text_name("   \t\n ", "2026-01-31", texts), "Pasted 2026-01-31");
    EXPECT_EQ(paste::paste_text_name(std::nullopt, "2026-01-31", texts), "Pasted 2026-01-31");
    // Text that sanitising would empty gets the dated name, not "document".
    EXPECT_EQ(paste::paste_text_name(" .. . ", "d", texts), "Pasted d");
    // A run of line breaks and spaces becomes one space, so the words stay apart while ":" and "/"
    // disappear.
    EXPECT_EQ(paste::paste_text_name("  Hello,\n\n  world: a/b  ", "d", texts), "Hello, world ab");
    std::string words;
    for (int i = 0; i < 100; ++i) words += (i ? " word" : "word") + std::to_string(i);
    const std::string name = paste::paste_text_name(words, "d", texts);
    // Ten words and nine spaces take 59 bytes, so an eleventh cannot fit.
    EXPECT_LE(name.size(), 60u);
    // The added space shows that the cut fell at the end of a word, not inside one.
    EXPECT_TRUE(words.starts_with(name + " "));
    EXPECT_EQ(paste::paste_image_name("12:30", texts), "Pasted image 1230");

    EXPECT_EQ(paste::cut_at_word("short", 60), "short");
    // The limit falls exactly at the end of a word, so that word is kept.
    EXPECT_EQ(paste::cut_at_word("abc def", 3), "abc");
    // The first five characters are "abc d", so the cut moves back to the space.
    EXPECT_EQ(paste::cut_at_word("abc defgh", 5), "abc");
    // With no space to go back to, the word itself is cut.
    EXPECT_EQ(paste::cut_at_word("abcdefgh", 5), "abcde");
    // Going back to the space would leave a lone ".", which sanitising trims to nothing, so the
    // cut stays at the limit.
    EXPECT_EQ(paste::cut_at_word(". defgh", 5), ". def");
    // The limit counts characters: the result has three characters but six bytes.
    EXPECT_EQ(paste::cut_at_word("ééé ééé", 5), "ééé");
}

TEST(Naming, DisplayPaths) {
    EXPECT_EQ(display_path("/home/ana/Docs/a.pdf", "/home/ana"), "~/Docs/a.pdf");
    EXPECT_EQ(display_path("/home/ana", "/home/ana/"), "~");
    // The home folder must match whole path parts, or "anabel" would be taken for something inside
    // "ana".
    EXPECT_EQ(display_path("/home/anabel/a.pdf", "/home/ana"), "/home/anabel/a.pdf");
    EXPECT_EQ(display_path("/x/a.pdf"), "/x/a.pdf");
    EXPECT_EQ(display_folder_name("/Docs/Notes"), "Notes");
    EXPECT_EQ(display_folder_name("/"), "/");
    // The folder name does not use the "~" shorthand, even for the home folder itself.
    EXPECT_EQ(display_folder_name("/home/ana", "/home/ana"), "ana");
    if (paths::NATIVE == paths::Style::Posix) {
        // A name that begins "ana\" is no folder inside "/home/ana".
        EXPECT_EQ(display_path("/home/ana\\x.pdf", "/home/ana"), "/home/ana\\x.pdf");
        EXPECT_EQ(display_path("\\\\?\\C:\\x"), "\\\\?\\C:\\x");
        EXPECT_EQ(display_folder_name("/Docs/my\\Notes"), "my\\Notes");
    }
}

TEST(Naming, LongPath) {
    const std::string tail = repeat("a", 259 - 7);
    // The function takes no style, so each platform can check just its own behaviour.
    if (paths::NATIVE == paths::Style::Windows) {
        EXPECT_EQ(long_path("C:/dir/" + tail), "\\\\?\\C:\\dir\\" + tail);
        return;
    }
    // Past the classic Windows length, a path here is used as it is.
    for (const std::string& p : {"/dir/" + tail, "dir/" + repeat("d", 300), "/d/" + repeat("x\\", 200),
                                 "C:/dir/" + tail, "\\\\server\\share\\" + tail})
        EXPECT_EQ(long_path(p), p);
}

TEST(Naming, NaturalOrder) {
    using std::strong_ordering;
    struct Case {
        std::string_view a, b;
        strong_ordering order;
    };
    // Digit runs compare by value and letters without regard to case; exact spelling settles what
    // is then still equal. So "a2b" precedes "a02c" because "b" and "c" differ before the zero
    // matters, while "a001" precedes "a1" by spelling alone. The long digit runs exceed a 64-bit
    // integer, so they cannot be compared by parsing them into one.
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
    // "File2" and "file2" tie on value and letters, so spelling puts the capital first, yet both
    // stay between 1 and 10.
    EXPECT_EQ(names, (std::vector<std::string>{"file1", "File2", "file2", "file10"}));
}

}  // namespace
