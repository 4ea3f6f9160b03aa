/*
 * Checks the two ends of loading a data file. First, load_source_bytes turns an inline value, a
 * path string or a rooted path into bytes, a span and an optional file id. Then
 * load_error_at_position decides where a decode failure is reported: inside the file, or at the
 * argument with the place written into the message. The fixture ties the two together, because the
 * file inside the argument's span is also the base that relative paths resolve against. Files come
 * from an in-memory world keyed by raw path id, so a test has to intern a path before it can add
 * or look up its bytes.
 */
#include "morla_library/loading/data_source.hpp"

#include <map>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "file_world.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_syntax/package.hpp"
#include "morla_syntax/source.hpp"
#include "platform_memo/memo.hpp"

namespace {

using namespace morla_library::loading;
using morla_library::diag::Diagnostic;
using morla_library::diag::DiagnosticList;
using morla_library::world::FileError;
using morla_syntax::path::PathRoot;
using morla_syntax::path::VirtualPath;

// The text has to be a valid virtual path with a leading slash as in the calls below, because
// value() is taken without a check.
RootedPath project_path(std::string_view p) {
    return RootedPath{PathRoot::project(), morla_syntax::path::vpath_new(p).value()};
}
// The same path text under a package root interns to a different file than under the project root.
// Messages show this root as "@preview/pkg:1.2.3/".
RootedPath package_path(std::string_view p) {
    morla_syntax::package::PackageSpec package{"preview", "pkg", {1, 2, 3}};
    return RootedPath{PathRoot::of_package(package), morla_syntax::path::vpath_new(p).value()};
}
PathId intern(const RootedPath& p) { return morla_syntax::path::path_id_intern(p).value(); }

// Copies the text into a new buffer, so two calls with equal text do not share memory. The ptr_eq
// checks therefore compare against a Bytes kept from before, not a fresh one.
Bytes bytes_of(std::string_view s) { return Bytes(std::vector<std::uint8_t>(s.begin(), s.end())); }
// Goes through the slice's length, so zero bytes and invalid UTF-8 survive the conversion.
std::string text_of(const Bytes& b) {
    const auto s = b.as_slice();
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

using test_world::FileWorld;

// Member order matters here: arg is built from main and tracked refers to world, and members are
// initialised in the order they are declared.
class DataSourceTest : public ::testing::Test {
protected:
    // This file is not added to the world. Its path alone is needed, as the starting point for
    // relative paths.
    PathId main = intern(project_path("/main.mrl"));
    PathId json = intern(project_path("/data/a.json"));
    // The span errors are expected to carry when they cannot be placed in the data file. Its
    // number only has to be recognisable in comparisons.
    Span arg = morla_syntax::span::span_from_number(main, 100);
    FileWorld world;
    morla_library::engine::TrackedWorld tracked{world};

    // The trailing comma makes this invalid JSON, which does not matter because these tests
    // compare the bytes and do not decode them.
    void SetUp() override { world.files.emplace(json.raw(), bytes_of("{\n  \"a\": 1,\n}\n")); }

    // Returns a reference into the list, so the result that owns the list must outlive it. The
    // list must not be empty. The checks are EXPECT rather than ASSERT because ASSERT can be used
    // only in functions that return void.
    const Diagnostic& only_error(const DiagnosticList& list) {
        EXPECT_EQ(list.size(), 1u);
        EXPECT_TRUE(list[0].is_error());
        EXPECT_EQ(list[0].span.span, arg);
        return list[0];
    }
};

TEST_F(DataSourceTest, InlineBytesAreSharedNotRead) {
    const Bytes data = bytes_of("abc");
    auto loaded = load_source_bytes(DataInput(data), arg, tracked);
    ASSERT_TRUE(loaded.is_ok());
    EXPECT_EQ(loaded.value().source_span, arg);
    EXPECT_FALSE(loaded.value().file.has_value());
    // Equal content would not be enough here: the loaded data must be the caller's own buffer.
    EXPECT_TRUE(loaded.value().data.ptr_eq(data));
    EXPECT_EQ(world.reads, 0);
}

TEST_F(DataSourceTest, PathsResolveAgainstTheCallingFile) {
    // Three spellings of one file. The relative one starts at the folder of /main.mrl, which is
    // the root; the second loses its "." segment; the third is already rooted and needs no
    // resolving.
    for (const DataInput& input : {DataInput(morla_library::foundations::Str("data/a.json")),
                                   DataInput(morla_library::foundations::Str("/data/./a.json")),
                                   DataInput(project_path("/data/a.json"))}) {
        auto loaded = load_source_bytes(input, arg, tracked);
        ASSERT_TRUE(loaded.is_ok());
        EXPECT_EQ(loaded.value().file, json);
        // The loader hands on the world's buffer without copying it.
        EXPECT_TRUE(loaded.value().data.ptr_eq(world.files.at(json.raw())));
    }
    // A relative path starts at the calling file's folder.
    const PathId nested = intern(project_path("/sub/doc.mrl"));
    // The content differs from /data/a.json, so reading the wrong file would show up in the text
    // comparison below.
    world.files.emplace(intern(project_path("/sub/a.json")).raw(), bytes_of("[]"));
    auto loaded = load_source_bytes(DataInput(morla_library::foundations::Str("a.json")),
                                    morla_syntax::span::span_from_number(nested, 7), tracked);
    ASSERT_TRUE(loaded.is_ok());
    EXPECT_EQ(text_of(loaded.value().data), "[]");
}

TEST_F(DataSourceTest, ADetachedSpanCannotReachTheFileSystem) {
    // A detached span belongs to no file, so a relative path has nothing to start from and the
    // load must stop before the world is asked.
    auto loaded = load_source_bytes(DataInput(morla_library::foundations::Str("data/a.json")),
                                    morla_syntax::span::span_detached(), tracked);
    ASSERT_TRUE(loaded.is_err());
    // only_error is not used here because it expects the error at arg, and this call was made with
    // a detached span.
    EXPECT_EQ(loaded.error()[0].message.view(), "cannot access file system from here");
    EXPECT_EQ(world.reads, 0);
}

TEST_F(DataSourceTest, APathCannotLeaveTheProjectRoot) {
    // The calling file sits in the root folder, so a single ".." already steps outside the
    // project.
    auto loaded =
        load_source_bytes(DataInput(morla_library::foundations::Str("../secret.txt")), arg, tracked);
    ASSERT_TRUE(loaded.is_err());
    const Diagnostic& d = only_error(loaded.error());
    EXPECT_EQ(d.message.view(), "path `\"../secret.txt\"` would escape the project root");
    // The refusal comes from resolving the path, before the world is asked for a file.
    EXPECT_EQ(world.reads, 0);
}

TEST_F(DataSourceTest, ReadFailuresAreReportedAtTheArgument) {
    struct Case {
        DataInput input;
        const char* message;
        bool network_hint;
    };
    using morla_library::foundations::Str;
    const Case cases[] = {
        {Str("missing.json"), "file not found (searched at missing.json)", false},
        {Str("https://example.com/a.json"), "file not found (searched at https:/example.com/a.json)", true},
        {Str("http://example.com/a.json"), "file not found (searched at http:/example.com/a.json)", true},
        {Str("http:/example.com"), "file not found (searched at http:/example.com)", false},
        {project_path("/http:/x"), "file not found (searched at http:/x)", false},
    };
    for (const Case& c : cases) {
        auto loaded = load_source_bytes(c.input, arg, tracked);
        ASSERT_TRUE(loaded.is_err()) << c.message;
        const Diagnostic& d = only_error(loaded.error());
        EXPECT_EQ(d.message.view(), c.message);
        // This is an ASSERT so that hints[0] below is not read from an empty list.
        ASSERT_EQ(d.hints.size(), c.network_hint ? 1u : 0u) << c.message;
        if (c.network_hint) {
            EXPECT_EQ(d.hints[0].text.view(), "network access is not supported");
        }
    }
}

// Inside memoised work the read is recorded: a cached result is reused while
// the file's bytes stay the same, and recomputed once they change.
TEST_F(DataSourceTest, TheReadIsTrackedForMemoisation) {
    // With memoisation off the second load would run again, and the count of one expected below
    // would not hold.
    if (!platform_memo::enabled()) GTEST_SKIP() << "memoisation is off";
    static platform_memo::Memo<std::string> memo("data_source_test");
    int runs = 0;
    auto load = [&] {
        // The key names the task and says nothing of the file's content, so a changed file can be
        // noticed only through the recorded read.
        return memo.call(
            platform_memo::hash_key(std::string_view("load a.json")),
            [&](const morla_library::engine::TrackedWorld& w) {
                ++runs;
                // The load uses w, the world handed in by the memo, and not the fixture's tracked,
                // so that the read belongs to the memoised call.
                auto loaded =
                    load_source_bytes(DataInput(morla_library::foundations::Str("data/a.json")), arg, w);
                return loaded.is_ok() ? text_of(loaded.value().data) : std::string("error");
            },
            tracked);
    };
    EXPECT_EQ(load(), "{\n  \"a\": 1,\n}\n");
    EXPECT_EQ(load(), "{\n  \"a\": 1,\n}\n");
    // Two equal results alone would not prove reuse; the counter shows that the second call did
    // not run the closure.
    EXPECT_EQ(runs, 1);

    // The id and the memo key stay the same and only the bytes behind them change, which must be
    // enough to force a second run.
    world.files.at(json.raw()) = bytes_of("[1]");
    EXPECT_EQ(load(), "[1]");
    EXPECT_EQ(runs, 2);
}

// ---- placing decode failures ---------------------------------------------

class LoadErrorTest : public DataSourceTest {
protected:
    // The bytes come from the parameter and not from the world, so a test can pair a file id with
    // whatever content it needs.
    LoadedData from_file(PathId id, std::string_view data) { return LoadedData{arg, id, bytes_of(data)}; }
    LoadedData inline_data(std::string_view data) { return LoadedData{arg, std::nullopt, bytes_of(data)}; }

    // A span placed in a file stores its start as an offset, with the end kept beside it. The
    // is_offset check tells it from a numbered span such as arg.
    static void expect_offset(const Diagnostic& d, PathId file, std::uint64_t start, std::uint64_t end) {
        EXPECT_EQ(d.span.span, morla_syntax::span::span_from_offset(file, start));
        EXPECT_TRUE(d.span.span.is_offset());
        EXPECT_EQ(d.span.end_offset(), end);
    }
};

TEST_F(LoadErrorTest, RangeInAProjectTextFileIsPlacedInThatFile) {
    const LoadedData loaded = from_file(json, "{\n  \"a\": 1,\n}\n");
    for (ErrorPosition p : {ErrorPosition::range(4, 7), ErrorPosition::both(4, 7, 1, 2)}) {
        const Diagnostic d = load_error_at_position(loaded, p, "failed to parse JSON (trailing comma)");
        expect_offset(d, json, 4, 7);
        // The message gets no "at line:column" because the span already shows the place.
        EXPECT_EQ(d.message.view(), "failed to parse JSON (trailing comma)");
        EXPECT_TRUE(d.hints.empty());
        EXPECT_TRUE(d.trace.empty());
    }
}

TEST_F(LoadErrorTest, InlineBytesWriteTheLineAndColumnIntoTheMessage) {
    const LoadedData loaded = inline_data("ab\ncd\u00e9f\n");
    struct Case {
        ErrorPosition position;
        const char* message;
    };
    const Case cases[] = {
        {ErrorPosition::range(4, 5), "bad (boom at 2:2)"},
        {ErrorPosition::range(7, 8), "bad (boom at 2:4)"},  // after the two-byte é
        {ErrorPosition::range(6, 7), "bad (boom)"},         // inside é: no column
        {ErrorPosition::range(99, 99), "bad (boom)"},       // past the text
        {ErrorPosition::line_column(8, 0), "bad (boom at 9:1)"},
        {ErrorPosition::both(0, 1, 0, 0), "bad (boom at 1:1)"},
        {ErrorPosition::nowhere(), "bad (boom)"},
    };
    for (const Case& c : cases) {
        const Diagnostic d = load_error_at_position(loaded, c.position, "bad (boom)");
        EXPECT_EQ(d.message.view(), c.message);
        EXPECT_EQ(d.span.span, arg);
        EXPECT_EQ(d.span.companion, 0u);
    }
}

TEST_F(LoadErrorTest, LineAndColumnInAFileBecomeAnEmptySpanWhenTheyExist) {
    const std::string_view text = "ab\r\ncd\nef";  // lines start at 0, 4 and 7
    const LoadedData loaded = from_file(json, text);
    struct Case {
        std::uint32_t line, column;
        std::uint64_t offset;
    };
    const Case usable[] = {{0, 0, 0}, {0, 1, 1}, {1, 2, 6}, {0, 4, 4} /* just past the CR LF */, {2, 2, 9}};
    for (const Case& c : usable) {
        const Diagnostic d =
            load_error_at_position(loaded, ErrorPosition::line_column(c.line, c.column), "x (y)");
        // Start and end are equal, because a line and column give a point and no length.
        expect_offset(d, json, c.offset, c.offset);
        EXPECT_EQ(d.message.view(), "x (y)");
    }

    // A column beyond the line, or a line past the last, marks the whole file.
    const Diagnostic beyond = load_error_at_position(loaded, ErrorPosition::line_column(1, 4), "x (y)");
    expect_offset(beyond, json, 0, text.size());
    EXPECT_EQ(beyond.message.view(), "x (y at 2:5)");
    const Diagnostic past = load_error_at_position(loaded, ErrorPosition::line_column(7, 3), "x (y)");
    expect_offset(past, json, 0, text.size());
    EXPECT_EQ(past.message.view(), "x (y at 8:4)");

    // Without a position the whole file is marked, and there is nothing to add to the message.
    const Diagnostic nowhere = load_error_at_position(loaded, ErrorPosition::nowhere(), "x (y)");
    expect_offset(nowhere, json, 0, text.size());
    EXPECT_EQ(nowhere.message.view(), "x (y)");
}

TEST_F(LoadErrorTest, DataThatIsNotTextNamesTheFile) {
    const std::string_view data = "a\n\xFF\xFEz";
    const PathId bin = intern(project_path("/data/x.bin"));
    const PathId pkg = intern(package_path("/data/x.bin"));
    struct Case {
        std::optional<PathId> file;
        ErrorPosition position;
        const char* message;
    };
    const Case cases[] = {
        {bin, ErrorPosition::range(2, 4), "failed (bad in data/x.bin:2:1)"},
        {bin, ErrorPosition::range(4, 5), "failed (bad in data/x.bin:2:3)"},
        {bin, ErrorPosition::line_column(4, 6), "failed (bad in data/x.bin:5:7)"},
        {bin, ErrorPosition::range(50, 51), "failed (bad in data/x.bin)"},  // past the end
        {bin, ErrorPosition::nowhere(), "failed (bad in data/x.bin)"},
        {pkg, ErrorPosition::range(2, 4), "failed (bad in @preview/pkg:1.2.3/data/x.bin:2:1)"},
        {std::nullopt, ErrorPosition::range(2, 4), "failed (bad at 2:1)"},
        {std::nullopt, ErrorPosition::nowhere(), "failed (bad)"},
    };
    for (const Case& c : cases) {
        const LoadedData loaded{arg, c.file, bytes_of(data)};
        // Placed through the text path, which falls back for invalid UTF-8.
        const Diagnostic d = load_error_at_position(loaded, c.position, "failed (bad)");
        EXPECT_EQ(d.message.view(), c.message);
        EXPECT_EQ(d.span.span, arg);
        EXPECT_EQ(d.span.companion, 0u);
        // The direct route must word the failure exactly as the fallback does.
        EXPECT_EQ(load_error_in_file(loaded, c.position, "failed (bad)").message, d.message);
    }
}

TEST(XmlLoadError, BuildsTheMessageAndAZeroBasedPosition) {
    struct Case {
        XmlParseError error;
        const char* message;
        std::uint32_t line, column;
    };
    using K = XmlParseError::Kind;
    // The parser counts lines and columns from one and the position counts from zero, so 3:7
    // becomes 2, 6. A zero stays zero instead of wrapping around: 2:0 gives column 0, and 0:0
    // gives 0, 0. For a wrong closing tag the expected name is stored first and the found one
    // second.
    const Case cases[] = {
        {{K::UnexpectedCloseTag, "a", "b", {}, {}, 3, 7},
         "failed to parse XML (found closing tag 'b' instead of 'a')",
         2,
         6},
        {{K::UnknownEntity, {}, {}, "nbsp", {}, 1, 1}, "failed to parse XML (unknown entity 'nbsp')", 0, 0},
        {{K::DuplicateAttribute, {}, {}, "id", {}, 2, 0},
         "failed to parse XML (duplicate attribute 'id')",
         1,
         0},
        {{K::NoRootNode, {}, {}, {}, {}, 0, 0}, "failed to parse XML (missing root node)", 0, 0},
        {{K::Other, {}, {}, {}, "unclosed token", 9, 4}, "failed to parse XML (unclosed token)", 8, 3},
    };
    for (const Case& c : cases) {
        const DataError e = xml_load_error("XML", c.error);
        EXPECT_EQ(e.message.view(), c.message);
        EXPECT_EQ(e.position, ErrorPosition::line_column(c.line, c.column));
    }
}

TEST(LinesOfBytes, IndexesTextAndRefusesInvalidUtf8) {
    auto ok = lines_of_bytes(bytes_of("a\nb\u00e9\n"));
    ASSERT_TRUE(ok.is_ok());
    EXPECT_EQ(ok.value()->text(), "a\nb\u00e9\n");
    // The lines start at bytes 0, 2 and 6; é takes two bytes, and the final newline opens an empty
    // third line.
    EXPECT_EQ(ok.value()->starts().size(), 3u);
    // Equal data loaded again shares the indexed text.
    auto again = lines_of_bytes(bytes_of("a\nb\u00e9\n"));
    ASSERT_TRUE(again.is_ok());
    // Sharing comes from memoisation, so it cannot be expected when that is off.
    if (platform_memo::enabled()) {
        EXPECT_TRUE(again.value().ptr_eq(ok.value()));
    }

    // C3 announces a two-byte character but "(" cannot continue it, so the text is valid up to
    // offset 2, where the sequence starts, and not up to the "(".
    auto bad = lines_of_bytes(bytes_of("ab\xC3(x"));
    ASSERT_TRUE(bad.is_err());
    EXPECT_EQ(bad.error().valid_up_to, 2u);
}

TEST(FileErrorText, ShowsEveryKind) {
    using K = FileError::Kind;
    struct Case {
        FileError error;
        const char* text;
    };
    // Package errors bring their complete text and are shown unchanged, while the text of Other
    // goes into parentheses, which disappear when it is empty.
    const Case cases[] = {
        {{K::NotFound, "data/a.json"}, "file not found (searched at data/a.json)"},
        {{K::AccessDenied, {}}, "failed to load file (access denied)"},
        {{K::IsDirectory, {}}, "failed to load file (is a directory)"},
        {{K::NotSource, {}}, "not a Morla source file"},
        {{K::InvalidUtf8, {}}, "file is not valid UTF-8"},
        {{K::InvalidComponent, "C:"}, "failed to load file (path contains invalid component `C:`)"},
        {{K::Package, "package not found (searched for @preview/x:1.0.0)"},
         "package not found (searched for @preview/x:1.0.0)"},
        {{K::Other, "disk on fire"}, "failed to load file (disk on fire)"},
        {{K::Other, {}}, "failed to load file"},
    };
    for (const Case& c : cases) EXPECT_EQ(morla_library::world::file_error_text(c.error).view(), c.text);
}

}  // namespace
