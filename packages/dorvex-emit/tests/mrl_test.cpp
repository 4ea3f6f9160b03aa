// Fragments, literals, numbers, calls, dictionaries and arrays.
#include <gtest/gtest.h>

#include "dorvex_emit/mrl/fragment.hpp"
#include "dorvex_emit/mrl/label.hpp"
#include "dorvex_emit/mrl/write.hpp"

using namespace dorvex_emit::mrl;

namespace {

// The span is a half-open byte range in the fragment's own text, while the plain range is empty
// and sits at the ordinal. Giving the two different values lets a test see which of them an append
// has moved.
Mark mark(std::uint64_t a, std::uint64_t b, std::uint64_t ordinal) {
    return Mark{"x^2", "#dvx-math-src(\"x^2\")", {a, b}, {ordinal, ordinal}};
}

// The calls are five bytes long with one space between them, hence the spans 0 to 5 and 6 to 11.
// Tests cut the text at a moved span to see whether it still finds its call.
Fragment with_two_marks() {
    Fragment f;
    f.text = "#m(1) #m(2)";
    f.marks = {mark(0, 5, 0), mark(6, 11, 1)};
    return f;
}

}  // namespace

TEST(Fragment, AppendMovesSpansNotPlain) {
    // Ten bytes are already in place, so the spans move by 10: 0 to 5 becomes 10 to 15, and 6 to
    // 11 becomes 16 to 21. The plain ranges must not move with them, since they do not count
    // positions in this text.
    Fragment dest{"0123456789", {}};
    const Fragment src = with_two_marks();
    append_fragment(dest, src);
    ASSERT_EQ(dest.marks.size(), 2u);
    EXPECT_EQ(dest.marks[0].span, (Range{10, 15}));
    EXPECT_EQ(dest.marks[1].span, (Range{16, 21}));
    EXPECT_EQ(dest.marks[1].plain, (Range{1, 1}));
    EXPECT_EQ(dest.text.substr(dest.marks[1].span.start, 5), "#m(2)");
    // The lent source is intact.
    EXPECT_EQ(src.marks[0].span, (Range{0, 5}));
    // The append that borrows its source must copy the strings; moving them out would leave this
    // one empty.
    EXPECT_EQ(src.marks[0].tex, "x^2");

    Fragment owned{"ab", {}};
    // The owning variant may take the strings over, but it must shift the spans in the same way,
    // here by the two bytes of "ab".
    append_fragment_owned(owned, with_two_marks());
    EXPECT_EQ(owned.marks[0].span, (Range{2, 7}));
    EXPECT_EQ(owned.marks[1].fallback, "#dvx-math-src(\"x^2\")");

    std::string text = "abc";
    std::vector<Mark> marks = {mark(0, 1, 7)};
    // Works on a text and a list of marks held apart. The shift is the length of the text before
    // the append, 3, and the mark that was there already keeps its span.
    append_fragment_parts(text, marks, with_two_marks());
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[1].span, (Range{3, 8}));
    EXPECT_EQ(marks[0].span, (Range{0, 1}));
}

TEST(Fragment, AppendEmptyAndOntoEmpty) {
    Fragment dest = with_two_marks();
    // An empty source must change nothing, and further down an empty destination must shift the
    // spans by 0.
    append_fragment(dest, Fragment{});
    EXPECT_EQ(dest.text, "#m(1) #m(2)");
    EXPECT_EQ(dest.marks.size(), 2u);
    Fragment empty;
    append_fragment_owned(empty, with_two_marks());
    EXPECT_EQ(empty.marks[0].span, (Range{0, 5}));
    EXPECT_EQ(empty.marks[1].span, (Range{6, 11}));
}

TEST(Fragment, EndBlock) {
    // Tops the text up to two line feeds rather than adding two, so calling it again changes
    // nothing. Empty text stays empty, which keeps a blank block from opening a document.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"a", "a\n\n"}, {"a\n", "a\n\n"}, {"a\n\n", "a\n\n"}, {"\n", "\n\n"}};
    for (const auto& [in, want] : cases) {
        Fragment f{in, {}};
        end_block(f);
        EXPECT_EQ(f.text, want) << in;
    }
}

TEST(Fragment, EndPlainLine) {
    const std::string closer = "\xEF\xB7\x92";
    struct Case {
        std::string plain, pending, want;
    };
    // Closers at the end are looked through when deciding whether the line has ended: with a line
    // feed just before them nothing is added, otherwise one goes after them. A pending note gets a
    // line of its own, and no blank line comes before it when the plain text is empty.
    const Case cases[] = {
        {"", "", ""},
        {"a" + closer, "", "a" + closer + "\n"},
        {"a\n" + closer + closer, "", "a\n" + closer + closer},
        {closer, "", closer + "\n"},
        {"a", "note", "a\nnote\n"},
        {"", "note", "note\n"},
    };
    for (const Case& c : cases) {
        // Copies, because the call changes both strings in place. It must also empty the pending
        // text, or the same note would be written again at the next line end.
        std::string plain = c.plain, pending = c.pending;
        end_plain_line(plain, pending);
        EXPECT_EQ(plain, c.want);
        EXPECT_TRUE(pending.empty());
    }
}

TEST(Literal, Escapes) {
    const std::pair<std::string, std::string> cases[] = {
        {"", R"("")"},
        {"say \"hi\" \\ \t", R"("say \"hi\" \\ \u{9}")"},
        {"line\nfeed", R"("line\u{a}feed")"},
        {"\x7f", R"("\u{7f}")"},
        {std::string("\0", 1), R"("\u{0}")"},
        {"\xC2\x85", R"("\u{85}")"},
        {"\xC2\x9F"
         "x",
         R"("\u{9f}x")"},
        {"nbsp\xC2\xA0 ls\xE2\x80\xA8 \xC2\xA9", "\"nbsp\xC2\xA0 ls\xE2\x80\xA8 \xC2\xA9\""},
        {"# $ * _ < [ ] @", R"("# $ * _ < [ ] @")"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(write_str_literal(in), want);
}

TEST(Literal, EscapesAtEveryOffsetOfLongTexts) {
    // Every kind of byte that needs a look, at every offset across the
    // sixteen-byte steps of the scan.
    const std::pair<std::string, std::string> kinds[] = {
        {"\"", "\\\""},      {"\\", "\\\\"},          {"\x01", "\\u{1}"},       {"\x1f", "\\u{1f}"},
        {"\x7f", "\\u{7f}"}, {"\xC2\x80", "\\u{80}"}, {"\xC2\xA0", "\xC2\xA0"}, {" ", " "},
    };
    for (const auto& [raw, escaped] : kinds) {
        // Forty offsets cover every position of a sixteen-byte step at least twice. At offset 15 a
        // two-byte character is split, its first byte ending one step and its second starting the
        // next, so a scan that looks at steps in isolation would miss it.
        for (std::size_t at = 0; at < 40; ++at) {
            const std::string text = std::string(at, 'a') + raw + std::string(40 - at, 'b');
            const std::string want = "\"" + std::string(at, 'a') + escaped + std::string(40 - at, 'b') + "\"";
            ASSERT_EQ(write_str_literal(text), want) << at;
        }
    }
}

TEST(Literal, WriteText) {
    Fragment f;
    // Empty text writes nothing at all, not an empty literal.
    write_text(f, "");
    EXPECT_EQ(f.text, "");
    write_text(f, "a\"b");
    EXPECT_EQ(f.text, R"(#"a\"b")");
}

TEST(Number, ThreeDecimals) {
    // Trailing zeros are dropped, so 841.8897... rounds to 841.890 and is written 841.89. A value
    // that rounds to zero loses its sign, large values are written without an exponent, and
    // infinities and NaN become 0, so the output is a plain number in each case.
    const std::pair<double, std::string> cases[] = {
        {612, "612"},
        {11.5, "11.5"},
        {0.5, "0.5"},
        {841.8897637795277, "841.89"},
        {419.52755905511816, "419.528"},
        {595.2755905511812, "595.276"},
        {0.0004, "0"},
        {-0.0004, "0"},
        {-0.0, "0"},
        {-2.5, "-2.5"},
        {0.0005, "0.001"},  // 0.0005 is a little above the tie in binary
        {0.0625, "0.062"},  // an exact tie goes to the even digit
        {1e21, "1" + std::string(21, '0')},
        {std::numeric_limits<double>::infinity(), "0"},
        {-std::numeric_limits<double>::infinity(), "0"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
    };
    for (const auto& [x, want] : cases) EXPECT_EQ(write_number(x), want) << x;
    EXPECT_EQ(write_length(612), "612pt");
    EXPECT_EQ(write_int(-42), "-42");
    // The magnitude of this value does not fit in a signed 64-bit integer, so code that negates
    // first and then prints the digits would overflow.
    EXPECT_EQ(write_int(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

TEST(Label, Names) {
    EXPECT_TRUE(valid_label("a"));
    EXPECT_TRUE(valid_label("Sec-2_b"));
    EXPECT_TRUE(valid_label(std::string(200, 'x')));
    // A label starts with an ASCII letter, goes on with letters, digits, hyphens or underscores,
    // and is at most 200 bytes long: 200 passes above and 201 fails here.
    for (std::string bad : {std::string(), std::string("2a"), std::string("_a"), std::string("a b"),
                            std::string("a.b"), std::string("\xC3\xA9t\xC3\xA9"), std::string(201, 'x')}) {
        EXPECT_FALSE(valid_label(bad)) << bad;
    }
}

TEST(Links, Targets) {
    // Spaces around the target are trimmed but its case is kept, although the scheme is matched
    // without regard to case.
    EXPECT_EQ(link_target("  HTTPS://Example.org/A  ").value_or("-"), "HTTPS://Example.org/A");
    EXPECT_EQ(link_target("mailto:ann@example.org").value_or("-"), "mailto:ann@example.org");
    for (const char* bad :
         {"javascript:alert(1)", "file:///etc/passwd", "C:\\x", "1http://x", "example.org"}) {
        EXPECT_FALSE(link_target(bad)) << bad;
    }
    // Unlike link_target, this returns the scheme in lower case, so callers can compare it
    // directly.
    EXPECT_EQ(url_scheme(" Attachment:img.png").value_or("-"), "attachment");
    // A single letter before the colon is not taken as a scheme, which keeps Windows drive letters
    // such as C:\x from passing for links.
    EXPECT_FALSE(url_scheme("c:"));
}

TEST(Calls, ArgsDictArrayRaw) {
    // Arg holds pointers to these fragments, so they need names and must outlive the call that
    // reads them.
    const Fragment one = fragment_of("1"), two = fragment_of("\"b\"");
    Fragment f;
    // An empty name makes the argument positional, and any other name is written before the value
    // with a colon.
    const Arg args[] = {{"", &one}, {"name", &two}};
    write_call(f, "f", args);
    EXPECT_EQ(f.text, R"(#f(1, name: "b"))");
    Fragment g;
    write_args(g, {});
    EXPECT_EQ(g.text, "()");

    // An empty dictionary needs the colon, because () is how an empty array is written.
    EXPECT_EQ(write_dict({}).text, "(:)");
    DictEntry e[] = {{"k", fragment_of("1")}};
    EXPECT_EQ(write_dict(e).text, "(k: 1)");
    EXPECT_EQ(write_array({}).text, "()");
    Fragment el[] = {fragment_of("1")};
    // The comma after a single element is needed: (1) would be just a parenthesized value and not
    // an array.
    EXPECT_EQ(write_array(el).text, "(1, )");

    Fragment r;
    write_raw(r, "x", "", false);
    // An empty language and a false block flag are left out instead of being written as arguments.
    EXPECT_EQ(r.text, R"(#raw("x"))");
    Fragment r2;
    write_raw(r2, "x", "py", true);
    EXPECT_EQ(r2.text, R"(#raw("x", lang: "py", block: true))");
}

TEST(Calls, ValuesCarryMarks) {
    DictEntry e[] = {{"a", fragment_of("1")}, {"b", with_two_marks()}};
    const Fragment d = write_dict(e);
    ASSERT_EQ(d.marks.size(), 2u);
    // Slicing at the span shows that the shift counts everything written before the value:
    // brackets, keys and earlier entries.
    EXPECT_EQ(d.text.substr(d.marks[0].span.start, 5), "#m(1)");
    EXPECT_EQ(d.text.substr(d.marks[1].span.start, 5), "#m(2)");

    Fragment el[] = {fragment_of("x"), with_two_marks()};
    const Fragment a = write_array(el);
    EXPECT_EQ(a.text.substr(a.marks[1].span.start, 5), "#m(2)");

    const Fragment v = with_two_marks();
    // Starting from a text that is not empty adds a second part to the shift. The call's head
    // "#g(body: " is nine bytes after the two of "zz", so the first mark begins at 11.
    Fragment c{"zz", {}};
    const Arg args[] = {{"body", &v}};
    write_call(c, "g", args);
    EXPECT_EQ(c.text.substr(c.marks[0].span.start, 5), "#m(1)");
}

TEST(Calls, ContentCalls) {
    Fragment f;
    // The body's trailing line feeds are trimmed before the bracket closes, and the marks move by
    // the eight bytes of "#strong[", so the second one goes from 6 to 14.
    write_content_call(f, "strong", [](Fragment& inner) {
        append_fragment_owned(inner, with_two_marks());
        inner.text += "\n\n";
    });
    EXPECT_EQ(f.text, "#strong[#m(1) #m(2)]");
    EXPECT_EQ(f.text.substr(f.marks[1].span.start, 5), "#m(2)");

    Fragment l;
    const Fragment dest = literal_fragment("https://x.org");
    write_link_call(l, dest, [](Fragment& inner) { write_text(inner, "x"); });
    EXPECT_EQ(l.text, R"(#link("https://x.org")[#"x"])");

    Fragment list;
    // The flag picks enum over list, and the callback gets the index of the item it has to fill.
    // Line feeds at the end of an item are trimmed as in other content calls.
    write_list_call(list, true, 2, [](std::size_t i, Fragment& inner) {
        write_text(inner, i == 0 ? "a" : "b");
        inner.text += "\n";
    });
    EXPECT_EQ(list.text, R"(#enum([#"a"], [#"b"]))");
    Fragment none;
    write_list_call(none, false, 0, [](std::size_t, Fragment&) {});
    EXPECT_EQ(none.text, "#list()");

    Fragment fn;
    write_footnote_call(fn, [](Fragment& inner) { inner.text += "body\n\n"; });
    EXPECT_EQ(fn.text, "#footnote[body]");

    const Fragment p = literal_fragment("/inputs/1.png");
    const Arg args[] = {{"", &p}};
    Fragment img;
    // The brackets around the call make the image a content value, which can be passed on as an
    // argument.
    write_image_block(img, args);
    EXPECT_EQ(img.text, R"([#dvx-image("/inputs/1.png")])");
    EXPECT_EQ(write_nb_label(fragment_of("none"), literal_fragment("2")).text,
              R"([#dvx-nb-label(prompt: none, widest: "2")])");
}
