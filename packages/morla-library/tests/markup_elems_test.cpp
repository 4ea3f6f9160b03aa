// The elements of markup: space, line break, smart quote, raw text,
// paragraphs, strong and emphasis, links, references, list and term items.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "element_test_support.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/content/label.hpp"
#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_library/model/asset.hpp"
#include "morla_library/model/divider.hpp"
#include "morla_library/model/emph.hpp"
#include "morla_library/model/link.hpp"
#include "morla_library/model/list.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/model/reference.hpp"
#include "morla_library/model/strong.hpp"
#include "morla_library/model/terms.hpp"
#include "morla_library/text/linebreak.hpp"
#include "morla_library/text/raw.hpp"
#include "morla_library/text/smartquote_elem.hpp"
#include "morla_library/text/space.hpp"
#include "morla_library/text/text.hpp"
#include "morla_syntax/path.hpp"
#include "morla_syntax/source.hpp"
#include "native_test_support.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace content = fnd::content;
namespace text = morla_library::text;
namespace model = morla_library::model;
using content::Content;
using content::element_of;
using content::ElementRecord;
using fnd::Value;
using fnd::styles::StyleChain;
using fnd::styles::Styles;
using native_test::ArgsBuilder;
using native_test::Arr;
using native_test::B;
using native_test::I;
using native_test::repr;
using native_test::S;

// Serves the files it was given; every other path is missing.
class FileWorld final : public morla_library::world::World {
public:
    // Keyed by `PathId::raw()`, not by path text, so a test has to intern a path first and store
    // the file under that id. Lookup then works because interning the same path again gives the
    // same id.
    std::map<std::uint16_t, fnd::Bytes> files;

    // Fails for each id, even one listed in `files`: that map only feeds `file`, so tests here can
    // load data such as syntaxes and themes but no source module.
    morla_utils::Result<morla_syntax::Source, morla_library::world::FileError> source(
        morla_syntax::path::PathId) const override {
        return morla_utils::err(
            morla_library::world::FileError{morla_library::world::FileError::Kind::NotSource, {}});
    }
    // A hit returns a copy of the stored `Bytes` handle, and the map stays unchanged. A miss
    // resolves the id back to its path and drops the leading slash, which is why the raw theme
    // test expects `searched at missing.tmTheme` and not `/missing.tmTheme`.
    morla_utils::Result<fnd::Bytes, morla_library::world::FileError> file(
        morla_syntax::path::PathId id) const override {
        auto it = files.find(id.raw());
        if (it != files.end()) return it->second;
        const auto& p = morla_syntax::path::path_id_resolve(id);
        return morla_utils::err(morla_library::world::FileError{
            morla_library::world::FileError::Kind::NotFound,
            morla_utils::CompactStr(morla_syntax::path::vpath_without_slash(p.path))});
    }
    std::optional<fnd::Datetime> today(std::optional<fnd::Duration>) const override { return std::nullopt; }
};

// Turns a project path into the id that `FileWorld` and `ArgsBuilder` use. Both `value()` calls
// take success for granted, so pass only well-formed project paths, such as `/main.mrl`; a bad
// path is not reported as a normal test failure.
morla_syntax::path::PathId intern(std::string_view path) {
    return morla_syntax::path::path_id_intern(
               morla_syntax::path::RootedPath{morla_syntax::path::PathRoot::project(),
                                              morla_syntax::path::vpath_new(path).value()})
        .value();
}

using element_test::built;
using element_test::call;
using element_test::error_of;
using element_test::field;
using element_test::set_rule;
using element_test::TestEngine;

// Collects the plain text of a content tree by letting the traversal append to one string. The
// result is unquoted and unescaped, unlike what `field` gives: a raw element holding two lines
// yields a real newline here and `\n` there.
std::string plain(const Content& c) {
    std::string out;
    content::content_traverse(c, out);
    return out;
}

// An alignment travels as a dynamic value, so the cast in the element has to unwrap it. The raw
// `align` case relies on this to get as far as the check that refuses `top`.
Value align(morla_library::layout::Alignment a) { return fnd::value_from_dynamic(a); }

// Copies the characters one by one without looking at the encoding, so invalid UTF-8 such as
// `a\xff` reaches the element under test unchanged. The length comes from the view, so a literal
// ends at its first zero byte.
Value bytes(std::string_view s) {
    return Value::from_bytes(fnd::Bytes(std::vector<std::uint8_t>(s.begin(), s.end())));
}

// ---- records ----------------------------------------------------------------------------

TEST(MarkupElems, FieldNamesMapToTheirIndices) {
    // `elem` is a reference, so the table depends on `element_of` handing out records that outlive
    // it. An empty `index` means that the lookup must find no field of that name.
    struct Case {
        const ElementRecord& elem;
        std::string_view name;
        std::optional<std::uint8_t> index;
    };
    // Names are matched in their hyphenated spelling: `tab-size` gives 6, while `tab_size` gives
    // nothing. The numbers are positions in the record's field list, and set rules store the same
    // numbers in their properties, so inserting or reordering fields in an element changes the
    // results here and in the set-rule tests below.
    const std::vector<Case> cases = {
        {element_of<text::LinebreakElem>(), "justify", 0},
        {element_of<text::SpaceElem>(), "body", std::nullopt},
        {element_of<text::smartquote::SmartQuoteElem>(), "double", 0},
        {element_of<text::smartquote::SmartQuoteElem>(), "quotes", 3},
        {element_of<text::RawElem>(), "tab-size", 6},
        {element_of<text::RawElem>(), "tab_size", std::nullopt},
        {element_of<text::RawElem>(), "lines", 7},
        {element_of<text::RawLine>(), "body", 3},
        {element_of<model::par::ParElem>(), "hanging-indent", 6},
        {element_of<model::par::ParElem>(), "body", 7},
        {element_of<model::par::ParbreakElem>(), "body", std::nullopt},
        {element_of<model::strong::StrongElem>(), "delta", 0},
        {element_of<model::emph::EmphElem>(), "body", 0},
        {element_of<model::link::LinkElem>(), "body", 1},
        {element_of<model::link::LinkElem>(), "current", std::nullopt},
        {element_of<model::reference::RefElem>(), "element", 4},
        {element_of<model::list::ListItem>(), "body", 0},
        {element_of<model::terms::TermItem>(), "description", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.elem.field_index(c.name), c.index) << c.elem.name << "." << c.name;

    // The record is also read directly. `keywords` has its size asserted before index 1 is used,
    // so a shorter list ends the test rather than reading past the end.
    const ElementRecord& strong = element_of<model::strong::StrongElem>();
    EXPECT_EQ(strong.title, "Strong Emphasis");
    ASSERT_EQ(strong.keywords.size(), 2u);
    EXPECT_EQ(strong.keywords[1], "weight");
    // Qualified names use the member's spelling, with the type in front and underscores kept: the
    // field that users write as `justification-limits` is `ParElem::justification_limits`. Index 4
    // agrees with the lookup of `element` in the table above.
    EXPECT_EQ(element_of<model::reference::RefElem>().fields[4].qualified_name, "RefElem::element");
    EXPECT_TRUE(element_of<model::reference::RefElem>().fields[3].synthesized);
    EXPECT_EQ(element_of<model::par::ParElem>().fields[3].qualified_name, "ParElem::justification_limits");
    // Locatable where the Parts say so.
    EXPECT_NE(strong.capability_of<content::Locatable>(), nullptr);
    EXPECT_NE(element_of<model::link::LinkElem>().capability_of<content::Locatable>(), nullptr);
    // `capability_of` returns a null pointer for a capability the element lacks, so callers have
    // to test the result before using it. List items are the negative case here.
    EXPECT_EQ(element_of<model::list::ListItem>().capability_of<content::Locatable>(), nullptr);
}

// Checks two kinds of sameness. `ptr_eq` demands that repeated calls return the very same node,
// while `content_equals` compares by value, so a space built through the constructor equals the
// shared one without having to be that node.
TEST(MarkupElems, SharedInstancesAreShared) {
    EXPECT_TRUE(text::space_content().ptr_eq(text::space_content()));
    EXPECT_TRUE(text::linebreak_content().ptr_eq(text::linebreak_content()));
    EXPECT_TRUE(model::par::parbreak_content().ptr_eq(model::par::parbreak_content()));
    EXPECT_TRUE(content::content_equals(text::space_content(), built(element_of<text::SpaceElem>(), {})));

    // The two text forms differ: the repr wraps the space in brackets, as markup content is
    // written, while the traversal yields the bare character.
    EXPECT_EQ(std::string(content::content_repr(text::space_content()).view()), "[ ]");
    EXPECT_EQ(plain(text::space_content()), " ");
    // The markup line break follows the set rules for `justify`.
    const Content lb = text::linebreak_content();
    // `field` without a chain reads only what the element itself carries, hence `(unset)`. With a
    // chain it resolves the value: a matching set rule first, then the field's default. The shared
    // line break must leave `justify` unset, since a value of its own would win over the set rule
    // tested next.
    EXPECT_EQ(field(lb, "justify"), "(unset)");
    auto justified = set_rule(element_of<text::LinebreakElem>(), ArgsBuilder().named("justify", B(true)));
    ASSERT_TRUE(justified.is_ok());
    StyleChain chain(justified.value(), nullptr);
    EXPECT_EQ(field(lb, "justify", &chain), "true");
    // An empty chain holds no rules, so the lookup ends at the default, `false`. Comparing this
    // with the `(unset)` above shows that the default is filled in on lookup and not stored in the
    // element.
    StyleChain none;
    EXPECT_EQ(field(lb, "justify", &none), "false");
}

// ---- construction errors -----------------------------------------------------------------

TEST(MarkupElems, ConstructionErrors) {
    // `what` is printed when a case fails, as several cases share one message. `message` is
    // compared in full, so a change in wording, quoting or plural form breaks the case.
    struct Case {
        std::string_view what;
        const ElementRecord& elem;
        ArgsBuilder args;
        std::string_view message;
    };
    const std::string long_url = "https://" + std::string(7993, 'a');
    // The cases cover three stages: binding arguments (missing, left over, or passed by name
    // though positional), casting a value to the field's type, and checks on a value of the right
    // type. Positions in messages count from one: in `a\xff` the first byte is valid, so the error
    // sits at 1:2. Smart quote strings are counted in grapheme clusters, and the noun is plural
    // only above one: `3 characters`, but `0 character` and `1 quote`.
    const std::vector<Case> cases = {
        {"positional justify is left over", element_of<text::LinebreakElem>(), ArgsBuilder().pos(B(true)),
         "unexpected argument"},
        {"space takes nothing", element_of<text::SpaceElem>(), ArgsBuilder().named("x", I(1)),
         "unexpected argument: x"},
        {"strong without body", element_of<model::strong::StrongElem>(), ArgsBuilder().named("delta", I(1)),
         "missing argument: body"},
        {"strong delta not an int", element_of<model::strong::StrongElem>(),
         ArgsBuilder().named("delta", S("x")).pos(S("b")), "expected integer, found string"},
        {"emph body by name", element_of<model::emph::EmphElem>(), ArgsBuilder().named("body", S("b")),
         "the argument `body` is positional"},
        {"link without arguments", element_of<model::link::LinkElem>(), ArgsBuilder(),
         "missing argument: destination"},
        {"link to a label without body", element_of<model::link::LinkElem>(),
         ArgsBuilder().pos(Value::from_label(fnd::label::label_from_str("intro"))), "missing argument: body"},
        {"empty URL", element_of<model::link::LinkElem>(), ArgsBuilder().pos(S("")), "URL must not be empty"},
        {"URL of 8001 bytes", element_of<model::link::LinkElem>(), ArgsBuilder().pos(S(long_url + "a")),
         "URL is too long"},
        {"link to a number", element_of<model::link::LinkElem>(), ArgsBuilder().pos(I(1)),
         "expected string, dictionary, location, or label, found integer"},
        {"ref without target", element_of<model::reference::RefElem>(), ArgsBuilder(),
         "missing argument: target"},
        {"ref form", element_of<model::reference::RefElem>(),
         ArgsBuilder().pos(Value::from_label(fnd::label::label_from_str("a"))).named("form", S("pages")),
         "expected \"normal\" or \"page\""},
        {"term item without description", element_of<model::terms::TermItem>(), ArgsBuilder().pos(S("t")),
         "missing argument: description"},
        {"list item without body", element_of<model::list::ListItem>(), ArgsBuilder(),
         "missing argument: body"},
        {"raw without text", element_of<text::RawElem>(), ArgsBuilder().named("block", B(true)),
         "missing argument: text"},
        {"raw text by name", element_of<text::RawElem>(), ArgsBuilder().named("text", S("x")),
         "the argument `text` is positional"},
        {"raw text not a string", element_of<text::RawElem>(), ArgsBuilder().pos(I(1)),
         "expected string, found integer"},
        {"negative tab size", element_of<text::RawElem>(), ArgsBuilder().pos(S("x")).named("tab-size", I(-1)),
         "number must be at least zero"},
        {"raw align vertical", element_of<text::RawElem>(),
         ArgsBuilder().pos(S("x")).named("align", align(morla_library::layout::Alignment::vertical(
                                                      morla_library::layout::VAlignment::Top))),
         "expected `start`, `left`, `center`, `right`, or `end`, found top"},
        {"raw syntax not UTF-8", element_of<text::RawElem>(),
         ArgsBuilder().pos(S("x")).named("syntaxes",
                                         Arr({bytes("scope: s\ncontexts: {main: []}"), bytes("a\xff")})),
         "failed to convert to string (file is not valid UTF-8 at 1:2)"},
        {"raw theme of another type", element_of<text::RawElem>(),
         ArgsBuilder().pos(S("x")).named("theme", I(1)),
         "expected path, string, bytes, none, or auto, found integer"},
        {"smart quotes of three clusters", element_of<text::smartquote::SmartQuoteElem>(),
         ArgsBuilder().named("quotes", S("abc")), "expected 2 characters, found 3 characters"},
        {"smart quotes of no cluster", element_of<text::smartquote::SmartQuoteElem>(),
         ArgsBuilder().named("quotes", S("")), "expected 2 characters, found 0 character"},
        {"smart quotes of one string", element_of<text::smartquote::SmartQuoteElem>(),
         ArgsBuilder().named("quotes", Arr({S("a")})), "expected 2 quotes, found 1 quote"},
        {"smart quotes of an unknown key", element_of<text::smartquote::SmartQuoteElem>(),
         ArgsBuilder().named("quotes", native_test::Dict({{"double", S("ab")}, {"triple", S("cd")}})),
         "unexpected key \"triple\", valid keys are \"double\" and \"single\""},
        {"smart quotes of a number", element_of<text::smartquote::SmartQuoteElem>(),
         ArgsBuilder().named("quotes", I(1)), "expected dictionary, array, string, or auto, found integer"},
        {"par without body", element_of<model::par::ParElem>(), ArgsBuilder().named("justify", B(true)),
         "missing argument: body"},
        {"divider takes nothing", element_of<model::divider::DividerElem>(),
         ArgsBuilder().named("stroke", I(1)), "unexpected argument: stroke"},
        {"asset without arguments", element_of<model::asset::AssetElem>(), ArgsBuilder(),
         "missing argument: path"},
        {"asset without data", element_of<model::asset::AssetElem>(), ArgsBuilder().pos(S("a.txt")),
         "missing argument: data"},
        {"asset path with a backslash", element_of<model::asset::AssetElem>(),
         ArgsBuilder().pos(S("a\\b")).pos(S("x")), "path must not contain a backslash"},
        {"asset data of a number", element_of<model::asset::AssetElem>(),
         ArgsBuilder().pos(S("a.txt")).pos(I(1)), "expected string or bytes, found integer"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(call(c.elem, c.args)), c.message) << c.what;

    // An asset keeps the normalised path and the bytes of its data.
    for (Value data : {S("hé"), bytes("h\xc3\xa9")}) {
        // The loop passes the same data once as a string and once as bytes, and both must be
        // stored alike. The path gains a leading slash because it is rooted when it is normalised:
        // `dir/a.txt` becomes `/dir/a.txt`.
        auto asset = call(element_of<model::asset::AssetElem>(), ArgsBuilder().pos(S("dir/a.txt")).pos(data));
        ASSERT_TRUE(asset.is_ok());
        const auto& a = asset.value().as<model::asset::AssetElem>();
        EXPECT_EQ(a.path.view(), "/dir/a.txt");
        // Three bytes, not two characters: `h` takes one byte and `é` takes two in UTF-8.
        EXPECT_EQ(a.data.size(), 3u);
    }

    // Cast errors sit at the argument's value.
    auto r = call(element_of<model::strong::StrongElem>(), ArgsBuilder().pos(S("b")).named("delta", S("x")));
    // Asserted before the error list is indexed, since a successful result holds no errors to
    // read.
    ASSERT_TRUE(r.is_err());
    // The body is valid and `delta`, added second, is the one that fails. The expected span is
    // therefore that of the value given for `delta`, so a diagnostic points at `"x"` rather than
    // at the whole call.
    EXPECT_EQ(r.error()[0].span, native_test::sp(20));
}

// ---- field values --------------------------------------------------------------------------

TEST(MarkupElems, LinksTakeTheirBodyFromTheUrl) {
    struct Case {
        std::string_view url;
        std::string_view body;
    };
    const std::vector<Case> cases = {
        {"https://example.com", "https://example.com"},
        {"mailto:a@b.c", "a@b.c"},
        {"MAILTO:a@b.c", "MAILTO:a@b.c"},
        {"tel:123", "123"},
        {"tel:", ""},
        {"mailto:", ""},
    };
    for (const Case& c : cases) {
        const Content link = built(element_of<model::link::LinkElem>(), ArgsBuilder().pos(S(c.url)));
        // `body` refers into `link`, which has to stay alive while it is read. The type is
        // asserted first because `as` is only meaningful once `is` has confirmed the element type.
        const auto& body = link.as<model::link::LinkElem>().body;
        ASSERT_TRUE(body.is<text::TextElem>()) << c.url;
        EXPECT_EQ(body.as<text::TextElem>().text.view(), c.body) << c.url;
        // Only the visible body is shortened. The destination keeps the full URL with its prefix,
        // so `tel:123` shows `123` but still links to `tel:123`.
        EXPECT_EQ(field(link, "dest"), repr(S(c.url)));
    }
    // 8000 bytes are allowed.
    const std::string url = "https://" + std::string(7992, 'a');
    EXPECT_TRUE(call(element_of<model::link::LinkElem>(), ArgsBuilder().pos(S(url))).is_ok());

    // A position on a page, with a body of its own.
    const Content top =
        built(element_of<model::link::LinkElem>(),
              ArgsBuilder()
                  .pos(native_test::Dict({{"page", I(2)},
                                          {"x", Value::from_length(morla_library::layout::Length())},
                                          {"y", Value::from_length(morla_library::layout::Length())}}))
                  .pos(S("Top")));
    // The dictionary has been cast to a position and is printed back from it. Zero lengths come
    // out as `0pt`.
    EXPECT_EQ(field(top, "dest"), "(page: 2, x: 0pt, y: 0pt)");
    EXPECT_EQ(plain(top.as<model::link::LinkElem>().body), "Top");
    // A label offers no text to derive a body from, so the body has to be passed here; leaving it
    // out is the `missing argument: body` case in the construction errors.
    const Content to_label =
        built(element_of<model::link::LinkElem>(),
              ArgsBuilder().pos(Value::from_label(fnd::label::label_from_str("intro"))).pos(S("x")));
    EXPECT_EQ(field(to_label, "dest"), "<intro>");
}

// Follows the `quotes` setting from the forms a user may write to the one form it reads back in,
// and checks the plain text of a quote as well as the order of properties in a set rule.
TEST(MarkupElems, SmartQuoteSettingsReadBack) {
    const ElementRecord& sq = element_of<text::smartquote::SmartQuoteElem>();
    const Content plain_quote = built(sq, ArgsBuilder().named("double", B(false)));
    // Plain text uses the straight quotes: an apostrophe when `double` is false and a double quote
    // by default. The `quotes` setting plays no part in it.
    EXPECT_EQ(plain(plain_quote), "'");
    EXPECT_EQ(plain(built(sq, {})), "\"");
    EXPECT_EQ(field(plain_quote, "quotes"), "(unset)");
    StyleChain none;
    EXPECT_EQ(field(plain_quote, "quotes", &none), "auto");

    struct Case {
        Value quotes;
        std::string_view value;
    };
    // Whatever form is given, a pair reads back as a dictionary with both keys. A string or an
    // array sets `double` and leaves `single` at auto, so `()` opens with `(` and closes with `)`.
    // In an array each string is one whole quote and may be longer than a character, as `<<` is.
    // The last case has four code points but two clusters, so it passes the count of two; the
    // combining marks are escaped in the repr.
    const std::vector<Case> cases = {
        {S("()"), "(double: (\"(\", \")\"), single: auto)"},
        {Arr({S("<<"), S(">>")}), "(double: (\"<<\", \">>\"), single: auto)"},
        {native_test::Dict({{"single", Arr({S("[["), S("]]")})}, {"double", Value::auto_()}}),
         "(double: auto, single: (\"[[\", \"]]\"))"},
        {Value::auto_(), "auto"},
        // Two clusters of several code points each.
        {S("e\u0301o\u0308"), "(double: (\"e\\u{301}\", \"o\\u{308}\"), single: auto)"},
    };
    for (const Case& c : cases) {
        const Content q = built(sq, ArgsBuilder().named("quotes", c.quotes));
        EXPECT_EQ(field(q, "quotes"), c.value);
    }

    // The arguments are given in the opposite order to the fields on purpose. The rule must list
    // its properties by field index, so `double` at 0 comes before `alternative` at 2.
    auto rule = set_rule(sq, ArgsBuilder().named("alternative", B(true)).named("double", B(false)));
    ASSERT_TRUE(rule.is_ok());
    ASSERT_EQ(rule.value().size(), 2u);
    EXPECT_EQ(rule.value().entries()[0].property()->field, 0);
    EXPECT_EQ(rule.value().entries()[1].property()->field, 2);
}

// Raw text can be held as a list of lines with spans or as a single string. The first half checks
// that both forms count as the same text, the second that the settings and the files they name go
// through the constructor.
TEST(MarkupElems, RawTextAndSettings) {
    using text::RawLineText;
    using text::RawTextValue;
    const RawTextValue lines(morla_utils::CowVec<RawLineText>{
        RawLineText{fnd::Str("a"), native_test::sp(1)}, RawLineText{fnd::Str("b"), native_test::sp(2)}});
    // The newline goes between lines and not after the last one, so two lines give one newline and
    // an empty list gives an empty string.
    EXPECT_EQ(lines.joined().view(), "a\nb");
    EXPECT_EQ(RawTextValue(morla_utils::CowVec<RawLineText>{}).joined().view(), "");
    // Equality works on the joined text and not on how it is stored, so a value made of lines
    // equals one made from a single string.
    EXPECT_TRUE(lines == RawTextValue(fnd::Str("a\nb")));
    EXPECT_FALSE(lines == RawTextValue(fnd::Str("a\nc")));
    // Spans do not count.
    EXPECT_TRUE(lines == RawTextValue(morla_utils::CowVec<RawLineText>{RawLineText{fnd::Str("a"), {}},
                                                                       RawLineText{fnd::Str("b"), {}}}));

    // Fills the struct directly and wraps it with `content_new`, as this is how text made of lines
    // gets into an element here; arguments can only supply a string. The struct is moved from and
    // must not be used afterwards.
    text::RawElem from_lines;
    from_lines.text = lines;
    const Content a = content::content_new(std::move(from_lines));
    const Content b = built(element_of<text::RawElem>(), ArgsBuilder().pos(S("a\nb")));
    EXPECT_TRUE(content::content_equals(a, b));
    // Equal elements must also hash alike, or hashed lookups would treat them as different. The
    // hash therefore has to ignore whether the text is stored as lines or as one string, just as
    // equality does.
    EXPECT_EQ(content::content_field_hash(a), content::content_field_hash(b));
    EXPECT_EQ(field(a, "text"), "\"a\\nb\"");
    EXPECT_EQ(plain(a), "a\nb");

    // The tab stays in the text; settings read back as they were given.
    FileWorld world;
    // The id of the calling file goes to `ArgsBuilder`, so that relative paths resolve against its
    // directory: `syntax.yaml` named from `/main.mrl` becomes `/syntax.yaml`, the key under which
    // the file is stored in the world just below.
    const morla_syntax::path::PathId main = intern("/main.mrl");
    world.files.emplace(intern("/syntax.yaml").raw(),
                        fnd::Bytes::from_str(fnd::Str("scope: s\ncontexts: {main: []}")));
    // Building the element already loads the syntax file, so the world has to be passed in and
    // filled before the call.
    auto made = call(element_of<text::RawElem>(),
                     ArgsBuilder(main.raw())
                         .pos(S("a\tb"))
                         .named("lang", S("rust"))
                         .named("syntaxes", S("syntax.yaml"))
                         .named("tab-size", I(4)),
                     &world);
    // Streams the error text on failure, since `value()` below needs a successful result and the
    // bare assertion would not say why loading failed.
    ASSERT_TRUE(made.is_ok()) << error_of(made);
    const Content c = made.value();
    EXPECT_EQ(field(c, "text"), "\"a\\tb\"");
    EXPECT_EQ(field(c, "lang"), "\"rust\"");
    EXPECT_EQ(field(c, "tab-size"), "4");
    // `lines` is not filled in by construction and reads as unset, even though the text is already
    // known.
    EXPECT_EQ(field(c, "lines"), "(unset)");
    StyleChain none;
    EXPECT_EQ(field(c, "theme", &none), "auto");
    EXPECT_EQ(field(c, "align", &none), "start");
    EXPECT_EQ(field(c, "block", &none), "false");
    // A single source reads back as an array of one, marked by the trailing comma. What is kept
    // for display is the path as it was written, not the resolved path or the loaded text.
    EXPECT_EQ(field(c, "syntaxes"), "(\"syntax.yaml\",)");
    // A missing file is the loader's error.
    EXPECT_EQ(
        error_of(call(element_of<text::RawElem>(),
                      ArgsBuilder(main.raw()).pos(S("x")).named("theme", S("missing.tmTheme")), &world)),
        "file not found (searched at missing.tmTheme)");
}

// Covers loading from bytes, which needs no world, and the same loading through a set rule. It
// also checks the separate element for one line of raw text.
TEST(MarkupElems, RawSyntaxesAreLoadedWhenGiven) {
    const ElementRecord& raw = element_of<text::RawElem>();
    const Content c = built(raw, ArgsBuilder()
                                     .pos(S("x"))
                                     .named("syntaxes", bytes("scope: s\ncontexts: {main: []}"))
                                     .named("theme", Value::none()));
    const auto& e = c.as<text::RawElem>();
    // The optional is asserted before it is dereferenced. The field keeps the loaded syntaxes next
    // to the sources, and one source must give one loaded syntax.
    ASSERT_TRUE(e.syntaxes.has_value());
    ASSERT_EQ(e.syntaxes->syntaxes.size(), 1u);
    // Bytes are shown by length only: the first line with its newline is 9 bytes and the second is
    // 20, which makes 29.
    EXPECT_EQ(field(c, "syntaxes"), "(bytes(29),)");
    // `none` is a value in its own right and reads back as given. It differs from a theme that was
    // never set, which resolves to `auto`.
    EXPECT_EQ(field(c, "theme"), "none");

    // A set rule loads the same way and fails the same way.
    auto ok = set_rule(raw, ArgsBuilder().named("tab-size", I(8)).named("block", B(true)));
    ASSERT_TRUE(ok.is_ok());
    ASSERT_EQ(ok.value().size(), 2u);
    // The properties are sorted by field index again: `block` at 1 precedes `tab-size` at 6,
    // though it was given second.
    EXPECT_EQ(ok.value().entries()[0].property()->field, 1);
    EXPECT_EQ(ok.value().entries()[1].property()->field, 6);
    // The lone byte starts a two-byte sequence that never ends, so decoding fails at the very
    // first position, 1:1. The error arises when the rule is created and not when an element later
    // uses it.
    EXPECT_EQ(error_of(set_rule(raw, ArgsBuilder().named("syntaxes", bytes("\xc3")))),
              "failed to convert to string (file is not valid UTF-8 at 1:1)");

    // `raw.line` is in the element function's scope.
    const ElementRecord& line = element_of<text::RawLine>();
    // The scope lookup returns null for an unknown name, so a non-null result proves that `line`
    // is registered there.
    EXPECT_NE(raw.scope_ref().get("line"), nullptr);
    const Content l = built(line, ArgsBuilder().pos(I(1)).pos(I(1)).pos(S("a")).pos(Value::none()));
    // The body is `none`, so the plain text has to come from the line's `text` argument.
    EXPECT_EQ(plain(l), "a");
    // Passing `none` as the body is allowed, but leaving the body out is not: the fourth argument
    // is required even when it has nothing to show.
    EXPECT_EQ(error_of(call(line, ArgsBuilder().pos(I(1)).pos(I(1)).pos(S("a")))), "missing argument: body");
}

// Looks at the styles a raw element brings along for its own content, first inline and then as a
// block, and at the name used for it in different languages.
TEST(MarkupElems, RawDefaultStylesAndLocalName) {
    const ElementRecord& raw = element_of<text::RawElem>();
    const auto* show = raw.capability_of<content::ShowSettable>();
    ASSERT_NE(show, nullptr);
    // A text element with no settings of its own, so each value read from it below must come from
    // the chain or from a default.
    const Content probe = text::text_elem_from_str(fnd::Str("x"));
    // `show_set` takes the element and the chain around it and returns the styles without applying
    // them. Chaining them onto an empty root makes them visible to the probe.
    const Styles inline_styles = show->show_set(built(raw, ArgsBuilder().pos(S("x"))), StyleChain());
    const StyleChain root;
    const StyleChain chain = root.chain(inline_styles);
    // 0.8em of the default 11pt.
    for (const auto& [name, want] :
         {std::pair{"overhang", "false"}, std::pair{"lang", "\"en\""}, std::pair{"hyphenate", "false"},
          std::pair{"size", "8.8pt"}, std::pair{"font", "\"dejavu sans mono\""},
          std::pair{"cjk-latin-spacing", "none"}}) {
        EXPECT_EQ(field(probe, name, &chain), want) << name;
    }
    // Matches the six properties read above, so a style added without a check is noticed. It also
    // fixes the base count for the block case, which appends one more.
    ASSERT_EQ(inline_styles.size(), 6u);

    // A block, by its own field or by the chain, also turns justification off.
    auto block_rule = set_rule(raw, ArgsBuilder().named("block", B(true)));
    ASSERT_TRUE(block_rule.is_ok());
    // Here the element does not set `block` itself. `show_set` has to resolve the field through
    // the chain it receives; reading only the element's own value would miss the rule and return
    // the six inline styles.
    const StyleChain blocks = root.chain(block_rule.value());
    for (const Styles& s :
         {show->show_set(built(raw, ArgsBuilder().pos(S("x")).named("block", B(true))), StyleChain()),
          show->show_set(built(raw, ArgsBuilder().pos(S("x"))), blocks)}) {
        // The six inline styles plus one for paragraph justification. The size is asserted first
        // because index 6 is read next, and the extra style is expected at the end.
        ASSERT_EQ(s.size(), 7u);
        const auto* last = s.entries()[6].property();
        ASSERT_NE(last, nullptr);
        // Compares addresses and not contents: a property names its element by pointer to the
        // record, so there must be one record per element type.
        EXPECT_EQ(last->elem, &element_of<model::par::ParElem>());
        EXPECT_EQ(last->field, model::par::ParElem::kJustify);
        EXPECT_EQ(*last->value.get_if<bool>(), false);
    }

    // This is a function pointer that may be null, so it is asserted before the calls. It takes a
    // language and a region, and an empty region means none was given.
    ASSERT_NE(raw.local_name, nullptr);
    EXPECT_EQ(raw.local_name("en", "")->view(), "Listing");
    EXPECT_EQ(raw.local_name("es", "")->view(), "Listado");
    EXPECT_EQ(raw.local_name("zh", "")->view(), "代码");
    // A known region can replace the name chosen by language alone: `zh` gives one text and `zh`
    // with `TW` another.
    EXPECT_EQ(raw.local_name("zh", "TW")->view(), "程式");
    // Unknown languages and regions fall back.
    EXPECT_EQ(raw.local_name("xx", "ZZ")->view(), "Listing");
    // The two bytes are a single non-ASCII letter. Such a code must fall back to the English name
    // like an unknown one, although it is as long as a normal language code.
    EXPECT_EQ(raw.local_name("\xc3\xa9", "")->view(), "Listing");
}

// Folding means that a value made of parts is merged part by part along the chain, with the inner
// value winning where it is given, instead of replacing the outer value whole.
TEST(MarkupElems, ParagraphSettingsFold) {
    const ElementRecord& par = element_of<model::par::ParElem>();
    const Content p = built(par, ArgsBuilder().pos(S("text")));
    StyleChain none;
    // With no rules in the chain, the parts that nobody set come from the defaults, so the folded
    // result is complete.
    EXPECT_EQ(field(p, "first-line-indent", &none), "(amount: 0pt, all: false)");
    EXPECT_EQ(field(p, "justification-limits", &none),
              "(\n  spacing: (min: 66.67% + 0pt, max: 150% + 0pt),\n  tracking: (min: 0pt, max: 0pt),\n)");
    EXPECT_EQ(field(p, "leading", &none), "0.65em");
    EXPECT_EQ(field(p, "linebreaks", &none), "auto");

    // An inner plain length keeps the outer `all`; an inner tracking limit
    // keeps the outer spacing limits.
    using morla_library::layout::Em;
    using morla_library::layout::Length;
    // Sets only some parts: both parts of the indent, but only `spacing` of the limits. The inner
    // rule sets the amount and only `tracking`, so each result below has to combine the two rules.
    auto outer = set_rule(
        par,
        ArgsBuilder()
            .named(
                "first-line-indent",
                native_test::Dict({{"amount", Value::from_length(Length::from_em(Em(1)))}, {"all", B(true)}}))
            .named("justification-limits",
                   native_test::Dict(
                       {{"spacing", native_test::Dict(
                                        {{"min", Value::from_ratio(morla_library::layout::Ratio(0.5))},
                                         {"max", Value::from_ratio(morla_library::layout::Ratio(2))}})}})));
    auto inner = set_rule(
        par, ArgsBuilder()
                 .named("first-line-indent", Value::from_length(Length::from_em(Em(2))))
                 .named("justification-limits",
                        native_test::Dict(
                            {{"tracking", native_test::Dict(
                                              {{"min", Value::from_length(Length::from_em(Em(-0.01)))},
                                               {"max", Value::from_length(Length::from_em(Em(0.02)))}})}})));
    ASSERT_TRUE(outer.is_ok() && inner.is_ok());
    StyleChain o(outer.value(), nullptr);
    // The link to the outer chain is a raw pointer, so `o` has to be declared first and outlive
    // `i`. Lookups begin at the inner rule and move outwards.
    StyleChain i(inner.value(), &o);
    // The amount of 2em comes from the inner rule and replaces 1em. `all` is only given by the
    // outer rule and survives as true, where the default would be false.
    EXPECT_EQ(field(p, "first-line-indent", &i), "(amount: 2em, all: true)");
    // The spacing ratios 0.5 and 2 come from the outer rule and print as 50% and 200%, each with a
    // zero length part; the tracking limits come from the inner one. Without folding, spacing
    // would fall back to its default of 66.67% and 150%.
    EXPECT_EQ(
        field(p, "justification-limits", &i),
        "(\n  spacing: (min: 50% + 0pt, max: 200% + 0pt),\n  tracking: (min: -0.01em, max: 0.02em),\n)");
    // The own value reads back with only its own parts.
    const Content q = built(
        par, ArgsBuilder().pos(S("t")).named("first-line-indent", native_test::Dict({{"all", B(true)}})));
    EXPECT_EQ(field(q, "first-line-indent"), "(all: true)");
    // The element's own value is the innermost level. It gives `all` but no amount, so the amount
    // is taken from the nearest rule that has one, the 2em of the inner rule.
    EXPECT_EQ(field(q, "first-line-indent", &i), "(amount: 2em, all: true)");

    // `linebreaks` does not fold: auto inside "simple" wins.
    auto simple = set_rule(par, ArgsBuilder().named("linebreaks", S("simple")));
    auto automatic = set_rule(par, ArgsBuilder().named("linebreaks", Value::auto_()));
    ASSERT_TRUE(simple.is_ok() && automatic.is_ok());
    StyleChain s(simple.value(), nullptr);
    StyleChain a(automatic.value(), &s);
    // With only the outer rule in the chain its value is seen, which shows that the `auto` below
    // really comes from the inner rule overriding it and not from the default.
    EXPECT_EQ(field(p, "linebreaks", &s), "\"simple\"");
    EXPECT_EQ(field(p, "linebreaks", &a), "auto");
}

// Invalid paragraph settings must be refused when the set rule is created. Messages about a limit
// name both the bound and the group, so a user can find the faulty entry in the nested dictionary.
TEST(MarkupElems, ParagraphSettingErrors) {
    using morla_library::layout::Length;
    using morla_library::layout::Ratio;
    using morla_library::layout::Rel;
    // Wraps a number of points as an absolute length value, to keep the table below readable.
    const auto pt = [](double v) {
        return Value::from_length(Length::from_abs(morla_library::layout::Abs::pt(v)));
    };
    // Builds the nested dictionary for one group of limits: `limits("tracking", pt(0), pt(-1))`
    // gives `(tracking: (min: 0pt, max: -1pt))`. Without a `max` that key is left out altogether
    // rather than set to `none`.
    const auto limits = [](std::string_view key, Value min, std::optional<Value> max) {
        std::vector<std::pair<std::string_view, Value>> inner{{"min", std::move(min)}};
        fnd::dict::DictMap m;
        m.insert(fnd::Str("min"), inner[0].second);
        if (max) m.insert(fnd::Str("max"), *max);
        fnd::dict::DictMap outer;
        outer.insert(fnd::Str(key), Value::from_dict(fnd::dict::Dict(std::move(m))));
        return Value::from_dict(fnd::dict::Dict(std::move(outer)));
    };
    struct Case {
        std::string_view name;
        Value value;
        std::string_view message;
    };
    // In the cases built with `limits` only the bound named in the message is at fault. Spacing
    // takes a ratio and a length together: a `min` needs a ratio above zero and a length of at
    // most zero, so 0.9 with 1pt fails on the length. The bare length -0.5pt counts as ratio zero
    // and fails on the ratio. Tracking takes lengths only, and its `max` must not be negative, so
    // -1pt is refused.
    const std::vector<Case> cases = {
        {"justification-limits",
         native_test::Dict({{"spacing", native_test::Dict({{"min", Value::from_ratio(Ratio(0.9))},
                                                           {"foo", Value::from_ratio(Ratio(1))}})}}),
         "unexpected key \"foo\", valid keys are \"min\" and \"max\""},
        {"justification-limits", native_test::Dict({{"spacing", Value::from_ratio(Ratio(0.9))}}),
         "expected dictionary, found ratio"},
        {"justification-limits",
         limits("spacing",
                Value::from_rel(Rel{Ratio(0.9), Length::from_abs(morla_library::layout::Abs::pt(1))}),
                Value::from_ratio(Ratio(1))),
         "`min` value of `spacing` is invalid (length must be negative or zero)"},
        {"justification-limits", limits("spacing", Value::from_ratio(Ratio(0)), Value::from_ratio(Ratio(1))),
         "`min` value of `spacing` is invalid (ratio must be positive)"},
        {"justification-limits", limits("spacing", pt(-0.5), Value::from_ratio(Ratio(1))),
         "`min` value of `spacing` is invalid (ratio must be positive)"},
        {"justification-limits", limits("tracking", pt(0), pt(-1)),
         "`max` value of `tracking` is invalid (length must be positive or zero)"},
        {"justification-limits", limits("tracking", Value::from_ratio(Ratio(0.5)), pt(1)),
         "`min` value of `tracking` is invalid (expected length, found ratio)"},
        {"justification-limits",
         native_test::Dict({{"spacing", native_test::Dict({{"min", Value::from_ratio(Ratio(0.9))},
                                                           {"max", Value::from_ratio(Ratio(1.1))}})},
                            {"word", I(1)}}),
         "unexpected key \"word\", valid keys are \"spacing\" and \"tracking\""},
        {"first-line-indent", native_test::Dict({{"amount", pt(1)}, {"size", I(1)}}),
         "unexpected key \"size\", valid keys are \"amount\" and \"all\""},
        {"first-line-indent", S("1em"), "expected length or dictionary, found string"},
        {"linebreaks", S("fast"), "expected \"simple\", \"optimized\", or auto"},
    };
    // Goes through `set_rule` and not through a constructed paragraph, so no body is needed and
    // the setting is the only thing that can fail.
    for (const Case& c : cases) {
        EXPECT_EQ(error_of(set_rule(element_of<model::par::ParElem>(), ArgsBuilder().named(c.name, c.value))),
                  c.message)
            << c.name << " " << c.message;
    }
    // A plain ratio bound has no length part and passes.
    EXPECT_TRUE(
        set_rule(element_of<model::par::ParElem>(),
                 ArgsBuilder().named("justification-limits", limits("spacing", Value::from_ratio(Ratio(0.9)),
                                                                    Value::from_ratio(Ratio(1.2)))))
            .is_ok());
}

// Checks how unset, default and given values are told apart for strong and references, and that
// required arguments stay out of set rules.
TEST(MarkupElems, StrongReferenceAndItems) {
    const Content s = built(element_of<model::strong::StrongElem>(), ArgsBuilder().pos(S("b")));
    StyleChain none;
    EXPECT_EQ(field(s, "delta"), "(unset)");
    EXPECT_EQ(field(s, "delta", &none), "300");
    auto zero = set_rule(element_of<model::strong::StrongElem>(), ArgsBuilder().named("delta", I(0)));
    ASSERT_TRUE(zero.is_ok());
    StyleChain z(zero.value(), nullptr);
    // Zero is a real setting and must not be mistaken for an unset delta, which would resolve to
    // 300.
    EXPECT_EQ(field(s, "delta", &z), "0");
    // Without arguments a set rule succeeds and holds no properties. It is not an error, even
    // though building the element itself would need a body.
    EXPECT_TRUE(set_rule(element_of<model::emph::EmphElem>(), {}).value().empty());

    const Value intro = Value::from_label(fnd::label::label_from_str("intro"));
    const Content r =
        built(element_of<model::reference::RefElem>(),
              ArgsBuilder().pos(intro).named("form", S("page")).named("supplement", Value::none()));
    EXPECT_EQ(field(r, "target"), "<intro>");
    EXPECT_EQ(field(r, "form"), "\"page\"");
    // `none` given by the user is kept as the element's own value, while a reference without a
    // supplement resolves to `auto` below.
    EXPECT_EQ(field(r, "supplement"), "none");
    // The constructor leaves `element` unset: building a reference does not look up what its label
    // points to.
    EXPECT_EQ(field(r, "element"), "(unset)");
    const Content plain_ref = built(element_of<model::reference::RefElem>(), ArgsBuilder().pos(intro));
    EXPECT_EQ(field(plain_ref, "supplement", &none), "auto");
    EXPECT_EQ(field(plain_ref, "form", &none), "\"normal\"");
    auto rule = set_rule(element_of<model::reference::RefElem>(),
                         ArgsBuilder().named("form", S("page")).named("supplement", S("Fig.")));
    ASSERT_TRUE(rule.is_ok());
    ASSERT_EQ(rule.value().size(), 2u);
    // Indices in the rule count all fields of the element, including the required ones, so the
    // first settable property here is at 1 and not at 0.
    EXPECT_EQ(rule.value().entries()[0].property()->field, 1);

    const Content term = built(element_of<model::terms::TermItem>(), ArgsBuilder().pos(S("t")).pos(S("d")));
    // Terms and descriptions are both positional, so their order matters: the second argument
    // becomes the description. The plain string passed in has been turned into content, which is
    // why it can be traversed.
    EXPECT_EQ(plain(term.as<model::terms::TermItem>().description), "d");
    // Items have no settings: any set-rule argument is left over.
    EXPECT_EQ(error_of(set_rule(element_of<model::list::ListItem>(), ArgsBuilder().pos(S("x")))),
              "unexpected argument");
}

}  // namespace
