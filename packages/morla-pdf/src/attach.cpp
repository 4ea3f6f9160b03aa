/*
 * Turns one Attachment into the writer's embedded-file record and hands it over through
 * ctx.writer. The MIME type is parsed first, so that a bad one fails before the writer is touched.
 * The leading bytes of the data then decide whether the writer compresses it, and the date comes
 * from the document rather than from the file.
 */
#include "attach.hpp"

#include <cstring>

#include "document_parts.hpp"
#include "util.hpp"

namespace morla_pdf {

namespace {

bool starts(std::span<const std::uint8_t> b, std::size_t at, std::string_view magic) {
    // The length test has to come first: it keeps memcmp inside the data, so input shorter than
    // the magic simply does not match.
    return b.size() >= at + magic.size() && std::memcmp(b.data() + at, magic.data(), magic.size()) == 0;
}

}  // namespace

// The sv suffix keeps zero bytes inside a magic, which a plain C string would cut short. One
// literal is split after \xfd because the 7 that follows would be read as a further hex digit.
// "ftyp" is looked for at offset 4, so it needs at least 8 bytes. Empty data matches nothing.
bool already_compressed(std::span<const std::uint8_t> b) {
    using namespace std::string_view_literals;
    // Archives.
    if (starts(b, 0, "PK\x03\x04"sv) || starts(b, 0, "PK\x05\x06"sv) || starts(b, 0, "\x1f\x8b"sv) ||
        starts(b, 0,
               "\xfd"
               "7zXZ\x00"sv) ||
        starts(b, 0, "\x28\xb5\x2f\xfd"sv) || starts(b, 0, "\xed\xab\xee\xdb"sv) ||
        starts(b, 0, "\x04\x22\x4d\x18"sv) || starts(b, 0, "LZIP"sv) || starts(b, 0, "Rar!\x1a\x07"sv) ||
        starts(b, 0, "BZh"sv) || starts(b, 0, "BZ3v1"sv) || starts(b, 0, "\x1f\x9d"sv) ||
        starts(b, 0, "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"sv) || starts(b, 0, "7z\xbc\xaf\x27\x1c"sv) ||
        starts(b, 0, "MSCF"sv) || starts(b, 0, "!<arch>\ndebian"sv))
        return true;
    // Audio.
    if (starts(b, 0, "OggS"sv) || starts(b, 0, "#!AMR"sv) || starts(b, 0, "\xff\xf1"sv) ||
        starts(b, 0, "\xff\xf9"sv) || starts(b, 0, "ID3"sv) || starts(b, 0, "\xff\xfb"sv) ||
        starts(b, 0, "\xff\xf3"sv) || starts(b, 0, "\xff\xf2"sv) || starts(b, 0, "MAC "sv) ||
        starts(b, 0, "fLaC"sv))
        return true;
    // Video, and MPEG-4 audio: an ISO container names its brand.
    if (starts(b, 4, "ftyp"sv)) return true;
    if (starts(b, 0, "\x1a\x45\xdf\xa3"sv) || starts(b, 0, "FLV\x01"sv)) return true;
    return false;
}

SourceResult<void> embed_attachment(ExportContext& ctx, const Attachment& file) {
    platform_pdf::EmbeddedFile out;
    out.name = file.name;
    // A missing MIME type is accepted and leaves the field unset; only one that is given and does
    // not parse is an error.
    if (file.mime_type) {
        out.mime_type = platform_pdf::MimeType::parse(*file.mime_type);
        if (!out.mime_type)
            return morla_utils::err(morla_library::diag::error_at_span_list(
                file.span, morla_utils::CompactStr("invalid mime type")));
    }
    out.description = file.description;
    out.relationship = file.relationship;
    out.data = file.data;
    out.compress = !already_compressed(file.data->bytes());
    out.date = pdf_date(ctx.document.info, ctx.options);
    // The raw span lets an error reported at the finish point back to the element.
    out.location = file.span.raw();
    auto r = ctx.writer.embed_file(std::move(out));
    if (r.is_err())
        return morla_utils::err(morla_library::diag::error_at_span_list(
            file.span, morla_utils::CompactStr("attempted to attach file " + file.name + " twice")));
    return {};
}

}  // namespace morla_pdf
