// Stored trees: what is read back is the tree parsing gives, node for node
// and number for number; bytes that do not fit the text give nothing.
#include "morla_syntax/stored_tree.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morla_syntax/lines.hpp"
#include "morla_syntax/node.hpp"
#include "morla_syntax/parser.hpp"
#include "morla_syntax/source.hpp"

namespace {

using namespace morla_syntax;
using namespace morla_syntax::node;

// Equal trees: the same shape, kinds, texts, sizes, flags and spans.
void expect_same(const SyntaxNode& a, const SyntaxNode& b, const std::string& where) {
    // The whole subtree is compared as printed text first, so a mismatch shows both trees before
    // the single fields are checked.
    ASSERT_EQ(node_repr(a), node_repr(b)) << where;
    ASSERT_EQ(node_kind(a), node_kind(b)) << where;
    ASSERT_EQ(node_text(a).view(), node_text(b).view()) << where;
    ASSERT_EQ(node_len(a), node_len(b)) << where;
    ASSERT_EQ(node_descendants(a), node_descendants(b)) << where;
    ASSERT_EQ(node_erroneous(a), node_erroneous(b)) << where;
    // The raw value covers file id and number at once.
    ASSERT_EQ(node_span(a).raw(), node_span(b).raw()) << where;
    const auto ca = node_children(a);
    const auto cb = node_children(b);
    // A failed assertion returns from this call, so the loop below cannot index past the shorter
    // list.
    ASSERT_EQ(ca.size(), cb.size()) << where;
    // The path grows by one index per level, so "/1/0" after the text names the first child of the
    // second child. A failure ends only the call it happens in; siblings are still compared.
    for (std::size_t i = 0; i < ca.size(); ++i) expect_same(ca[i], cb[i], where + "/" + std::to_string(i));
}

// A call with the arguments 0 to 99, each followed by a comma, the last one included.
std::string many_args() {
    std::string text = "#f(";
    for (int i = 0; i < 100; ++i) text += std::to_string(i) + ", ";
    return text + ")";
}

// One number inside 200 pairs of parentheses. The comparison recurses once per tree level, so
// depth here costs stack.
std::string deep_nesting() {
    std::string text = "#let x = ";
    for (int i = 0; i < 200; ++i) text += "(";
    text += "1";
    for (int i = 0; i < 200; ++i) text += ")";
    return text;
}

TEST(StoredTree, ReadsBackTheTreeAndTheNumbersParsingGives) {
    const std::vector<std::string> texts = {
        "",
        "= A heading\n\nSome *strong* and _emph_ text with `raw` and a \\ break.\n",
        "#let f(x, y: 2, ..rest) = { let (a, b) = (x, y); a + b }\n#show heading: it => [#it.body]\n",
        "#set text(font: \"Serif\")\n$ sum_(k=1)^n k = (n(n+1)) / 2 $ and $x^2$ inline\n",
        "- one\n- two\n  + nested\n/ Term: description\n",
        "#for x in range(3) [#x] #while false {} #if true [a] else [b]",
        "Ünïcödé text, \U0001F600 and \r\n line ends\u2028and more",
        many_args(),  // enough children for the offsets index
        deep_nesting(),
    };
    for (const std::string& text : texts) {
        const SyntaxNode parsed = parser::parse(text);
        // Encoding gives nothing for erroneous trees, so each text in the list has to parse
        // without errors or warnings.
        const std::optional<std::string> bytes = stored_tree::encode(parsed);
        ASSERT_TRUE(bytes) << text;
        const std::optional<SyntaxNode> read = stored_tree::decode(*bytes, text);
        ASSERT_TRUE(read) << text;
        // This comparison must come before the tree is moved into the source below.
        expect_same(*read, parsed, text);

        // Both sources need the same id, since it is part of every raw span compared.
        const path::PathId id{7};
        const Source fresh = source::source_new(id, text);
        const Source stored =
            source::source_of_tree(id, morla_utils::make_arc<Lines>(std::string(text)), std::move(*read));
        // The tree read back must get the same numbers as one parsed afresh, or spans would differ
        // between the two ways of making a source.
        expect_same(source::source_root(stored), source::source_root(fresh), text);
    }
}

TEST(StoredTree, TreesWithErrorsOrWarningsAreNotStored) {
    for (const char* text : {"#let = ", "#f(", "$ a", "#{ let x = 1 ]"}) {
        const SyntaxNode parsed = parser::parse(text);
        // Makes sure the text really is erroneous, so that the missing bytes below have that
        // cause.
        ASSERT_TRUE(node_erroneous(parsed)) << text;
        EXPECT_EQ(stored_tree::encode(parsed), std::nullopt) << text;
    }
}

TEST(StoredTree, BytesThatDoNotFitTheTextGiveNothing) {
    const std::string text = "#let x = (1, 2)\nSome *text*.";
    const std::string bytes = *stored_tree::encode(parser::parse(text));
    // The unchanged pair must decode, otherwise the failures below would prove nothing.
    ASSERT_TRUE(stored_tree::decode(bytes, text));
    // Children are stored before their parent, so the root's record comes last and cutting the end
    // loses it. The doubled bytes go with a doubled text, so that the lengths agree and only the
    // second root is wrong. In the varint case all eleven bytes say that more follow, while 64
    // bits need at most ten groups of seven.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {bytes, text + "!"},                                                      // longer text
        {bytes, text.substr(1)},                                                  // shorter text
        {bytes.substr(0, bytes.size() - 1), text},                                // cut short
        {bytes.substr(0, bytes.size() - 2), text},                                // the root missing
        {bytes + bytes, text + text},                                             // two roots
        {std::string("\xFF\x01", 2), text},                                       // a kind out of range
        {std::string("\x03\x05", 2), text},                                       // more children than made
        {std::string("\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80", 11), text},  // endless varint
        {std::string(), text},                                                    // nothing
    };
    // Bad bytes are an ordinary result here: decoding returns an empty optional and does not
    // throw.
    for (const auto& [b, t] : cases) EXPECT_EQ(stored_tree::decode(b, t), std::nullopt) << t;
}

}  // namespace
