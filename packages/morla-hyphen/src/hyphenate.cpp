/*
 * Turns a word into the byte offsets where it may be broken, using tries read in place from the
 * embedded blob. The word goes from UTF-8 to one symbol per character, framed by boundary symbols;
 * matching patterns then raise a value at the points between symbols, and an odd value permits a
 * break. Where a language has a compound level, that trie runs first over the whole word and cuts
 * it into parts, and the main trie then runs over each part. The language table is built on first
 * use and only read afterwards, while the working buffers belong to the calling thread.
 */
#include "morla_hyphen/hyphenate.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "morla_utils/panic.hpp"
#include "morla_utils/utf8.hpp"
#include "pattern_blob.hpp"

// The compiled patterns, placed in read-only data by patterns_embed.S.
extern "C" const unsigned char morla_hyphen_patterns[];
extern "C" const unsigned char morla_hyphen_patterns_end[];

namespace morla_hyphen {

namespace {

template <class T>
const T* at(const blob::LangHeader* lang, std::uint32_t offset) noexcept {
    // The offset counts bytes from the language's header, not elements of T, and the data must be
    // aligned for T at that place.
    return reinterpret_cast<const T*>(reinterpret_cast<const unsigned char*>(lang) + offset);
}

// Raises h[k] to every value that the patterns give the point before
// symbol k of `syms` (which begins and ends with the boundary); h holds
// syms.size() + 1 values, zero on entry.
void apply_patterns(const blob::LangHeader* lang, const blob::Trie& t, const std::uint8_t* syms,
                    std::size_t m, std::uint8_t* h) noexcept {
    const auto* first_edge = at<std::uint32_t>(lang, t.first_edge);
    const auto* edge_counts = at<std::uint8_t>(lang, t.edge_counts);
    const auto* edge_syms = at<std::uint8_t>(lang, t.edge_syms);
    const auto* edge_targets = at<std::uint32_t>(lang, t.edge_targets);
    const auto* points = at<std::uint32_t>(lang, t.points);
    const auto* root = at<std::uint32_t>(lang, t.root);
    const auto* root2 = at<std::uint32_t>(lang, t.root2);
    const std::uint32_t symbols = lang->symbol_count;
    // j is the index of the last symbol matched, so back 0 lands on h[j + 1], the point after it.
    // A match ending at j = 4 with the pair (2, 3) raises h[3] to 3; a higher value already there
    // stays, so the order of matches does not matter.
    auto apply = [&](std::uint32_t node, std::size_t j) {
        if (const std::uint32_t p = points[node]) {
            const auto* e = at<std::uint8_t>(lang, p);
            for (unsigned k = 0; k < e[0]; ++k) {
                std::uint8_t& v = h[j + 1 - e[1 + 2 * k]];
                v = std::max(v, e[2 + 2 * k]);
            }
        }
    };
    for (std::size_t i = 0; i < m; ++i) {
        const std::uint32_t first = root[syms[i]];
        // Node 0 is the root and never a child, so 0 can mean that no pattern starts with this
        // symbol.
        if (first == 0) continue;
        apply(first, i);
        if (i + 1 == m) break;
        // A square table stored by rows: with 30 symbols, the pair (3, 5) is entry 95.
        std::uint32_t node = root2[syms[i] * symbols + syms[i + 1]];
        for (std::size_t j = i + 1; node != 0;) {
            apply(node, j);
            if (++j == m) break;
            const std::uint8_t s = syms[j];
            const std::uint32_t begin = first_edge[node], end = begin + edge_counts[node];
            node = 0;
            // Edges are sorted by symbol, so the scan stops at the first larger one; node is then
            // still 0, which ends the walk from i.
            for (std::uint32_t k = begin; k < end && edge_syms[k] <= s; ++k)
                if (edge_syms[k] == s) {
                    node = edge_targets[k];
                    break;
                }
        }
    }
}

std::uint8_t symbol_of(const blob::LangHeader* lang, char32_t c) noexcept {
    // The subtraction is unsigned, so a code point below dense_first wraps to a huge d and fails
    // the same single comparison as one past the range.
    if (const std::uint32_t d = static_cast<std::uint32_t>(c) - lang->dense_first; d < lang->dense_size)
        return at<std::uint8_t>(lang, lang->dense_syms)[d];
    const auto* cps = at<std::uint32_t>(lang, lang->alphabet_cps);
    const auto* end = cps + lang->alphabet_size;
    const auto* it = std::lower_bound(cps, end, static_cast<std::uint32_t>(c));
    if (it == end || *it != c) return blob::kUnknown;
    return at<std::uint8_t>(lang, lang->alphabet_syms)[it - cps];
}

// Counted in entries of offsets; the other buffers need at most two more for the same word, so
// this one capacity stands for them all.
constexpr std::size_t kKeep = 4096;

// Per-thread buffers, so that hyphenating a word allocates nothing once warm.
struct Scratch {
    std::vector<std::uint32_t> offsets;  // byte offset of each character, and the word's size
    std::vector<std::uint8_t> syms;      // boundary, the characters' symbols, boundary
    std::vector<std::uint8_t> joints;    // values of the compound level
    std::vector<std::uint8_t> part_syms;
    std::vector<std::uint8_t> values;
};

}  // namespace

struct LanguageTable {
    std::vector<Language> langs;

    LanguageTable() {
        const auto size = static_cast<std::size_t>(morla_hyphen_patterns_end - morla_hyphen_patterns);
        blob::Header h{};
        // A blob too short for a header leaves h zeroed, so the magic test below fails without a
        // read past the end.
        if (size >= sizeof h) std::memcpy(&h, morla_hyphen_patterns, sizeof h);
        if (h.magic != blob::kMagic || h.version != blob::kVersion ||
            size < sizeof h + std::size_t{h.lang_count} * sizeof(blob::LangEntry))
            morla_utils::panic("the embedded hyphenation patterns are damaged");
        const auto* entries = reinterpret_cast<const blob::LangEntry*>(morla_hyphen_patterns + sizeof h);
        // Keeps the blob's order by code, on which the binary search in Language::of relies.
        for (std::uint32_t i = 0; i < h.lang_count; ++i)
            langs.push_back(Language(entries[i].code, reinterpret_cast<const blob::LangHeader*>(
                                                          morla_hyphen_patterns + entries[i].data)));
    }

    static const LanguageTable& get() {
        // Built once, at the first call, even when threads race for it, so callers in static
        // initialisers of other files can use it too.
        static const LanguageTable table;
        return table;
    }
};

std::optional<Language> Language::of(std::string_view code) noexcept {
    if (code.size() != 2) return std::nullopt;
    char key[2];
    for (int i = 0; i < 2; ++i) {
        const char c = code[static_cast<std::size_t>(i)];
        // Folds only A to Z, whatever the locale: "De" becomes "de", while a byte such as 0xC3
        // stays as it is.
        key[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const auto langs = all();
    const auto it = std::lower_bound(langs.begin(), langs.end(), std::string_view(key, 2),
                                     [](const Language& l, std::string_view k) { return l.code() < k; });
    // lower_bound gives the first code not below the key, which for an absent code is a later one
    // or the end.
    if (it == langs.end() || it->code() != std::string_view(key, 2)) return std::nullopt;
    return *it;
}

std::span<const Language> Language::all() noexcept { return LanguageTable::get().langs; }

unsigned Language::left_min() const noexcept { return data_->left_min; }
unsigned Language::right_min() const noexcept { return data_->right_min; }

void Language::hyphenate(std::string_view word, std::vector<std::uint32_t>& breaks) const {
    breaks.clear();
    const blob::LangHeader* lang = data_;
    // The length test below counts bytes, which are never fewer than characters, so it drops early
    // only words that the test on n would drop too.
    const unsigned lmin = lang->left_min, rmin = lang->right_min;
    // Offsets are 32-bit; no real word comes near that.
    if (word.size() < lmin + rmin || word.size() > UINT32_MAX || !morla_utils::utf8::is_valid(word)) return;

    thread_local Scratch scratch;
    Scratch& s = scratch;
    // A freak word leaves no large buffers behind.
    struct Trim {
        Scratch& s;
        ~Trim() {
            if (s.offsets.capacity() > kKeep) s = Scratch();
        }
    } trim{s};
    s.offsets.clear();
    // The leading boundary shifts everything by one: character i is syms[i + 1], and the point
    // before it has value i + 1.
    s.syms.assign(1, blob::kBoundary);
    for (std::size_t i = 0, len = 0; i < word.size(); i += len) {
        s.offsets.push_back(static_cast<std::uint32_t>(i));
        s.syms.push_back(symbol_of(lang, morla_utils::utf8::decode(word, i, len)));
    }
    const std::size_t n = s.offsets.size();
    s.offsets.push_back(static_cast<std::uint32_t>(word.size()));
    s.syms.push_back(blob::kBoundary);
    if (n < lmin + rmin) return;

    // The compound level finds the joints of a compound word; the main level
    // then hyphenates each part as a word of its own.
    const bool compound = lang->compound.node_count != 0;
    if (compound) {
        s.joints.assign(n + 3, 0);
        apply_patterns(lang, lang->compound, s.syms.data(), n + 2, s.joints.data());
    }
    auto is_joint = [&](std::size_t k) {
        // Tests compound first, since joints may still hold an earlier word's values when this
        // language has no compound level.
        return compound && (s.joints[k + 1] & 1) && k >= lmin && n - k >= rmin;
    };
    for (std::size_t a = 0; a < n;) {
        // Starting at a + 1 gives each part at least one character, so the outer loop always
        // advances.
        std::size_t b = a + 1;
        while (b < n && !is_joint(b)) ++b;
        const std::size_t len = b - a;
        s.part_syms.assign(1, blob::kBoundary);
        s.part_syms.insert(s.part_syms.end(), s.syms.begin() + static_cast<std::ptrdiff_t>(a + 1),
                           s.syms.begin() + static_cast<std::ptrdiff_t>(b + 1));
        s.part_syms.push_back(blob::kBoundary);
        s.values.assign(len + 3, 0);
        apply_patterns(lang, lang->main, s.part_syms.data(), len + 2, s.values.data());
        const std::size_t before = a == 0 ? lmin : lang->compound_left_min;
        const std::size_t after = b == n ? rmin : lang->compound_right_min;
        // Adding after to k avoids the unsigned wrap of len - after in a short part. With before
        // 2, after 3 and len 8, k runs from 2 to 5; with len 4 it does not run.
        for (std::size_t k = before; k + after <= len; ++k) {
            const std::size_t pos = a + k;
            if ((s.values[k + 1] & 1) && pos >= lmin && n - pos >= rmin) breaks.push_back(s.offsets[pos]);
        }
        // The joint is itself a break; pushed between the inner breaks of its two neighbouring
        // parts, it keeps the offsets ascending.
        if (b < n) breaks.push_back(s.offsets[b]);
        a = b;
    }
}

std::vector<std::uint32_t> hyphenate(std::string_view code, std::string_view word) {
    std::vector<std::uint32_t> breaks;
    if (const auto lang = Language::of(code)) lang->hyphenate(word, breaks);
    return breaks;
}

HyphenRepeat hard_hyphen_repeat(std::string_view code) noexcept {
    // Compared whole and without case folding, unlike Language::of, so "PL" and "csb" get Never.
    static constexpr std::string_view always[] = {"cs", "dsb", "hr", "pl", "pt", "sk"};
    if (code == "es") return HyphenRepeat::BeforeLowercase;
    for (std::string_view c : always)
        if (code == c) return HyphenRepeat::Always;
    return HyphenRepeat::Never;
}

}  // namespace morla_hyphen
