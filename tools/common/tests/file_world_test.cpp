// The tools' world of files: what it keeps when the syntax trees go.
#include "mrl_tools/file_world.hpp"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "morla_syntax/node.hpp"
#include "morla_syntax/path.hpp"
#include "morla_syntax/source.hpp"
#include "morla_utils/compact_str.hpp"

namespace {

namespace fs = std::filesystem;
using morla_syntax::Source;
using morla_syntax::SyntaxNode;

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

morla_syntax::path::PathId id_of(const std::string& name) {
    auto vpath = morla_syntax::path::vpath_new("/" + name);
    auto id = morla_syntax::path::path_id_intern(
        morla_syntax::path::RootedPath{morla_syntax::path::PathRoot::project(), std::move(vpath).value()});
    return id.value();
}

// Every node's number with the bytes it covers, in tree order.
void collect(const SyntaxNode& node, const Source& source,
             std::vector<std::pair<std::uint64_t, morla_syntax::span::ByteRange>>& out) {
    const std::uint64_t number = morla_syntax::node::node_span(node).number();
    const auto range = morla_syntax::source::source_span_range(source, number, {});
    ASSERT_TRUE(range.has_value());
    out.emplace_back(number, *range);
    for (const SyntaxNode& child : morla_syntax::node::node_children(node)) collect(child, source, out);
}

using NodeRanges = std::vector<std::pair<std::uint64_t, morla_syntax::span::ByteRange>>;

// A source parsed again gives its nodes the numbers and ranges they had.
void expect_same_nodes(const NodeRanges& before, const Source& again) {
    NodeRanges after;
    collect(morla_syntax::source::source_root(again), again, after);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].first, before[i].first) << i;
        EXPECT_EQ(after[i].second.start, before[i].second.start) << i;
        EXPECT_EQ(after[i].second.end, before[i].second.end) << i;
    }
}

// Copies of the leaves' strings that `keep` asks for, in tree order, as
// evaluated content shares them.
template <class Keep>
std::vector<morla_utils::CompactStr> leaves_of(const Source& source, Keep keep) {
    std::vector<morla_utils::CompactStr> kept;
    std::vector<const SyntaxNode*> stack{&morla_syntax::source::source_root(source)};
    while (!stack.empty()) {
        const SyntaxNode* n = stack.back();
        stack.pop_back();
        const auto children = morla_syntax::node::node_children(*n);
        for (std::size_t i = children.size(); i-- > 0;) stack.push_back(&children[i]);
        if (children.empty() && keep()) kept.push_back(morla_syntax::node::node_text(*n));
    }
    return kept;
}

class FileWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("mrl-file-world-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// Released trees are parsed again from the text first read, even when the
// file changed since: diagnostics keep pointing where they did.
TEST_F(FileWorldTest, ReleasedTreesComeBackFromTheKeptText) {
    const std::string text = "= Head\n#let f(x) = x + 1\nBody *strong* #f(2) and $x^2$.\n";
    write_file(dir_ / "main.mrl", text);
    mrl_tools::FileWorld world(dir_);
    const auto id = id_of("main.mrl");
    const Source first = world.source(id).value();
    NodeRanges before;
    collect(morla_syntax::source::source_root(first), first, before);
    ASSERT_GT(before.size(), 20u);

    world.release_trees();
    write_file(dir_ / "main.mrl", "#panic()\n");
    const Source again = world.source(id).value();
    EXPECT_FALSE(again.ptr_eq(first));
    EXPECT_EQ(morla_syntax::source::source_text(again), text);
    expect_same_nodes(before, again);
    // Made again once, then shared.
    EXPECT_TRUE(world.source(id).value().ptr_eq(again));
}

// The leaves' strings that something else keeps (a text element shares its
// leaf's) are what the world keeps of a released text: the text comes back
// byte for byte, whichever leaves are shared, and its tree gets the same
// numbers and ranges.
TEST_F(FileWorldTest, ReleasedTextComesBackFromTheLeavesOthersKeep) {
    // Each with leaves long enough that keeping them shared pays.
    const std::string words = "A paragraph of words long enough to be kept apart from the others, and on. ";
    const std::string paragraph = words + words + words;
    const std::vector<std::string> texts = {
        "= Head\n\n" + paragraph + "\n\n+ " + words + "\n+ " + words + "\n",
        "#let f(x) = x + 1\n// a comment long enough to be kept on the heap\n" + paragraph +
            " *strong words here* #f(2) and $x^2 + y^2 = z^2$.\n",
        paragraph + "\r\n" + paragraph + "\r\n\r\n" + paragraph,
        "\u00e9t\u00e9, \u4e2d\u6587\u5b57\u7b26, \U0001F600 \u2014 " + paragraph + "\u2028" + paragraph,
        "Errors: #let = ) ] " + paragraph + " *unclosed " + paragraph + "\n```rust\nfn main() { " + words +
            " }\n```\n",
        std::string(300, '[') + paragraph + std::string(300, ']'),
        paragraph + paragraph,
        "",
    };
    enum class Shared { None, All, EveryOther };
    const auto check = [&](const std::string& text, Shared shared) {
        write_file(dir_ / "main.mrl", text);
        mrl_tools::FileWorld world(dir_);
        const auto id = id_of("main.mrl");
        NodeRanges before;
        std::vector<morla_utils::CompactStr> kept;
        {
            const Source first = world.source(id).value();
            collect(morla_syntax::source::source_root(first), first, before);
            std::size_t leaf = 0;
            kept = leaves_of(first, [&] {
                return shared == Shared::All || (shared == Shared::EveryOther && leaf++ % 2 == 0);
            });
        }
        world.release_trees();
        write_file(dir_ / "main.mrl", "#panic()\n");
        const Source again = world.source(id).value();
        EXPECT_EQ(morla_syntax::source::source_text(again), text);
        expect_same_nodes(before, again);
        // Released again, with the copies gone, and made again.
        kept.clear();
        world.release_trees();
        EXPECT_EQ(morla_syntax::source::source_text(world.source(id).value()), text);
    };
    for (std::size_t t = 0; t < texts.size(); ++t) {
        for (Shared shared : {Shared::None, Shared::All, Shared::EveryOther}) {
            SCOPED_TRACE(::testing::Message() << "text " << t << ", sharing " << static_cast<int>(shared));
            check(texts[t], shared);
        }
    }
}

// A long list's items are shared leaves a few bytes of markup apart: the
// world keeps each shared leaf and the markup between, not a string for
// every stretch between two leaves.
TEST_F(FileWorldTest, AReleasedListKeepsLittleBesideItsItems) {
    constexpr std::size_t kItems = 2000;
    std::string text;
    for (std::size_t i = 0; i < kItems; ++i)
        text += "+ An item of words long enough to be kept on the heap\n";
    write_file(dir_ / "main.mrl", text);
    mrl_tools::FileWorld world(dir_);
    const auto id = id_of("main.mrl");
    std::vector<morla_utils::CompactStr> kept;
    std::size_t shared = 0;
    {
        const Source first = world.source(id).value();
        kept = leaves_of(first, [] { return true; });
        for (const morla_utils::CompactStr& leaf : kept) shared += leaf.is_inline() ? 0 : 1;
    }
    ASSERT_GE(shared, kItems);
    world.release_trees();
    // A shared leaf's string and where the markup before it ends; the
    // markup itself, three bytes an item. A string for each stretch of
    // markup would double the strings.
    const std::size_t bytes = world.released_bytes();
    EXPECT_LE(bytes, shared * (sizeof(morla_utils::CompactStr) + sizeof(std::uint32_t)) + 3 * kItems);
    EXPECT_LT(bytes, 2 * shared * sizeof(morla_utils::CompactStr));
    EXPECT_EQ(morla_syntax::source::source_text(world.source(id).value()), text);
}

// A file first asked for after the release is read from the disk; a second
// release keeps the text of both.
TEST_F(FileWorldTest, FilesNotReadBeforeAreReadAfterARelease) {
    write_file(dir_ / "a.mrl", "A");
    write_file(dir_ / "b.mrl", "B");
    mrl_tools::FileWorld world(dir_);
    ASSERT_TRUE(world.source(id_of("a.mrl")).is_ok());
    world.release_trees();
    write_file(dir_ / "b.mrl", "B changed");
    EXPECT_EQ(morla_syntax::source::source_text(world.source(id_of("b.mrl")).value()), "B changed");
    world.release_trees();
    write_file(dir_ / "a.mrl", "A changed");
    write_file(dir_ / "b.mrl", "B again");
    EXPECT_EQ(morla_syntax::source::source_text(world.source(id_of("a.mrl")).value()), "A");
    EXPECT_EQ(morla_syntax::source::source_text(world.source(id_of("b.mrl")).value()), "B changed");
}

// Only regular files are read: a named pipe in the folder is refused at once
// (a read of it would wait for a writer for ever), a folder is a folder.
TEST_F(FileWorldTest, OnlyRegularFilesAreRead) {
    ASSERT_EQ(::mkfifo((dir_ / "pipe.mrl").c_str(), 0600), 0);
    fs::create_directory(dir_ / "sub");
    write_file(dir_ / "data.bin", std::string("a\0b", 3));
    mrl_tools::FileWorld world(dir_);
    using Kind = morla_library::world::FileError::Kind;
    const auto pipe = world.file(id_of("pipe.mrl"));
    ASSERT_TRUE(pipe.is_err());
    EXPECT_EQ(pipe.error().kind, Kind::Other);
    EXPECT_EQ(pipe.error().detail.view(), "not a regular file");
    EXPECT_EQ(world.source(id_of("sub")).error().kind, Kind::IsDirectory);
    EXPECT_EQ(world.source(id_of("gone.mrl")).error().kind, Kind::NotFound);
    EXPECT_EQ(world.file(id_of("data.bin")).value().size(), 3u);
}

}  // namespace
