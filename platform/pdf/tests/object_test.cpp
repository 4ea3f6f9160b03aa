// The low-level object layer: token formatting and the structure writers.
#include "platform_pdf/object.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The reals as they were written one digit at a time, for comparing the
// writer's faster digits with.
std::string reference_real(double v) {
    // This comes before the casts below, as turning NaN or infinity into an integer is undefined.
    if (!std::isfinite(v)) return "0";
    const double a = std::fabs(v);
    // The size is tested first, so the cast stays within int64_t. Negative zero equals 0 here and
    // so loses its sign.
    if (a < 1e12 && v == static_cast<double>(static_cast<int64_t>(v)))
        return std::to_string(static_cast<int64_t>(v));
    // From 1e12 up no decimals are kept. The clamp keeps the cast within int64_t, which ends near
    // 9.22e18: -9.3e18 gives -9200000000000000000.
    if (a >= 1e12) return std::to_string(static_cast<int64_t>(std::clamp(std::round(v), -9.2e18, 9.2e18)));
    // The decimals give six significant digits from 0.01 up to 10000; larger numbers keep two
    // decimals and smaller ones stop at eight. So 595.2756 gets three and becomes 595.276.
    int decimals = a >= 1000 ? 2 : a >= 100 ? 3 : a >= 10 ? 4 : a >= 1 ? 5 : a >= 0.1 ? 6 : a >= 0.01 ? 7 : 8;
    const double x = a * std::pow(10.0, decimals);
    uint64_t scaled = static_cast<uint64_t>(x);
    // Rounds the magnitude, so halves go away from zero for either sign: 1000.125 scales to
    // 100012.5, then 100013, and is written 1000.13.
    if (x - static_cast<double>(scaled) >= 0.5) ++scaled;
    // Returns before the sign is added, so -0.000000001 gives 0 and not -0.
    if (scaled == 0) return "0";
    // Drops zeros after the point only. 10.00001 scales to 100000 with four decimals and ends as
    // 10 with none; without the check on decimals it would shrink to 1.
    while (decimals > 0 && scaled % 10 == 0) {
        scaled /= 10;
        --decimals;
    }
    // The digits are gathered last to first and turned round at the end, which is why the sign is
    // added last.
    std::string digits;
    // Runs for the full count of decimals even once scaled is 0, which gives the zeros after the
    // point: 48828 with eight decimals becomes .00048828.
    for (int i = 0; i < decimals; ++i, scaled /= 10) digits += static_cast<char>('0' + scaled % 10);
    if (decimals > 0) digits += '.';
    // The body runs at least once, so a number below 1 still has its 0 before the point.
    do digits += static_cast<char>('0' + scaled % 10);
    while ((scaled /= 10) != 0);
    if (v < 0) digits += '-';
    return std::string(digits.rbegin(), digits.rend());
}

using namespace platform_pdf;

std::string real(double v) {
    std::string s;
    push_real(s, v);
    return s;
}

TEST(Object, RealsAreShortAndExact) {
    struct Case {
        double v;
        const char* text;
    };
    for (Case c : {Case{0, "0"}, Case{-0.0, "0"}, Case{1, "1"}, Case{-2.5, "-2.5"}, Case{595.2756, "595.276"},
                   Case{0.000488281, "0.00048828"}, Case{1e-12, "0"}, Case{0.1, "0.1"},
                   Case{12345.678, "12345.68"}, Case{1.0 / 3, "0.333333"}, Case{0.00000004, "0.00000004"},
                   Case{-0.000000001, "0"}, Case{999.9999, "1000"}, Case{1e13, "10000000000000"}}) {
        EXPECT_EQ(real(c.v), c.text) << c.v;
    }
    // Whole numbers, negative ones and those that round to whole.
    for (Case c : {Case{7, "7"}, Case{-3, "-3"}, Case{42, "42"}, Case{-999999999999.0, "-999999999999"},
                   Case{-1234.5678, "-1234.57"}, Case{10.00001, "10"}, Case{-0.5, "-0.5"}}) {
        EXPECT_EQ(real(c.v), c.text) << c.v;
    }
    // Halves round away from zero; the longest texts fit the room.
    for (Case c : {Case{1000.125, "1000.13"}, Case{-1000.125, "-1000.13"}, Case{100.0625, "100.063"},
                   Case{99.99995, "100"}, Case{0.000000005, "0.00000001"}, Case{-0.0000000051, "-0.00000001"},
                   Case{0.0000000049, "0"}, Case{-123456789012.345, "-123456789012.35"},
                   Case{-9.3e18, "-9200000000000000000"}}) {
        EXPECT_EQ(real(c.v), c.text) << c.v;
        char buf[kRealRoom];
        // put_real adds no text of its own to a string: its result tells how much of the buffer to
        // read.
        EXPECT_EQ(std::string(buf, put_real(buf, c.v)), c.text) << c.v;
    }
    // PDF numbers have no form for NaN or infinity, so both are written as 0.
    EXPECT_EQ(real(std::numeric_limits<double>::quiet_NaN()), "0");
    EXPECT_EQ(real(std::numeric_limits<double>::infinity()), "0");
}

// Every digit as one at a time wrote it: thousandths over a wide range,
// random magnitudes from 1e-10 to 1e13, and a sweep of the floats' bit
// patterns.
TEST(Object, RealsKeepTheirDigits) {
    const auto same = [](double v) {
        char buf[kRealRoom];
        return std::string(buf, put_real(buf, v)) == reference_real(v);
    };
    for (int64_t k = -2000000; k <= 2000000; ++k) ASSERT_TRUE(same(static_cast<double>(k) / 1000)) << k;
    // A fixed seed, so a failure comes back on the next run.
    std::mt19937_64 rng(31);
    std::uniform_real_distribution<double> exponent(-10, 13), sign(-1, 1);
    for (int i = 0; i < 2000000; ++i) {
        // The exponent is what is drawn evenly, so tiny and huge numbers come up as often as
        // middling ones; the second draw gives its sign only.
        const double v = std::copysign(std::pow(10.0, exponent(rng)), sign(rng));
        ASSERT_TRUE(same(v)) << v;
    }
    // The counter is 64 bits wide because a 32-bit one would wrap and never pass the end. The odd
    // step varies the low bits too and leaves about a million patterns, NaNs, infinities and
    // subnormals among them.
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 4099) {
        const double v = std::bit_cast<float>(static_cast<uint32_t>(bits));
        ASSERT_TRUE(same(v)) << v;
    }
}

TEST(Object, NamesAndStringsAreEscaped) {
    std::string s;
    push_name(s, "A B/#(x)\xC3\xA9");
    EXPECT_EQ(s, "/A#20B#2F#23#28x#29#C3#A9");
    // Short and long names, plain or with an escape first or last, as
    // values and as keys (followed by their space).
    const std::string plain62(62, 'n'), plain63(63, 'n'), plain200(200, 'n');
    struct NameCase {
        std::string name, text;
    };
    for (const NameCase& c :
         {NameCase{"", "/"}, NameCase{"Type", "/Type"}, NameCase{plain62, "/" + plain62},
          NameCase{plain63, "/" + plain63}, NameCase{plain200, "/" + plain200},
          NameCase{"%" + plain62, "/#25" + plain62}, NameCase{plain62 + "]", "/" + plain62 + "#5D"},
          NameCase{std::string("a\0b", 3), "/a#00b"}, NameCase{"\x7F~!", "/#7F~!"}}) {
        // The x already there shows that the name is appended and what was written before is kept.
        std::string value = "x";
        push_name(value, c.name);
        EXPECT_EQ(value, "x" + c.text);
        std::string key;
        {
            // The dictionary gets its closing brackets when d goes out of scope, so the text is
            // compared only after this block.
            Dict d = Writer(key, false).value().dict();
            d.key(c.name).integer(1);
        }
        EXPECT_EQ(key, "<<" + c.text + " 1>>");
    }
    s.clear();
    push_literal(s, "a(b)c\\d\re\n");
    EXPECT_EQ(s, "(a\\(b\\)c\\\\d\\re\\n)");
    s.clear();
    push_literal(s, "\x01\xFF", true);
    EXPECT_EQ(s, "(\\001\\377)");
    // Every byte alone, at either end and between others, in both forms:
    // the five escapes, octal outside printable ASCII when asked, else the
    // byte itself.
    for (bool ascii : {false, true}) {
        for (int b = 0; b < 256; ++b) {
            const char c = static_cast<char>(b);
            std::string spelt(1, c);
            if (c == '(' || c == ')' || c == '\\') spelt = std::string("\\") + c;
            if (c == '\n') spelt = "\\n";
            if (c == '\r') spelt = "\\r";
            // Line feed and carriage return are left out because they keep the short escapes set
            // above. Others get three octal digits: 255 splits into 3, 7 and 7, giving \377.
            if (ascii && (b < 0x20 || b > 0x7E) && c != '\n' && c != '\r')
                spelt = {'\\', static_cast<char>('0' + (b >> 6)), static_cast<char>('0' + ((b >> 3) & 7)),
                         static_cast<char>('0' + (b & 7))};
            for (const auto& [in, want] : {std::pair{std::string(1, c), spelt},
                                           std::pair{"ab" + std::string(1, c) + "cd", "ab" + spelt + "cd"},
                                           std::pair{std::string(2, c) + "e", spelt + spelt + "e"}}) {
                s.clear();
                push_literal(s, in, ascii);
                ASSERT_EQ(s, "(" + want + ")") << b << " " << ascii;
            }
        }
    }
    s.clear();
    push_literal(s, "");
    EXPECT_EQ(s, "()");
    s.clear();
    // The length is given because the text starts with a zero byte, at which a plain C string
    // would end.
    push_hex(s, std::string_view("\x00\xAB", 2));
    EXPECT_EQ(s, std::string("<00AB>"));
    EXPECT_EQ(text_string_bytes("plain"), "plain");
    // Outside ASCII: UTF-16BE with a byte-order mark, surrogates above the
    // basic plane, U+FFFD for broken bytes.
    EXPECT_EQ(text_string_bytes("\xC3\xA9"), std::string("\xFE\xFF\x00\xE9", 4));
    // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, make D83D and its lower ten,
    // 0x200, make DE00.
    EXPECT_EQ(text_string_bytes("\xF0\x9F\x98\x80"), std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6));
    EXPECT_EQ(text_string_bytes("\xFF"), std::string("\xFE\xFF\xFF\xFD", 4));
}

TEST(Object, StructuresCompactAndReadable) {
    std::string compact, readable;
    for (auto* out : {&compact, &readable}) {
        Writer w(*out, out == &readable);
        w.indirect(Ref{3}, [](Obj o) {
            Dict d = o.dict();
            d.pair_name("Type", "Page");
            d.pair_ref("Parent", Ref{1});
            // Declared after d and so destroyed before it, which puts the closing bracket of the
            // array ahead of that of the dictionary.
            Array a = d.key("Box").array();
            a.push(0).push_real(1.5);
            a.item().null();
        });
    }
    // No space is needed before a key, since its slash already ends the token in front.
    EXPECT_EQ(compact, "3 0 obj\n<</Type /Page/Parent 1 0 R/Box [0 1.5 null]>>\nendobj\n");
    EXPECT_EQ(readable, "3 0 obj\n<<\n  /Type /Page\n  /Parent 1 0 R\n  /Box [0 1.5 null]\n>>\nendobj\n");
}

// References of every width, and those no object has, written whole.
TEST(Object, ReferencesAreNumberZeroR) {
    std::string out;
    Writer w(out, false);
    w.indirect(Ref{2}, [](Obj o) {
        Array a = o.array();
        // INT32_MIN is the longest number here, at eleven characters, and has no positive
        // counterpart in 32 bits, so its digits cannot be had by simply negating it.
        for (int32_t num : {0, 7, 10, 12345, -1, 2147483647, INT32_MIN}) a.push_ref(Ref{num});
        a.item().ref(Ref{9});
    });
    EXPECT_EQ(
        out, "2 0 obj\n[0 0 R 7 0 R 10 0 R 12345 0 R -1 0 R 2147483647 0 R -2147483648 0 R 9 0 R]\nendobj\n");
}

// The pairs and items that go in with one append write what the general
// way writes, in both forms and with the same limits noted: keys and
// names short, long and escaped; numbers huge, tiny and not finite.
TEST(Object, QuickPairsAndItemsMatchTheGeneralWay) {
    const std::vector<std::string> keys = {"", "F", std::string(47, 'k'), std::string(48, 'k'),
                                           "A B", "Key#", std::string(200, 'k')};
    const std::vector<std::string> names = {"",        "XYZ",       std::string(62, 'n'), std::string(80, 'n'),
                                            std::string(200, 'n'), "a/b", "\xC3\xA9"};
    const std::vector<int64_t> ints = {0, 9, 10, -1, INT64_MIN, INT64_MAX};
    const std::vector<double> reals = {0,    -0.0,     1.5,      -1e-9,    0.004999, 123456.789, 1e15,
                                       -9.3e18, NAN, INFINITY, 32767.5, -40000, 1e-300};
    const std::vector<Ref> refs = {Ref{0}, Ref{7}, Ref{INT32_MAX}, Ref{INT32_MIN}};
    for (bool readable : {false, true}) {
        std::string quick, general;
        Limits quick_limits, general_limits;
        // Both writers note the same limits, so the flags can be compared as well as the text.
        for (Limits* l : {&quick_limits, &general_limits}) l->strict = l->archival = true;
        {
            Writer w(quick, readable, &quick_limits);
            Dict d = w.value().dict();
            for (const auto& k : keys) {
                for (int64_t v : ints) d.pair(k, v);
                for (double v : reals) d.pair_real(k, v);
                for (const auto& v : names) d.pair_name(k, v);
                for (Ref r : refs) d.pair_ref(k, r);
            }
            Array a = d.key("A").array();
            for (int64_t v : ints) a.push(v);
            for (double v : reals) a.push_real(v);
            for (const auto& v : names) a.push_name(v);
            for (Ref r : refs) a.push_ref(r);
            // An empty run must write nothing, not even a space; the general side has no matching
            // call.
            a.push_reals({});
            // The same numbers as in reals and two more, in one run. The other writer must put
            // them in this order, one item at a time.
            a.push_reals({reals[0], reals[1], reals[2], reals[3], reals[4], reals[5], reals[6], reals[7],
                          reals[8], reals[9], reals[10], reals[11], reals[12], -1e12 + 0.5, 99.99999});
        }
        {
            Writer w(general, readable, &general_limits);
            Dict d = w.value().dict();
            for (const auto& k : keys) {
                for (int64_t v : ints) d.key(k).integer(v);
                for (double v : reals) d.key(k).real(v);
                for (const auto& v : names) d.key(k).name(v);
                for (Ref r : refs) d.key(k).ref(r);
            }
            Array a = d.key("A").array();
            for (int64_t v : ints) a.item().integer(v);
            for (double v : reals) a.item().real(v);
            for (const auto& v : names) a.item().name(v);
            for (Ref r : refs) a.item().ref(r);
            for (double v : reals) a.item().real(v);
            a.item().real(-1e12 + 0.5);
            a.item().real(99.99999);
        }
        EXPECT_EQ(quick, general) << readable;
        EXPECT_EQ(quick_limits.real_too_large, general_limits.real_too_large);
        EXPECT_EQ(quick_limits.name_too_long, general_limits.name_too_long);
        // Equal flags would also come of neither writer noting anything, so both must really have
        // been set.
        EXPECT_TRUE(quick_limits.real_too_large && quick_limits.name_too_long);
    }
    // Integers of every width, as the standard library spells them.
    for (int64_t v : {int64_t{0}, int64_t{7}, int64_t{10}, int64_t{99}, int64_t{100}, int64_t{-5}, int64_t{-10},
                      int64_t{123456789}, int64_t{1000000000000}, INT64_MAX, INT64_MIN, INT64_MIN + 1}) {
        std::string spelt;
        push_int(spelt, v);
        EXPECT_EQ(spelt, std::to_string(v));
        spelt.clear();
        // Twice, since the first item has no space before it and the second has one. The array is
        // a temporary and closes at the end of the statement.
        Writer(spelt, false).value().array().push(v).push(v);
        EXPECT_EQ(spelt, "[" + std::to_string(v) + " " + std::to_string(v) + "]");
    }
    // A few spelt out, and reals past the limit noted when written in a run.
    std::string out;
    Limits limits;
    limits.strict = true;
    {
        Dict d = Writer(out, false, &limits).value().dict();
        d.pair_name("Type", "Annot").pair("F", 4).pair_ref("P", Ref{12}).pair_real("W", -0.5);
        d.key("Rect").array().push_reals({1, 2.25, 3, 4});
    }
    EXPECT_EQ(out, "<</Type /Annot/F 4/P 12 0 R/W -0.5/Rect [1 2.25 3 4]>>");
    // None of the reals so far is too large, so the flag set further down comes from the run of
    // ten.
    EXPECT_FALSE(limits.real_too_large);
    out.clear();
    // Only the last of the ten is past the limit, so a check of the first few numbers of a run
    // would miss it.
    Writer(out, false, &limits).value().array().push_reals({0, 1, 2, 3, 4, 5, 6, 7, 8, 40000});
    EXPECT_EQ(out, "[0 1 2 3 4 5 6 7 8 40000]");
    EXPECT_TRUE(limits.real_too_large);
    // Text strings: plain ASCII as it is, anything else in UTF-16.
    out.clear();
    // A tab counts as plain text and stays a raw byte, while the parentheses are escaped.
    Writer(out, false).value().text("Plain (one)\ttab");
    EXPECT_EQ(out, "(Plain \\(one\\)\ttab)");
    out.clear();
    Writer(out, false).value().text("\xC3\xA9");
    // Six bytes, with the length given because of the zero byte among them.
    EXPECT_EQ(out, std::string("(\xFE\xFF\x00\xE9)", 6));
}

TEST(Object, StrictLimitsAreRecorded) {
    Limits limits;
    limits.strict = true;
    std::string out;
    Writer w(out, false, &limits);
    {
        Array a = w.value().array();
        // Exactly as many items as allowed, which must not be noted. The flags are not cleared in
        // this test, so each check that one is unset has to come before the case that sets it.
        for (std::size_t i = 0; i < Limits::kMaxArray; ++i) a.push(1);
    }
    EXPECT_FALSE(limits.array_too_long);
    {
        Array a = w.value().array();
        // The <= pushes one item more than allowed.
        for (std::size_t i = 0; i <= Limits::kMaxArray; ++i) a.push(1);
    }
    EXPECT_TRUE(limits.array_too_long);
    {
        Dict d = w.value().dict();
        // The number as key makes each key different, so the count of entries is one past the
        // limit.
        for (std::size_t i = 0; i <= Limits::kMaxDict; ++i) d.pair(std::to_string(i), 1);
    }
    EXPECT_TRUE(limits.dict_too_large);
    // 32767 is still within the limit, and -40000 below shows that the size counts whatever the
    // sign.
    w.value().real(32767);
    EXPECT_FALSE(limits.real_too_large);
    w.value().real(-40000);
    EXPECT_TRUE(limits.real_too_large);
}

}  // namespace
