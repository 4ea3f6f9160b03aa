// Cutting a long paragraph into pieces.
#include "inline/pieces.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include "morla_utils/panic.hpp"

namespace morla_layout::inline_layout::pieces {

namespace {

// Far beyond a paragraph of prose (about twenty pages of it): paragraphs
// up to this size are laid out whole, as they always were. A piece of it
// takes some 16 MB while it is laid out.
constexpr std::size_t kPieceBytes = std::size_t{64} << 10;

std::atomic<std::size_t> g_piece_bytes{0};

// How far before the size a cluster boundary is looked for, and how far
// after it the rules may need to look.
constexpr std::size_t kClusterBefore = 1024;
constexpr std::size_t kClusterAfter = 64;

struct UTextCloser {
    void operator()(UText* t) const noexcept { utext_close(t); }
};

icu::BreakIterator& cluster_segmenter() {
    thread_local const std::unique_ptr<icu::BreakIterator> it = [] {
        UErrorCode err = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), err));
        if (U_FAILURE(err) || !made) morla_utils::panic("the grapheme segmenter's data is missing");
        return made;
    }();
    return *it;
}

// The last grapheme cluster boundary in (start, limit], or none.
std::size_t cluster_boundary(std::string_view text, std::size_t start, std::size_t limit) {
    const std::size_t from = std::max(start, limit > kClusterBefore ? limit - kClusterBefore : 0);
    const std::size_t to = std::min(text.size(), limit + kClusterAfter);
    UErrorCode err = U_ZERO_ERROR;
    UText storage = UTEXT_INITIALIZER;
    const std::unique_ptr<UText, UTextCloser> ut(
        utext_openUTF8(&storage, text.data() + from, static_cast<int64_t>(to - from), &err));
    icu::BreakIterator& it = cluster_segmenter();
    it.setText(ut.get(), err);
    if (U_FAILURE(err)) morla_utils::panic("the grapheme segmenter rejected a paragraph");
    // The last boundary before the next character's start: the iterator
    // takes an offset inside a character for that character's start.
    std::size_t next = limit + 1;
    while (next < to && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    const std::int32_t at = it.preceding(static_cast<std::int32_t>(next - from));
    // The window's own start is no boundary unless it is the piece's.
    if (at == icu::BreakIterator::DONE || at <= 0) return 0;
    return from + static_cast<std::size_t>(at);
}

// The offset of the last of the bytes in (start, limit), or 0.
std::size_t last_of(std::string_view text, std::size_t start, std::size_t limit, char byte) {
    if (limit <= start + 1) return 0;
    const void* found = memrchr(text.data() + start + 1, byte, limit - start - 1);
    if (!found) return 0;
    return static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
}

std::size_t segment_len(const InlineSegment& seg) noexcept {
    if (const auto* run = std::get_if<TextSegment>(&seg)) return run->len;
    return inline_item_text(std::get<InlineItem>(seg)).size();
}

}  // namespace

std::size_t piece_bytes() noexcept {
    const std::size_t set = g_piece_bytes.load(std::memory_order_relaxed);
    return set == 0 ? kPieceBytes : set;
}

void set_piece_bytes(std::size_t bytes) noexcept { g_piece_bytes.store(bytes, std::memory_order_relaxed); }

std::size_t piece_end(std::string_view text, std::size_t start, std::size_t bytes) {
    // A character takes at most four bytes: a piece holds one at least.
    bytes = std::max<std::size_t>(bytes, 4);
    if (text.size() - start <= bytes) return text.size();
    const std::size_t limit = start + bytes;
    // Words are shaped whole. A piece ends before a space, not after it:
    // its end then breaks a line as the space would, with nothing left to
    // trim; a line break ends the piece, as it ends a line.
    std::size_t word = last_of(text, start, limit, ' ');
    if (const std::size_t line = last_of(text, start, limit, '\n')) word = std::max(word, line + 1);
    if (word > start) return word;
    if (const std::size_t cluster = cluster_boundary(text, start, limit); cluster > start) return cluster;
    std::size_t at = limit;
    while (at > start && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    if (at == start) morla_utils::panic("a paragraph's text is not UTF-8");
    return at;
}

Slicer::Slicer(const Collected& collected) : collected_(collected) {
    segment_starts_.reserve(collected.segments.size());
    std::size_t at = 0;
    for (const InlineSegment& seg : collected.segments) {
        segment_starts_.push_back(at);
        at += segment_len(seg);
    }
    span_starts_.reserve(collected.spans.size());
    at = 0;
    for (const SpanEntry& e : collected.spans) {
        span_starts_.push_back(at);
        at += e.len;
    }
}

std::vector<InlineSegment> Slicer::segments(std::size_t start, std::size_t end) const {
    const std::vector<InlineSegment>& all = collected_.segments;
    std::size_t k = static_cast<std::size_t>(
        std::lower_bound(segment_starts_.begin(), segment_starts_.end(), start) - segment_starts_.begin());
    // A run that starts before the range and reaches into it.
    if (k > 0 && segment_starts_[k - 1] + segment_len(all[k - 1]) > start) --k;
    std::vector<InlineSegment> out;
    for (; k < all.size(); ++k) {
        const std::size_t s = segment_starts_[k];
        if (s > end) break;
        const std::size_t len = segment_len(all[k]);
        if (len == 0) {
            if (s == start && start != 0) continue;
            out.push_back(all[k]);
            continue;
        }
        if (s >= end) break;
        if (const auto* run = std::get_if<TextSegment>(&all[k])) {
            const std::size_t a = std::max(s, start), b = std::min(s + len, end);
            out.emplace_back(TextSegment{b - a, run->styles});
        } else {
            // Cuts fall on character boundaries, and an item stands for one
            // character at most.
            out.push_back(all[k]);
        }
    }
    return out;
}

std::vector<SpanEntry> Slicer::spans(std::size_t start, std::size_t end) const {
    const std::vector<SpanEntry>& all = collected_.spans;
    std::size_t k = static_cast<std::size_t>(
        std::upper_bound(span_starts_.begin(), span_starts_.end(), start) - span_starts_.begin());
    if (k > 0) --k;
    std::vector<SpanEntry> out;
    for (; k < all.size() && span_starts_[k] < end; ++k) {
        const std::size_t s = span_starts_[k];
        const std::size_t a = std::max(s, start), b = std::min(s + all[k].len, end);
        if (b > a) out.push_back(SpanEntry{b - a, all[k].span, 0});
    }
    return out;
}

}  // namespace morla_layout::inline_layout::pieces
