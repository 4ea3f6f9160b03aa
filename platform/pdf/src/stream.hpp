#pragma once
// How stream data is encoded, in one place: compressed or not, hex in the
// readable form, with the filters that undo it.
#include <memory>
#include <string>
#include <string_view>

#include "deflate.hpp"
#include "morla_utils/hash.hpp"
#include "platform_pdf/geometry.hpp"
#include "platform_pdf/object.hpp"

namespace platform_pdf::detail {

enum class StreamKind : uint8_t {
    Content,   // operators: compressed, or plain text in the readable form
    Binary,    // font programs, samples, maps: compressed, hex on top in the readable form
    Stored,    // binary kept as it is (already compressed): hex in the readable form
    Deflated,  // binary that is already Flate-compressed: hex on top in the readable form
    Jpeg,      // a JPEG file passed through
    Plain,     // text that stays uncompressed (XMP)
};

// The limits a job on a worker thread records into: the document's rules,
// fresh findings.
inline Limits job_limits(const Limits* doc) {
    Limits l;
    if (doc) {
        l.strict = doc->strict;
        l.archival = doc->archival;
    }
    return l;
}

struct StreamOptions {
    bool readable = false;
    int level = 6;
    Limits* limits = nullptr;
};

// Path construction operators (m, l, c, h) for `path` scaled by `scale`.
void write_path_ops(std::string& out, const Path& path, float scale, Limits* limits);

// One stream object, `n 0 obj ... endobj`. `extra` writes further entries of
// the stream dictionary; `flate_parms` are decode parameters of the Flate
// filter (predictors), as syntax.
template <class F>
std::string stream_object(Ref ref, std::string_view data, StreamKind kind, const StreamOptions& o, F&& extra,
                          std::string_view flate_parms = {}) {
    std::string encoded;
    bool flate = false, hex = false, dct = false, compressed = false;
    switch (kind) {
        case StreamKind::Content:
            flate = !o.readable;
            break;
        case StreamKind::Binary:
            flate = true;
            hex = o.readable;
            break;
        case StreamKind::Stored:
            hex = o.readable;
            break;
        case StreamKind::Deflated:
            flate = true;
            compressed = true;
            hex = o.readable;
            break;
        case StreamKind::Jpeg:
            dct = true;
            hex = o.readable;
            break;
        case StreamKind::Plain:
            break;
    }
    std::string_view body = data;
    if (flate && !compressed) {
        encoded = deflate_bytes(data, o.level);
        body = encoded;
    }
    std::string hexed;
    if (hex) {
        hexed = ascii_hex(body);
        body = hexed;
    }
    std::string out;
    out.reserve(body.size() + 160);
    Writer w(out, o.readable, o.limits);
    w.stream(ref, body, [&](Dict& d) {
        extra(d);
        int n = int(hex) + int(flate) + int(dct);
        if (n == 1) {
            d.pair_name("Filter", hex ? "ASCIIHexDecode" : flate ? "FlateDecode" : "DCTDecode");
            if (flate && !flate_parms.empty()) d.key("DecodeParms").raw(flate_parms);
        } else if (n == 2) {
            Array a = d.key("Filter").array();
            a.push_name("ASCIIHexDecode").push_name(flate ? "FlateDecode" : "DCTDecode");
            a.finish();
            if (flate && !flate_parms.empty()) {
                Array p = d.key("DecodeParms").array();
                p.item().null();
                p.item().raw(flate_parms);
            }
        }
    });
    return out;
}

// Stream data kept where it is until the file is put together, so that a
// large image written into many files is copied once per file: its owner,
// its bytes and a hash of them (what the file's identity reads instead).
struct SharedBody {
    std::shared_ptr<const void> owner;
    std::string_view data;
    morla_utils::Hash128 id{};
    std::size_t at = 0;  // where in the object's bytes the data belongs
};

// A compressed stream object around shared data (Flate with `flate_parms`).
// Not for readable files, which spell data in hexadecimal.
template <class F>
std::string stream_object_around(Ref ref, SharedBody& body, const StreamOptions& o, F&& extra,
                                 std::string_view flate_parms) {
    std::string out;
    out.reserve(256);
    Writer w(out, false, o.limits);
    body.at = w.stream_around(ref, body.data.size(), [&](Dict& d) {
        extra(d);
        d.pair_name("Filter", "FlateDecode");
        if (!flate_parms.empty()) d.key("DecodeParms").raw(flate_parms);
    });
    return out;
}

}  // namespace platform_pdf::detail
