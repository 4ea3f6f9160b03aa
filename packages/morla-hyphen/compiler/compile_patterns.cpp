// Build-time compiler of hyphenation pattern files (the .dic files of the
// system's hyphen-* packages) into the blob that the hyphenator embeds.
//
//   morla-hyphen-compile OUT CODE=FILE...
//
// A code given twice merges its files (their alphabets must not overlap in a
// way that matters: Serbian has one file per script). Each file's charset
// (its first line) is converted through ICU and its letters lowercased; digits
// become points between characters; "LEFTHYPHENMIN", "RIGHTHYPHENMIN" and
// their compound forms raise the language's floors; "NEXTLEVEL" ends the
// compound level. Non-standard patterns (with "/", which change the letters
// around the break, as in Hungarian "ssz" to "sz-sz") are left out whole,
// since the hyphenator only breaks between unchanged characters.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include "pattern_blob.hpp"

namespace {

namespace blob = morla_hyphen::blob;

// The least characters a break leaves at either end of a word (or of a part of
// a compound) when the file does not say; a file may go down to 1.
constexpr unsigned kDefaultMin = 2;
// Keeps a pattern's break positions within one byte: write_trie stores each as its distance from
// the pattern's end, which is at most the pattern's length, together with a one-byte count of at
// most 251 points.
constexpr std::size_t kMaxPatternLength = 250;
// The widest span of code points that the direct lookup table may cover, at one byte for each code
// point.
constexpr std::uint32_t kDenseMax = 2048;

// Ends the whole run with status 1. Since it does not return, callers need no error value and go
// on as if their check had passed.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "morla-hyphen-compile: %s\n", message.c_str());
    std::exit(1);
}

// values[i] is the point before chars[i], and the last value stands after the last character.
// "a1b" gives the characters a, b and the values 0, 1, 0.
struct Pattern {
    std::vector<char32_t> chars;       // lower-case letters; U'.' for the word boundary
    std::vector<std::uint8_t> values;  // chars.size() + 1 values, 0 to 9
};

using PatternSet = std::map<std::vector<char32_t>, std::vector<std::uint8_t>>;

// Everything gathered for one language code from all its files. The floors stay unset until a file
// names them, so that a file's 1 can be told from the default of 2.
struct Language {
    std::string code;
    std::vector<std::string> files;
    // From the files; where merged files disagree the larger holds.
    std::optional<unsigned> left_min, right_min, compound_left_min, compound_right_min;
    PatternSet compound, main;
};

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("cannot read the pattern file " + path +
             " (is its hyphen-* package installed? run scripts/bootstrap)");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::u16string to_utf16(const std::string& path, const std::string& charset, std::string_view bytes) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* conv = ucnv_open(charset.c_str(), &status);
    if (U_FAILURE(status)) fail(path + ": unknown charset \"" + charset + "\"");
    // By default ICU replaces bytes it cannot convert with a substitute character. Stopping
    // instead turns a wrongly declared charset into an error, so that no false letters enter the
    // patterns.
    ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // Two units for each byte plus some spare leaves room for the result; if it were still too
    // small, ICU would report an error and the check below would end the run.
    std::u16string out(bytes.size() * 2 + 16, u'\0');
    const int32_t n = ucnv_toUChars(conv, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                                    static_cast<int32_t>(bytes.size()), &status);
    ucnv_close(conv);
    if (U_FAILURE(status)) fail(path + ": not valid " + charset + " (" + u_errorName(status) + ")");
    // Cuts the buffer down to the converted length, so that the zero padding is not read as text.
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::vector<std::u32string> split_lines(std::u16string_view text) {
    // Starts with one empty line, so the result is never empty, and text that ends in a newline
    // yields an empty last line, which read_patterns skips.
    std::vector<std::u32string> lines(1);
    for (std::size_t i = 0; i < text.size();) {
        char32_t c;
        // Joins a surrogate pair into one code point and moves i past it, so a letter outside the
        // basic plane counts as one character.
        U16_NEXT(text.data(), i, text.size(), c);
        if (c == U'\n')
            lines.emplace_back();
        else if (c != U'\r')
            lines.back() += c;
    }
    return lines;
}

// Whether the line is the keyword; a keyword with a number must have a good one.
bool keyword(std::u32string_view line, std::u32string_view word, unsigned* value, const std::string& where) {
    // Matches only at the start of the line, so "COMPOUNDLEFTHYPHENMIN 2" is not taken for
    // LEFTHYPHENMIN.
    if (line.substr(0, word.size()) != word) return false;
    if (value) {
        unsigned v = 0;
        bool any = false;
        for (char32_t c : line.substr(word.size())) {
            if (c == U' ' || c == U'\t') continue;
            // Testing v before the multiplication keeps it from wrapping on a long row of digits:
            // it never passes 255 * 10 + 9 = 2559.
            if (c < U'0' || c > U'9' || v > 255) fail(where + ": expected a number from 1 to 255");
            v = v * 10 + static_cast<unsigned>(c - U'0');
            any = true;
        }
        // Catches what the loop lets through: no digit at all, a zero, or a last digit that took
        // the number past 255, as in 256.
        if (!any || v < 1 || v > 255) fail(where + ": expected a number from 1 to 255");
        *value = v;
    }
    return true;
}

// Parses one pattern; false when it can never match.
bool parse_pattern(std::u32string_view text, Pattern& p) {
    p.chars.clear();
    // Opens the slot before the first character. From here on values is always one longer than
    // chars, which add and write_trie rely on.
    p.values.assign(1, 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c >= U'0' && c <= U'9') {
            // Two digits in a row occur in some files; the higher one counts.
            p.values.back() = std::max(p.values.back(), static_cast<std::uint8_t>(c - U'0'));
            continue;
        }
        if (c == U'.') {
            // Only at either end: the word's boundary.
            const auto not_digit = [](char32_t d) { return d < U'0' || d > U'9'; };
            // Digits beside the dot do not count, so the dot is at an edge when only digits lie
            // between it and that end of the text.
            const bool first = std::none_of(text.begin(), text.begin() + i, not_digit);
            const bool last = std::none_of(text.begin() + i + 1, text.end(), not_digit);
            if (!first && !last) return false;
            p.chars.push_back(U'.');
        } else {
            // The simple mapping turns one code point into exactly one other, so the values stay
            // lined up with the characters.
            p.chars.push_back(static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
        }
        p.values.push_back(0);
    }
    const bool only_boundary =
        std::all_of(p.chars.begin(), p.chars.end(), [](char32_t c) { return c == U'.'; });
    // Points are combined by taking the higher one, so a pattern with nothing but zeros could not
    // change any result.
    const bool any_point =
        std::any_of(p.values.begin(), p.values.end(), [](std::uint8_t v) { return v != 0; });
    return !p.chars.empty() && !only_boundary && any_point;
}

// The same letters can come up twice, for instance in two merged files or after lowercasing. The
// higher value wins at each position: 0,1,0 and 0,2,1 combine to 0,2,1. Equal letters mean equal
// lengths, so the positions match.
void add(PatternSet& set, const Pattern& p) {
    auto [it, fresh] = set.emplace(p.chars, p.values);
    if (!fresh)
        for (std::size_t i = 0; i < p.values.size(); ++i)
            it->second[i] = std::max(it->second[i], p.values[i]);
}

// An unset floor counts as 0, so the first value is taken as it is, even 1, and later ones can
// only raise it.
void raise(std::optional<unsigned>& min, unsigned v) { min = std::max(min.value_or(0), v); }

void read_patterns(Language& lang, const std::string& path) {
    const std::string bytes = read_file(path);
    // The first line is cut off as raw bytes, because its charset name is needed before the rest
    // can be converted.
    const std::size_t eol = bytes.find('\n');
    std::string charset = bytes.substr(0, eol);
    while (!charset.empty() && std::isspace(static_cast<unsigned char>(charset.back()))) charset.pop_back();
    if (charset.empty()) fail(path + ": the first line names no charset");
    const std::string rest = eol == std::string::npos ? std::string() : bytes.substr(eol + 1);
    const auto lines = split_lines(to_utf16(path, charset, rest));

    // A file without "NEXTLEVEL" has one level, the main one.
    const bool two_levels = std::any_of(
        lines.begin(), lines.end(), [](const std::u32string& l) { return l.substr(0, 9) == U"NEXTLEVEL"; });
    // Patterns ahead of NEXTLEVEL belong to the compound level, but the marker comes after them.
    // The whole file is searched for it first, so that the starting set is known.
    PatternSet* level = two_levels ? &lang.compound : &lang.main;
    Pattern p;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::u32string_view line = lines[n];
        while (!line.empty() && (line.front() == U' ' || line.front() == U'\t')) line.remove_prefix(1);
        if (line.empty() || line.front() == U'%' || line.front() == U'#') continue;
        const std::string where = path + ":" + std::to_string(n + 2);
        unsigned v = 0;
        if (keyword(line, U"LEFTHYPHENMIN", &v, where)) {
            raise(lang.left_min, v);
        } else if (keyword(line, U"RIGHTHYPHENMIN", &v, where)) {
            raise(lang.right_min, v);
        } else if (keyword(line, U"COMPOUNDLEFTHYPHENMIN", &v, where)) {
            raise(lang.compound_left_min, v);
        } else if (keyword(line, U"COMPOUNDRIGHTHYPHENMIN", &v, where)) {
            raise(lang.compound_right_min, v);
        } else if (keyword(line, U"NOHYPHEN", nullptr, where)) {
            // Lists non-letters; words with them are never hyphenated.
        } else if (keyword(line, U"NEXTLEVEL", nullptr, where)) {
            // The patterns after this line go to the main level.
            level = &lang.main;
        } else {
            // Without a blank the search gives npos, which the minimum turns into the length of
            // the line. Whatever follows the first blank is ignored.
            const std::size_t end = std::min(line.find_first_of(U" \t"), line.size());
            const std::u32string_view text = line.substr(0, end);
            if (text.find(U'/') != std::u32string_view::npos) continue;  // non-standard
            if (!parse_pattern(text, p)) continue;
            if (p.chars.size() > kMaxPatternLength) fail(where + ": pattern too long");
            add(*level, p);
        }
    }
}

// --- serialising -----------------------------------------------------------

class Writer {
public:
    std::vector<std::uint8_t> bytes;

    // Offsets count from the start of this writer's own bytes. Each language is built in a writer
    // of its own, so the offsets inside its blob stay valid wherever main places it.
    std::uint32_t here() const { return static_cast<std::uint32_t>(bytes.size()); }
    void align(std::size_t a) {
        while (bytes.size() % a) bytes.push_back(0);
    }
    template <class T>
    std::uint32_t put(const T* data, std::size_t n) {
        // Pads before the offset is taken, so the returned offset is aligned for T. An empty array
        // still gets a valid offset and adds no data.
        align(alignof(T));
        const std::uint32_t at = here();
        const auto* p = reinterpret_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n * sizeof(T));
        return at;
    }
    template <class T>
    void patch(std::uint32_t at, const T& value) {
        // Overwrites bytes that an earlier put has already reserved; it does not grow the buffer.
        std::memcpy(bytes.data() + at, &value, sizeof(T));
    }
};

struct Alphabet {
    // Also the order of numbering: compile walks the map by code point, so symbols rise with their
    // letters.
    std::map<char32_t, std::uint8_t> sym_of;  // lower-case letters
    std::uint32_t symbol_count = blob::kFirstLetter;
};

// at() throws for a letter without a symbol; compile collects the letters of both pattern sets
// before any trie is written.
std::uint8_t symbol(const Alphabet& a, char32_t c) { return c == U'.' ? blob::kBoundary : a.sym_of.at(c); }

// Builds the pattern trie, merges equal subtrees and writes the graph.
blob::Trie write_trie(Writer& w, const PatternSet& set, const Alphabet& alphabet) {
    // A trie for an empty set stays all zeros, and its node_count of 0 marks it as absent.
    blob::Trie t{};
    if (set.empty()) return t;
    struct Node {
        std::map<std::uint8_t, std::uint32_t> kids;
        std::string points;  // encoded, empty when no pattern ends here
    };
    // Node 0 is the root. Nodes refer to each other by index, because growing the vector moves
    // them.
    std::vector<Node> tree(1);
    for (const auto& [chars, values] : set) {
        std::uint32_t at = 0;
        for (char32_t c : chars) {
            const std::uint8_t s = symbol(alphabet, c);
            auto it = tree[at].kids.find(s);
            if (it == tree[at].kids.end()) {
                // Adding a node can move the whole tree, so the lookup below goes through tree[at]
                // again and replaces the old iterator.
                tree.emplace_back();
                it = tree[at].kids.emplace(s, static_cast<std::uint32_t>(tree.size() - 1)).first;
            }
            at = it->second;
        }
        std::string& e = tree[at].points;
        // The first byte counts the pairs that follow, each a distance from the pattern's end and
        // a value. For "a1b2c" the values are 0, 1, 2, 0, which gives 2, then 2 and 1, then 1 and
        // 2.
        e.assign(1, '\0');
        for (std::size_t pos = 0; pos < values.size(); ++pos)
            if (values[pos]) {
                // Counting from the end makes patterns with the same tail encode alike: "a1b" and
                // "xa1b" both give 1, 1, 1, so their end nodes can merge.
                e += static_cast<char>(chars.size() - pos);
                e += static_cast<char>(values[pos]);
                ++e[0];
            }
    }

    // Merge equal subtrees, leaves first: a node's key is its points and its
    // edges to already merged children.
    struct Merged {
        std::string points;
        std::vector<std::pair<std::uint8_t, std::uint32_t>> edges;
        // The order has no meaning of its own; the map needs one to find equal nodes.
        auto operator<=>(const Merged&) const = default;
    };
    std::map<Merged, std::uint32_t> ids;
    // Points at the keys inside ids, which stay in place because std::map does not move its nodes
    // on insertion.
    std::vector<const Merged*> by_id;
    std::vector<std::uint32_t> merged(tree.size());
    // Children are created after their parents, so reverse creation order is bottom-up.
    for (std::size_t i = tree.size(); i-- > 0;) {
        Merged m{tree[i].points, {}};
        for (const auto& [s, kid] : tree[i].kids) m.edges.emplace_back(s, merged[kid]);
        // The next free id is used only when the node is new; an equal subtree seen before gives
        // back its existing id.
        auto [it, fresh] = ids.emplace(std::move(m), static_cast<std::uint32_t>(by_id.size()));
        if (fresh) by_id.push_back(&it->first);
        merged[i] = it->second;
    }

    // Number breadth-first from the root, so a walk from the root tends forward.
    std::vector<std::uint32_t> order{merged[0]};
    std::vector<std::uint32_t> index(by_id.size(), UINT32_MAX);
    // UINT32_MAX marks nodes that have no number yet; the root gets 0.
    index[merged[0]] = 0;
    // order is both the queue and the result and grows inside the loop, so it is walked by index.
    for (std::size_t i = 0; i < order.size(); ++i)
        for (const auto& [s, kid] : by_id[order[i]]->edges)
            if (index[kid] == UINT32_MAX) {
                index[kid] = static_cast<std::uint32_t>(order.size());
                order.push_back(kid);
            }

    const std::size_t n = order.size();
    const std::uint32_t symbols = alphabet.symbol_count;
    // In root and root2, 0 means that there is no such path. It cannot be confused with a target,
    // since node 0 is the root and is nobody's child.
    std::vector<std::uint32_t> first_edge(n), points(n, 0), targets, root(symbols, 0),
        root2(symbols * symbols, 0);
    std::vector<std::uint8_t> counts(n), syms;
    for (std::size_t i = 0; i < n; ++i) {
        const Merged& m = *by_id[order[i]];
        if (m.edges.size() > 255) fail("a trie node with more than 255 children");
        first_edge[i] = static_cast<std::uint32_t>(syms.size());
        counts[i] = static_cast<std::uint8_t>(m.edges.size());
        // Edges come from an ordered map, so a node's symbols are written in ascending order.
        for (const auto& [s, kid] : m.edges) {
            syms.push_back(s);
            targets.push_back(index[kid]);
            if (i == 0) root[s] = index[kid];
        }
    }
    // Resolves the first two symbols of a walk with one lookup. With 30 symbols, symbol 3 followed
    // by 5 is at 3 * 30 + 5 = 95.
    for (const auto& [a, kid] : by_id[order[0]]->edges)
        for (const auto& [b, grandkid] : by_id[kid]->edges) root2[a * symbols + b] = index[grandkid];

    t.node_count = static_cast<std::uint32_t>(n);
    t.edge_count = static_cast<std::uint32_t>(syms.size());
    t.first_edge = w.put(first_edge.data(), n);
    t.edge_counts = w.put(counts.data(), n);
    t.edge_syms = w.put(syms.data(), syms.size());
    t.edge_targets = w.put(targets.data(), targets.size());
    t.root = w.put(root.data(), root.size());
    t.root2 = w.put(root2.data(), root2.size());
    // Nodes with different children can still have the same points, and those bytes are written
    // once.
    std::map<std::string, std::uint32_t> shared_points;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& e = by_id[order[i]]->points;
        // Offset 0 stays as the mark for no points. It is never a real offset, because compile
        // puts the language header at the start of the writer.
        if (e.empty()) continue;
        auto [it, fresh] = shared_points.emplace(e, 0);
        if (fresh) it->second = w.put(e.data(), e.size());
        points[i] = it->second;
    }
    t.points = w.put(points.data(), n);
    return t;
}

// Code points by their simple lower-case mapping, for the letters' other cases.
std::map<char32_t, std::vector<char32_t>> other_cases() {
    std::map<char32_t, std::vector<char32_t>> out;
    // Goes through all of Unicode, so main does it once and hands the result to each compile.
    // Under "k", for example, it lists both "K" and the Kelvin sign U+212A.
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        const UChar32 lower = u_tolower(c);
        if (lower != c) out[static_cast<char32_t>(lower)].push_back(static_cast<char32_t>(c));
    }
    return out;
}

// Numbers the letters, writes the code point tables, then both tries, and fills in the header
// last. It needs a non-empty main set, which main checks, as the window search below reads the
// first code point.
std::string compile(const Language& lang, const std::map<char32_t, std::vector<char32_t>>& cases) {
    Alphabet alphabet;
    for (const PatternSet* set : {&lang.compound, &lang.main})
        for (const auto& entry : *set)
            for (char32_t c : entry.first)
                if (c != U'.') alphabet.sym_of.emplace(c, 0);
    // Symbols are stored in one byte, and the values below kFirstLetter are reserved.
    if (alphabet.sym_of.size() + blob::kFirstLetter > 256) fail(lang.code + ": more than 254 letters");
    for (auto& [c, s] : alphabet.sym_of) s = static_cast<std::uint8_t>(alphabet.symbol_count++);

    std::map<char32_t, std::uint8_t> mapped;  // every code point that lowercases into the alphabet
    for (const auto& [c, s] : alphabet.sym_of) {
        mapped[c] = s;
        if (auto it = cases.find(c); it != cases.end())
            for (char32_t other : it->second) mapped[other] = s;
    }
    // mapped is ordered, so the code points come out ascending, as the window search below
    // requires.
    std::vector<std::uint32_t> cps;
    std::vector<std::uint8_t> syms;
    for (const auto& [c, s] : mapped) {
        cps.push_back(static_cast<std::uint32_t>(c));
        syms.push_back(s);
    }

    Writer w;
    blob::LangHeader h{};
    // Reserves the header's place at offset 0; its fields are known only after everything else has
    // been written.
    w.put(&h, 1);
    h.left_min = static_cast<std::uint8_t>(lang.left_min.value_or(kDefaultMin));
    h.right_min = static_cast<std::uint8_t>(lang.right_min.value_or(kDefaultMin));
    h.compound_left_min = static_cast<std::uint8_t>(lang.compound_left_min.value_or(kDefaultMin));
    h.compound_right_min = static_cast<std::uint8_t>(lang.compound_right_min.value_or(kDefaultMin));
    h.symbol_count = alphabet.symbol_count;
    h.alphabet_size = static_cast<std::uint32_t>(cps.size());
    h.alphabet_cps = w.put(cps.data(), cps.size());
    h.alphabet_syms = w.put(syms.data(), syms.size());
    // The window of at most kDenseMax code points that holds the most of them.
    std::size_t best = 0, best_count = 0;
    // For each start lo, hi runs to the first code point outside the window. It never has to go
    // back, since the code points ascend. On a tie the earlier window is kept.
    for (std::size_t lo = 0, hi = 0; lo < cps.size(); ++lo) {
        while (hi < cps.size() && cps[hi] - cps[lo] < kDenseMax) ++hi;
        if (hi - lo > best_count) best = lo, best_count = hi - lo;
    }
    h.dense_first = cps[best];
    h.dense_size = cps[best + best_count - 1] - cps[best] + 1;
    // Gaps between the letters hold kUnknown, so every code point in the window gets an answer
    // from this table alone.
    std::vector<std::uint8_t> dense(h.dense_size, blob::kUnknown);
    for (std::size_t i = best; i < best + best_count; ++i) dense[cps[i] - h.dense_first] = syms[i];
    h.dense_syms = w.put(dense.data(), dense.size());
    h.compound = write_trie(w, lang.compound, alphabet);
    h.main = write_trie(w, lang.main, alphabet);
    // Makes the size, padding included, a multiple of 8.
    w.align(8);
    h.size = w.here();
    w.patch(0, h);
    // Only adds a line on stderr; the blob is the same with or without it.
    if (std::getenv("MORLA_HYPHEN_STATS"))
        std::fprintf(stderr,
                     "%s: %zu+%zu patterns, %u+%u nodes, %u+%u edges, %u letters, %u bytes, min %u/%u\n",
                     lang.code.c_str(), lang.compound.size(), lang.main.size(), h.compound.node_count,
                     h.main.node_count, h.compound.edge_count, h.main.edge_count, alphabet.symbol_count - 2,
                     h.size, h.left_min, h.right_min);
    return std::string(w.bytes.begin(), w.bytes.end());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) fail("usage: morla-hyphen-compile OUT CODE=FILE...");
    // Ordered by code, so the entries are sorted and do not depend on the order in which the
    // languages are given.
    std::map<std::string, Language> langs;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::size_t eq = arg.find('=');
        const std::string code = arg.substr(0, eq);
        // When there is no "=", substr returns the whole argument, so npos is tested as well as
        // the form of the code.
        if (eq == std::string::npos || code.size() != 2 ||
            !std::islower(static_cast<unsigned char>(code[0])) ||
            !std::islower(static_cast<unsigned char>(code[1])))
            fail("expected CODE=FILE with a two-letter lower-case code, got \"" + arg + "\"");
        Language& lang = langs[code];
        lang.code = code;
        // Only the first "=" separates, so a path may contain further ones.
        lang.files.push_back(arg.substr(eq + 1));
    }
    const auto cases = other_cases();

    Writer w;
    blob::Header header{blob::kMagic, blob::kVersion, static_cast<std::uint32_t>(langs.size()), 0};
    w.put(&header, 1);
    // Writes empty entries now to fix their place ahead of the language data, and patches them
    // once the offsets are known.
    std::vector<blob::LangEntry> entries(langs.size());
    const std::uint32_t entries_at = w.put(entries.data(), entries.size());
    std::map<std::string, std::uint32_t> shared;  // identical files compile once
    std::size_t k = 0;
    for (auto& [code, lang] : langs) {
        for (const std::string& file : lang.files) read_patterns(lang, file);
        // An empty compound level is allowed, an empty main level is not.
        if (lang.main.empty()) fail(code + ": no usable patterns");
        auto data = compile(lang, cases);
        // Compares the finished bytes, so two codes whose patterns and floors come out the same
        // point at one copy.
        auto [it, fresh] = shared.emplace(std::move(data), 0);
        if (fresh) {
            // Bytes alone ask for no alignment. Starting at a multiple of 8 keeps the arrays,
            // which are aligned only relative to the start of their own blob, aligned in the whole
            // file.
            w.align(8);
            it->second = w.put(it->first.data(), it->first.size());
        }
        blob::LangEntry& e = entries[k++];
        e.code[0] = code[0];
        e.code[1] = code[1];
        e.data = it->second;
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
        w.patch(entries_at + static_cast<std::uint32_t>(i * sizeof(blob::LangEntry)), entries[i]);

    const std::string out = argv[1];
    // The result is written beside OUT and renamed over it at the end, so a run that fails earlier
    // leaves an existing OUT as it was.
    const std::string tmp = out + ".tmp";
    {
        // The stream lives only in this block, so the file is flushed and closed before the
        // rename.
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(w.bytes.data()), static_cast<std::streamsize>(w.bytes.size()));
        if (!f) fail("cannot write " + tmp);
    }
    if (std::rename(tmp.c_str(), out.c_str()) != 0) fail("cannot write " + out);
    return 0;
}
