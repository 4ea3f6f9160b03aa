#pragma once
// Hyphenation of single words by Liang's method, with the patterns of every
// language compiled into the program at build time: finding a language is a
// lookup in a table of the embedded data, and nothing is read or built at run
// time. Languages are named by their two-letter code (ISO 639-1).
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace morla_hyphen {

namespace blob {
struct LangHeader;
}

// One language's patterns. A small handle to shared read-only data; copy it freely.
class Language {
public:
    // The language of a two-letter code ("de"; ASCII case does not matter), or none
    // when the code has no patterns or is not two letters.
    static std::optional<Language> of(std::string_view code) noexcept;

    // Every language that has patterns, sorted by code.
    static std::span<const Language> all() noexcept;

    std::string_view code() const noexcept { return {code_, 2}; }

    // The fewest characters a break leaves before it (at the word's start) and
    // after it (at the word's end).
    unsigned left_min() const noexcept;
    unsigned right_min() const noexcept;

    // The byte offsets in `word` (UTF-8) after which it may be broken, that is
    // the ends of its syllables but the last, in ascending order, written to
    // `breaks` (which is cleared first). A word of letters in any case works;
    // characters outside the language's alphabet never match a pattern, and text
    // that is not valid UTF-8 gets no breaks.
    void hyphenate(std::string_view word, std::vector<std::uint32_t>& breaks) const;

private:
    Language(const char* code, const blob::LangHeader* data) noexcept : code_(code), data_(data) {}
    friend struct LanguageTable;

    const char* code_;
    const blob::LangHeader* data_;
};

// The byte offsets after which `word` may be hyphenated in the language of
// `code`; empty when the code has no patterns.
std::vector<std::uint32_t> hyphenate(std::string_view code, std::string_view word);

// How a line that ends in a hard hyphen ("-") repeats it at the start of the next.
enum class HyphenRepeat : std::uint8_t {
    Never,
    Always,
    // Only when the next line does not begin with an upper-case letter.
    BeforeLowercase,
};

// Which languages repeat a hard hyphen at the next line's start; the code must
// match exactly, including its length ("dsb" is one).
HyphenRepeat hard_hyphen_repeat(std::string_view code) noexcept;

}  // namespace morla_hyphen
