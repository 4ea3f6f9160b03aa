// Reading other PDF files: a page's copy comes back from the reader's
// module with every kind of value intact, and its limits give their errors.
#include "platform_pdf/reader.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf_objects.hpp"

namespace {

namespace reader = platform_pdf::reader;
using Kind = reader::Object::Kind;

// The four objects built here take numbers 1 to 4, so the first entry of `more` becomes object 5,
// the next object 6, and so on. Callers rely on that when they write references such as "5 0 R".
// `resources` is pasted in as PDF source, so it may be a dictionary or a reference to one.
std::string page_with(const std::string& resources, const std::vector<std::string>& more = {}) {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /CropBox [10 5 190 95] /Rotate -90 "
        "/Resources " +
            resources + " /Contents 4 0 R /Group << /S /Transparency /I true >> >>",
        "<< /Length 15 >>\nstream\n0 0 m 10 10 l S\nendstream",
    };
    objects.insert(objects.end(), more.begin(), more.end());
    return pdf_test::file_of_objects(objects);
}

// The first matching key wins. A missing key fails the test without stopping it, and the static
// null object gives the caller something valid to read from. On a match the reference points into
// `dict`, which must outlive it.
const reader::Object& entry(const reader::Object& dict, const std::string& key) {
    for (const auto& [k, v] : dict.entries)
        if (k == key) return v;
    static const reader::Object none;
    ADD_FAILURE() << "no key " << key;
    return none;
}

TEST(Reader, APageComesBackWithEveryKindOfValue) {
    const std::string pdf = page_with(
        "5 0 R",
        {
            "<< /Font << /F1 6 0 R >> /Extra [true false null 42 -7 1.5 (a\\000b) /Name [1 [2 [3]]]] >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        });
    const reader::Opened opened = reader::open(reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size());
    ASSERT_EQ(opened.status, reader::OpenStatus::Ok);
    ASSERT_EQ(opened.pages.size(), 1u);
    const reader::PageInfo& info = opened.pages[0];
    EXPECT_EQ(std::vector<double>(info.media, info.media + 4), (std::vector<double>{0, 0, 200, 100}));
    EXPECT_EQ(std::vector<double>(info.crop, info.crop + 4), (std::vector<double>{10, 5, 190, 95}));
    // The page says -90, which comes back as the same turn within 0 to 359: -90 + 360 = 270.
    EXPECT_EQ(info.rotate, 270);
    EXPECT_FALSE(opened.encrypted);
    EXPECT_FALSE(opened.optional_content);

    const reader::PageCopy copy = reader::copy_page(opened, 0, 100, 64);
    ASSERT_EQ(copy.error, "");
    EXPECT_EQ(copy.contents, "0 0 m 10 10 l S");
    // The resources are object 5, the font it names object 6.
    ASSERT_EQ(copy.resources.kind, Kind::Ref);
    ASSERT_EQ(copy.objects.size(), 2u);
    // A reference in the copy is an index into `copy.objects`, not the PDF's object number, so the
    // kind is asserted first and the value then looked up by that index.
    const reader::Object& resources = copy.objects[copy.resources.ref].value;
    ASSERT_EQ(resources.kind, Kind::Dict);
    const reader::Object& font = entry(entry(resources, "Font"), "F1");
    ASSERT_EQ(font.kind, Kind::Ref);
    EXPECT_EQ(entry(copy.objects[font.ref].value, "BaseFont").text, "Helvetica");
    const reader::Object& extra = entry(resources, "Extra");
    ASSERT_EQ(extra.kind, Kind::Array);
    // The loop and the checks below index up to 8, so a wrong count has to stop the test here.
    ASSERT_EQ(extra.items.size(), 9u);
    const Kind kinds[] = {Kind::Bool, Kind::Bool,   Kind::Null, Kind::Int,  Kind::Int,
                          Kind::Real, Kind::String, Kind::Name, Kind::Array};
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(extra.items[i].kind, kinds[i]) << i;
    EXPECT_TRUE(extra.items[0].boolean);
    EXPECT_FALSE(extra.items[1].boolean);
    EXPECT_EQ(extra.items[3].integer, 42);
    EXPECT_EQ(extra.items[4].integer, -7);
    EXPECT_EQ(extra.items[5].real, 1.5);
    // The explicit length of 3 keeps the zero byte; built from the bare literal, the expected
    // string would end after "a".
    EXPECT_EQ(extra.items[6].text, std::string("a\0b", 3));
    EXPECT_EQ(extra.items[7].text, "Name");
    // Each items[1] steps one array inwards: [1 [2 [3]]] gives [2 [3]], then [3], whose first item
    // is 3.
    EXPECT_EQ(extra.items[8].items[1].items[1].items[0].integer, 3);
    ASSERT_EQ(copy.group.kind, Kind::Dict);
    EXPECT_EQ(entry(copy.group, "S").text, "Transparency");
    EXPECT_TRUE(entry(copy.group, "I").boolean);

    // Pages count from zero, so index 1 is just past the end of this one-page file.
    EXPECT_EQ(reader::copy_page(opened, 1, 100, 64).error, "the PDF has no such page");
}

// A file's version is its header's, or its catalogue's when that is later.
TEST(Reader, TheVersionIsTheHeadersOrTheCataloguesWhicheverIsLater) {
    // The version is expected as major times ten plus minor, so 1.7 is 17.
    struct Case {
        const char* header;
        const char* catalogue;
        int version;
    };
    for (Case c : {Case{"1.4", "", 14}, Case{"2.0", "", 20}, Case{"1.4", "/Version /1.7", 17},
                   Case{"1.7", "/Version /1.4", 17}, Case{"1.7", "/Version /2.0", 20}}) {
        SCOPED_TRACE(std::string(c.header) + " " + c.catalogue);
        std::string pdf = pdf_test::file_of_objects({
            std::string("<< /Type /Catalog /Pages 2 0 R ") + c.catalogue + " >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>",
        });
        // The version follows the five characters of "%PDF-". Three characters replace three, so
        // the byte offsets to the objects stay right.
        pdf.replace(5, 3, c.header);
        const reader::Opened opened = reader::open(reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size());
        ASSERT_EQ(opened.status, reader::OpenStatus::Ok);
        EXPECT_EQ(opened.version, c.version);
    }
}

TEST(Reader, StreamsComeBackAsStored) {
    // A zero byte and a byte above 127 show that the data is carried as bytes, not as text; the
    // length of 4 keeps what follows the zero.
    const std::string data = std::string("x\0y\xff", 4);
    const std::string pdf =
        page_with("<< /XObject << /X 5 0 R >> >>",
                  {"<< /Length 4 /Filter /Bogus /Type /XObject >>\nstream\n" + data + "\nendstream"});
    const reader::Opened opened = reader::open(reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size());
    ASSERT_EQ(opened.status, reader::OpenStatus::Ok);
    const reader::PageCopy copy = reader::copy_page(opened, 0, 100, 64);
    ASSERT_EQ(copy.error, "");
    // The resources are a dictionary written in the page itself here, so the stream is the one
    // object copied.
    ASSERT_EQ(copy.objects.size(), 1u);
    EXPECT_TRUE(copy.objects[0].stream);
    EXPECT_EQ(copy.objects[0].data, data);
    EXPECT_EQ(entry(copy.objects[0].value, "Filter").text, "Bogus");
    // The stored length is left out of the copied dictionary; the size of `data` carries it.
    for (const auto& [key, value] : copy.objects[0].value.entries) EXPECT_NE(key, "Length");
}

TEST(Reader, LimitsGiveTheirErrors) {
    // Seventy nested arrays lie between the two depth limits used below, 64 and 80.
    std::string deep;
    for (int i = 0; i < 70; ++i) deep += "[";
    for (int i = 0; i < 70; ++i) deep += "]";
    std::string many = "<< /XObject <<";
    std::vector<std::string> objects;
    for (int i = 0; i < 10; ++i) {
        // Names X0 to X9 refer to objects 5 to 14, the numbers `page_with` gives to the entries of
        // `objects`.
        many += " /X" + std::to_string(i) + " " + std::to_string(5 + i) + " 0 R";
        objects.push_back("<< /N " + std::to_string(i) + " >>");
    }
    many += " >> >>";
    const struct {
        std::string pdf;
        std::string error;
    } cases[] = {
        {page_with("<< /Deep " + deep + " >>"), "the PDF page is nested too deeply"},
        {page_with(many, objects), "the PDF page uses too many objects"},
    };
    for (const auto& c : cases) {
        const reader::Opened opened =
            reader::open(reinterpret_cast<const uint8_t*>(c.pdf.data()), c.pdf.size());
        ASSERT_EQ(opened.status, reader::OpenStatus::Ok);
        // The limits are 5 objects and 64 levels. The first page refers to no further objects and
        // breaks only the depth limit; the second is shallow but needs ten objects.
        EXPECT_EQ(reader::copy_page(opened, 0, 5, 64).error, c.error);
    }
    // Within the limits, both pages copy.
    for (const auto& c : cases) {
        const reader::Opened opened =
            reader::open(reinterpret_cast<const uint8_t*>(c.pdf.data()), c.pdf.size());
        EXPECT_EQ(reader::copy_page(opened, 0, 100, 80).error, "");
    }
}

}  // namespace
