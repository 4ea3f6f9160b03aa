// Texts between two boxes (the pieces of a token cut at its breaks, a block
// of base64 in chunks of 8) are kept in the shape cache only once they
// recur, and lay out as they would kept.
#include <string>

#include <gtest/gtest.h>

#include "compile_support.hpp"
#include "platform_memo/memo.hpp"

namespace {

using namespace compile_test;

// The shaped texts the cache holds after a cold compile of `doc`.
std::size_t shaped_texts_after(const std::string& doc) {
    platform_memo::evict(0);
    EXPECT_TRUE(compile_source(doc).doc.is_ok());
    const std::string digest = platform_memo::key_digest();
    const std::string name = "morla_layout::shape_text ";
    const std::size_t at = digest.find(name);
    return at == std::string::npos ? 0 : std::stoul(digest.substr(at + name.size()));
}

TEST(BoxedTexts, PiecesBetweenBoxesAreKeptOnlyOnceTheyRecur) {
    const std::string page = "#set page(width: 200pt, height: auto)\n";
    std::string own, twice, loose;
    for (int i = 0; i < 300; ++i) {
        const std::string piece = "q" + std::to_string(i) + "Zx";
        own += piece + "#box()";
        twice += piece + "#box()" + piece + "#box()";
        loose += piece + "#h(1pt)";
    }
    // The same texts between spacings are kept as ever.
    const std::size_t base = shaped_texts_after(page + "#box()" + loose + "\n");
    EXPECT_GE(base, 300u);
    // Each its own, none is kept.
    EXPECT_LT(shaped_texts_after(page + "#box()" + own + "\n"), base - 290);
    // Each twice, each is kept from its second shaping on.
    EXPECT_GE(shaped_texts_after(page + "#box()" + twice + "\n"), 300u);

    for (const std::string& body : {own, twice}) {
        const std::string doc = page + "#box()" + body + "\n";
        platform_memo::set_enabled(false);
        const std::string fresh = full_dump(compile_source(doc));
        platform_memo::set_enabled(true);
        platform_memo::evict(0);
        for (int round = 0; round < 2; ++round) EXPECT_EQ(full_dump(compile_source(doc)), fresh);
    }
}

}  // namespace
