#pragma once
// Regular expressions of syntax definitions: Oniguruma in its Ruby syntax
// over UTF-8, compiled on first use and shared by every thread, searched
// with bounded effort.
#include <atomic>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "alternations.hpp"
#include "starts.hpp"

namespace platform_highlight::detail {

// Oniguruma's compiled pattern, match region and match parameters, kept
// opaque here: its header clashes with the system's POSIX one.
struct CompiledRegex;
struct RegionData;
struct MatchParams;
class MatchFilter;

class Regex {
public:
    // `fold_words`: compile groups of plain words folded, and guard the
    // places where a match may start (the same matches, found faster).
    explicit Regex(std::string source, bool fold_words = true);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    const std::string& source() const noexcept { return source_; }
    // Whether the pattern uses `\G`, whose meaning depends on where a search
    // starts, so that an earlier search's answer cannot be reused.
    bool anchored_at_start() const noexcept { return anchored_; }
    // The pattern with `\G` matching nowhere (itself when it has none);
    // made on first use.
    const Regex& without_start_anchor() const;
    // The text the pattern matches when it is plain text, which is found
    // without the regex engine.
    const std::optional<std::string>& plain_text() const { return facts().plain; }
    // What the pattern matches when it is one character class, which is
    // matched without the regex engine where ASCII decides.
    const std::optional<CharClass>& char_class() const { return facts().char_class; }
    // Sets of strings such that every match needs one string of each in
    // its line; none when nothing is known.
    const std::vector<std::vector<std::string>>& required() const { return facts().required; }
    // Where a match may start; none when nothing is known.
    const std::optional<MatchStarts>& starts() const { return facts().starts; }

    // What proves quickly that the pattern matches nowhere in a text, made
    // on first use; null when there is none for it.
    const MatchFilter* filter() const;

    // The compiled pattern, compiled on first use; null when it does not
    // compile.
    const CompiledRegex* get() const;
    // Compiles now; the compiler's description when the pattern is invalid.
    std::optional<std::string> check() const;

private:
    // What is known of the pattern's matches from its text, worked out on
    // first use: most patterns of a large definition are never tried.
    struct Facts {
        std::optional<std::string> plain;
        std::optional<CharClass> char_class;
        std::vector<std::vector<std::string>> required;
        std::optional<MatchStarts> starts;
    };
    const Facts& facts() const {
        if (const Facts* f = facts_.load(std::memory_order_acquire)) return *f;
        return make_facts();
    }
    const Facts& make_facts() const;

    std::string source_;
    bool fold_words_;
    bool anchored_;
    mutable std::atomic<const Facts*> facts_{nullptr};
    mutable std::atomic<CompiledRegex*> compiled_{nullptr};
    mutable std::atomic<bool> invalid_{false};
    mutable std::atomic<const Regex*> unanchored_{nullptr};
    mutable std::atomic<MatchFilter*> filter_{nullptr};
    mutable std::atomic<bool> unfiltered_{false};
};

// Matches of one search: group offsets, reused between searches.
class Region {
public:
    Region();
    ~Region();
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;
    RegionData* get() const noexcept { return r_; }
    int groups() const noexcept;
    // Makes it a match of `begin` to `end` without groups.
    void set_whole(int begin, int end);
    // The byte range of group `i`; begin is negative when it did not take
    // part in the match.
    int begin(int i) const noexcept;
    int end(int i) const noexcept;

private:
    RegionData* r_;
};

enum class SearchOutcome { Found, NotFound, Limit };

// Bounds on the effort of one search, so that a pathological pattern ends
// in an error rather than running for ever.
class Searcher {
public:
    Searcher();
    ~Searcher();
    Searcher(const Searcher&) = delete;
    Searcher& operator=(const Searcher&) = delete;

    // The leftmost match of `re` in `text` that starts at or after `start`,
    // up to the text's end included. (The engine takes a bound on where a
    // match starts, but with it misses matches whose literal parts run past
    // that bound, so none is offered.)
    SearchOutcome search(const CompiledRegex* re, std::string_view text, std::size_t start,
                         Region& region) const;
    // A match that starts at `at`.
    SearchOutcome match_at(const CompiledRegex* re, std::string_view text, std::size_t at,
                           Region& region) const;

private:
    MatchParams* param_;
};

// `text` with every character that is special in a pattern escaped.
std::string regex_escape(std::string_view text);

// Whether `pattern` refers to groups \1 to \9 (outside character classes).
bool has_backreferences(std::string_view pattern) noexcept;

// `pattern` with \1 to \9 replaced by the escaped texts of those groups of
// an earlier match (`groups[i]` for group i; a missing one stands for
// nothing).
std::string substitute_backreferences(std::string_view pattern, std::span<const std::string> groups);

}  // namespace platform_highlight::detail
