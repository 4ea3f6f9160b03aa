// Attached files: embedded with their MIME types and descriptions, stored
// without compression when they are compressed already, each name once.
#include "attach.hpp"

#include "doc_fixtures.hpp"
#include "morla_library/pdf/pdf.hpp"

namespace {

using namespace doc_test;
using morla_library::pdf::AttachElem;

// An omitted MIME type or description leaves the element's field as it was constructed, so tests
// can tell "not given" from a bad value.
Content attachment(std::string_view path, std::string_view data, std::optional<std::string_view> mime = {},
                   std::optional<std::string_view> description = {}) {
    AttachElem e;
    e.path = morla_utils::CompactStr(path);
    // Copied by range, so zero bytes in the data are kept and the caller's buffer may go away
    // afterwards.
    e.data = morla_library::foundations::bytes::Bytes(std::vector<std::uint8_t>(data.begin(), data.end()));
    if (mime) e.mime_type = std::optional<morla_utils::CompactStr>(morla_utils::CompactStr(*mime));
    if (description)
        e.description = std::optional<morla_utils::CompactStr>(morla_utils::CompactStr(*description));
    return morla_library::foundations::content::content_new(std::move(e));
}

// `in` is replaced by a new introspector on each call, so one variable can serve several documents
// in turn; each document keeps the one it was built with.
PagedDocument with(std::vector<Content> files, std::shared_ptr<TestIntrospector>& in) {
    PagedDocument doc;
    in = std::make_shared<TestIntrospector>();
    lf::Frame frame = lf::Frame::hard(sz(100, 100));
    std::uint64_t n = 1;
    // The numbers rise from 1, so even two files of the same path are placed as separate elements.
    for (auto& f : files) place(frame, *in, at(0, 0), std::move(f), n++);
    doc.pages.push_back(page_of(frame));
    doc.introspector = in;
    return doc;
}

TEST(Attachments, EmbeddedAndListed) {
    std::shared_ptr<TestIntrospector> in;
    auto doc = with({attachment("notes.txt", "some notes", "text/plain", "The notes"),
                     attachment("data/archive.zip", std::string("PK\x03\x04rest of a zip", 18))},
                    in);
    morla_pdf::PdfOptions opts;
    // The searches in the raw bytes below rely on readable output.
    opts.readable = true;
    std::string pdf = export_ok(doc, opts);
    auto path = pdf_test::write_pdf(pdf);
    pdf_test::expect_valid(path);
    auto list = pdf_test::run("pdfdetach -list " + pdf_test::q(path)).out;
    EXPECT_NE(list.find("2 embedded files"), std::string::npos) << list;
    // Listed by name.
    EXPECT_NE(list.find("1: data/archive.zip"), std::string::npos) << list;
    // Attached first but listed second, since "data/archive.zip" sorts before "notes.txt".
    EXPECT_NE(list.find("2: notes.txt"), std::string::npos) << list;
    // A slash cannot stand inside a PDF name, so it is written as #2F.
    EXPECT_NE(pdf.find("/Subtype /text#2Fplain"), std::string::npos);
    EXPECT_NE(pdf.find("(The notes)"), std::string::npos);
}

TEST(Attachments, ErrorsAndCompression) {
    std::shared_ptr<TestIntrospector> in;
    auto bad = with({attachment("a.txt", "x", "not a mime type")}, in);
    auto r = morla_pdf::export_document(bad, {});
    EXPECT_EQ(first_error(r), "invalid mime type");
    auto twice = with({attachment("a.txt", "x"), attachment("a.txt", "y")}, in);
    EXPECT_EQ(first_error(morla_pdf::export_document(twice, {})), "attempted to attach file a.txt twice");
    // The MIME type is checked before the name.
    auto both = with({attachment("a.txt", "x"), attachment("a.txt", "y", "bad")}, in);
    // The second file breaks both rules, a repeated name and a bad type, so the message shows
    // which check runs first.
    EXPECT_EQ(first_error(morla_pdf::export_document(both, {})), "invalid mime type");

    auto bytes = [](std::string_view s) {
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    using namespace std::string_view_literals;
    // The sv suffix keeps the zero bytes: the gzip sample below is four bytes long, where a plain
    // C string would stop after three.
    EXPECT_TRUE(morla_pdf::already_compressed(bytes("PK\x03\x04...."sv)));
    EXPECT_TRUE(morla_pdf::already_compressed(bytes("\x1f\x8b\x08\x00"sv)));
    // The literal is split after \x18 because "f" is a hex digit and would be read as part of the
    // escape.
    EXPECT_TRUE(
        morla_pdf::already_compressed(bytes("\x00\x00\x00\x18"
                                            "ftypmp42"sv)));
    EXPECT_TRUE(morla_pdf::already_compressed(bytes("OggS\x00\x02"sv)));
    // A PNG signature does not count as compressed, though its pixel data usually is.
    EXPECT_FALSE(morla_pdf::already_compressed(bytes("\x89PNG\r\n\x1a\n"sv)));
    EXPECT_FALSE(morla_pdf::already_compressed(bytes("plain text"sv)));
    EXPECT_FALSE(morla_pdf::already_compressed(bytes(""sv)));
}

}  // namespace
