#pragma once
// Layout of the compiled hyphenation patterns, shared by the build-time
// compiler, which writes it, and the hyphenator, which reads it in place from
// the program's read-only data. Everything is in the host's byte order (the
// compiler runs on the machine that builds the program) and every offset is in
// bytes from the start of a language's data, so identical languages share one
// copy.
//
// A language's data: a `LangHeader`, then its alphabet (sorted code points and
// the symbol of each, and the same for a dense range of code points), then
// one or two tries. Symbols: 0 stands for any
// character outside the alphabet (no pattern contains it), 1 for the word
// boundary written "." in pattern files, 2 and up for the letters. Upper-case
// and title-case forms map to the symbol of their lower-case letter.
//
// A trie is stored minimised, as a graph in which equal subtrees are one
// node: most patterns of the large files are whole words or word ends, and
// their tails repeat. For that a pattern's points count back from its end, so
// equal tails have equal points. Nodes are numbered breadth-first from the
// root, 0. Per node: its first edge, its edge count and the offset of the
// points of the pattern that ends there (0: none). Edges of a node are
// consecutive and sorted by symbol; per edge its symbol and target node. The
// two widest levels are also indexed: the root's children by symbol, and
// their children by the pair of symbols. Points: a count, then that many
// (back, value) byte pairs, where back 0 is after the pattern's last symbol
// and back n is n symbols before it.
#include <cstdint>

namespace morla_hyphen::blob {

inline constexpr std::uint32_t kMagic = 0x5059484D;  // "MHYP"
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::uint8_t kUnknown = 0;
inline constexpr std::uint8_t kBoundary = 1;
inline constexpr std::uint8_t kFirstLetter = 2;

// Start of the blob, followed by `lang_count` entries sorted by code.
struct Header {
    std::uint32_t magic;
    std::uint32_t version;
    std::uint32_t lang_count;
    std::uint32_t reserved;
};

struct LangEntry {
    char code[2];
    std::uint16_t reserved;
    std::uint32_t data;  // offset of the language's data from the start of the blob
};

struct Trie {
    std::uint32_t node_count;  // 0: the trie is absent
    std::uint32_t edge_count;
    std::uint32_t first_edge;    // u32[node_count]
    std::uint32_t edge_counts;   // u8[node_count]
    std::uint32_t points;        // u32[node_count]
    std::uint32_t edge_syms;     // u8[edge_count]
    std::uint32_t edge_targets;  // u32[edge_count]
    std::uint32_t root;          // u32[symbol_count]: the root's child by symbol, 0 when none
    std::uint32_t root2;         // u32[symbol_count²]: the node after symbols a, b at a * symbol_count + b
};

struct LangHeader {
    std::uint8_t left_min;  // characters kept before the first and after the last break
    std::uint8_t right_min;
    std::uint8_t compound_left_min;  // and around the joints found by the compound level
    std::uint8_t compound_right_min;
    std::uint32_t symbol_count;
    std::uint32_t alphabet_size;
    std::uint32_t alphabet_cps;   // u32[alphabet_size], ascending
    std::uint32_t alphabet_syms;  // u8[alphabet_size]
    // The symbols of the code points from dense_first on, where most letters
    // lie, for a lookup without search.
    std::uint32_t dense_first;
    std::uint32_t dense_size;
    std::uint32_t dense_syms;  // u8[dense_size]
    std::uint32_t size;        // of the whole language data
    Trie compound;             // the compound level (joints of compound words), when the file has one
    Trie main;
};

}  // namespace morla_hyphen::blob
