// ICU-backed character properties and grapheme clusters for the lexer.
#include "lexer_unicode.hpp"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utext.h>

namespace morla_syntax::lexer::uni {

namespace {
constexpr char32_t kMax = 0x10FFFF;
}

bool white_space_slow(char32_t c) noexcept { return c <= kMax && u_isUWhiteSpace(UChar32(c)); }
bool xid_start_slow(char32_t c) noexcept {
    return c <= kMax && u_hasBinaryProperty(UChar32(c), UCHAR_XID_START);
}
bool xid_continue_slow(char32_t c) noexcept {
    return c <= kMax && u_hasBinaryProperty(UChar32(c), UCHAR_XID_CONTINUE);
}
bool alphabetic_slow(char32_t c) noexcept {
    return c <= kMax && u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC);
}
bool numeric_slow(char32_t c) noexcept {
    if (c > kMax) return false;
    switch (u_charType(UChar32(c))) {
        case U_DECIMAL_DIGIT_NUMBER:
        case U_LETTER_NUMBER:
        case U_OTHER_NUMBER:
            return true;
        default:
            return false;
    }
}

bool cjk_script(char32_t c) noexcept {
    if (c < 0x1100 || c > kMax) return false;  // no such script below Hangul Jamo
    UErrorCode status = U_ZERO_ERROR;
    UScriptCode script = uscript_getScript(UChar32(c), &status);
    if (U_FAILURE(status)) return false;
    return script == USCRIPT_HAN || script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA ||
           script == USCRIPT_HANGUL;
}

namespace {

struct GraphemeIterator {
    std::unique_ptr<icu::BreakIterator> it;
    GraphemeIterator() {
        UErrorCode status = U_ZERO_ERROR;
        it.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) it.reset();
    }
};

}  // namespace

std::size_t grapheme_end(std::string_view text, std::size_t i) noexcept {
    std::size_t len;
    decode(text, i, len);
    // After an ASCII character, an ASCII character always starts a new
    // cluster, except LF after CR: no need to ask ICU.
    if (len == 1 && (i + 1 == text.size() || (static_cast<unsigned char>(text[i + 1]) < 0x80 &&
                                              !(text[i] == '\r' && text[i + 1] == '\n')))) {
        return i + 1;
    }
    // One iterator per thread, reused: making one costs far more than a lookup.
    thread_local GraphemeIterator cached;
    if (!cached.it) return i + len;
    UErrorCode status = U_ZERO_ERROR;
    UText ut = UTEXT_INITIALIZER;
    utext_openUTF8(&ut, text.data() + i, static_cast<int64_t>(text.size() - i), &status);
    if (U_FAILURE(status)) return i + len;
    cached.it->setText(&ut, status);
    int32_t end = U_SUCCESS(status) ? cached.it->following(0) : icu::BreakIterator::DONE;
    // The iterator keeps a shallow copy of `ut` that is never read again
    // before the next setText.
    utext_close(&ut);
    if (end == icu::BreakIterator::DONE || end <= 0) return i + len;
    return i + static_cast<std::size_t>(end);
}

}  // namespace morla_syntax::lexer::uni
