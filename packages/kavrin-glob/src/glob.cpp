#include "kavrin_glob/glob.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace kavrin_glob {

namespace {

constexpr std::size_t kMaxGroups = 10;
// Stars inside nested groups backtrack polynomially in the text length, with a
// degree that grows with the nesting; past this many steps the answer is no.
constexpr std::size_t kMaxSteps = std::size_t(1) << 20;

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Where to go back to after a star: the pattern position of the star and the
// text position plus one (0: nothing to go back to).
struct Wildcard {
    std::size_t pattern = 0;
    std::size_t text = 0;
};

struct State {
    std::size_t pattern = 0;
    std::size_t text = 0;
    Wildcard wildcard;
    Wildcard globstar;

    void backtrack() {
        pattern = wildcard.pattern;
        text = wildcard.text;
    }
};

enum class BraceEnd { Comma, EndOfGroup, Unterminated };

struct GroupStack {
    std::array<State, kMaxGroups> saved;
    std::size_t size = 0;
    // The longest text position an alternative of the open group reached; -1
    // when none has matched yet (an empty alternative at position 0 counts).
    std::int64_t longest = -1;

    State push(const State& state) {
        saved[size++] = state;
        State fresh;
        fresh.pattern = state.pattern + 1;
        fresh.text = state.text;
        return fresh;
    }

    void raise_longest(std::size_t text) { longest = std::max(longest, static_cast<std::int64_t>(text)); }

    // Closes the group: the pattern goes on where it is, the text from the
    // longest match of the group.
    State close(const State& state) {
        const State& outer = saved[--size];
        State next;
        next.pattern = state.pattern;
        next.text = static_cast<std::size_t>(longest);
        next.wildcard = outer.wildcard;
        next.globstar = outer.globstar;
        if (size == 0) longest = -1;
        return next;
    }
};

// Moves past the rest of the current alternative (and, when not stopping at
// commas, the rest of the group).
BraceEnd skip_braces(std::string_view pattern, std::size_t& i, bool stop_at_comma) {
    int depth = 1;
    bool in_class = false;
    while (i < pattern.size() && depth > 0) {
        char c = pattern[i];
        if (c == '{' && !in_class) {
            ++depth;
        } else if (c == '}' && !in_class) {
            --depth;
        } else if (c == ',' && stop_at_comma && depth == 1 && !in_class) {
            ++i;
            return BraceEnd::Comma;
        } else if (c == '[' && !in_class) {
            in_class = true;
        } else if (c == '*' && !in_class) {
            if (i + 1 < pattern.size() && pattern[i + 1] == '*') ++i;
        } else if (c == ']') {
            in_class = false;
        } else if (c == '\\') {
            ++i;
        }
        ++i;
    }
    return depth == 0 ? BraceEnd::EndOfGroup : BraceEnd::Unterminated;
}

// Reads the byte at `i`, resolving an escape (and moving `i` onto the escaped
// character). False for an escape at the end of the pattern.
bool read_byte(std::string_view pattern, std::size_t& i, char& out) {
    out = pattern[i];
    if (out != '\\') return true;
    if (++i >= pattern.size()) return false;
    switch (pattern[i]) {
        case 'b':
            out = '\x08';
            break;
        case 'n':
            out = '\n';
            break;
        case 'r':
            out = '\r';
            break;
        case 't':
            out = '\t';
            break;
        default:
            out = pattern[i];
            break;
    }
    return true;
}

// A class starting just after its `[`; `matched` tells whether `c` is in it.
// False for a broken class.
bool match_class(std::string_view pattern, std::size_t& i, unsigned char c, bool& matched) {
    bool negated = false;
    if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
        negated = true;
        ++i;
    }
    bool first = true;
    bool in_range = false;
    while (i < pattern.size() && (first || pattern[i] != ']')) {
        char low;
        if (!read_byte(pattern, i, low)) return false;
        ++i;
        char high = low;
        if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
            ++i;
            if (!read_byte(pattern, i, high)) return false;
            ++i;
        }
        if (static_cast<unsigned char>(low) <= c && c <= static_cast<unsigned char>(high)) in_range = true;
        first = false;
    }
    if (i >= pattern.size()) return false;
    ++i;  // the closing ]
    matched = in_range != negated;
    return true;
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text, bool prefix) {
    State state;
    GroupStack groups;
    bool negated = false;
    while (state.pattern < pattern.size() && pattern[state.pattern] == '!') {
        negated = !negated;
        ++state.pattern;
    }

    std::size_t steps = 0;
    while (state.pattern < pattern.size() || state.text < text.size()) {
        if (++steps > kMaxSteps) return false;
        if (state.pattern < pattern.size()) {
            const char pc = pattern[state.pattern];
            const bool text_left = state.text < text.size();
            if (pc == '*') {
                const bool double_star =
                    state.pattern + 1 < pattern.size() && pattern[state.pattern + 1] == '*';
                if (double_star) {
                    // `**/**/**` acts as one `**`.
                    std::size_t i = state.pattern + 2;
                    while (i + 3 <= pattern.size() && pattern.substr(i, 3) == "/**") i += 3;
                    state.pattern = i - 2;
                }
                state.wildcard = {state.pattern, state.text + 1};
                bool is_globstar = false;
                if (!double_star) {
                    ++state.pattern;
                } else {
                    state.pattern += 2;
                    const bool at_end = state.pattern == pattern.size();
                    const bool segment_start = state.pattern < 3 || pattern[state.pattern - 3] == '/';
                    if (at_end) {
                        is_globstar = true;
                    } else if (segment_start && pattern[state.pattern] == '/') {
                        is_globstar = true;
                        // So that `a/**/b` also matches `a/b`.
                        if (state.text == 0 || is_separator(text[state.text - 1])) ++state.pattern;
                    }
                    if (is_globstar) state.globstar = state.wildcard;
                }
                // A single star stops at a separator, unless an earlier `**` can take it.
                if (!is_globstar && state.text < text.size() && is_separator(text[state.text])) {
                    if (state.globstar.text > 0 && state.text + 1 < text.size()) {
                        if (state.globstar.text == state.text + 1) {
                            // The `**` was met at this very position, and going back to it
                            // would come here again: let it take the separator instead.
                            state.wildcard = state.globstar;
                            state.backtrack();
                        } else {
                            state.pattern = state.globstar.pattern;
                            state.wildcard.pattern = state.globstar.pattern;
                        }
                    } else {
                        state.wildcard.text = 0;
                    }
                }
                if (groups.size > 0 && state.pattern < pattern.size() &&
                    (pattern[state.pattern] == ',' || pattern[state.pattern] == '}')) {
                    if (skip_braces(pattern, state.pattern, false) == BraceEnd::Unterminated) return false;
                }
                continue;
            }
            if (pc == '?' && text_left) {
                if (!is_separator(text[state.text])) {
                    ++state.pattern;
                    ++state.text;
                    continue;
                }
            } else if (pc == '[' && text_left) {
                ++state.pattern;
                bool matched = false;
                if (!match_class(pattern, state.pattern, static_cast<unsigned char>(text[state.text]),
                                 matched)) {
                    return false;
                }
                if (matched) {
                    ++state.text;
                    continue;
                }
            } else if (pc == '{' && text_left) {
                if (groups.size >= kMaxGroups) return false;
                state = groups.push(state);
                continue;
            } else if (pc == '}' && groups.size > 0) {
                groups.raise_longest(state.text);
                ++state.pattern;
                state = groups.close(state);
                continue;
            } else if (pc == ',' && groups.size > 0) {
                groups.raise_longest(state.text);
                state.text = groups.saved[groups.size - 1].text;
                ++state.pattern;
                state.wildcard = {};
                state.globstar = {};
                continue;
            } else if (text_left) {
                const std::size_t literal_at = state.pattern;
                char c;
                if (!read_byte(pattern, state.pattern, c)) return false;
                const bool is_match = c == '/' ? is_separator(text[state.text]) : text[state.text] == c;
                if (is_match) {
                    if (groups.size > 0 && literal_at > 0 && pattern[literal_at - 1] == '}') {
                        groups.longest = static_cast<std::int64_t>(state.text);
                        state = groups.close(state);
                    }
                    ++state.pattern;
                    ++state.text;
                    if (c != '/') state.globstar.text = 0;
                    continue;
                }
            }
        }

        // Nothing matched here: let the last star take one more byte, or try
        // the next alternative of the open group.
        if (state.wildcard.text > 0 && state.wildcard.text <= text.size()) {
            state.backtrack();
            continue;
        }
        if (groups.size > 0) {
            switch (skip_braces(pattern, state.pattern, true)) {
                case BraceEnd::Unterminated:
                    return false;
                case BraceEnd::Comma:
                    state.text = groups.saved[groups.size - 1].text;
                    continue;
                case BraceEnd::EndOfGroup:
                    break;
            }
            if (groups.longest >= 0) {
                state = groups.close(state);
                continue;
            }
            state = groups.saved[--groups.size];
            if (state.wildcard.text > 0 && state.wildcard.text <= text.size()) {
                state.backtrack();
                continue;
            }
        }
        if (!prefix) return negated;
        const bool text_done = state.text >= text.size();
        return negated ? !text_done : text_done;
    }
    return !negated;
}

}  // namespace kavrin_glob
