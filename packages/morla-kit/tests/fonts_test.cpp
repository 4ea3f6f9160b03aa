// The built-in set, the system scan over temporary folders, font loading
// and the font sets.
#include "morla_kit/fonts.hpp"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <set>
#include <thread>

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <hb-ot.h>

#include "embedded_faces.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_library/text/font/font.hpp"
#include "morla_library/text/font/math.hpp"
#include "platform_memo/memo.hpp"
#include "platform_pdf/font.hpp"
#include "sfnt_builder.hpp"

namespace {

using namespace morla_kit::fonts;
using namespace morla_library::text::font;
using morla_library::layout::Abs;

// Owns one fresh folder under /tmp and removes it with all it holds at the end of the scope, also
// when an ASSERT leaves the test early. Paths taken from it are of no use after that.
class TempDir {
public:
    TempDir() {
        char name[] = "/tmp/morla-kit-test-XXXXXX";
        // mkdtemp replaces the X's in place, so the name has to be a writable array and not a
        // string literal.
        path_ = mkdtemp(name);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path write(const std::string& name, const sfnt_test::Bytes& bytes) const {
        const auto p = path_ / name;
        // Lets a name carry subfolders, such as "sub/noextension".
        std::filesystem::create_directories(p.parent_path());
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before the path is returned. A file of the same name is replaced.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p;
    }

private:
    std::filesystem::path path_;
};

// A one-face font whose family, full and PostScript names are all the same, so a test can tell the
// face by that one string.
sfnt_test::Bytes named_font(std::u16string family) {
    sfnt_test::TestFont f;
    f.family = family;
    f.full = family;
    f.postscript = family;
    return sfnt_test::build(f);
}

TEST(EmbeddedFonts, EveryFileGivesItsFaces) {
    const auto& set = embedded_font_set();
    std::size_t faces = 0;
    for (const EmbeddedFont& file : embedded_fonts()) {
        EXPECT_GT(file.data.size(), 1000u) << file.file_name;
        // A collection adds one for each of its faces, so the sizes compared below hold only if no
        // built-in face was dropped.
        faces += font_face_count(file.data);
    }
    EXPECT_EQ(set->size(), faces);
    EXPECT_EQ(set->book().size(), faces);
    // The same object on a second call: the shared set is built once.
    EXPECT_EQ(&embedded_font_set(), &set);
    // A built-in face refers to the program's data.
    const auto first = set->font(0);
    ASSERT_TRUE(first);
    // Compares addresses, not contents: a copy of the bytes would fail here.
    EXPECT_EQ(first->data().as_slice().data(), embedded_fonts()[0].data.data());
    EXPECT_FALSE(set->font(set->size()));
    bool math = false;
    for (const FontInfo& info : set->book().infos()) math |= info.flags.math();
    EXPECT_TRUE(math);
}

// The book filed from the info read at build time is the one parsing every
// face gives, entry by entry; each face, parsed on its first request (from
// several threads at once), is that entry's and the program's bytes.
TEST(EmbeddedFonts, BookFromBuildTimeInfoEqualsParsingEveryFace) {
    using morla_library::foundations::bytes::Bytes;
    using morla_library::foundations::bytes::BytesSource;
    using morla_library::foundations::bytes::StaticBytes;
    // The reference book, filled by parsing at run time. A face that FontData::make refuses is
    // left out of both the book and sources, so entry k of one belongs to entry k of the other.
    FontBook parsed;
    std::vector<std::pair<const std::uint8_t*, std::uint32_t>> sources;
    for (const EmbeddedFont& file : embedded_fonts()) {
        const Bytes bytes(morla_utils::Arc<BytesSource>::adopt(new StaticBytes(file.data)));
        for (std::uint32_t i = 0; i < font_face_count(file.data); ++i) {
            if (auto data = FontData::make(bytes, i)) {
                parsed.push(data->info());
                sources.emplace_back(file.data.data(), i);
            }
        }
    }
    // Not the shared embedded_font_set, whose faces other tests may have requested already; the
    // threads below are meant to make the first requests.
    const auto set = load_embedded_fonts();
    const FontBook& book = set->book();
    // Ends the test on a difference, since the loops below index both books with the same k.
    ASSERT_EQ(book.size(), parsed.size());
    for (std::size_t k = 0; k < book.size(); ++k) EXPECT_EQ(book.infos()[k], parsed.infos()[k]) << k;
    EXPECT_EQ(book.families(), parsed.families());
    // The stand-ins are filed by family (NamesWrittenFindTheirFaces); with
    // them the whole book hashes the same.
    for (std::size_t k = 0; k < book.size(); ++k)
        for (const std::string& family : book.answers_for(k)) parsed.answer_for(k, family);
    EXPECT_EQ(book.hash(), parsed.hash());

    // One list for each thread, made before any thread starts, so the threads write to separate
    // lists and their references stay valid.
    std::vector<std::vector<std::optional<FontData>>> got(4);
    std::vector<std::thread> threads;
    for (auto& g : got)
        threads.emplace_back([&set, &g] {
            for (std::size_t k = 0; k < set->size(); ++k) g.push_back(set->font(k));
        });
    for (auto& t : threads) t.join();
    for (std::size_t k = 0; k < book.size(); ++k) {
        for (const auto& g : got) {
            ASSERT_TRUE(g[k]) << k;
            // The same address in all four lists means that the racing threads got one parsed face
            // and not a parse each.
            EXPECT_EQ(&g[k]->face(), &got[0][k]->face()) << k;
        }
        EXPECT_EQ(got[0][k]->info(), parsed.infos()[k]) << k;
        EXPECT_EQ(got[0][k]->data().as_slice().data(), sources[k].first) << k;
        EXPECT_EQ(got[0][k]->index(), sources[k].second) << k;
    }
}

// What the build read of each built-in file (its hash, the PDF writer's
// hash and checks) is what a run reads of a copy; every face of a file
// shares one Bytes, which carries that hash.
TEST(EmbeddedFonts, WhatTheBuildReadOfEachFileIsWhatARunReads) {
    using morla_library::foundations::bytes::Bytes;
    const auto files = embedded_fonts();
    const auto facts = morla_kit::fonts::detail::embedded_file_facts();
    ASSERT_EQ(facts.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].file_name);
        // An owned copy in a vector lies at another address than the program's data, so its hash
        // has to come from the bytes themselves.
        const Bytes copy(std::vector<std::uint8_t>(files[i].data.begin(), files[i].data.end()));
        EXPECT_EQ(facts[i].content_hash, copy.content_hash());
        const auto read =
            platform_pdf::read_program_font_data(copy.as_slice(), font_face_count(copy.as_slice()));
        EXPECT_EQ(facts[i].pdf_hash, read.content_hash);
        EXPECT_EQ(facts[i].sound_faces, read.sound_faces);
    }
    EXPECT_NE(facts[0].sound_faces, 0u);  // Source Sans 3, variable and sound

    const auto set = load_embedded_fonts();
    std::vector<std::optional<Bytes>> of_file(files.size());
    for (std::size_t k = 0; k < set->size(); ++k) {
        const auto face = set->font(k);
        ASSERT_TRUE(face);
        // Finds the file by the address of its first byte. The walk has no end check: it relies on
        // each face's data starting exactly where one of the built-in files starts.
        std::size_t file = 0;
        while (files[file].data.data() != face->data().as_slice().data()) ++file;
        EXPECT_EQ(face->data().content_hash(), facts[file].content_hash) << k;
        // The first face seen of a file sets the Bytes that the file's later faces are compared
        // with. For a file of one face the check below compares it with itself.
        if (!of_file[file]) of_file[file] = face->data();
        EXPECT_TRUE(face->data().ptr_eq(*of_file[file])) << k;
    }
}

// The names the defaults and users write find the built-in faces: their
// own families, and the stand-ins under the families they stand in for.
TEST(EmbeddedFonts, NamesWrittenFindTheirFaces) {
    const FontBook& book = embedded_font_set()->book();
    // The name is what a document asks for, in lowercase; the family is what the selected face
    // calls itself. The two may be unrelated, as with "libertinus serif", answered by a face of
    // "Linux Libertine O".
    struct Case {
        const char* name;
        const char* family;
    };
    const Case cases[] = {
        {"libertinus serif", "Linux Libertine O"},
        {"new computer modern math", "Latin Modern Math"},
        {"stix two math", "STIX Math"},
        {"source sans 3", "SourceSans3VF"},
        {"noto sans symbols 2", "Noto Sans Symbols2"},
        {"dejavu sans mono", "DejaVu Sans Mono"},
        {"noto color emoji", "Noto Color Emoji"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(book.knows_family(c.name)) << c.name;
        for (const FontStyle style : {FontStyle::Normal, FontStyle::Italic}) {
            for (const std::uint16_t weight : {400, 700}) {
                // Each name is asked for in four variants, regular and bold, upright and italic. A
                // family without the exact variant must still answer with one of its own faces and
                // not with nothing.
                const auto index = font_book_select_family(
                    book, c.name, FontVariant{style, FontWeight::from_number(weight), FontStretch()});
                ASSERT_TRUE(index) << c.name;
                EXPECT_EQ(book.infos()[*index].family, c.family);
            }
        }
    }
    // The text and raw defaults have all four faces.
    for (const char* name : {"libertinus serif", "dejavu sans mono"}) {
        // Holds the style and weight of the faces found, not those requested. If bold italic fell
        // back to plain bold, the pair would be there already and the set would end with three.
        std::set<std::pair<FontStyle, std::uint16_t>> faces;
        for (const FontStyle style : {FontStyle::Normal, FontStyle::Italic})
            for (const std::uint16_t weight : {400, 700}) {
                // Dereferenced without a check: both names are in the table above, where an empty
                // selection has already ended the test.
                const FontInfo& info = book.infos()[*font_book_select_family(
                    book, name, FontVariant{style, FontWeight::from_number(weight), FontStretch()})];
                faces.emplace(info.variant.style, info.variant.weight.to_number());
            }
        EXPECT_EQ(faces.size(), 4u) << name;
    }
    for (const FontInfo& info : book.infos())
        EXPECT_EQ(info.flags.color(), info.family == "Noto Color Emoji") << info.family;
}

// Five entries are expected: the plain font, the one without an extension, two faces of the
// collection and the colour font. The text file, the collection's unnamed face and the missing
// folder add nothing and do not stop the scan.
TEST(SystemScan, TemporaryFolders) {
    TempDir dir;
    dir.write("plain.ttf", named_font(u"Plain Sans"));
    dir.write("sub/noextension", named_font(u"Hidden Serif"));
    dir.write("notafont.ttf", {'h', 'e', 'l', 'l', 'o'});
    sfnt_test::TestFont a, unnamed, c;
    a.family = u"Coll A";
    // With neither a family nor a PostScript name this face gives no info. It sits between two
    // good ones to show that the scan goes on after it.
    unnamed.family.reset();
    unnamed.postscript.reset();
    c.family = u"Coll C";
    dir.write("three.ttc", sfnt_test::font_file({sfnt_test::font_tables(a), sfnt_test::font_tables(unnamed),
                                                 sfnt_test::font_tables(c)}));
    sfnt_test::TestFont colour;
    colour.family = u"Colour Faces";
    // This table is what sets the face apart from the others as a color font; the loop over the
    // flags below expects the flag on this family alone.
    colour.extra["sbix"] = {0, 1, 0, 0, 0, 0, 0, 0};
    dir.write("colour.ttf", sfnt_test::build(colour));
    const std::vector<ScanEntry> entries = scan_font_folders({dir.path(), dir.path() / "missing"});
    // Keyed by family, which works because each face expected here has a different one. Looking up
    // a family that was not found gives an empty file name, so the comparison fails with a
    // message.
    std::map<std::string, std::pair<std::string, std::uint32_t>> found;
    for (const ScanEntry& e : entries)
        found[e.info.family] = {std::filesystem::path(e.path).filename().string(), e.index};
    EXPECT_EQ(entries.size(), 5u);
    EXPECT_EQ(found["Plain Sans"], std::make_pair(std::string("plain.ttf"), 0u));
    EXPECT_EQ(found["Hidden Serif"], std::make_pair(std::string("noextension"), 0u));
    EXPECT_EQ(found["Coll A"], std::make_pair(std::string("three.ttc"), 0u));
    // Index 2 and not 1: the index is the face's place in the file, counting the unnamed face that
    // was skipped. load_font below needs it in that form.
    EXPECT_EQ(found["Coll C"], std::make_pair(std::string("three.ttc"), 2u));
    for (const ScanEntry& e : entries) EXPECT_EQ(e.info.flags.color(), e.info.family == "Colour Faces");
    // What the scan read of a face agrees with loading the whole file.
    for (const ScanEntry& e : entries) {
        const auto data = load_font(e.path, e.index);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->info(), e.info);
    }
}

// Tables that lie past the end of the file are left out of what the scan
// reads, as loading the whole file leaves them out; a file cut inside its
// directory gives no face.
TEST(SystemScan, TablesPastTheEndAndCutFiles) {
    TempDir dir;
    sfnt_test::TestFont f;
    f.family = u"Far Tables";
    // Added so that the file has a COLR table whose directory entry can be moved below.
    f.extra["COLR"] = {0, 0, 0, 0, 0, 0, 0, 0};
    const sfnt_test::Bytes good = sfnt_test::build(f);
    // Reads a big-endian 32-bit number, the byte order of font files.
    const auto be32 = [](const sfnt_test::Bytes& b, std::size_t at) {
        return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 |
               b[at + 3];
    };
    // The header's table count, two bytes at offset 4. The directory follows at offset 12 with 16
    // bytes for each table: tag, checksum, offset and length, four bytes each.
    const std::size_t count = std::size_t(good[4]) << 8 | good[5];
    for (const char* moved : {"cmap", "COLR", "name"}) {
        sfnt_test::Bytes bytes = good;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t rec = 12 + i * 16;
            if (std::memcmp(&bytes[rec], moved, 4) != 0) continue;
            // The table now starts two bytes before the end of the file, so with its length
            // unchanged, anything longer than two bytes runs past it.
            const std::uint32_t past = std::uint32_t(bytes.size()) - 2;
            // Writes the new offset, which is at byte 8 of the record, high byte first: k = 0
            // shifts by 24 and k = 3 by 0.
            for (int k = 0; k < 4; ++k) bytes[rec + 8 + k] = std::uint8_t(past >> (24 - 8 * k));
        }
        ASSERT_NE(be32(bytes, 0), 0u);
        const auto path = dir.write(std::string(moved) + ".ttf", bytes);
        const auto from_scan = scan_font_folders({dir.path()});
        const auto loaded = load_font(path, 0);
        // Whether a face survives the loss of a table is not fixed here; what counts is that the
        // scan and the full load decide alike, and give equal infos when they accept it.
        ASSERT_EQ(from_scan.size(), loaded ? 1u : 0u) << moved;
        if (loaded) EXPECT_EQ(from_scan[0].info, loaded->info()) << moved;
        // The next turn scans the whole folder again and expects at most one face, so this file
        // has to go first.
        std::filesystem::remove(path);
    }
    // The cuts fall inside the header (6), five bytes into the fourth directory record (12 + 48 +
    // 5 = 65) and at half the file.
    for (const std::size_t cut : {std::size_t(6), std::size_t(12 + 16 * 3 + 5), good.size() / 2}) {
        const auto path =
            dir.write("cut.ttf", sfnt_test::Bytes(good.begin(), good.begin() + std::ptrdiff_t(cut)));
        const auto from_scan = scan_font_folders({dir.path()});
        const auto loaded = load_font(path, 0);
        ASSERT_EQ(from_scan.size(), loaded ? 1u : 0u) << cut;
        if (loaded) EXPECT_EQ(from_scan[0].info, loaded->info()) << cut;
        std::filesystem::remove(path);
    }
}

TEST(SystemScan, SlotOfADeletedFileStaysEmpty) {
    TempDir dir;
    const auto path = dir.write("gone.ttf", named_font(u"Gone"));
    auto entries = scan_font_folders({dir.path()});
    ASSERT_EQ(entries.size(), 1u);
    // Removed after the scan but before the set is asked for the face, so the entry's info is
    // known while its file can no longer be loaded.
    std::filesystem::remove(path);
    FontSet set;
    set.push_lazy(std::move(entries[0]));
    // The book takes the entry from its info alone; the missing file shows only when the font is
    // requested.
    EXPECT_EQ(set.book().size(), 1u);
    EXPECT_FALSE(set.font(0));
    dir.write("gone.ttf", named_font(u"Gone"));
    EXPECT_FALSE(set.font(0));  // filled once, with nothing
}

TEST(SystemScan, ConcurrentFirstRequestsShareOneLoad) {
    TempDir dir;
    auto entries = scan_font_folders({dir.path()});
    EXPECT_TRUE(entries.empty());
    const auto path = dir.write("one.ttf", named_font(u"One"));
    FontSet set;
    // The entry is written by hand with an empty info: loading needs only the path and the face
    // index.
    set.push_lazy(ScanEntry{path.native(), 0, {}});
    std::vector<std::optional<FontData>> got(8);
    std::vector<std::thread> threads;
    // Each thread writes its own element of a vector that is not resized meanwhile. The index is
    // captured by value because the loop changes it while threads start.
    for (std::size_t i = 0; i < got.size(); ++i) threads.emplace_back([&, i] { got[i] = set.font(0); });
    for (auto& t : threads) t.join();
    for (const auto& g : got) {
        ASSERT_TRUE(g);
        // Equal addresses show that all eight requests got the same loaded bytes; separate loads
        // would give equal contents at different places.
        EXPECT_EQ(g->data().as_slice().data(), got[0]->data().as_slice().data());
    }
    // A missing file and a face index past the file's only face both give an empty result.
    EXPECT_FALSE(load_font(dir.path() / "absent.ttf", 0));
    EXPECT_FALSE(load_font(path, 1));
}

// STIX Math's constants come from its MATH table: they agree with what
// HarfBuzz reads (the font has no device corrections), and differ from the
// fallbacks a text font gets.
TEST(MathConstants, StixMathAgainstTheFallbacks) {
    const FontBook& book = embedded_font_set()->book();
    std::optional<std::size_t> math_index, text_index;
    for (std::size_t i = 0; i < book.size(); ++i) {
        // The last match wins, so where several faces have the math flag, the order of the
        // built-in files decides which one is compared.
        if (book.infos()[i].flags.math()) math_index = i;
        if (book.infos()[i].family == "Source Serif 4") text_index = i;
    }
    ASSERT_TRUE(math_index && text_index);
    const FontVariant v{};
    const Font stix = font_with_variations(*embedded_font_set()->font(*math_index), v, Abs::pt(11), {});
    const MathConstants& m = stix.math();
    const double upem = stix.units_per_em();
    hb_font_t* hb = stix.shaping_face();
    // HarfBuzz gives lengths in the font's scale. Dividing by the units per em makes them
    // fractions of an em, so 250 in a font of 1000 units is 0.25; this relies on the shaping face
    // being scaled to its units per em.
    auto hb_em = [&](hb_ot_math_constant_t c) { return hb_ot_math_get_constant(hb, c) / upem; };
    // Percentages are not scaled by HarfBuzz, so this one is compared as it is, without hb_em.
    EXPECT_EQ(m.script_percent_scale_down,
              hb_ot_math_get_constant(hb, HB_OT_MATH_CONSTANT_SCRIPT_PERCENT_SCALE_DOWN));
    EXPECT_DOUBLE_EQ(m.axis_height.get(), hb_em(HB_OT_MATH_CONSTANT_AXIS_HEIGHT));
    EXPECT_DOUBLE_EQ(m.fraction_rule_thickness.get(), hb_em(HB_OT_MATH_CONSTANT_FRACTION_RULE_THICKNESS));
    EXPECT_DOUBLE_EQ(m.subscript_shift_down.get(), hb_em(HB_OT_MATH_CONSTANT_SUBSCRIPT_SHIFT_DOWN));
    EXPECT_DOUBLE_EQ(m.radical_kern_after_degree.get(), hb_em(HB_OT_MATH_CONSTANT_RADICAL_KERN_AFTER_DEGREE));
    EXPECT_DOUBLE_EQ(m.display_operator_min_height.get(),
                     hb_em(HB_OT_MATH_CONSTANT_DISPLAY_OPERATOR_MIN_HEIGHT));
    // Kept as a fraction, unlike the script scale above: a table value of 60 is 0.6 here.
    EXPECT_DOUBLE_EQ(
        m.radical_degree_bottom_raise_percent,
        hb_ot_math_get_constant(hb, HB_OT_MATH_CONSTANT_RADICAL_DEGREE_BOTTOM_RAISE_PERCENT) / 100.0);
    EXPECT_GT(m.space_width.get(), 0.1);

    const Font serif = font_with_variations(*embedded_font_set()->font(*text_index), v, Abs::pt(11), {});
    const MathConstants& f = serif.math();
    // The values a font without math constants gets: a set script scale of 70 percent, an axis at
    // half the x-height, and the underline's thickness for fraction rules.
    EXPECT_EQ(f.script_percent_scale_down, 70);
    EXPECT_DOUBLE_EQ(f.axis_height.get(), serif.metrics().x_height.get() / 2);
    EXPECT_DOUBLE_EQ(f.fraction_rule_thickness.get(), serif.metrics().underline.thickness.get());
    EXPECT_GT(f.subscript_shift_down.get(), 0);  // downward, as a MATH table gives it
    EXPECT_GT(m.subscript_shift_down.get(), 0);
}

// A world serving a given book, for the tracked operations.
class BookWorld final : public morla_library::world::World {
public:
    // Keeps a reference, so the set must outlive the world; the tests declare the set first.
    explicit BookWorld(const FontSet& set) : set_(set) {}
    morla_utils::Result<morla_syntax::Source, morla_library::world::FileError> source(
        morla_syntax::path::PathId) const override {
        // Fonts are all this world can serve: a request for a source fails, and there is no date.
        return morla_utils::err(morla_library::world::FileError{});
    }
    std::optional<morla_library::foundations::Datetime> today(
        std::optional<morla_library::foundations::Duration>) const override {
        return std::nullopt;
    }
    const morla_library::text::font::FontProvider* fonts() const noexcept override { return &set_; }

private:
    const FontSet& set_;
};

TEST(TrackedWorld, BookAndFontAreRecorded) {
    static platform_memo::Memo<std::size_t> memo("test: book size");
    int runs = 0;
    auto size_of = [&](const morla_library::engine::TrackedWorld& world) {
        // The key is the same for every call, so only what the run read from the world can tell a
        // reusable result from a stale one.
        return memo.call(
            platform_memo::hash_key(1),
            [&](const morla_library::engine::TrackedWorld& w) {
                ++runs;
                // Adding 100 when face 0 exists makes the result depend on both tracked reads, the
                // book and the font.
                return morla_library::text::font::tracked_book(w).size() +
                       (morla_library::text::font::tracked_font(w, 0) ? 100 : 0);
            },
            world);
    };
    const BookWorld embedded(*embedded_font_set());
    FontSet empty;
    const BookWorld none(empty);
    const std::size_t n = embedded_font_set()->size();
    EXPECT_EQ(size_of(morla_library::engine::TrackedWorld(embedded)), n + 100);
    EXPECT_EQ(size_of(morla_library::engine::TrackedWorld(embedded)), n + 100);
    EXPECT_EQ(runs, 1);
    // The key matches the stored result, but the empty set answers the recorded reads differently,
    // so the function runs a second time.
    EXPECT_EQ(size_of(morla_library::engine::TrackedWorld(none)), 0u);
    EXPECT_EQ(runs, 2);
}

// Reused where the family's answer is the same, whatever else the book
// holds; made again where it differs.
TEST(TrackedWorld, AFamilyCheckIsRecordedByItsAnswer) {
    static platform_memo::Memo<bool> memo("test: family check");
    int runs = 0;
    auto knows = [&](const morla_library::engine::TrackedWorld& world, const std::string& family) {
        // The family is the key, so a result is shared only between calls that ask for the same
        // name.
        return memo.call(
            platform_memo::hash_key(family),
            [&](const morla_library::engine::TrackedWorld& w) {
                ++runs;
                return tracked_knows_family(w, family);
            },
            world);
    };
    const BookWorld embedded(*embedded_font_set());
    FontSet other;
    // A set with just the first built-in face. Its book differs from the full one, yet both know
    // that face's family, which is the name asked for below.
    other.push_loaded(*embedded_font_set()->font(0));
    const std::string family = font_family_key(embedded_font_set()->book().infos()[0].family);
    const BookWorld one_face(other);
    EXPECT_TRUE(knows(morla_library::engine::TrackedWorld(embedded), family));
    EXPECT_TRUE(knows(morla_library::engine::TrackedWorld(one_face), family));
    // Still one run although the second world has another book: if the whole book were recorded
    // instead of the answer, this would be 2.
    EXPECT_EQ(runs, 1);
    FontSet empty;
    const BookWorld none(empty);
    EXPECT_FALSE(knows(morla_library::engine::TrackedWorld(none), family));
    EXPECT_EQ(runs, 2);
}

// Every lowercase name the built-in set knows: its families and the names
// its faces answer for.
std::vector<std::string> built_in_family_keys() {
    const FontBook& book = embedded_font_set()->book();
    std::vector<std::string> keys;
    for (const auto& [family, faces] : book.families()) keys.push_back(family);
    // The names a face answers for are kept as written, so they go through font_family_key; the
    // families above are keys already. A name may appear twice, which does no harm to the checks.
    for (std::size_t i = 0; i < book.size(); ++i)
        for (const std::string& name : book.answers_for(i)) keys.push_back(font_family_key(name));
    return keys;
}

// The pending set answers the built-in families before its build has ended
// (were it to wait, the test would never end), and the rest once it has,
// as the full set does.
TEST(PendingFullSet, KnowsTheBuiltInFamiliesBeforeTheBuildEnds) {
    // Stands for the build of the full set: until set_value is called, anything that waits on the
    // future blocks.
    std::promise<void> building;
    const PendingFullSet pending(building.get_future().share());
    const std::vector<std::string> keys = built_in_family_keys();
    // With an empty list the loops over the keys would pass without checking anything.
    ASSERT_GT(keys.size(), 10u);
    for (const std::string& key : keys) EXPECT_TRUE(pending.knows_family(key)) << key;

    // Must come before book(), set() and the names that are not built in, since those need the
    // finished set.
    building.set_value();
    const FontBook& full = full_font_set()->book();
    // The same object and not an equal one: once the build has ended, the pending set hands out
    // the shared full set.
    EXPECT_EQ(&pending.book(), &full);
    EXPECT_EQ(pending.set(), full_font_set().get());
    for (const std::string& key : keys) EXPECT_TRUE(full.knows_family(key)) << key;
    for (const auto& [family, faces] : full.families()) EXPECT_TRUE(pending.knows_family(family)) << family;
    // Compared with the full set's own answers because its families depend on the machine. The
    // uppercase entry checks that both treat a name that is not in key form alike.
    for (const char* unknown : {"no such family", "", "libertinus serif x", "LIBERTINUS SERIF"})
        EXPECT_EQ(pending.knows_family(unknown), full.knows_family(unknown)) << unknown;
    EXPECT_FALSE(pending.knows_family("no such family"));
}

}  // namespace

namespace {

TEST(EmbeddedFonts, FontconfigFindsThemOnceRegistered) {
    // The leading :: picks googletest's function; this file has a class of the same name.
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "fontconfig-cache";
    // Clears what an earlier run left, so that the first registration has to write the files
    // itself.
    std::filesystem::remove_all(dir);
    const std::size_t n = morla_kit::fonts::register_embedded_fonts_with_fontconfig(dir);
    EXPECT_EQ(n, morla_kit::fonts::embedded_fonts().size());
    // Registering again adds nothing twice and still counts every file.
    EXPECT_EQ(morla_kit::fonts::register_embedded_fonts_with_fontconfig(dir), n);
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Source Serif 4 Variable"));
    // Fontconfig expects both substitutions, this one first, before a match is asked for. The null
    // configuration is the process's current one, so the match succeeds only if the fonts were
    // registered there.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    ASSERT_NE(match, nullptr);
    FcChar8* file = nullptr;
    ASSERT_EQ(FcPatternGetString(match, FC_FILE, 0, &file), FcResultMatch);
    // The check that matters: FcFontMatch returns the nearest font it has even when the family is
    // unknown, so a match alone proves nothing. Only a file in the folder given above shows that a
    // registered font was found.
    EXPECT_EQ(std::filesystem::path(reinterpret_cast<const char*>(file)).parent_path(), dir);
    // The file name belongs to the match and is not freed on its own; it must not be used after
    // this.
    FcPatternDestroy(match);
    FcPatternDestroy(pattern);
}

}  // namespace
