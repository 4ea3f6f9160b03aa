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

// About the items of 64 KiB of prose, where a piece of 64 KiB of one-letter
// styled runs holds some 150,000.
constexpr std::size_t kPieceSegments = 16384;

std::atomic<std::size_t> g_piece_segments{0};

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

}  // namespace

std::size_t piece_bytes() noexcept {
    const std::size_t set = g_piece_bytes.load(std::memory_order_relaxed);
    return set == 0 ? kPieceBytes : set;
}

void set_piece_bytes(std::size_t bytes) noexcept { g_piece_bytes.store(bytes, std::memory_order_relaxed); }

std::size_t piece_segments() noexcept {
    const std::size_t set = g_piece_segments.load(std::memory_order_relaxed);
    return set == 0 ? kPieceSegments : set;
}

void set_piece_segments(std::size_t segments) noexcept {
    g_piece_segments.store(segments, std::memory_order_relaxed);
}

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

std::uint32_t PackedSegments::next_index(std::size_t size) {
    if (size >= UINT32_MAX) morla_utils::panic("a paragraph holds more segments than it can index");
    return static_cast<std::uint32_t>(size);
}

void PackedSegments::push_text(std::size_t len, const StyleChain& styles) {
    // The whole paragraph's segments join runs of equal chains: so do
    // these, and the chain a run keeps is the first of them, as there.
    if (entries_.empty() || entries_.back().kind != Kind::Text ||
        !(*chains_[entries_.back().index] == styles)) {
        entries_.push_back({bytes_, next_index(chains_.size()), Kind::Text});
        chains_.push_back(&styles);
    }
    bytes_ += len;
}

void PackedSegments::push(InlineSegment segment) {
    if (const auto* run = std::get_if<TextSegment>(&segment)) {
        entries_.push_back({bytes_, next_index(chains_.size()), Kind::Text});
        chains_.push_back(&owned_chains_.emplace_back(run->styles));
        bytes_ += run->len;
        return;
    }
    InlineItem& item = std::get<InlineItem>(segment);
    const std::size_t len = inline_item_text(item).size();
    if (auto* tag = std::get_if<TagItem>(&item)) {
        entries_.push_back({bytes_, next_index(tags_.size()), Kind::Tag});
        tags_.push_back(std::move(tag->tag));
    } else {
        entries_.push_back({bytes_, next_index(items_.size()), Kind::Item});
        items_.push_back(std::move(item));
    }
    bytes_ += len;
}

InlineItem* PackedSegments::last_item() noexcept {
    if (entries_.empty() || entries_.back().kind != Kind::Item) return nullptr;
    return &items_[entries_.back().index];
}

void PackedSegments::shrink() {
    entries_.shrink_to_fit();
    chains_.shrink_to_fit();
    tags_.shrink_to_fit();
    items_.shrink_to_fit();
}

std::size_t PackedSegments::lower_bound(std::size_t offset) const noexcept {
    return static_cast<std::size_t>(std::partition_point(entries_.begin(), entries_.end(),
                                                         [&](const Entry& e) { return e.start < offset; }) -
                                    entries_.begin());
}

std::size_t PackedSegments::upper_bound(std::size_t offset) const noexcept {
    return static_cast<std::size_t>(std::partition_point(entries_.begin(), entries_.end(),
                                                         [&](const Entry& e) { return e.start <= offset; }) -
                                    entries_.begin());
}

InlineSegment PackedSegments::get(std::size_t k, std::size_t len) const {
    const Entry& e = entries_[k];
    switch (e.kind) {
        case Kind::Text:
            return TextSegment{len, *chains_[e.index]};
        case Kind::Tag:
            return InlineItem(TagItem{tags_[e.index]});
        case Kind::Item:
            break;
    }
    return items_[e.index];
}

std::vector<InlineSegment> PackedSegments::unpack() const {
    std::vector<InlineSegment> out;
    out.reserve(entries_.size());
    for (std::size_t k = 0; k < entries_.size(); ++k) out.push_back(get(k));
    return out;
}

Slicer::Slicer(const PackedSegments& segments, const std::vector<SpanEntry>& spans)
    : segments_(segments), spans_(spans) {
    span_starts_.reserve(spans.size());
    std::size_t at = 0;
    for (const SpanEntry& e : spans) {
        span_starts_.push_back(at);
        at += e.len;
    }
}

std::vector<InlineSegment> Slicer::segments(std::size_t start, std::size_t end) const {
    const std::size_t n = segments_.size();
    std::size_t k = segments_.lower_bound(start);
    // A run that starts before the range and reaches into it.
    if (k > 0 && segments_.start(k - 1) + segments_.len(k - 1) > start) --k;
    std::vector<InlineSegment> out;
    out.reserve(segments_.upper_bound(end) - k);
    for (; k < n; ++k) {
        const std::size_t s = segments_.start(k);
        if (s > end) break;
        const std::size_t len = segments_.len(k);
        if (len == 0) {
            if (s == start && start != 0) continue;
            out.push_back(segments_.get(k, 0));
            continue;
        }
        if (s >= end) break;
        // Cuts fall on character boundaries, and an item stands for one
        // character at most: only runs of text are cut.
        const std::size_t a = std::max(s, start), b = std::min(s + len, end);
        out.push_back(segments_.get(k, b - a));
    }
    return out;
}

std::size_t Slicer::piece_size(std::size_t start, std::size_t bytes) const {
    const std::size_t k = segments_.lower_bound(start) + piece_segments();
    if (k >= segments_.size()) return bytes;
    return std::clamp<std::size_t>(segments_.start(k) - start, 1, bytes);
}

std::vector<SpanEntry> Slicer::spans(std::size_t start, std::size_t end) const {
    const std::vector<SpanEntry>& all = spans_;
    std::size_t k = static_cast<std::size_t>(
        std::upper_bound(span_starts_.begin(), span_starts_.end(), start) - span_starts_.begin());
    if (k > 0) --k;
    std::vector<SpanEntry> out;
    for (; k < all.size() && span_starts_[k] < end; ++k) {
        const std::size_t s = span_starts_[k];
        const std::size_t a = std::max(s, start), b = std::min(s + all[k].len, end);
        if (b > a) out.push_back(SpanEntry{b - a, all[k].span, 0, all[k].text, all[k].text_at + (a - s)});
    }
    return out;
}

}  // namespace morla_layout::inline_layout::pieces
