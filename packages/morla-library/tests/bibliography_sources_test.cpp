// Bibliography sources: formats by extension, the guess for inline bytes,
// merging, duplicate and empty keys, and where failures are placed.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "file_world.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/model/bibliography/sources.hpp"
#include "morla_utils/pico.hpp"

namespace {

using namespace morla_library::model::bibliography;
using morla_library::diag::Diagnostic;
using morla_library::diag::DiagnosticList;
using morla_library::loading::Bytes;
using morla_library::loading::DataInput;
using morla_library::loading::LoadedData;
using morla_library::loading::PathId;
using morla_library::loading::RootedPath;
using morla_library::loading::Span;
using morla_syntax::path::PathRoot;

// Paths are given from the project root with a leading slash. Both value() calls expect success,
// so only well-formed paths may be passed.
PathId intern(std::string_view p) {
    return morla_syntax::path::path_id_intern(
               RootedPath{PathRoot::project(), morla_syntax::path::vpath_new(p).value()})
        .value();
}
Bytes bytes_of(std::string_view s) { return Bytes(std::vector<std::uint8_t>(s.begin(), s.end())); }
morla_library::foundations::Label key(std::string_view k) { return morla_utils::pico::pico_intern(k); }

// The order of the members matters: the span is made from the main file's id, and the tracked
// world is built on the world before it. GoogleTest makes a new fixture for each test, so files do
// not carry over from one to the next.
class BibliographySources : public ::testing::Test {
protected:
    PathId main = intern("/main.mrl");
    // Stands for the place of the sources argument in the main file. Errors that belong to no
    // single source file are expected here.
    Span arg = morla_syntax::span::span_from_number(main, 100);
    test_world::FileWorld world;
    morla_library::engine::TrackedWorld tracked{world};

    // Adding a path again replaces its content under the same id. The id is returned for building
    // the spans expected in that file.
    PathId file(std::string_view path, std::string_view text) {
        const PathId id = intern(path);
        world.files[id.raw()] = bytes_of(text);
        return id;
    }

    // Decodes files by path or inline texts (given as "=text").
    morla_library::diag::SourceResult<morla_utils::Arc<Bibliography>> decode(
        std::initializer_list<std::string_view> sources) {
        // Paths are relative to the file of the argument's span: `a.yml` is found as `/a.yml`,
        // beside `/main.mrl`.
        std::vector<DataInput> inputs;
        for (std::string_view s : sources) {
            // The marker is cut off before the text is used, so a lone "=" gives empty bytes
            // rather than an empty path.
            if (s.starts_with("=")) {
                inputs.emplace_back(bytes_of(s.substr(1)));
            } else {
                inputs.emplace_back(morla_library::foundations::Str(s));
            }
        }
        // Loading and decoding are separate steps. A loading failure is handed on as it is, and
        // nothing is decoded.
        auto loaded = load_bibliography_sources(inputs, arg, tracked);
        if (loaded.is_err()) return morla_utils::err(std::move(loaded).error());
        return decode_bibliography(loaded.value());
    }

    // The returned reference points into the list, so the result that owns the list must outlive
    // its use.
    const Diagnostic& only_error(const DiagnosticList& list) {
        EXPECT_EQ(list.size(), 1u);
        return list[0];
    }
};

TEST_F(BibliographySources, FormatFollowsTheLowercasedExtension) {
    file("/a.yml", "a:\n  title: A\n");
    file("/b.YAML", "b:\n  title: B\n");
    file("/c.BIB", "@misc{c, title = {C}}");
    auto bib = decode({"a.yml", "b.YAML", "c.BIB"});
    ASSERT_TRUE(bib.is_ok());
    ASSERT_EQ(bib.value()->size(), 3u);
    // The entries keep the order of the sources, which the three index checks below rely on.
    const auto& entries = bib.value()->entries();
    EXPECT_EQ(entries[0].first, key("a"));
    EXPECT_EQ(entries[1].first, key("b"));
    EXPECT_EQ(entries[2].first, key("c"));
    ASSERT_NE(bib.value()->get(key("c")), nullptr);
    EXPECT_EQ(bib.value()->get(key("c"))->get(platform_csl::Variable::title)->text, "C");
    // An unknown key gives a null pointer, so callers have to test the result of get before using
    // it.
    EXPECT_EQ(bib.value()->get(key("d")), nullptr);
    EXPECT_TRUE(bib.value()->contains(key("a")));

    // Valid YAML under another extension, or none, is refused all the same.
    file("/refs.json", "a:\n  title: A\n");
    file("/refs", "a:\n  title: A\n");
    for (auto name : {"refs.json", "refs"}) {
        auto r = decode({name});
        ASSERT_TRUE(r.is_err()) << name;
        const Diagnostic& d = only_error(r.error());
        EXPECT_EQ(d.message.view(), "unknown bibliography format (must be .yaml/.yml or .bib)");
        // The format is refused at the argument, not inside the file, as the path is what has to
        // change.
        EXPECT_EQ(d.span.span, arg);
    }
}

TEST_F(BibliographySources, InlineBytesAreGuessed) {
    struct Case {
        const char* text;
        const char* result;  // the keys, or the message
    };
    // With both readers failing, the text decides whose error is shown. `@misc{a, title = {x}` has
    // two opening braces and no colon, so BibLaTeX speaks, at column 21, just past its 20
    // characters. The text with the URL has two opening braces and three colons, so YAML speaks.
    // The empty text is no error and has no entries.
    const Case cases[] = {
        // YAML first, even when the text would also read as BibLaTeX.
        {"k: {note: '@misc{b}'}", "k"},
        {"@misc{b, title = {B}}", "b"},
        // BibLaTeX reads this as nothing: the YAML error stands.
        {"a: [", "failed to parse YAML (end of sequence flow not found at 1:5)"},
        // Broken BibLaTeX: more braces than colons, its error; more colons, YAML's.
        {"@misc{a, title = {x}", "failed to parse BibLaTeX (unexpected end of file at 1:21)"},
        {"@misc{a, url = {http://x:y:z}", "failed to parse YAML (unknown token at 1:1)"},
        {"", ""},
    };
    for (const Case& c : cases) {
        auto r = decode({std::string("=") + c.text});
        std::string got;
        if (r.is_ok()) {
            // The keys are joined with single spaces, so one string can be compared whether the
            // case expects keys or a message.
            for (const auto& [k, e] : r.value()->entries()) got += (got.empty() ? "" : " ") + e.key;
        } else {
            got = std::string(only_error(r.error()).message.view());
            EXPECT_EQ(r.error()[0].span.span, arg) << c.text;
        }
        EXPECT_EQ(got, c.result) << c.text;
    }
}

// Reader errors point into the source file by byte offset. In the YAML text the first line takes 3
// bytes and the second 11, and two spaces follow, so `bogus` starts at 3 + 11 + 2 = 16.
TEST_F(BibliographySources, ReaderErrorsArePlacedInTheirFile) {
    const PathId yaml = file("/refs.yaml", "a:\n  title: A\n  bogus: 1\n");
    const PathId bib = file("/refs.bib", "@misc{a,\n  title = {A}\n  note = {B}}\n");
    auto y = decode({"refs.yaml"});
    ASSERT_TRUE(y.is_err());
    EXPECT_EQ(only_error(y.error()).message.view(), "failed to parse YAML (unknown field `bogus`)");
    EXPECT_EQ(y.error()[0].span.span, morla_syntax::span::span_from_offset(yaml, 16));
    auto b = decode({"refs.bib"});
    ASSERT_TRUE(b.is_err());
    EXPECT_EQ(only_error(b.error()).message.view(),
              "failed to parse BibLaTeX (expected a comma or the end of the entry)");
    // The comma is missing after `{A}`, but the error lies where the reader notices it, at `note`:
    // 9 + 14 + 2 = 25. The span covers one byte, hence the end at 26.
    EXPECT_EQ(b.error()[0].span.span, morla_syntax::span::span_from_offset(bib, 25));
    EXPECT_EQ(b.error()[0].span.end_offset(), 26u);

    const PathId bad = intern("/bad.bib");
    // The byte 0xFF cannot occur in UTF-8. It is the third byte of the first line, which the
    // message gives as 1:3.
    world.files[bad.raw()] = Bytes(std::vector<std::uint8_t>{'@', 'm', 0xFF, '{'});
    auto u = decode({"bad.bib"});
    ASSERT_TRUE(u.is_err());
    EXPECT_EQ(only_error(u.error()).message.view(),
              "failed to convert to string (file is not valid UTF-8 in bad.bib:1:3)");
}

TEST_F(BibliographySources, DuplicateAndEmptyKeys) {
    file("/one.bib", "@misc{a}\n@misc{b}");
    file("/two.yaml", "b: {}\nc: {}\n");
    file("/three.bib", "@misc{a}\n@misc{b}\n@misc{b}");
    struct Case {
        std::initializer_list<std::string_view> sources;
        const char* message;
    };
    const Case cases[] = {
        {{"one.bib", "two.yaml"}, "duplicate bibliography keys: b"},
        {{"one.bib", "three.bib"}, "duplicate bibliography keys: a, b, b"},
        {{"three.bib", "two.yaml"}, "duplicate bibliography keys: b, b"},
        {{"one.bib", "=@misc{, title = {x}}"}, "bibliography contains entry with empty key"},
        {{"=x: {}\n'': {}"}, "bibliography contains entry with empty key"},
    };
    for (const Case& c : cases) {
        auto r = decode(c.sources);
        ASSERT_TRUE(r.is_err()) << c.message;
        EXPECT_EQ(only_error(r.error()).message.view(), c.message);
        // Duplicate and empty keys are reported at the argument, even when the key stands in a
        // file.
        EXPECT_EQ(r.error()[0].span.span, arg);
    }
    // A missing file fails as loading does, before anything is read.
    auto missing = decode({"one.bib", "nowhere.bib"});
    ASSERT_TRUE(missing.is_err());
    EXPECT_EQ(missing.error()[0].span.span, arg);
}

TEST_F(BibliographySources, EmptySourcesAndSharing) {
    auto empty = decode({});
    ASSERT_TRUE(empty.is_ok());
    EXPECT_EQ(empty.value()->size(), 0u);

    file("/refs.bib", "@misc{a, title = {A}}");
    auto first = decode({"refs.bib"});
    auto again = decode({"refs.bib"});
    ASSERT_TRUE(first.is_ok() && again.is_ok());
    // The second decoding is the cached value itself.
    EXPECT_TRUE(first.value().ptr_eq(again.value()));
    // Equality by value is checked apart from the shared pointer, since the comparisons further
    // down rely on it.
    EXPECT_EQ(*first.value(), *again.value());

    // Another span or another content is another bibliography.
    const Span other = morla_syntax::span::span_from_number(main, 200);
    auto loaded =
        load_bibliography_sources({DataInput(morla_library::foundations::Str("refs.bib"))}, other, tracked);
    ASSERT_TRUE(loaded.is_ok());
    auto elsewhere = decode_bibliography(loaded.value());
    ASSERT_TRUE(elsewhere.is_ok());
    EXPECT_FALSE(*elsewhere.value() == *first.value());
    // The same path and span with new content: the cached value must not be returned, or the title
    // would still be the old one.
    file("/refs.bib", "@misc{a, title = {Changed}}");
    auto changed = decode({"refs.bib"});
    ASSERT_TRUE(changed.is_ok());
    EXPECT_NE(changed.value()->identity(), first.value()->identity());
    EXPECT_EQ(changed.value()->get(key("a"))->get(platform_csl::Variable::title)->text, "Changed");
}

}  // namespace
