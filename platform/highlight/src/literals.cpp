// A small reading of Oniguruma's Ruby syntax for the literals a pattern
// needs. It errs only on the side of needing nothing: whatever it does not
// follow makes a part need nothing, and case-insensitive or extended
// patterns give up altogether.
#include "literals.hpp"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "morla_utils/utf8.hpp"

namespace platform_highlight::detail {

namespace {

constexpr std::size_t kMaxSet = 16;
// Of the parts a sequence needs, the most narrowing are kept.
constexpr std::size_t kMaxNeeds = 4;

std::size_t utf8_length(char lead) noexcept {
    const auto b = static_cast<unsigned char>(lead);
    return b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}
constexpr int kMaxDepth = 64;

// A set of strings of which one is needed.
struct Need {
    std::vector<std::string> set;

    static Need of(std::string s) { return Need{{std::move(s)}}; }
    // How much it narrows: the shortest string, less a little per string.
    int score() const {
        std::size_t shortest = SIZE_MAX;
        for (const std::string& s : set) shortest = std::min(shortest, s.size());
        return static_cast<int>(shortest) * 8 - static_cast<int>(set.size());
    }
};
// Needs that all hold; none when nothing is known to be needed.
using Needs = std::vector<Need>;

// The characters a small class of plain characters (`[({]`) matches one of;
// none for anything else (negated, ranges, escapes of letters, nested).
std::optional<Need> class_set(std::string_view p, std::size_t at, std::size_t end) {
    Need n;
    for (std::size_t i = at + 1; i + 1 < end; ++i) {
        char c = p[i];
        if (c == '\\') {
            c = p[++i];
            if (std::isalnum(static_cast<unsigned char>(c)) || i + 1 >= end) return std::nullopt;
        } else if (c == '^' || c == '-' || c == '[' || c == '&' || static_cast<unsigned char>(c) >= 0x80 ||
                   (c == ']' && i == at + 1)) {
            return std::nullopt;
        }
        const std::string one(1, c);
        if (std::find(n.set.begin(), n.set.end(), one) == n.set.end()) n.set.push_back(one);
    }
    if (n.set.empty() || n.set.size() > kMaxSet) return std::nullopt;
    return n;
}

class Reader {
public:
    explicit Reader(std::string_view p) : p_(p) {}

    std::optional<Needs> run() {
        Needs n = alternation(0);
        if (failed_ || i_ != p_.size()) return std::nullopt;
        return n;
    }

private:
    bool at_end() const { return i_ >= p_.size(); }
    char peek() const { return p_[i_]; }

    // One branch needs all it needs; several need one of what each needs
    // most.
    Needs alternation(int depth) {
        if (depth > kMaxDepth) {
            failed_ = true;
            return {};
        }
        std::vector<Needs> branches{sequence(depth)};
        while (!failed_ && !at_end() && peek() == '|') {
            ++i_;
            branches.push_back(sequence(depth));
        }
        if (branches.size() == 1) return std::move(branches[0]);
        Need out;
        for (Needs& b : branches) {
            if (b.empty()) return {};
            for (std::string& s : b.front().set) {
                if (std::find(out.set.begin(), out.set.end(), s) == out.set.end())
                    out.set.push_back(std::move(s));
            }
        }
        if (out.set.size() > kMaxSet) return {};
        return {std::move(out)};
    }

    // After an atom: whether it may be absent, whether it may repeat.
    struct Quantity {
        bool optional = false;
        bool repeats = false;
    };
    Quantity quantifier() {
        const Quantifier q = read_quantifier(p_, i_);
        i_ = q.end;
        return Quantity{q.optional, q.repeats};
    }

    // Skips a character class; it matches one character of a set, which
    // it needs when the set is small and plain.
    Needs skip_class() {
        const std::size_t start = i_;
        i_ = class_end(p_, i_);
        if (i_ == std::string_view::npos) {
            failed_ = true;
            return {};
        }
        if (std::optional<Need> n = class_set(p_, start, i_)) return {std::move(*n)};
        return {};
    }

    Needs sequence(int depth) {
        Needs needs;
        std::string run;
        auto flush = [&] {
            if (!run.empty()) needs.push_back(Need::of(std::move(run)));
            run.clear();
        };
        while (!failed_ && !at_end() && peek() != '|' && peek() != ')') {
            const char c = peek();
            // The atom: a literal character, or something else that needs
            // `inner` (or nothing).
            std::optional<std::string> literal;
            Needs inner;
            bool zero_width = false;
            if (c == '\\') {
                if (i_ + 1 >= p_.size()) {
                    failed_ = true;
                    break;
                }
                const char n = p_[i_ + 1];
                i_ += 2;
                if (static_cast<unsigned char>(n) >= 0x80) {
                    literal = std::string(p_.substr(i_ - 1, utf8_length(n)));
                    i_ += utf8_length(n) - 1;
                } else if (!std::isalnum(static_cast<unsigned char>(n))) {
                    literal = std::string(1, n);
                } else if (n == 't') {
                    literal = "\t";
                } else if (n == 'n') {
                    literal = "\n";
                } else if (n == 'k' || n == 'g') {
                    // \k<name>, \g<name>: skip the name.
                    if (!at_end() && (peek() == '<' || peek() == '\'')) {
                        const char close = peek() == '<' ? '>' : '\'';
                        const std::size_t e = p_.find(close, i_ + 1);
                        if (e == std::string_view::npos) {
                            failed_ = true;
                            break;
                        }
                        i_ = e + 1;
                    }
                } else if (n == 'x' || n == 'u' || n == 'p' || n == 'P' || n == 'o') {
                    // Forms with arguments: nothing known; skip the argument.
                    i_ = escape_argument_end(p_, i_, n);
                    if (i_ == std::string_view::npos) {
                        failed_ = true;
                        break;
                    }
                } else if (n == 'c' || n == 'C' || n == 'M') {
                    failed_ = true;
                    break;
                } else if (n == 'b' || n == 'B' || n == 'A' || n == 'z' || n == 'Z' || n == 'G' || n == 'K' ||
                           n == 'y' || n == 'Y') {
                    zero_width = true;
                }
                // Other escapes (\w, \d, \s, \h, \1, \0...) match something unknown.
            } else if (c == '[') {
                inner = skip_class();
            } else if (c == '(') {
                ++i_;
                bool needed = true;
                if (!at_end() && peek() == '?') {
                    ++i_;
                    if (at_end()) {
                        failed_ = true;
                        break;
                    }
                    const char k = peek();
                    if (k == ':' || k == '>' || k == '=') {
                        ++i_;
                        zero_width = k == '=';
                    } else if (k == '!') {
                        ++i_;
                        needed = false;
                        zero_width = true;
                    } else if (k == '<' && i_ + 1 < p_.size() && (p_[i_ + 1] == '=' || p_[i_ + 1] == '!')) {
                        needed = p_[i_ + 1] == '=';
                        zero_width = true;
                        i_ += 2;
                    } else if (k == '<' || k == '\'') {
                        const char close = k == '<' ? '>' : '\'';
                        const std::size_t e = p_.find(close, i_ + 1);
                        if (e == std::string_view::npos) {
                            failed_ = true;
                            break;
                        }
                        i_ = e + 1;
                    } else if (k == '#') {
                        const std::size_t e = comment_end(p_, i_ - 2);
                        if (e == std::string_view::npos) {
                            failed_ = true;
                            break;
                        }
                        i_ = e;
                        // A quantifier after a comment repeats the atom
                        // before it.
                        if (!at_end() && std::string_view("*+?{").find(peek()) != std::string_view::npos) {
                            failed_ = true;
                            break;
                        }
                        continue;
                    } else {
                        // Options ((?i), (?x:...), (?~...), conditions...): give up.
                        failed_ = true;
                        break;
                    }
                }
                Needs n = alternation(depth + 1);
                if (failed_ || at_end() || peek() != ')') {
                    failed_ = true;
                    break;
                }
                ++i_;
                if (needed) inner = std::move(n);
            } else if (c == '^' || c == '$') {
                ++i_;
                zero_width = true;
            } else if (c == '.') {
                ++i_;
            } else {
                // One character, whole.
                const std::size_t len = std::min(utf8_length(c), p_.size() - i_);
                literal = std::string(p_.substr(i_, len));
                i_ += len;
            }
            // Quantifiers may follow one another ("\\s+{0,1}").
            Quantity q = quantifier();
            for (std::size_t before = i_ + 1; before != i_;) {
                before = i_;
                const Quantity more = quantifier();
                q.optional = q.optional || more.optional;
                q.repeats = q.repeats || more.repeats;
            }
            if (literal && !q.optional) {
                run += *literal;
                if (q.repeats) flush();
                continue;
            }
            if (zero_width && !literal && inner.empty()) continue;  // an assertion: the run goes on
            flush();
            if (!q.optional) std::move(inner.begin(), inner.end(), std::back_inserter(needs));
        }
        flush();
        std::stable_sort(needs.begin(), needs.end(),
                         [](const Need& a, const Need& b) { return a.score() > b.score(); });
        if (needs.size() > kMaxNeeds) needs.resize(kMaxNeeds);
        return needs;
    }

    std::string_view p_;
    std::size_t i_ = 0;
    bool failed_ = false;
};

}  // namespace

namespace {

// Inside a class, "[:" at `at` opens a named set ("[:alpha:]", "[:^digit:]")
// when ":]" comes before the next "]"; then it ends past the name's ":]"
// when the name is a set's, and otherwise the bracket is itself. Where the
// set ends, `at` + 1 for a bracket that is itself, npos for neither (a
// nested class).
std::size_t named_set_end(std::string_view p, std::size_t at) noexcept {
    bool closes = false;
    for (std::size_t i = at + 2; i < p.size(); ++i) {
        if (p[i] == '\\') {
            ++i;
        } else if (p[i] == ':' && i + 1 < p.size() && p[i + 1] == ']') {
            closes = true;
            break;
        } else if (p[i] == ']') {
            break;
        }
    }
    if (!closes) return std::string_view::npos;
    std::size_t name = at + 2;
    if (name < p.size() && p[name] == '^') ++name;
    static constexpr std::string_view kNames[] = {"alnum", "alpha", "ascii", "blank", "cntrl",
                                                  "digit", "graph", "lower", "print", "punct",
                                                  "space", "upper", "word",  "xdigit"};
    for (std::string_view n : kNames) {
        if (p.substr(name, n.size()) == n && p.substr(name + n.size(), 2) == ":]") return name + n.size() + 2;
    }
    return at + 1;
}

}  // namespace

std::size_t class_end(std::string_view p, std::size_t at) noexcept {
    int depth = 0;
    // The opening bracket, a leading caret and a leading bracket are its own.
    for (std::size_t i = at; i < p.size();) {
        const char c = p[i];
        if (c == '\\') {
            i += 2;
            continue;
        }
        if (c == '[') {
            if (depth > 0 && i + 1 < p.size() && p[i + 1] == ':') {
                if (const std::size_t e = named_set_end(p, i); e != std::string_view::npos) {
                    i = e;
                    continue;
                }
            }
            ++depth;
            ++i;
            if (i < p.size() && p[i] == '^') ++i;
            if (i < p.size() && p[i] == ']') ++i;
            continue;
        }
        ++i;
        if (c == ']' && --depth == 0) return i;
    }
    return std::string_view::npos;
}

std::size_t escape_argument_end(std::string_view p, std::size_t at, char kind) noexcept {
    auto run = [&](std::size_t i, auto ok) {
        while (i < p.size() && ok(static_cast<unsigned char>(p[i]))) ++i;
        return i;
    };
    const auto hex = [](unsigned char c) { return std::isxdigit(c) != 0; };
    const auto octal = [](unsigned char c) { return c >= '0' && c <= '7'; };
    const auto braced = [&](auto ok) -> std::size_t {
        if (at >= p.size() || p[at] != '{') return std::string_view::npos;
        const std::size_t e = run(at + 1, ok);
        return e > at + 1 && e < p.size() && p[e] == '}' ? e + 1 : std::string_view::npos;
    };
    switch (kind) {
        case 'x':
            if (at < p.size() && p[at] == '{') return braced(hex);
            return std::min(run(at, hex), at + 2);
        case 'o':
            return at < p.size() && p[at] == '{' ? braced(octal) : at;
        case 'u':
            return run(at, hex) >= at + 4 ? at + 4 : std::string_view::npos;
        case 'p':
        case 'P':
            return braced(
                [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '^' || c == '-'; });
        default:
            return at;
    }
}

std::size_t comment_end(std::string_view p, std::size_t at) noexcept {
    for (std::size_t i = at + 3; i < p.size(); ++i) {
        if (p[i] == '\\') {
            ++i;
        } else if (p[i] == ')') {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

Quantifier read_quantifier(std::string_view p, std::size_t at) noexcept {
    Quantifier q{at, false, false};
    if (at >= p.size()) return q;
    const char c = p[at];
    std::size_t end = at + 1;
    if (c == '?' || c == '*') {
        q.optional = true;
        q.repeats = c == '*';
        q.min = 0;
        q.max = c == '*' ? Quantifier::kUnbounded : 1;
    } else if (c == '+') {
        q.repeats = true;
        q.max = Quantifier::kUnbounded;
    } else if (c == '{') {
        // {n}, {n,}, {n,m}, {,m}; anything else is a plain brace.
        std::size_t j = at + 1;
        std::size_t lo = 0;
        bool digits = false;
        while (j < p.size() && std::isdigit(static_cast<unsigned char>(p[j]))) {
            lo = std::min<std::size_t>(lo * 10 + static_cast<std::size_t>(p[j] - '0'), 1000);
            digits = true;
            ++j;
        }
        std::size_t hi = lo;
        bool range = false;
        if (j < p.size() && p[j] == ',') {
            ++j;
            range = true;
            hi = Quantifier::kUnbounded;
            bool hi_digits = false;
            while (j < p.size() && std::isdigit(static_cast<unsigned char>(p[j]))) {
                hi = std::min<std::size_t>((hi_digits ? hi * 10 : 0) + static_cast<std::size_t>(p[j] - '0'),
                                           1000);
                digits = hi_digits = true;
                ++j;
            }
        }
        if (!digits || j >= p.size() || p[j] != '}') return q;
        // {n,m} with m below n is {m,n}.
        q.min = std::min(lo, hi);
        q.max = std::max(lo, hi);
        end = j + 1;
        // A lazy mark on a range changes no match; on a fixed count it
        // makes the whole optional.
        if (end < p.size() && p[end] == '?') {
            ++end;
            if (!range) q.min = 0;
        }
        q.optional = q.min == 0;
        q.repeats = q.max > 1;
        q.end = end;
        return q;
    } else {
        return q;
    }
    // Lazy or possessive.
    if (end < p.size() && (p[end] == '?' || p[end] == '+')) ++end;
    q.end = end;
    return q;
}

std::vector<std::vector<std::string>> required_literals(std::string_view pattern) {
    // Characters are read by their lead bytes.
    if (!morla_utils::utf8::is_valid(pattern)) return {};
    std::optional<Needs> needs = Reader(pattern).run();
    std::vector<std::vector<std::string>> out;
    if (needs) {
        for (Need& n : *needs) out.push_back(std::move(n.set));
    }
    return out;
}

}  // namespace platform_highlight::detail
