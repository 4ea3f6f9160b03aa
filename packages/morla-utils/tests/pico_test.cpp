/*
 * Checks the three ways a string becomes a 64-bit handle: packed into the handle itself, looked up
 * among the predefined names, or interned at run time. Most tests intern a text, look at the raw
 * handle and resolve it back to the same text. Run-time handles come from state shared by the
 * whole process, so the tests compare them with each other or with a lower bound instead of fixed
 * numbers.
 */
#include "morla_utils/pico.hpp"

#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "morla_utils/panic.hpp"

using morla_utils::InternalError;
using namespace morla_utils::pico;

namespace {

// The top bit marks a handle that carries its own text. Below it each character takes 5 bits, the
// first one lowest, with "a" as 1 and "z" as 26. Twelve characters fill bits 0 to 59.
constexpr uint64_t kInline = uint64_t(1) << 63;

TEST(PicoStr, InlineEncoding) {
    EXPECT_EQ(pico_intern("").raw(), kInline);
    EXPECT_EQ(PicoStr().raw(), kInline);
    EXPECT_EQ(pico_intern("a").raw(), kInline | 1);
    // 1 for "a" plus 2 << 5 = 64 for "b" gives 65 below the marker bit.
    EXPECT_EQ(pico_intern("ab").raw(), kInline | 1 | (2 << 5));
    // The code table: "-" is 27, "1" to "4" are 28 to 31.
    EXPECT_EQ(pico_intern("z-14").raw(), kInline | 26 | (27 << 5) | (28 << 10) | (uint64_t(31) << 15));
    EXPECT_NE(pico_intern("abcdefghijkl").raw() & kInline, 0u);   // 12 characters
    EXPECT_EQ(pico_intern("abcdefghijklm").raw() & kInline, 0u);  // 13
    // "h1" to "h4" pack because the digits 1 to 4 have codes; "h5" and "h6" need predefined
    // entries, and "h7" is interned at run time.
    for (const char* text : {"h1", "h2", "h3", "h4", "data-x", "abcdefghijkl", "aaaaaaaaaaaa", "4444"}) {
        PicoStr s = pico_intern(text);
        EXPECT_NE(s.raw() & kInline, 0u) << text;
        EXPECT_EQ(pico_resolve(s), text);
        EXPECT_EQ(pico_intern_static(text), s);
    }
}

TEST(PicoStr, PredefinedNames) {
    EXPECT_EQ(pico_intern("accept-charset").raw(), 1u);
    EXPECT_EQ(pico_intern("h5").raw(), 39u);
    EXPECT_EQ(pico_intern("h6").raw(), 40u);
    EXPECT_EQ(pico_intern("writingsuggestions").raw(), 65u);
    for (uint64_t h = 1; h <= 65; ++h) {
        // The copy gives the text another address, so the handle has to be found from its
        // characters.
        std::string text(pico_resolve(PicoStr::from_raw(h)).view());
        EXPECT_EQ(pico_intern(text).raw(), h) << text;
        EXPECT_EQ(pico_intern_static(text).raw(), h) << text;
    }
    // Usable as constants.
    static_assert(pico_intern_static("aria-readonly").raw() == 22);
    // "div" packs as 4 + 288 + 22528 = 22820 plus the marker, with no predefined entry involved.
    static_assert(pico_intern_static("div").raw() == (kInline | 4 | (9 << 5) | (22 << 10)));
}

TEST(PicoStr, OtherStringsAreInterned) {
    // Names the inline alphabet cannot hold, a 13-character name that is not
    // predefined, and prefixes and extensions of predefined names.
    const char* texts[] = {"h7", "H1",   "snake_case", "abcdefghijklm", "accept-charse", "accept-charsets",
                           "h0", "niño", "a5",         "Data"};
    std::set<uint64_t> handles;
    for (const char* text : texts) {
        PicoStr s = pico_intern(text);
        // Handles 1 to 65 belong to the predefined names, so run-time ones start at 66 or later.
        EXPECT_GE(s.raw(), 66u) << text;
        EXPECT_EQ(s.raw() & kInline, 0u) << text;
        EXPECT_EQ(pico_resolve(s), text);
        EXPECT_EQ(pico_intern(text), s) << "interning again gives the same handle";
        handles.insert(s.raw());
    }
    EXPECT_EQ(handles.size(), std::size(texts));

    // Fresh strings get consecutive handles.
    PicoStr a = pico_intern("fresh string number one");
    PicoStr b = pico_intern("fresh string number two");
    // Holds only if neither text was interned before and nothing else interns between the two
    // calls.
    EXPECT_EQ(b.raw(), a.raw() + 1);
    EXPECT_EQ(pico_intern("fresh string number one"), a);

    // Long texts keep their bytes (they are stored apart from short ones).
    std::string big(20000, 'x');
    // The odd byte in the middle makes the comparison notice bytes that are out of place, which a
    // run of equal ones would hide.
    big[9999] = 'y';
    EXPECT_EQ(pico_resolve(pico_intern(big)).view(), big);
}

TEST(PicoStr, StaticInternRefusesOtherStrings) {
    try {
        (void)pico_intern_static("Upper");
        FAIL() << "expected a panic";
    } catch (const InternalError& e) {
        EXPECT_EQ(e.message(),
                  "failed to compile-time intern string \"Upper\". can only auto-intern the chars 'a'-'z', "
                  "'1'-'4', and '-'. you can add an exception to "
                  "packages/morla-utils/include/morla_utils/pico.hpp to intern longer strings.");
    }
    try {
        (void)pico_intern_static("a-very-long-name");
        FAIL() << "expected a panic";
    } catch (const InternalError& e) {
        // All 16 characters are in the alphabet, so length alone is the reason given here, while
        // "Upper" is short enough and fails on its capital.
        EXPECT_NE(e.message().find("\"a-very-long-name\". the maximum auto-internible string length is 12. "),
                  std::string::npos);
    }
    // The message is cut at 512 bytes.
    try {
        (void)pico_intern_static(std::string(1000, 'q'));
        FAIL() << "expected a panic";
    } catch (const InternalError& e) {
        EXPECT_EQ(e.message().size(), 512u);
    }
}

TEST(PicoStr, InvalidHandlesPanic) {
    // Zero has no marker bit and lies below the first predefined handle, 1.
    EXPECT_THROW(pico_resolve(PicoStr::from_raw(0)), InternalError);
    // Bit 60 lies just above the twelfth character's group, so no packed text can set it.
    EXPECT_THROW(pico_resolve(PicoStr::from_raw(kInline | (uint64_t(1) << 60))), InternalError);
    EXPECT_THROW(pico_resolve(PicoStr::from_raw(kInline | (1 << 5))), InternalError);  // empty group
    EXPECT_THROW(pico_resolve(PicoStr::from_raw(uint64_t(1) << 40)), InternalError);   // never interned
}

TEST(PicoStr, ConcurrentInterningAgrees) {
    constexpr int kThreads = 8;
    constexpr int kNames = 500;
    std::vector<std::vector<uint64_t>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &seen] {
            for (int i = 0; i < kNames; ++i) {
                // Threads walk the names in different orders and resolve as they go.
                int k = (i * 7 + t * 131) % kNames;
                std::string text = "Concurrent_" + std::to_string(k);
                PicoStr s = pico_intern(text);
                if (pico_resolve(s).view() != text) std::abort();
                // Each thread writes only its own element, and the outer vector has its full size
                // before the threads start, so no lock is needed.
                seen[t].push_back(s.raw());
            }
            std::vector<uint64_t> by_name(kNames);
            // Puts the handles back in name order by the same formula; without this the lists of
            // two threads could not be compared.
            for (int i = 0; i < kNames; ++i) by_name[(i * 7 + t * 131) % kNames] = seen[t][i];
            seen[t] = by_name;
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t], seen[0]);
    std::set<uint64_t> distinct(seen[0].begin(), seen[0].end());
    // Agreement alone would also hold if all names shared one handle, so the handles must be
    // distinct too.
    EXPECT_EQ(distinct.size(), std::size_t(kNames));
}

}  // namespace
