// The check a variable font passes before the subsetter pins it: well-made
// fonts pass, and damage to any table the instancer reads fails it.
#include <cstring>
#include <functional>

#include "fixtures.hpp"
#include "font_impl.hpp"

namespace {

using namespace pdf_test;
using platform_pdf::detail::variations_sound;

const std::string kFuzzFonts = std::string(DORVEX_SOURCE_DIR) + "/platform/pdf/tests/fuzz/font_file/";

// The span only views the string, which has to live no longer than the call. The 0 asks for the
// first face.
bool sound(const std::string& bytes) {
    return variations_sound({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, 0);
}

// Font files are big-endian. Each char goes through uint8_t first, since a signed char of 0x80 or
// above would otherwise fill the high bits: 0x01 0xF4 reads as 500. The caller must keep at + 1
// inside the string.
uint16_t get16(const std::string& b, std::size_t at) {
    return static_cast<uint16_t>((uint8_t(b[at]) << 8) | uint8_t(b[at + 1]));
}
uint32_t get32(const std::string& b, std::size_t at) {
    return (uint32_t(get16(b, at)) << 16) | get16(b, at + 2);
}
// Overwrites two bytes in place, so the file keeps its length and the tables their places.
void put16(std::string& b, std::size_t at, uint16_t v) {
    b[at] = static_cast<char>(v >> 8);
    b[at + 1] = static_cast<char>(v);
}

// Where a table of the file starts.
std::size_t table(const std::string& b, const char* tag) {
    // The table count is at byte 4 and the 16-byte records start at byte 12, each with its tag
    // first and its offset at 8: the third record is at 44, its offset at 52.
    for (std::size_t i = 0, n = get16(b, 4); i < n; ++i)
        if (std::memcmp(b.data() + 12 + 16 * i, tag, 4) == 0) return get32(b, 12 + 16 * i + 8);
    // A fatal assertion cannot be used in a function that returns a value, so this marks the test
    // failed and goes on with 0.
    ADD_FAILURE() << "no table " << tag;
    return 0;
}

TEST(FontCheck, WellMadeVariableFontsPass) {
    const std::string dir = std::string(DORVEX_SOURCE_DIR) + "/node_modules/";
    for (const std::string& path :
         {std::string(kInterVariable), dir + "source-sans/VF/SourceSans3VF-Upright.ttf",
          dir + "source-sans/VF/SourceSans3VF-Italic.ttf",
          dir + "source-serif/VAR/SourceSerif4Variable-Roman.ttf",
          dir + "source-serif/VAR/SourceSerif4Variable-Italic.ttf", kFuzzFonts + "variable.ttf"}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(fs::exists(path));
        EXPECT_TRUE(sound(read_file(path.c_str())));
    }
}

TEST(FontCheck, DamageToWhatTheInstancerReadsFails) {
    const std::string seed = read_file((kFuzzFonts + "variable.ttf").c_str());
    // Were the seed itself refused, the cases below would pass whatever their damage did.
    ASSERT_TRUE(sound(seed));
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    const Case cases[] = {
        {"the file ends inside a table", [](std::string& b) { b.resize(2000); }},
        {"a second face asked of a single font", [](std::string&) {}},
        {"outlines of an unknown data format", [](std::string& b) { put16(b, table(b, "head") + 52, 178); }},
        {"long metrics for more glyphs than there are",
         [](std::string& b) { put16(b, table(b, "hhea") + 34, 14); }},
        {"a glyph ends past the outlines",
         [](std::string& b) {
             // The short loca has two bytes an entry, each half a byte offset. Entry 13 is where
             // glyph 12 ends, so one more moves that end two bytes on.
             put16(b, table(b, "loca") + 2 * 13, get16(b, table(b, "loca") + 2 * 13) + 1);
         }},
        {"a composite glyph made of itself",
         [](std::string& b) {
             // Entry 2 of loca, at byte 4, doubled is where glyph 2 starts in glyf.
             const std::size_t glyph = table(b, "glyf") + 2 * std::size_t(get16(b, table(b, "loca") + 4));
             // Ten bytes of glyph header and two of component flags come before the component's
             // glyph id, which now names glyph 2 itself.
             put16(b, glyph + 12, 2);
         }},
        {"an axis whose default lies past its maximum",
         [](std::string& b) {
             const std::size_t axis = table(b, "fvar") + get16(b, table(b, "fvar") + 4);
             // An axis record holds tag, minimum, default and maximum, four bytes each; this sets
             // the whole part of the default to 32767.
             put16(b, axis + 8, 0x7FFF);
         }},
        {"glyph variations for another number of glyphs",
         [](std::string& b) { put16(b, table(b, "gvar") + 12, 12); }},
        {"glyph variations over another number of axes",
         [](std::string& b) { put16(b, table(b, "gvar") + 4, 2); }},
        {"more tuples than a glyph's variations hold",
         [](std::string& b) {
             const std::size_t gvar = table(b, "gvar");
             // The first word of a glyph's variation data has the tuple count in its low twelve
             // bits, so 0x0FFF claims 4095 tuples.
             put16(b, gvar + get32(b, gvar + 16), 0x0FFF);
         }},
        {"a tuple naming a shared tuple there is not",
         [](std::string& b) {
             const std::size_t gvar = table(b, "gvar");
             // After the count, the data offset and the tuple's size comes its index word. A plain
             // 5 leaves the embedded-peak flag clear, so it means shared tuple 5.
             put16(b, gvar + get32(b, gvar + 16) + 6, 5);
         }},
        {"metrics variations of an unknown version", [](std::string& b) { put16(b, table(b, "HVAR"), 2); }},
        {"variation regions over another number of axes",
         [](std::string& b) {
             const std::size_t store = table(b, "HVAR") + get32(b, table(b, "HVAR") + 4);
             put16(b, store + get32(b, store + 2), 3);
         }},
        {"a style value of an axis there is not",
         [](std::string& b) {
             const std::size_t stat = table(b, "STAT");
             const std::size_t values = stat + get32(b, stat + 14);
             // Offsets to the style values count from the start of their own array; in a value the
             // axis index follows the two-byte format.
             put16(b, values + get16(b, values) + 2, 9);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that damage does not add up.
        std::string bytes = seed;
        c.damage(bytes);
        // This case leaves the bytes alone and is told by its text, which must match the table's
        // word for word: asked for face 0, the whole font would pass.
        const uint32_t face = std::strcmp(c.what, "a second face asked of a single font") == 0 ? 1 : 0;
        EXPECT_FALSE(variations_sound({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, face));
    }
}

// Font data of the program is known by where it lies: a blob over exactly
// that memory takes the remembered hash and answer (told here otherwise
// than a reading finds, to see which is used); a part of it, or a copy
// elsewhere, is hashed and checked as any other bytes.
TEST(FontCheck, RememberedProgramDataAnswersForItsOwnMemoryOnly) {
    class ViewBlob final : public platform_pdf::Blob {
    public:
        explicit ViewBlob(std::span<const uint8_t> bytes) : bytes_(bytes) {}
        std::span<const uint8_t> bytes() const override { return bytes_; }

    private:
        std::span<const uint8_t> bytes_;
    };
    // Static, so that the memory remembered below stays in place after the test and no later data
    // can come to lie at its address.
    static const std::string font = read_file(kInterVariable);
    const std::span<const uint8_t> bytes{reinterpret_cast<const uint8_t*>(font.data()), font.size()};
    const platform_pdf::ProgramFontData read = platform_pdf::read_program_font_data(bytes, 1);
    EXPECT_EQ(read.content_hash, platform_pdf::make_blob(font)->content_hash());
    EXPECT_EQ(read.sound_faces, 1u);

    const morla_utils::Hash128 told{1, 2};
    const platform_pdf::ProgramFontData data{bytes, told, 0};
    platform_pdf::remember_program_font_data({&data, 1});
    const ViewBlob whole(bytes);
    EXPECT_EQ(whole.content_hash(), told);
    EXPECT_FALSE(variations_sound(whole, 0));
    // One byte shorter from the same start: the address alone must not be enough to match.
    const ViewBlob part(bytes.first(bytes.size() - 1));
    EXPECT_NE(part.content_hash(), told);
    const auto copy = platform_pdf::make_blob(font);
    EXPECT_EQ(copy->content_hash(), read.content_hash);
    EXPECT_TRUE(variations_sound(*copy, 0));
}

}  // namespace
