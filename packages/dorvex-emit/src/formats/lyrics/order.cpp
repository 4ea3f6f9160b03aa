// Lyric lines as sung or as written, cut into stanzas.
#include <algorithm>
#include <limits>

#include "dorvex_emit/formats/lyrics.hpp"

namespace dorvex_emit::formats::lyrics::order {

namespace {

using parse::LrcDocument;
using parse::LrcLine;
using LineKind = parse::LrcLine::Kind;
using ItemKind = LyricItem::Kind;

constexpr std::uint64_t kMaxTime = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return a > kMaxTime - b ? kMaxTime : a + b; }

// Cuts the item sequence into stanzas as it comes.
class StanzaCutter {
public:
    explicit StanzaCutter(std::uint8_t gap_s) : gap_ms_(static_cast<std::uint64_t>(gap_s) * 1000) {}

    void add(const LyricItem& item) {
        switch (item.kind) {
            case ItemKind::Break:
                close();
                return;
            case ItemKind::Section:
                close();
                current_.push_back(item);
                return;
            case ItemKind::Lyric:
                break;
        }
        if (item.time_ms) {
            // A label at the top of a stanza stays with the line under it.
            if (previous_ && gap_ms_ != 0 && *item.time_ms >= saturating_add(*previous_, gap_ms_) &&
                lyrics_ > 0)
                close();
            previous_ = item.time_ms;
        }
        current_.push_back(item);
        ++lyrics_;
    }

    std::vector<Stanza> finish() {
        close();
        return std::move(stanzas_);
    }

private:
    void close() {
        if (current_.empty()) return;
        stanzas_.push_back(std::move(current_));
        current_ = Stanza();
        lyrics_ = 0;
    }

    std::uint64_t gap_ms_;
    std::optional<std::uint64_t> previous_;
    Stanza current_;
    std::size_t lyrics_ = 0;  // items of the current stanza that are not labels
    std::vector<Stanza> stanzas_;
};

// The item of a line that is not timed (Break for blank lines and bare tags).
LyricItem untimed_item(const LrcLine& line) {
    switch (line.kind) {
        case LineKind::Untimed:
            return {ItemKind::Lyric, std::nullopt, line.text};
        case LineKind::Section:
            return {ItemKind::Section, std::nullopt, line.text};
        default:
            return {ItemKind::Break, std::nullopt, {}};
    }
}

void in_file_order(const LrcDocument& doc, StanzaCutter& cut) {
    for (const LrcLine& line : doc.lines) {
        if (line.kind == LineKind::Timed) {
            const std::uint64_t first = *std::min_element(line.times_ms.begin(), line.times_ms.end());
            cut.add({ItemKind::Lyric, adjusted_time(first, doc.offset_ms), line.text});
        } else {
            cut.add(untimed_item(line));
        }
    }
}

// One singing of a line (or a break at a bare tag's time), with the untimed
// lines that travel with it: carried[carried_begin, carried_end).
struct SungEntry {
    std::uint64_t time_ms;
    const LrcLine* line;
    std::size_t carried_begin = 0, carried_end = 0;
};

void in_time_order(const LrcDocument& doc, StanzaCutter& cut) {
    std::vector<LyricItem> head;
    std::vector<LyricItem> carried;
    std::vector<SungEntry> entries;
    // The lines that follow a timed line until the next one go with that
    // line's earliest singing, so each entry's carried lines are one run.
    std::optional<std::size_t> receiving;
    for (const LrcLine& line : doc.lines) {
        if (line.kind == LineKind::Timed || line.kind == LineKind::TimesOnly) {
            const std::size_t first = entries.size();
            for (const std::uint64_t t : line.times_ms)
                entries.push_back({adjusted_time(t, doc.offset_ms), &line, carried.size(), carried.size()});
            std::size_t earliest = first;
            for (std::size_t i = first + 1; i < entries.size(); ++i)
                if (entries[i].time_ms < entries[earliest].time_ms) earliest = i;
            receiving = earliest;
            continue;
        }
        if (!receiving) {
            head.push_back(untimed_item(line));
            continue;
        }
        carried.push_back(untimed_item(line));
        entries[*receiving].carried_end = carried.size();
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SungEntry& a, const SungEntry& b) { return a.time_ms < b.time_ms; });
    for (const LyricItem& item : head) cut.add(item);
    for (const SungEntry& e : entries) {
        if (e.line->kind == LineKind::Timed)
            cut.add({ItemKind::Lyric, e.time_ms, e.line->text});
        else
            cut.add({ItemKind::Break, std::nullopt, {}});
        for (std::size_t i = e.carried_begin; i < e.carried_end; ++i) cut.add(carried[i]);
    }
}

}  // namespace

std::uint64_t adjusted_time(std::uint64_t time_ms, std::int64_t offset_ms) {
    const __int128 t = static_cast<__int128>(time_ms) - static_cast<__int128>(offset_ms);
    if (t < 0) return 0;
    if (t > static_cast<__int128>(kMaxTime)) return kMaxTime;
    return static_cast<std::uint64_t>(t);
}

std::uint64_t sung_text_bytes(const parse::LrcDocument& document) {
    unsigned __int128 total = 0;
    for (const LrcLine& line : document.lines) {
        switch (line.kind) {
            case LineKind::Timed:
                total += static_cast<unsigned __int128>(line.times_ms.size()) * (line.text.size() + 1);
                break;
            case LineKind::Untimed:
            case LineKind::Section:
                total += line.text.size() + 1;
                break;
            case LineKind::TimesOnly:
            case LineKind::Blank:
                break;
        }
    }
    return total > kMaxTime ? kMaxTime : static_cast<std::uint64_t>(total);
}

std::vector<Stanza> arrange_stanzas(const parse::LrcDocument& document,
                                    dorvex_core::options::lyrics::LrcOrder order, std::uint8_t gap_s) {
    StanzaCutter cut(gap_s);
    if (order == dorvex_core::options::lyrics::LrcOrder::File)
        in_file_order(document, cut);
    else
        in_time_order(document, cut);
    return cut.finish();
}

}  // namespace dorvex_emit::formats::lyrics::order
