/*
 * Decodes bytes to UTF-8 through ICU: the converter fills a buffer with UTF-16, which is
 * re-encoded chunk by chunk. Both entry points open a converter, install a callback and then run
 * the same loop, so the callback alone decides what bad input does. The replacing one counts the
 * failure, writes U+FFFD and goes on; the strict one stops, and the partial text is dropped. A
 * converter serves one call only, so no conversion state passes between calls.
 */
#include "convert.hpp"

#include <cstring>
#include <memory>
#include <string>

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include "morla_utils/panic.hpp"

namespace dorvex_text::detail {
namespace {

struct CloseConverter {
    void operator()(UConverter* c) const noexcept { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, CloseConverter>;

Converter open(const Encoding& enc) {
    UErrorCode st = U_ZERO_ERROR;
    // ucnv_open needs a terminated string, which a string_view doesn't promise.
    const std::string name(enc.converter);
    Converter c(ucnv_open(name.c_str(), &st));
    if (U_FAILURE(st) || !c) morla_utils::panic("the encoding table names an unknown converter");
    return c;
}

struct Replacing {
    std::uint64_t count = 0;
    // A multi-byte table converter swallows an ASCII byte that follows a
    // lead byte when the pair is unmapped; that byte is text of its own.
    bool keep_ascii_trail = false;
};

void count_and_replace(const void* context, UConverterToUnicodeArgs* args, const char* units, int32_t length,
                       UConverterCallbackReason reason, UErrorCode* err) {
    // Other reasons, such as reset and close, are notices without bad input. They must return
    // before the context is touched: decode_replacing declares its `Replacing` after the
    // converter, so it is already gone when the converter closes.
    if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR) return;
    auto& r = *static_cast<Replacing*>(const_cast<void*>(context));
    ++r.count;
    *err = U_ZERO_ERROR;
    UChar out[2] = {0xFFFD, 0};
    int32_t n = 1;
    // For an unmapped pair 0x81 0x41 this writes U+FFFD and then "A", counted as one failure.
    if (r.keep_ascii_trail && length == 2 && static_cast<unsigned char>(units[1]) < 0x80)
        out[n++] = static_cast<UChar>(units[1]);
    ucnv_cbToUWriteUChars(args, out, n, 0, err);
}

// Appends UTF-16 units as UTF-8; a high surrogate at the end of one chunk
// waits in `pending` for its partner at the start of the next.
void append_utf16(std::string& out, const UChar* s, const UChar* end, UChar& pending) {
    // A unit takes at most 3 bytes; the 4 spare ones cover a surrogate left pending by the chunk
    // before.
    char buf[3 * 4096 + 4];
    while (s < end) {
        char* o = buf;
        const UChar* stop = end - s > 4096 ? s + 4096 : end;
        for (; s < stop; ++s) {
            const char32_t u = *s;
            if (pending) {
                const char32_t hi = pending;
                pending = 0;
                if (u >= 0xDC00 && u <= 0xDFFF) {
                    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                    const char32_t c = 0x10000 + ((hi - 0xD800) << 10) + (u - 0xDC00);
                    *o++ = static_cast<char>(0xF0 | (c >> 18));
                    *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                    *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                    *o++ = static_cast<char>(0x80 | (c & 0x3F));
                    continue;
                }
                *o++ = '\xEF', *o++ = '\xBF', *o++ = '\xBD';  // a lone surrogate
            }
            // Also reached after a lone surrogate was replaced: the current unit is still encoded
            // by itself and may start a new pair.
            if (u < 0x80) {
                *o++ = static_cast<char>(u);
            } else if (u < 0x800) {
                *o++ = static_cast<char>(0xC0 | (u >> 6));
                *o++ = static_cast<char>(0x80 | (u & 0x3F));
            } else if (u >= 0xD800 && u <= 0xDBFF) {
                pending = static_cast<UChar>(u);
            } else if (u >= 0xDC00 && u <= 0xDFFF) {
                *o++ = '\xEF', *o++ = '\xBF', *o++ = '\xBD';
            } else {
                *o++ = static_cast<char>(0xE0 | (u >> 12));
                *o++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
                *o++ = static_cast<char>(0x80 | (u & 0x3F));
            }
        }
        out.append(buf, static_cast<std::size_t>(o - buf));
    }
}

// Runs the whole input through the converter; false when it stopped on an
// error (only a stopping callback stops it).
bool run(UConverter* cnv, std::string_view bytes, std::string& out) {
    UChar buf[16384];
    const char* src = bytes.data();
    const char* const end = src + bytes.size();
    UChar pending = 0;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (;;) {
        // Reset on each pass, because ICU functions return at once when the status already holds
        // an error, such as the last pass's overflow.
        UErrorCode st = U_ZERO_ERROR;
        UChar* t = buf;
        // The flush flag is true since all input is present: a character cut off at the end is an
        // error, not a wait for more bytes.
        ucnv_toUnicode(cnv, &t, buf + std::size(buf), &src, end, nullptr, true, &st);
        append_utf16(out, buf, t, pending);
        if (st == U_BUFFER_OVERFLOW_ERROR) continue;
        if (pending) out.append("\xEF\xBF\xBD");
        return U_SUCCESS(st);
    }
}

}  // namespace

Replaced decode_replacing(const Encoding& enc, std::string_view bytes) {
    Replaced r;
    Converter cnv = open(enc);
    Replacing replacing;
    const UConverterType type = ucnv_getType(cnv.get());
    replacing.keep_ascii_trail = type == UCNV_MBCS || type == UCNV_DBCS;
    UErrorCode st = U_ZERO_ERROR;
    ucnv_setToUCallBack(cnv.get(), count_and_replace, &replacing, nullptr, nullptr, &st);
    if (!run(cnv.get(), bytes, r.text)) morla_utils::panic("a replacing decoder stopped");
    r.replaced = replacing.count;
    return r;
}

std::optional<std::string> decode_strict(const Encoding& enc, std::string_view bytes) {
    Converter cnv = open(enc);
    UErrorCode st = U_ZERO_ERROR;
    ucnv_setToUCallBack(cnv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &st);
    std::string out;
    if (!run(cnv.get(), bytes, out)) return std::nullopt;
    return out;
}

}  // namespace dorvex_text::detail
