// Grapheme clusters, white space and normalisation over ICU.
#include "morla_library/foundations/str/str_unicode.hpp"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include "morla_utils/panic.hpp"

namespace morla_library::foundations::str::unicode {

namespace {

// ICU counts positions in 32 bits: longer texts are handled in windows of at
// most this many bytes.
constexpr std::size_t kWindow = std::size_t(1) << 30;

bool is_ascii(std::string_view text) noexcept {
    const char* p = text.data();
    std::size_t n = text.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        // Tests eight bytes at once: the mask keeps the top bit of each, which is set only in
        // non-ASCII bytes. Copying into `w` avoids an unaligned read through a cast pointer.
        if (w & 0x8080808080808080ull) return false;
    }
    for (; i < n; ++i) {
        if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
    }
    return true;
}

// The largest window end at or below `start + window` that is a character
// boundary (the whole rest when it fits); past `start` whenever text is left.
std::size_t window_end(std::string_view text, std::size_t start, std::size_t window) noexcept {
    // Compares the rest with the window instead of adding, so the sum cannot overflow; `start`
    // must not lie past the end.
    if (text.size() - start <= window) return text.size();
    std::size_t end = start + window;
    while (end > start && !is_char_boundary(text, end)) --end;
    // A window smaller than the next character would make no progress. With a window of 1 on a
    // two-byte character the loop steps back to `start`, and this moves the end to `start + 2`.
    if (end == start) end = start + char_len(text, start);
    return end;
}

// One character iterator per thread, reused: making one costs far more than
// segmenting a short text. A nested use makes its own.
struct CachedIterator {
    std::unique_ptr<icu::BreakIterator> it;
    bool busy = false;
};

std::unique_ptr<icu::BreakIterator> make_iterator() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) morla_utils::panic("the grapheme segmenter is unavailable");
    return it;
}

class IteratorLease {
public:
    IteratorLease() {
        // Being per thread, the iterator needs no lock. `busy` covers nesting on one thread, such
        // as a cluster callback that segments another text.
        thread_local CachedIterator cached;
        if (!cached.busy) {
            if (!cached.it) cached.it = make_iterator();
            cached_ = &cached;
            cached.busy = true;
            it_ = cached.it.get();
        } else {
            own_ = make_iterator();
            it_ = own_.get();
        }
    }
    ~IteratorLease() {
        // Closes the text before the iterator is handed back. The cached iterator is not reset, so
        // each lease must call `set` before it moves.
        utext_close(&ut_);
        if (cached_) cached_->busy = false;
    }
    IteratorLease(const IteratorLease&) = delete;
    IteratorLease& operator=(const IteratorLease&) = delete;

    // Points the iterator at `text` (at most kWindow bytes).
    icu::BreakIterator& set(std::string_view text) {
        UErrorCode status = U_ZERO_ERROR;
        // The text is read in place, not copied, so the bytes must stay alive while the iterator
        // is in use. Positions over UTF-8 text are byte offsets.
        utext_openUTF8(&ut_, text.data(), static_cast<std::int64_t>(text.size()), &status);
        if (U_SUCCESS(status)) it_->setText(&ut_, status);
        if (U_FAILURE(status)) morla_utils::panic("cannot segment the text into grapheme clusters");
        return *it_;
    }

private:
    CachedIterator* cached_ = nullptr;
    std::unique_ptr<icu::BreakIterator> own_;
    icu::BreakIterator* it_ = nullptr;
    // ICU requires this initial value before the first open, and it also lets the destructor close
    // a text that was never set.
    UText ut_ = UTEXT_INITIALIZER;
};

std::size_t ascii_cluster_end(std::string_view text, std::size_t i) noexcept {
    // CR LF is the one pair of ASCII characters that forms a single cluster.
    return text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? i + 2 : i + 1;
}

}  // namespace

// The range test comes before the cast, because `UChar32` is signed and a larger value could turn
// negative.
bool is_white_space_slow(char32_t c) noexcept { return c <= 0x10FFFF && u_isUWhiteSpace(UChar32(c)); }

void each_grapheme_raw(std::string_view text, ClusterSink emit, void* state) {
    each_grapheme_windowed(text, kWindow, emit, state);
}

void each_grapheme_windowed(std::string_view text, std::size_t window, ClusterSink emit, void* state) {
    if (text.empty()) return;
    // Zero or an oversized window falls back to the largest size that still fits ICU's positions.
    if (window == 0 || window > kWindow) window = kWindow;
    // Pure ASCII needs neither ICU nor windows, so its length is not bound by the 32-bit limit.
    if (is_ascii(text)) {
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t end = ascii_cluster_end(text, i);
            if (!emit(state, i, end)) return;
            i = end;
        }
        return;
    }
    IteratorLease lease;
    std::size_t base = 0;
    while (base < text.size()) {
        const std::size_t end = window_end(text, base, window);
        const bool last_window = end == text.size();
        icu::BreakIterator& it = lease.set(text.substr(base, end - base));
        std::size_t prev = 0;
        for (std::int32_t b = it.next(); b != icu::BreakIterator::DONE; b = it.next()) {
            const auto at = static_cast<std::size_t>(b);
            // A cluster reaching the end of an inner window may go on in the
            // next one: segment again from its start.
            if (!last_window && base + at == end) break;
            if (!emit(state, base + prev, base + at)) return;
            prev = at;
        }
        if (last_window) return;
        if (prev == 0) {
            // One cluster longer than a whole window: cut it there.
            if (!emit(state, base, end)) return;
            prev = end - base;
        }
        // Goes on after the last cluster given out. For "éab" with a window of 3, the first round
        // covers "éa" and emits only [0, 2); the next starts at 2 and emits [2, 3) and [3, 4).
        base += prev;
    }
}

std::size_t first_grapheme_end(std::string_view text) {
    if (text.empty()) return 0;
    // Two ASCII bytes settle the first cluster without ICU. A non-ASCII second byte may begin a
    // combining mark that belongs to the first character, so that case needs the full rules.
    if (static_cast<unsigned char>(text[0]) < 0x80 &&
        (text.size() == 1 || static_cast<unsigned char>(text[1]) < 0x80)) {
        return ascii_cluster_end(text, 0);
    }
    std::size_t out = text.size();
    each_grapheme(text, [&](std::size_t, std::size_t end) {
        out = end;
        // Returning false ends the walk after the first cluster.
        return false;
    });
    return out;
}

std::size_t last_grapheme_start(std::string_view text) {
    const std::size_t n = text.size();
    if (n == 0) return 0;
    const auto last = static_cast<unsigned char>(text[n - 1]);
    // The mirror of the shortcut in `first_grapheme_end`: two ASCII bytes at the end fix the last
    // boundary, and CR LF counts as one.
    if (last < 0x80 && (n == 1 || static_cast<unsigned char>(text[n - 2]) < 0x80)) {
        return last == '\n' && n >= 2 && text[n - 2] == '\r' ? n - 2 : n - 1;
    }
    if (n <= kWindow) {
        IteratorLease lease;
        icu::BreakIterator& it = lease.set(text);
        // Moves to the end of the text, so that one step back gives the start of the last cluster
        // without visiting the earlier ones.
        it.last();
        const std::int32_t b = it.previous();
        return b == icu::BreakIterator::DONE ? 0 : static_cast<std::size_t>(b);
    }
    // Texts too long for one window are walked from the front, and the start seen last is kept.
    std::size_t out = 0;
    each_grapheme(text, [&](std::size_t start, std::size_t) {
        out = start;
        return true;
    });
    return out;
}

std::string normalize(std::string_view text, int form, bool& unchanged) {
    return normalize_in_pieces(text, form, kWindow, unchanged);
}

// When `unchanged` comes back true the returned string is empty, and the caller must keep its own
// text.
std::string normalize_in_pieces(std::string_view text, int form, std::size_t piece, bool& unchanged) {
    if (piece == 0 || piece > kWindow) piece = kWindow;
    unchanged = false;
    // ASCII text is already normalised in all four forms.
    if (is_ascii(text)) {
        unchanged = true;
        return {};
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n2 = nullptr;
    // The numbers follow the order of `kForms`; any value other than 0, 1 or 2 selects NFKD.
    switch (form) {
        case 0:
            n2 = icu::Normalizer2::getNFCInstance(status);
            break;
        case 1:
            n2 = icu::Normalizer2::getNFDInstance(status);
            break;
        case 2:
            n2 = icu::Normalizer2::getNFKCInstance(status);
            break;
        default:
            n2 = icu::Normalizer2::getNFKDInstance(status);
            break;
    }
    if (U_FAILURE(status) || !n2) morla_utils::panic("the Unicode normaliser is unavailable");

    // Pieces of at most kWindow bytes, cut before a character that starts a
    // new normalisation segment, so that each piece normalises on its own.
    auto piece_end = [&](std::size_t start) {
        std::size_t end = window_end(text, start, piece);
        if (end == text.size()) return end;
        auto boundary_before = [&](std::size_t e) {
            std::size_t len = 0;
            return n2->hasBoundaryBefore(UChar32(morla_utils::utf8::decode(text, e, len)));
        };
        // Looks backwards first, which keeps the piece within its limit. Stopping above `start`
        // means no empty piece is returned, so the loops below always advance.
        for (std::size_t e = end; e > start; e = morla_utils::utf8::prev_boundary(text, e)) {
            if (boundary_before(e)) return e;
        }
        // No safe cut inside: the piece grows up to the next one.
        for (std::size_t e = end; e < text.size(); e += char_len(text, e)) {
            if (boundary_before(e)) return e;
        }
        return text.size();
    };

    bool normal = true;
    // The first pass only checks and stops at the first piece that is not normalised, so
    // normalised text costs no output buffer.
    for (std::size_t start = 0; start < text.size() && normal;) {
        const std::size_t end = piece_end(start);
        const std::string_view piece = text.substr(start, end - start);
        normal = n2->isNormalizedUTF8(icu::StringPiece(piece.data(), static_cast<std::int32_t>(piece.size())),
                                      status);
        if (U_FAILURE(status)) morla_utils::panic("cannot normalise the text");
        start = end;
    }
    if (normal) {
        unchanged = true;
        return {};
    }
    std::string out;
    out.reserve(text.size());
    // The sink appends to `out`, so the pieces join in order.
    icu::StringByteSink<std::string> sink(&out);
    for (std::size_t start = 0; start < text.size();) {
        // Starts again from the front: the first pass produced no text, and the cuts come out the
        // same because they depend only on the text, the form and the piece size.
        const std::size_t end = piece_end(start);
        const std::string_view piece = text.substr(start, end - start);
        n2->normalizeUTF8(0, icu::StringPiece(piece.data(), static_cast<std::int32_t>(piece.size())), sink,
                          nullptr, status);
        if (U_FAILURE(status)) morla_utils::panic("cannot normalise the text");
        start = end;
    }
    return out;
}

}  // namespace morla_library::foundations::str::unicode
