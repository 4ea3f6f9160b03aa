#pragma once
// FontBook: the index of every face one compilation may use, by family. A
// face is known by its position (its font index); the loaded font comes from
// the world by that index. Built once, then shared read-only.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morla_library/text/font/model.hpp"
#include "morla_utils/lazy_hash.hpp"

namespace morla_library::text::font {

class FontBook {
public:
    // Appends the info and files its index under its lowercase family.
    void push(FontInfo info);

    const std::vector<FontInfo>& infos() const noexcept { return infos_; }
    const FontInfo* info(std::size_t index) const noexcept {
        return index < infos_.size() ? &infos_[index] : nullptr;
    }
    std::size_t size() const noexcept { return infos_.size(); }
    // Lowercase family -> its font indices in the order they were pushed.
    const std::map<std::string, std::vector<std::size_t>, std::less<>>& families() const noexcept {
        return families_;
    }
    // Makes a face answer for a family besides its own (a stand-in for a
    // family the book lacks, or the name users write for a face that calls
    // itself otherwise). A family of that name in the book comes first.
    void answer_for(std::size_t index, std::string_view family);
    // The stand-ins of a lowercase family, in the order they were filed.
    const std::vector<std::size_t>* stand_ins(std::string_view family) const;
    // The families a face answers for besides its own, as they were given.
    const std::vector<std::string>& answers_for(std::size_t index) const;
    // Whether a lowercase family finds a face, by its own name or a stand-in.
    bool knows_family(std::string_view family) const;
    // Over `families`, then `infos`; computed once (asked for at every
    // shaped run: the kept one is read in place).
    morla_utils::Hash128 hash() const {
        return hash_.get([this] { return compute_hash(); });
    }
    void hash_into(morla_utils::Hasher& h) const { h.write_hash(hash()); }

    // What fallback selection reads instead of walking every coverage: per
    // block of 256 code points, the faces with code points in it (in index
    // order), each with the block's bits or none when it covers all of it.
    struct BlockEntry {
        std::uint32_t face;
        std::uint32_t bits;  // index into the bitmaps; kFull for a whole block
    };
    static constexpr std::uint32_t kFull = 0xFFFFFFFF;
    // Made on the first question, from the infos: filing a face costs little
    // then, and most documents never ask for a fallback.
    const std::vector<BlockEntry>* block(std::uint32_t c) const;
    // For an entry that block() gave.
    bool block_has(const BlockEntry& e, std::uint32_t c) const noexcept {
        return e.bits == kFull ||
               ((index_.built.load(std::memory_order_acquire)->bitmaps[e.bits][(c >> 6) & 3] >> (c & 63)) &
                1) != 0;
    }
    // The interned words of a face's family (see font_family_words).
    const std::vector<std::uint32_t>& family_word_ids(std::size_t index) const { return word_ids_[index]; }
    // The id of a word, or kNoWord for a word no family of the book has.
    static constexpr std::uint32_t kNoWord = 0xFFFFFFFF;
    std::uint32_t word_id(std::string_view word) const;

private:
    struct BlockIndex {
        std::vector<std::vector<BlockEntry>> blocks;
        std::vector<std::array<std::uint64_t, 4>> bitmaps;
    };
    // The block index once made; a copy of the book makes its own.
    struct LazyBlockIndex {
        LazyBlockIndex() = default;
        LazyBlockIndex(const LazyBlockIndex&) noexcept {}
        LazyBlockIndex& operator=(const LazyBlockIndex&) noexcept {
            reset();
            return *this;
        }
        void reset() noexcept {
            built.store(nullptr, std::memory_order_release);
            owned.reset();
        }
        std::atomic<const BlockIndex*> built{nullptr};
        std::unique_ptr<BlockIndex> owned;
        std::mutex making;
    };
    const BlockIndex& block_index() const;
    morla_utils::Hash128 compute_hash() const;
    static void index_coverage(BlockIndex& index, std::uint32_t face, const Coverage& coverage);

    std::map<std::string, std::vector<std::size_t>, std::less<>> families_;
    std::map<std::string, std::vector<std::size_t>, std::less<>> stand_ins_;
    std::map<std::size_t, std::vector<std::string>> answers_for_;
    std::vector<FontInfo> infos_;
    morla_utils::LazyHash128 hash_;
    mutable LazyBlockIndex index_;
    std::vector<std::vector<std::uint32_t>> word_ids_;
    std::unordered_map<std::string, std::uint32_t> words_;
};

// How far a face is from a requested variant, compared in this order.
struct FontVariantDistance {
    std::uint16_t style = 0;
    double stretch = 0;  // never NaN
    std::uint16_t weight = 0;

    friend bool operator==(const FontVariantDistance&, const FontVariantDistance&) = default;
};
FontVariantDistance font_variant_distance(const FontInfo& info, FontVariant variant) noexcept;

// The best face of a family (its lowercase name), or of its stand-ins when
// the book has no such family; nothing without either.
std::optional<std::size_t> font_book_select_family(const FontBook& book, std::string_view family,
                                                   FontVariant variant);
// The best face that covers the first character of `text` that is neither
// white space nor default-ignorable. Faces of the presentation that the
// character's sequence asks for (colour for an emoji, text otherwise) rank
// first, then faces like `like`.
std::optional<std::size_t> font_book_select_fallback(const FontBook& book, const FontInfo* like,
                                                     FontVariant variant, std::string_view text);
// Whether some face of the book covers `c` and draws in colour (or not).
bool font_book_covers(const FontBook& book, char32_t c, bool color);

// The words (UAX #29, keeping those with a letter or digit) of a family, as
// byte ranges.
std::vector<std::pair<std::uint32_t, std::uint32_t>> font_family_words(std::string_view family);

}  // namespace morla_library::text::font
