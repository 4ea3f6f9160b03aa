// Folding groups of plain words into trees of shared beginnings.
#include "alternations.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <span>
#include <vector>

#include "literals.hpp"

namespace platform_highlight::detail {

namespace {

// Folding pays only for groups of a few words; very long words would nest
// groups as deeply as they are long.
constexpr std::size_t kMinWords = 3;
constexpr std::size_t kMaxWords = 4096;
constexpr std::size_t kMaxWordLength = 64;

// A character of a word: as the pattern writes it, and what it stands for.
struct Unit {
    std::string_view spelling;
    char value;
};
using Word = std::vector<Unit>;
using Tail = std::span<const Unit>;

bool is_one_of(char c, const char* set) noexcept { return c != '\0' && std::strchr(set, c) != nullptr; }

// Characters that stand for themselves outside a class, and those a
// backslash makes literal.
bool is_plain(char c) noexcept {
    return std::isalnum(static_cast<unsigned char>(c)) || is_one_of(c, "_-:;,=!<>@%&~'\"/# ");
}
bool is_escaped_literal(char c) noexcept { return is_one_of(c, ".^$|?*+()[]{}\\/-# "); }

// Appends the alternation of `words` (in their order) to `out`; returns how
// many branches it has. Words that begin alike share their beginning; the
// end of a word stays where it was among the words it begins, and words on
// either side of it are not joined across it.
std::size_t emit(const std::vector<Tail>& words, std::string& out) {
    std::size_t branches = 0;
    auto next_branch = [&] {
        if (branches++ > 0) out += '|';
    };
    bool ended = false;  // the last branch is the end of a word
    std::size_t i = 0;
    while (i < words.size()) {
        if (words[i].empty()) {
            // A repeated end would only try the same thing again.
            if (!ended) next_branch();
            ended = true;
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < words.size() && !words[j].empty()) ++j;
        std::vector<bool> taken(j - i, false);
        for (std::size_t a = i; a < j; ++a) {
            if (taken[a - i]) continue;
            const char first = words[a][0].value;
            std::vector<Tail> rest;
            for (std::size_t b = a; b < j; ++b) {
                if (taken[b - i] || words[b][0].value != first) continue;
                taken[b - i] = true;
                rest.push_back(words[b].subspan(1));
            }
            next_branch();
            ended = false;
            out += words[a][0].spelling;
            if (rest.size() == 1) {
                for (const Unit& u : rest[0]) out += u.spelling;
                continue;
            }
            std::string inner;
            if (emit(rest, inner) > 1) {
                out += "(?:";
                out += inner;
                out += ')';
            } else {
                out += inner;
            }
        }
        i = j;
    }
    return branches;
}

// Whether folding `words` shares anything.
bool worth_folding(const std::vector<Word>& words) {
    if (words.size() < kMinWords || words.size() > kMaxWords) return false;
    std::vector<char> firsts;
    for (const Word& w : words) {
        if (w.size() > kMaxWordLength) return false;
        if (w.empty()) continue;
        for (char f : firsts) {
            if (f == w[0].value) return true;
        }
        firsts.push_back(w[0].value);
    }
    return false;
}

std::string fold(const std::vector<Word>& words) {
    std::vector<Tail> tails(words.begin(), words.end());
    std::string out;
    emit(tails, out);
    return out;
}

// A group being read: where its content starts, and its branches while
// every one is a plain word.
struct Group {
    std::size_t content = 0;
    bool words = true;
    std::vector<Word> branches{1};
};

}  // namespace

std::optional<std::string> fold_word_alternations(std::string_view p) {
    struct Fold {
        std::size_t begin, end;
        std::string text;
    };
    std::vector<Fold> folds;
    std::vector<Group> open(1);  // the whole pattern first
    auto close = [&](Group& g, std::size_t end) {
        if (g.words && worth_folding(g.branches)) folds.push_back({g.content, end, fold(g.branches)});
    };
    std::size_t i = 0;
    auto unit = [&](std::size_t len, char value) {
        Group& g = open.back();
        g.branches.back().push_back(Unit{p.substr(i, len), value});
        i += len;
        // A repeated or optional character is no longer a word.
        if (i < p.size() && is_one_of(p[i], "*+?{")) g.words = false;
    };
    while (i < p.size()) {
        const char c = p[i];
        if (c == '\\') {
            if (i + 1 >= p.size()) return std::nullopt;
            const char n = p[i + 1];
            if (is_escaped_literal(n)) {
                unit(2, n);
                continue;
            }
            open.back().words = false;
            i += 2;
            // Skip the arguments of \k<name>, \g<name>, \x{...}, \p{...}.
            if (i < p.size() && (n == 'k' || n == 'g') && (p[i] == '<' || p[i] == '\'')) {
                const std::size_t e = p.find(p[i] == '<' ? '>' : '\'', i + 1);
                if (e == std::string_view::npos) return std::nullopt;
                i = e + 1;
            } else if (is_one_of(n, "xpPou")) {
                i = escape_argument_end(p, i, n);
                if (i == std::string_view::npos) return std::nullopt;
            }
            continue;
        }
        if (c == '[') {
            open.back().words = false;
            i = class_end(p, i);
            if (i == std::string_view::npos) return std::nullopt;
            continue;
        }
        if (c == '(') {
            open.back().words = false;
            std::size_t j = i + 1;
            if (j < p.size() && p[j] == '?') {
                if (++j >= p.size()) return std::nullopt;
                const char k = p[j];
                if (k == '#') {
                    i = comment_end(p, i);
                    if (i == std::string_view::npos) return std::nullopt;
                    continue;
                }
                if (is_one_of(k, ":>=!")) {
                    ++j;
                } else if (k == '<' && j + 1 < p.size() && is_one_of(p[j + 1], "=!")) {
                    j += 2;
                } else if (k == '<' || k == '\'') {
                    const std::size_t e = p.find(k == '<' ? '>' : '\'', j + 1);
                    if (e == std::string_view::npos) return std::nullopt;
                    j = e + 1;
                } else {
                    // Options (case-insensitive or extended parts), absent
                    // groups, conditions: not followed.
                    return std::nullopt;
                }
            }
            open.push_back(Group{j});
            i = j;
            continue;
        }
        if (c == '|') {
            open.back().branches.emplace_back();
            ++i;
            continue;
        }
        if (c == ')') {
            if (open.size() < 2) return std::nullopt;
            close(open.back(), i);
            open.pop_back();
            ++i;
            continue;
        }
        if (is_plain(c)) {
            unit(1, c);
            continue;
        }
        open.back().words = false;
        ++i;
    }
    if (open.size() != 1) return std::nullopt;
    close(open.back(), p.size());
    if (folds.empty()) return std::nullopt;
    // Groups of words hold no groups: the folds do not overlap, and they come
    // in the order their groups close.
    std::sort(folds.begin(), folds.end(), [](const Fold& a, const Fold& b) { return a.begin < b.begin; });
    std::string out;
    std::size_t copied = 0;
    for (const Fold& f : folds) {
        out.append(p.substr(copied, f.begin - copied));
        out += f.text;
        copied = f.end;
    }
    out.append(p.substr(copied));
    return out;
}

std::optional<std::string> plain_text(std::string_view p) {
    std::string out;
    for (std::size_t i = 0; i < p.size();) {
        if (p[i] == '\\') {
            if (i + 1 >= p.size() || !is_escaped_literal(p[i + 1])) return std::nullopt;
            out += p[i + 1];
            i += 2;
        } else if (is_plain(p[i]) || p[i] == ']' || p[i] == '}') {
            // Closing brackets outside a class stand for themselves.
            out += p[i++];
        } else {
            return std::nullopt;
        }
        if (i < p.size() && is_one_of(p[i], "*+?{")) return std::nullopt;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

namespace {

using Beyond = CharClass::Beyond;

// Adds to `c` what an escape inside a class matches; false for escapes not
// followed here.
bool add_escape(CharClass& c, char e) {
    std::bitset<128> bits;
    Beyond beyond = Beyond::Never;
    auto set_if = [&](auto pred) {
        for (int x = 0; x < 128; ++x) {
            if (pred(x)) bits.set(static_cast<std::size_t>(x));
        }
    };
    switch (e) {
        case 's':
        case 'S':
            set_if([](int x) { return (x >= '\t' && x <= '\r') || x == ' '; });
            beyond = Beyond::Maybe;
            break;
        case 'd':
        case 'D':
            set_if([](int x) { return x >= '0' && x <= '9'; });
            beyond = Beyond::Maybe;
            break;
        case 'w':
        case 'W':
            set_if([](int x) { return std::isalnum(x) || x == '_'; });
            beyond = Beyond::Maybe;
            break;
        case 'h':
        case 'H':
            set_if([](int x) { return std::isxdigit(x) != 0; });
            // Every character past ASCII is not a hexadecimal digit.
            beyond = e == 'H' ? Beyond::Always : Beyond::Never;
            break;
        default: {
            // Control characters by their letters, or punctuation as itself.
            static constexpr std::string_view kControls = "t\tn\nr\rf\fv\v";
            if (const std::size_t k = kControls.find(e); k != std::string_view::npos && k % 2 == 0) {
                bits.set(static_cast<unsigned char>(kControls[k + 1]));
                break;
            }
            if (std::isalnum(static_cast<unsigned char>(e)) || (!is_escaped_literal(e) && !is_plain(e)))
                return false;
            bits.set(static_cast<std::size_t>(e));
        }
    }
    if (e == 'S' || e == 'D' || e == 'W' || e == 'H') bits.flip();
    c.ascii |= bits;
    if (beyond == Beyond::Always || c.beyond == Beyond::Always) {
        c.beyond = Beyond::Always;
    } else if (beyond == Beyond::Maybe) {
        c.beyond = Beyond::Maybe;
    }
    return true;
}

}  // namespace

std::optional<std::bitset<128>> named_set(std::string_view name) {
    auto of = [](auto pred) {
        std::bitset<128> b;
        for (int x = 0; x < 128; ++x) b[static_cast<std::size_t>(x)] = pred(x);
        return b;
    };
    std::string lower(name);
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (lower == "alnum") return of([](int x) { return std::isalnum(x) != 0; });
    if (lower == "alpha" || lower == "l") return of([](int x) { return std::isalpha(x) != 0; });
    if (lower == "upper" || lower == "lu") return of([](int x) { return x >= 'A' && x <= 'Z'; });
    if (lower == "lower" || lower == "ll") return of([](int x) { return x >= 'a' && x <= 'z'; });
    if (lower == "digit" || lower == "nd") return of([](int x) { return x >= '0' && x <= '9'; });
    if (lower == "xdigit") return of([](int x) { return std::isxdigit(x) != 0; });
    if (lower == "word") return of([](int x) { return std::isalnum(x) || x == '_'; });
    if (lower == "space") return of([](int x) { return (x >= '\t' && x <= '\r') || x == ' '; });
    if (lower == "blank") return of([](int x) { return x == '\t' || x == ' '; });
    if (lower == "cntrl") return of([](int x) { return x < 32 || x == 127; });
    if (lower == "ascii") return of([](int) { return true; });
    return std::nullopt;
}

std::optional<CharClass> single_class(std::string_view p) {
    if (p.size() < 3 || p[0] != '[' || class_end(p, 0) != p.size()) return std::nullopt;
    std::size_t i = 1;
    const bool negated = p[i] == '^';
    if (negated) ++i;
    CharClass c;
    const std::size_t end = p.size() - 1;  // the closing bracket
    for (bool first = true; i < end; first = false) {
        char lo = p[i];
        if (lo == '\\') {
            if (i + 1 >= end) return std::nullopt;
            const char e = p[i + 1];
            i += 2;
            if (!add_escape(c, e)) return std::nullopt;
            // An escaped character may begin a range ("\\&-)"): not followed.
            if (i + 1 < end && p[i] == '-') return std::nullopt;
            continue;
        }
        if (lo == '[' && i + 1 < end && p[i + 1] == ':') {
            // A named set ("[:alpha:]"): as far as ASCII goes.
            const std::size_t close = p.find(":]", i + 2);
            if (close == std::string_view::npos || close >= end) return std::nullopt;
            std::string_view name = p.substr(i + 2, close - i - 2);
            const bool not_in = name.starts_with('^');
            if (not_in) name.remove_prefix(1);
            // Named sets in classes are spelt in lower case, in full.
            const bool spelt = name.size() > 2 && std::none_of(name.begin(), name.end(), [](char ch) {
                                   return std::isupper(static_cast<unsigned char>(ch));
                               });
            const std::optional<std::bitset<128>> set = spelt ? named_set(name) : std::nullopt;
            if (!set) return std::nullopt;
            c.ascii |= not_in ? ~*set : *set;
            c.beyond = Beyond::Maybe;
            i = close + 2;
            continue;
        }
        // Nested classes, intersections and characters past ASCII are not
        // followed; a bracket first in the class is itself.
        if ((lo == '[' || lo == '&' || static_cast<unsigned char>(lo) >= 0x80 || lo == ']') &&
            !(lo == ']' && first))
            return std::nullopt;
        ++i;
        char hi = lo;
        if (i + 1 < end && p[i] == '-' && p[i + 1] != '\\' && p[i + 1] != '[' &&
            static_cast<unsigned char>(p[i + 1]) < 0x80) {
            hi = p[i + 1];
            if (hi < lo) return std::nullopt;
            i += 2;
        } else if (i + 1 < end && p[i] == '-') {
            // A range to an escaped or wide character ("w-\\|"): not followed.
            return std::nullopt;
        }
        for (int x = lo; x <= hi; ++x) c.ascii.set(static_cast<std::size_t>(x));
    }
    if (negated) {
        c.ascii.flip();
        c.beyond = c.beyond == Beyond::Never    ? Beyond::Always
                   : c.beyond == Beyond::Always ? Beyond::Never
                                                : Beyond::Maybe;
    }
    return c;
}

}  // namespace platform_highlight::detail
