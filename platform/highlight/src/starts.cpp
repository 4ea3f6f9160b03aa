// A small reading of Oniguruma's Ruby syntax for the bytes a match begins
// with. It errs only on the side of more bytes: whatever it does not follow
// may begin with any byte, may be empty, or makes it give up.
#include "starts.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "alternations.hpp"
#include "literals.hpp"
#include "morla_utils/utf8.hpp"

namespace platform_highlight::detail {

namespace {

constexpr int kMaxDepth = 64;

// Whether every way to match nothing asserts that no word character stands
// before: not at all, for the beginnings that are word characters (`\b`),
// or for all.
enum Guard : int { kNoGuard = 0, kWordGuard = 1, kFullGuard = 2 };

// What a part of a pattern may begin with (any place, or only after a
// non-word character), whether it may match nothing, and what its empty
// matches assert.
struct First {
    std::bitset<256> bytes;
    std::bitset<256> after_gap;
    bool empty = false;
    Guard guard = kNoGuard;

    static First any() {
        First f;
        f.bytes.set();
        f.empty = true;
        return f;
    }
    static First nothing(Guard g = kNoGuard) {
        First f;
        f.empty = true;
        f.guard = g;
        return f;
    }
};

bool is_word_byte(unsigned char b) noexcept { return b < 0x80 && (std::isalnum(b) || b == '_'); }

// The ASCII word characters.
const std::bitset<256>& word_bytes() {
    static const std::bitset<256> kWord = [] {
        std::bitset<256> w;
        for (std::size_t b = 0; b < 0x80; ++b) {
            if (is_word_byte(static_cast<unsigned char>(b))) w.set(b);
        }
        return w;
    }();
    return kWord;
}

std::bitset<256> bytes_of(const CharClass& c) {
    std::bitset<256> b;
    for (std::size_t x = 0; x < 128; ++x) {
        if (c.ascii[x]) b.set(x);
    }
    if (c.beyond != CharClass::Beyond::Never) {
        for (std::size_t x = 0x80; x < 256; ++x) b.set(x);
    }
    return b;
}

// One character: what a class of it (as the engine reads classes) holds;
// any byte when the class is not one that is read here.
std::bitset<256> class_bytes(std::string_view cls) {
    if (const std::optional<CharClass> c = single_class(cls)) return bytes_of(*c);
    return std::bitset<256>().set();
}

std::bitset<256> one(unsigned char b) {
    std::bitset<256> x;
    x.set(b);
    return x;
}

std::size_t utf8_length(unsigned char lead) noexcept {
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

class Reader {
public:
    explicit Reader(std::string_view p) : p_(p) {}

    std::optional<First> run() {
        First f = alternation(0);
        if (failed_ || i_ != p_.size()) return std::nullopt;
        return f;
    }

private:
    bool at_end() const { return i_ >= p_.size(); }
    char peek() const { return p_[i_]; }

    First alternation(int depth) {
        if (depth > kMaxDepth) {
            failed_ = true;
            return First::any();
        }
        First out = sequence(depth);
        while (!failed_ && !at_end() && peek() == '|') {
            ++i_;
            const First b = sequence(depth);
            out.bytes |= b.bytes;
            out.after_gap |= b.after_gap;
            if (b.empty) out.guard = out.empty ? std::min(out.guard, b.guard) : b.guard;
            out.empty = out.empty || b.empty;
        }
        return out;
    }

    // After an atom: whether a quantifier lets it be absent.
    bool optional_quantifier() {
        const Quantifier q = read_quantifier(p_, i_);
        i_ = q.end;
        return q.optional;
    }

    // An escape, just past its backslash and letter `n`.
    First escape(char n) {
        First f;
        if (static_cast<unsigned char>(n) >= 0x80) {
            f.bytes = one(static_cast<unsigned char>(n));
            i_ += utf8_length(static_cast<unsigned char>(n)) - 1;
            return f;
        }
        if (!std::isalnum(static_cast<unsigned char>(n))) {
            f.bytes = one(static_cast<unsigned char>(n));
            // Where "\<" and "\>" stand for the edges of words, they take
            // nothing.
            f.empty = n == '<' || n == '>';
            return f;
        }
        switch (n) {
            case 's':
            case 'S':
            case 'd':
            case 'D':
            case 'w':
            case 'W':
            case 'h':
            case 'H':
            case 't':
            case 'n':
            case 'r':
            case 'f':
            case 'v':
                f.bytes = class_bytes(std::string("[\\") + n + "]");
                return f;
            case 'b':
                return First::nothing(kWordGuard);
            case 'A':
                return First::nothing(kFullGuard);
            case 'B':
            case 'z':
            case 'Z':
            case 'G':
                return First::nothing();
            case 'x':
            case 'u':
            case 'p':
            case 'P':
            case 'o':
                // Forms with arguments: any character.
                i_ = escape_argument_end(p_, i_, n);
                if (i_ == std::string_view::npos) failed_ = true;
                f.bytes.set();
                return f;
            case 'k':
            case 'g':
                // A group's text again, or a call of a group: anything.
                if (!at_end() && (peek() == '<' || peek() == '\'')) {
                    const std::size_t e = p_.find(peek() == '<' ? '>' : '\'', i_ + 1);
                    if (e == std::string_view::npos) {
                        failed_ = true;
                        return First::any();
                    }
                    i_ = e + 1;
                }
                return First::any();
            case 'K':
            case 'c':
            case 'C':
            case 'M':
                // A start the match reports elsewhere, control forms.
                failed_ = true;
                return First::any();
            default:
                // Back-references, \R, \X, \0 and the rest: anything.
                return First::any();
        }
    }

    First group(int depth) {
        ++i_;  // the parenthesis
        bool zero_width = false;
        if (!at_end() && peek() == '?') {
            ++i_;
            if (at_end()) {
                failed_ = true;
                return First::any();
            }
            const char k = peek();
            if (k == ':' || k == '>') {
                ++i_;
            } else if (k == '=' || k == '!') {
                ++i_;
                zero_width = true;
            } else if (k == '<' && i_ + 1 < p_.size() && (p_[i_ + 1] == '=' || p_[i_ + 1] == '!')) {
                // "(?<!\w)" and "(?<=\W)" say that no word character stands
                // before.
                const std::string_view rest = p_.substr(i_ + 1);
                if (rest.substr(0, 4) == "!\\w)" || rest.substr(0, 4) == "=\\W)") {
                    i_ += 5;
                    return First::nothing(kFullGuard);
                }
                i_ += 2;
                zero_width = true;
            } else if (k == '<' || k == '\'') {
                const std::size_t e = p_.find(k == '<' ? '>' : '\'', i_ + 1);
                if (e == std::string_view::npos) {
                    failed_ = true;
                    return First::any();
                }
                i_ = e + 1;
            } else if (k == '#') {
                const std::size_t e = comment_end(p_, i_ - 2);
                if (e == std::string_view::npos) {
                    failed_ = true;
                    return First::any();
                }
                i_ = e;
                // A quantifier after a comment repeats the atom before it.
                if (!at_end() && std::string_view("*+?{").find(peek()) != std::string_view::npos)
                    failed_ = true;
                return First::nothing();
            } else {
                // Options, absence, conditions: not followed.
                failed_ = true;
                return First::any();
            }
        }
        First inner = alternation(depth + 1);
        if (failed_ || at_end() || peek() != ')') {
            failed_ = true;
            return First::any();
        }
        ++i_;
        // A look-around takes nothing; as if it held, it changes nothing.
        return zero_width ? First::nothing() : inner;
    }

    First sequence(int depth) {
        First out = First::nothing();
        while (!failed_ && !at_end() && peek() != '|' && peek() != ')') {
            const char c = peek();
            First atom;
            if (c == '\\') {
                if (i_ + 1 >= p_.size()) {
                    failed_ = true;
                    break;
                }
                const char n = p_[i_ + 1];
                i_ += 2;
                atom = escape(n);
            } else if (c == '[') {
                const std::size_t e = class_end(p_, i_);
                if (e == std::string_view::npos) {
                    failed_ = true;
                    break;
                }
                atom.bytes = class_bytes(p_.substr(i_, e - i_));
                i_ = e;
            } else if (c == '(') {
                atom = group(depth);
            } else if (c == '^' || c == '$') {
                ++i_;
                // At the start of a line a line break stands before, if
                // anything.
                atom = First::nothing(c == '^' ? kFullGuard : kNoGuard);
            } else if (c == '.') {
                ++i_;
                atom.bytes.set();
            } else {
                // One character, whole: it begins with its first byte.
                const auto b = static_cast<unsigned char>(c);
                atom.bytes = one(b);
                i_ += std::min<std::size_t>(utf8_length(b), p_.size() - i_);
            }
            // Quantifiers may follow one another ("\\s+{0,1}").
            for (std::size_t before = i_ + 1; before != i_ && !failed_;) {
                before = i_;
                if (optional_quantifier()) {
                    // Left out, it asserts nothing.
                    atom.empty = true;
                    atom.guard = kNoGuard;
                }
            }
            if (out.empty) {
                // What comes after the assertions made so far.
                const std::bitset<256> guarded = out.guard == kFullGuard   ? atom.bytes
                                                 : out.guard == kWordGuard ? atom.bytes & word_bytes()
                                                                           : std::bitset<256>();
                out.after_gap |= guarded;
                out.bytes |= atom.bytes & ~guarded;
                out.after_gap |= atom.after_gap;
                if (atom.empty) out.guard = std::max(out.guard, atom.guard);
            }
            out.empty = out.empty && atom.empty;
        }
        return out;
    }

    std::string_view p_;
    std::size_t i_ = 0;
    bool failed_ = false;
};

}  // namespace

bool MatchStarts::may_start(std::string_view text, std::size_t at) const noexcept {
    const auto b = static_cast<unsigned char>(text[at]);
    if (bytes[b]) return true;
    return after_gap[b] && (at == 0 || !is_word_byte(static_cast<unsigned char>(text[at - 1])));
}

std::optional<MatchStarts> match_starts(std::string_view pattern) {
    // Characters are read by their lead bytes.
    if (!morla_utils::utf8::is_valid(pattern)) return std::nullopt;
    const std::optional<First> f = Reader(pattern).run();
    if (!f || f->empty || f->bytes.all()) return std::nullopt;
    return MatchStarts{f->bytes, f->after_gap & ~f->bytes};
}

}  // namespace platform_highlight::detail
