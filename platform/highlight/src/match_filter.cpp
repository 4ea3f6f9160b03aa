// Reading a pattern as a looser byte automaton, and running that as a
// deterministic one built on demand and shared by every thread.
#include "match_filter.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <unordered_map>

#include "alternations.hpp"
#include "literals.hpp"
#include "morla_utils/utf8.hpp"

namespace platform_highlight::detail {

namespace {

constexpr int kMaxDepth = 64;
// Counted repeats are written out up to this many times; past it the rest
// may repeat without bound.
constexpr std::size_t kMaxCopies = 8;
constexpr std::size_t kMaxNfaStates = 20000;

using Nfa = MatchFilter::Nfa;
using Bytes = std::bitset<256>;

// A part of the automaton: where it begins and the state it ends in, which
// has no moves yet but those added to follow it.
struct Part {
    std::int32_t begin, end;
};

std::size_t utf8_length(unsigned char lead) noexcept {
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

bool is_space(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

Bytes high_bytes() {
    Bytes b;
    for (std::size_t x = 0x80; x < 0x100; ++x) b.set(x);
    return b;
}

// `ascii` with the other case of each letter.
std::bitset<128> folded(std::bitset<128> ascii) {
    for (std::size_t c = 'a'; c <= 'z'; ++c) {
        if (ascii[c] || ascii[c - 32]) ascii.set(c).set(c - 32);
    }
    return ascii;
}

// Reads a pattern into a looser automaton: every string the pattern matches
// (as the regex engine reads Ruby's syntax over UTF-8), the automaton
// matches as well. What it does not follow with certainty makes it give up.
class Builder {
public:
    explicit Builder(std::string_view p) : p_(p) {}

    std::optional<Nfa> run() {
        const Part whole = alternation(0, Options{});
        if (failed_ || i_ != p_.size()) return std::nullopt;
        nfa_.accept = add();
        link(whole.end, nfa_.accept);
        nfa_.start = whole.begin;
        cut_at_lookaheads();
        if (failed_) return std::nullopt;
        return std::move(nfa_);
    }

private:
    struct Options {
        bool icase = false;
        bool extended = false;
    };
    // A look-ahead "(?=X)": the state that stands for it, and its X.
    struct Ahead {
        std::int32_t at;
        Part inner;
    };

    bool at_end() const { return i_ >= p_.size(); }
    char peek() const { return p_[i_]; }
    void fail() { failed_ = true; }

    std::int32_t add() {
        if (nfa_.size() >= kMaxNfaStates) fail();
        nfa_.first.push_back(-1);
        return static_cast<std::int32_t>(nfa_.size() - 1);
    }
    void link(std::int32_t from, std::int32_t to) { nfa_.add(from, Nfa::kNothing, to); }
    std::uint16_t set_id(const Bytes& b) {
        const auto [it, fresh] = set_ids_.try_emplace(b, static_cast<std::uint16_t>(nfa_.sets.size()));
        if (fresh) nfa_.sets.push_back(b);
        return it->second;
    }
    void move(std::int32_t from, const Bytes& on, std::int32_t to) { nfa_.add(from, set_id(on), to); }

    Part empty() {
        const std::int32_t s = add();
        return {s, s};
    }
    Part bytes(const Bytes& b) {
        const std::int32_t s = add();
        const std::int32_t e = add();
        move(s, b, e);
        return {s, e};
    }
    // One character of a class decided by its ASCII members; any character
    // past ASCII, as any run of bytes past ASCII.
    Part chars(const std::bitset<128>& ascii) {
        Bytes b;
        for (std::size_t x = 0; x < 128; ++x) b[x] = ascii[x];
        const Part p = bytes(b);
        const std::int32_t high = add();
        move(p.begin, high_bytes(), high);
        move(high, high_bytes(), high);
        link(high, p.end);
        return p;
    }
    Part any_char() { return chars(std::bitset<128>().set()); }
    // Any string at all.
    Part anything() {
        const std::int32_t s = add();
        move(s, Bytes().set(), s);
        return {s, s};
    }
    Part then(Part a, Part b) {
        link(a.end, b.begin);
        return {a.begin, b.end};
    }
    // A character as written: its bytes, or under case-insensitivity either
    // case of an ASCII letter (or, for the letters some characters past ASCII
    // fold to, any such run).
    Part literal(std::string_view ch, const Options& o) {
        const auto c = static_cast<unsigned char>(ch[0]);
        if (o.icase) {
            if (c >= 0x80) {
                fail();
                return empty();
            }
            if (std::isalpha(c)) {
                std::bitset<128> a;
                a.set(c);
                return chars(folded(a));
            }
        }
        Part out = empty();
        for (char b : ch) {
            Bytes one;
            one.set(static_cast<unsigned char>(b));
            out = then(out, bytes(one));
        }
        return out;
    }
    Part code_point(std::uint32_t cp, const Options& o) {
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            fail();
            return empty();
        }
        std::string s;
        morla_utils::utf8::append(s, static_cast<char32_t>(cp));
        return literal(s, o);
    }

    // A copy of the states from `first` on, which make up `part`.
    Part copy(std::int32_t first, Part part) {
        const auto n = static_cast<std::int32_t>(nfa_.size());
        const std::int32_t shift = n - first;
        if (nfa_.size() + static_cast<std::size_t>(shift) > kMaxNfaStates) {
            fail();
            return empty();
        }
        auto moved = [&](std::int32_t s) { return s >= first && s < n ? s + shift : s; };
        nfa_.first.resize(nfa_.size() + static_cast<std::size_t>(shift), -1);
        for (std::int32_t s = first; s < n; ++s) {
            for (std::int32_t m = nfa_.first[static_cast<std::size_t>(s)]; m >= 0;
                 m = nfa_.moves[static_cast<std::size_t>(m)].next) {
                const Nfa::Move mv = nfa_.moves[static_cast<std::size_t>(m)];
                nfa_.add(s + shift, mv.set, moved(mv.to));
            }
        }
        const std::size_t aheads = aheads_.size();
        for (std::size_t k = 0; k < aheads; ++k) {
            const Ahead a = aheads_[k];
            if (a.at >= first && a.at < n)
                aheads_.push_back({moved(a.at), {moved(a.inner.begin), moved(a.inner.end)}});
        }
        return {moved(part.begin), moved(part.end)};
    }

    // `part` (the states from `first` on) between `min` and `max` times.
    Part repeat(std::int32_t first, Part part, std::size_t min, std::size_t max) {
        if (min == 1 && max == 1) return part;
        const bool unbounded = max == Quantifier::kUnbounded || max > kMaxCopies;
        const std::size_t needed = std::min(min, kMaxCopies);
        const std::size_t optional = unbounded ? 1 : max - needed;
        // Copies of the part as read, before any is linked.
        std::vector<Part> copies{part};
        for (std::size_t k = 1; k < needed + optional && !failed_; ++k) copies.push_back(copy(first, part));
        if (failed_) return part;
        Part out = empty();
        std::size_t k = 0;
        for (; k < needed; ++k) out = then(out, copies[k]);
        if (unbounded) {
            // The last copy, any number of times.
            const Part c = copies[k];
            const std::int32_t loop = add();
            link(loop, c.begin);
            link(c.end, loop);
            return then(out, Part{loop, loop});
        }
        // Each further copy may be left out, and with it the rest.
        const std::int32_t end = add();
        for (; k < needed + optional; ++k) {
            link(out.end, end);
            out = then(out, copies[k]);
        }
        link(out.end, end);
        return {out.begin, end};
    }

    // In extended mode, spaces and comments between the parts.
    void skip_spaces(const Options& o) {
        if (!o.extended) return;
        while (!at_end()) {
            if (is_space(peek())) {
                ++i_;
            } else if (peek() == '#') {
                const std::size_t nl = p_.find('\n', i_);
                i_ = nl == std::string_view::npos ? p_.size() : nl + 1;
            } else {
                break;
            }
        }
    }

    Part alternation(int depth, const Options& o) {
        if (depth > kMaxDepth) {
            fail();
            return empty();
        }
        std::vector<Part> branches{sequence(depth, o)};
        while (!failed_ && !at_end() && peek() == '|') {
            ++i_;
            branches.push_back(sequence(depth, o));
        }
        if (branches.size() == 1) return branches[0];
        const std::int32_t s = add();
        const std::int32_t e = add();
        for (const Part& b : branches) {
            link(s, b.begin);
            link(b.end, e);
        }
        return {s, e};
    }

    Part sequence(int depth, Options o) {
        Part out = empty();
        while (!failed_) {
            skip_spaces(o);
            if (at_end() || peek() == '|' || peek() == ')') break;
            const auto first = static_cast<std::int32_t>(nfa_.size());
            const char c = peek();
            Part atom{};
            if (c == '\\') {
                atom = escape(o);
            } else if (c == '[') {
                atom = char_class(o);
            } else if (c == '(') {
                bool rest = false;
                bool comment = false;
                atom = group(depth, o, rest, comment);
                if (rest) return then(out, atom);
                if (comment) {
                    // A quantifier after a comment repeats the atom before
                    // it: not followed.
                    skip_spaces(o);
                    if (!at_end() && std::string_view("*+?{").find(peek()) != std::string_view::npos) fail();
                    continue;
                }
            } else if (c == '^' || c == '$') {
                ++i_;
                atom = empty();
            } else if (c == '.') {
                ++i_;
                atom = any_char();
            } else if (c == '*' || c == '+' || c == '?' || (c == '{' && read_quantifier(p_, i_).end != i_)) {
                // A quantifier of nothing.
                fail();
                break;
            } else {
                const auto b = static_cast<unsigned char>(c);
                const std::size_t len = utf8_length(b);
                if (i_ + len > p_.size() || (o.extended && b >= 0x80)) {
                    fail();
                    break;
                }
                atom = literal(p_.substr(i_, len), o);
                i_ += len;
            }
            // Quantifiers may follow one another ("\\s+{0,1}"); each repeats
            // all before it.
            while (!failed_) {
                skip_spaces(o);
                const Quantifier q = read_quantifier(p_, i_);
                if (q.end == i_) {
                    // In extended mode a brace with spaces may still be read
                    // as a count: not followed.
                    if (o.extended && !at_end() && peek() == '{') fail();
                    break;
                }
                i_ = q.end;
                atom = repeat(first, atom, q.min, q.max);
            }
            out = then(out, atom);
        }
        return out;
    }

    Part escape(const Options& o) {
        if (i_ + 1 >= p_.size()) {
            fail();
            return empty();
        }
        const char n = p_[i_ + 1];
        const auto un = static_cast<unsigned char>(n);
        i_ += 2;
        if (un >= 0x80) {
            const std::size_t len = utf8_length(un);
            if (i_ - 1 + len > p_.size()) {
                fail();
                return empty();
            }
            const Part p = literal(p_.substr(i_ - 1, len), o);
            i_ += len - 1;
            return p;
        }
        if (!std::isalnum(un)) return literal(p_.substr(i_ - 1, 1), o);
        // Control characters by their letters.
        static constexpr std::string_view kControls = "t\tn\nr\rf\fv\va\ae\x1B";
        if (const std::size_t k = kControls.find(n); k != std::string_view::npos && k % 2 == 0)
            return literal(kControls.substr(k + 1, 1), o);
        switch (n) {
            case 'w':
            case 'W':
            case 'd':
            case 'D':
            case 's':
            case 'S':
            case 'h':
            case 'H': {
                // Outside a class these match one character, case or not.
                const std::optional<CharClass> c = single_class(std::string("[\\") + n + "]");
                if (!c) {
                    fail();
                    return empty();
                }
                return chars(c->ascii);
            }
            case 'b':
            case 'B':
            case 'A':
            case 'z':
            case 'Z':
            case 'G':
                return empty();
            case 'x':
            case 'u': {
                const std::size_t start = i_;
                const std::size_t end = escape_argument_end(p_, i_, n);
                if (end == std::string_view::npos || end == start) {
                    fail();
                    return empty();
                }
                const bool braced = p_[start] == '{';
                const std::string digits(
                    p_.substr(braced ? start + 1 : start, end - start - (braced ? 2 : 0)));
                i_ = end;
                if (digits.empty() || digits.size() > 8) {
                    fail();
                    return empty();
                }
                const auto cp = static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
                // "\\xE9" is a byte, not a character.
                if (n == 'x' && !braced && cp >= 0x80) {
                    fail();
                    return empty();
                }
                return code_point(cp, o);
            }
            case 'p':
            case 'P': {
                const std::size_t start = i_;
                i_ = escape_argument_end(p_, i_, n);
                if (i_ == std::string_view::npos || o.icase) {
                    fail();
                    return empty();
                }
                // A property: as far as ASCII goes, when it is one of the
                // named sets; any character otherwise.
                std::string_view name = p_.substr(start + 1, i_ - start - 2);
                bool not_in = n == 'P';
                if (name.starts_with('^')) {
                    not_in = !not_in;
                    name.remove_prefix(1);
                }
                const std::optional<std::bitset<128>> set = named_set(name);
                if (!set) return any_char();
                return chars(not_in ? ~*set : *set);
            }
            case 'k':
            case 'g': {
                // A group's text again, or a call of a group: anything.
                if (at_end() || (peek() != '<' && peek() != '\'')) {
                    fail();
                    return empty();
                }
                const std::size_t e = p_.find(peek() == '<' ? '>' : '\'', i_ + 1);
                if (e == std::string_view::npos) {
                    fail();
                    return empty();
                }
                i_ = e + 1;
                return anything();
            }
            default:
                if (n >= '1' && n <= '9') {
                    // A group's text again; the number takes every digit.
                    while (!at_end() && std::isdigit(static_cast<unsigned char>(peek()))) ++i_;
                    return anything();
                }
                // \K, \R, \X, octal forms, control forms and the rest.
                fail();
                return empty();
        }
    }

    Part char_class(const Options& o) {
        const std::size_t start = i_;
        const std::size_t end = class_end(p_, i_);
        if (end == std::string_view::npos) {
            fail();
            return empty();
        }
        i_ = end;
        const std::optional<CharClass> c = single_class(p_.substr(start, end - start));
        if (!o.icase) {
            // One character of some set, whatever the set.
            return c ? chars(c->ascii) : any_char();
        }
        // Case-insensitive classes may match several characters for one
        // ("ss" for a class with "ß"): only classes of ASCII characters
        // alone are followed.
        const bool negated = p_[start + 1] == '^';
        using Beyond = CharClass::Beyond;
        if (!c || c->beyond != (negated ? Beyond::Always : Beyond::Never)) {
            fail();
            return empty();
        }
        std::bitset<128> members = negated ? ~c->ascii : c->ascii;
        members = folded(members);
        return chars(negated ? ~members : members);
    }

    // A group; `rest` when it sets options for the rest of the enclosing
    // group, which it then holds; `comment` when it is a comment.
    Part group(int depth, const Options& o, bool& rest, bool& comment) {
        ++i_;  // the parenthesis
        Options inner = o;
        enum class Kind { Plain, Ahead, Ignored } kind = Kind::Plain;
        if (!at_end() && peek() == '?') {
            ++i_;
            if (at_end()) {
                fail();
                return empty();
            }
            const char k = peek();
            if (k == ':' || k == '>') {
                ++i_;
            } else if (k == '=') {
                ++i_;
                kind = Kind::Ahead;
            } else if (k == '!') {
                ++i_;
                kind = Kind::Ignored;
            } else if (k == '<' && i_ + 1 < p_.size() && (p_[i_ + 1] == '=' || p_[i_ + 1] == '!')) {
                i_ += 2;
                kind = Kind::Ignored;
            } else if (k == '<' || k == '\'') {
                const std::size_t e = p_.find(k == '<' ? '>' : '\'', i_ + 1);
                if (e == std::string_view::npos) {
                    fail();
                    return empty();
                }
                i_ = e + 1;
            } else if (k == '#') {
                const std::size_t e = comment_end(p_, i_ - 2);
                if (e == std::string_view::npos) {
                    fail();
                    return empty();
                }
                i_ = e;
                comment = true;
                return empty();
            } else if (std::string_view("imx-").find(k) != std::string_view::npos) {
                bool on = true;
                for (; !at_end() && peek() != ':' && peek() != ')'; ++i_) {
                    switch (peek()) {
                        case '-':
                            if (!on) {
                                fail();
                                return empty();
                            }
                            on = false;
                            break;
                        case 'i':
                            inner.icase = on;
                            break;
                        case 'x':
                            inner.extended = on;
                            break;
                        case 'm':
                            // Only what "." matches: any character here.
                            break;
                        default:
                            fail();
                            return empty();
                    }
                }
                if (at_end()) {
                    fail();
                    return empty();
                }
                if (peek() == ')') {
                    // The options hold for the rest of the enclosing group,
                    // its further branches included.
                    ++i_;
                    rest = true;
                    return alternation(depth + 1, inner);
                }
                ++i_;
            } else {
                // Absence, conditions and the rest: not followed.
                fail();
                return empty();
            }
        }
        const auto first = static_cast<std::int32_t>(nfa_.size());
        const std::size_t moves = nfa_.moves.size();
        const std::size_t aheads = aheads_.size();
        const Part body = alternation(depth + 1, inner);
        if (failed_ || at_end() || peek() != ')') {
            fail();
            return empty();
        }
        ++i_;
        if (kind == Kind::Ignored) {
            // As if it always held: it takes nothing.
            nfa_.first.resize(static_cast<std::size_t>(first));
            nfa_.moves.resize(moves);
            aheads_.resize(aheads);
            return empty();
        }
        if (kind == Kind::Ahead) {
            const std::int32_t at = add();
            aheads_.push_back({at, body});
            return {at, at};
        }
        return body;
    }

    // A look-ahead takes nothing, and so it is read where the rest may do
    // without it. But a match that passes it also has its text where it
    // stands: where what follows it may match nothing, the automaton stops
    // at the look-ahead's text instead.
    // Later ones first, which lets a look-ahead inside another's text stop
    // the automaton too once that text leads to the end.
    void cut_at_lookaheads() {
        for (auto it = aheads_.rbegin(); it != aheads_.rend(); ++it) {
            const Ahead& a = *it;
            if (!reaches_accept(a.at)) continue;
            nfa_.first[static_cast<std::size_t>(a.at)] = -1;
            link(a.at, a.inner.begin);
            link(a.inner.end, nfa_.accept);
        }
    }
    // Whether the end is reached from `s` by moves that take nothing.
    bool reaches_accept(std::int32_t s) {
        std::vector<std::int32_t> stack{s};
        seen_.resize(nfa_.size());
        ++mark_;
        while (!stack.empty()) {
            const std::int32_t x = stack.back();
            stack.pop_back();
            if (x == nfa_.accept) return true;
            if (seen_[static_cast<std::size_t>(x)] == mark_) continue;
            seen_[static_cast<std::size_t>(x)] = mark_;
            for (std::int32_t m = nfa_.first[static_cast<std::size_t>(x)]; m >= 0;
                 m = nfa_.moves[static_cast<std::size_t>(m)].next) {
                const Nfa::Move& mv = nfa_.moves[static_cast<std::size_t>(m)];
                if (mv.set == Nfa::kNothing) stack.push_back(mv.to);
            }
        }
        return false;
    }

    std::string_view p_;
    std::size_t i_ = 0;
    bool failed_ = false;
    Nfa nfa_;
    std::unordered_map<Bytes, std::uint16_t> set_ids_;
    std::vector<Ahead> aheads_;
    std::vector<std::uint32_t> seen_;
    std::uint32_t mark_ = 0;
};

}  // namespace

std::unique_ptr<MatchFilter> MatchFilter::of(std::string_view pattern) {
    if (!morla_utils::utf8::is_valid(pattern)) return nullptr;
    std::optional<Nfa> nfa = Builder(pattern).run();
    if (!nfa) return nullptr;
    // The same moves the other way.
    Nfa back;
    back.sets = std::move(nfa->sets);
    back.first.assign(nfa->size(), -1);
    back.moves.reserve(nfa->moves.size());
    for (std::size_t s = 0; s < nfa->size(); ++s) {
        for (std::int32_t m = nfa->first[s]; m >= 0; m = nfa->moves[static_cast<std::size_t>(m)].next) {
            const Nfa::Move& mv = nfa->moves[static_cast<std::size_t>(m)];
            back.add(mv.to, mv.set, static_cast<std::int32_t>(s));
        }
    }
    back.start = nfa->accept;
    back.accept = nfa->start;
    std::unique_ptr<MatchFilter> f(new MatchFilter(std::move(back)));
    // A looser pattern that matches the empty string matches everywhere.
    if (std::binary_search(f->start_set_.begin(), f->start_set_.end(), f->nfa_.accept)) return nullptr;
    return f;
}

MatchFilter::MatchFilter(Nfa nfa) : nfa_(std::move(nfa)) {
    // Bytes that every set takes alike share a class.
    std::array<std::uint16_t, 256> cls{};
    std::size_t classes = 1;
    for (const Bytes& set : nfa_.sets) {
        std::vector<std::int32_t> split(classes * 2, -1);
        std::size_t next = 0;
        for (std::size_t b = 0; b < 256; ++b) {
            std::int32_t& slot = split[cls[b] * 2 + (set[b] ? 1 : 0)];
            if (slot < 0) slot = static_cast<std::int32_t>(next++);
            cls[b] = static_cast<std::uint16_t>(slot);
        }
        classes = next;
    }
    classes_ = classes;
    sample_.assign(classes_, 0);
    for (std::size_t b = 256; b-- > 0;) {
        class_of_[b] = static_cast<std::uint8_t>(cls[b]);
        sample_[cls[b]] = static_cast<std::uint8_t>(b);
    }
    seen_.assign(nfa_.size(), 0);
    start_set_ = {nfa_.start};
    close(start_set_);
    std::vector<std::int32_t> first = start_set_;
    (void)state_of(std::move(first));
}

MatchFilter::~MatchFilter() {
    for (auto& c : chunks_) delete[] c.load(std::memory_order_acquire);
}

std::size_t MatchFilter::memory() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::size_t bytes = sizeof(*this) + nfa_.first.capacity() * 4 +
                        nfa_.moves.capacity() * sizeof(Nfa::Move) + nfa_.sets.size() * 32 +
                        seen_.capacity() * 4 + start_set_.capacity() * 4;
    for (const auto* s : sets_) bytes += s->capacity() * 4 + 64;
    const std::size_t chunks = (count_.load() + kChunk - 1) / kChunk;
    return bytes + chunks * kChunk * classes_ * sizeof(Row);
}

void MatchFilter::close(std::vector<std::int32_t>& set) const {
    if (++mark_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        mark_ = 1;
    }
    std::vector<std::int32_t> stack = std::move(set);
    set.clear();
    while (!stack.empty()) {
        const std::int32_t s = stack.back();
        stack.pop_back();
        if (seen_[s] == mark_) continue;
        seen_[s] = mark_;
        set.push_back(s);
        for (std::int32_t m = nfa_.first[static_cast<std::size_t>(s)]; m >= 0;
             m = nfa_.moves[static_cast<std::size_t>(m)].next) {
            const Nfa::Move& mv = nfa_.moves[static_cast<std::size_t>(m)];
            if (mv.set == Nfa::kNothing) stack.push_back(mv.to);
        }
    }
    std::sort(set.begin(), set.end());
}

std::int32_t MatchFilter::state_of(std::vector<std::int32_t>&& set) const {
    const std::int32_t accepts = std::binary_search(set.begin(), set.end(), nfa_.accept) ? 1 : 0;
    if (const auto it = ids_.find(set); it != ids_.end()) return it->second << 1 | accepts;
    const std::size_t id = count_.load(std::memory_order_relaxed);
    if (id >= kMaxStates || kept_ + set.size() > kMaxKept) return kFull;
    kept_ += set.size();
    if (id % kChunk == 0) {
        Row* rows = new Row[kChunk * classes_];
        for (std::size_t k = 0; k < kChunk * classes_; ++k)
            rows[k].store(kUnknown, std::memory_order_relaxed);
        chunks_[id / kChunk].store(rows, std::memory_order_release);
    }
    sets_.push_back(&ids_.emplace(std::move(set), static_cast<std::int32_t>(id)).first->first);
    count_.store(id + 1, std::memory_order_release);
    return static_cast<std::int32_t>(id) << 1 | accepts;
}

std::int32_t MatchFilter::step(std::int32_t state, std::size_t cls) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    Row& slot = row(state)[cls];
    if (const std::int32_t known = slot.load(std::memory_order_acquire); known != kUnknown) return known;
    const unsigned char b = sample_[cls];
    // Building is bounded too: past its budget the filter no longer answers.
    if (work_ > kMaxWork) {
        slot.store(kFull, std::memory_order_release);
        return kFull;
    }
    // A match may also end before the byte.
    std::vector<std::int32_t> next = start_set_;
    for (std::int32_t s : *sets_[static_cast<std::size_t>(state)]) {
        for (std::int32_t m = nfa_.first[static_cast<std::size_t>(s)]; m >= 0;
             m = nfa_.moves[static_cast<std::size_t>(m)].next) {
            const Nfa::Move& mv = nfa_.moves[static_cast<std::size_t>(m)];
            if (mv.set != Nfa::kNothing && nfa_.sets[mv.set][b]) next.push_back(mv.to);
        }
    }
    close(next);
    work_ += sets_[static_cast<std::size_t>(state)]->size() + next.size();
    const std::int32_t to = state_of(std::move(next));
    slot.store(to, std::memory_order_release);
    return to;
}

bool MatchFilter::starts(std::string_view text, std::size_t from, std::vector<std::uint32_t>& out) const {
    out.clear();
    std::int32_t state = 0;
    const Row* r = row(state);
    for (std::size_t i = text.size(); i-- > from;) {
        const auto b = static_cast<unsigned char>(text[i]);
        const std::size_t cls = class_of_[b];
        std::int32_t next = r[cls].load(std::memory_order_acquire);
        if (next == kUnknown) next = step(state, cls);
        if (next < 0) return false;
        // Matches start where characters do.
        if ((next & 1) && (b & 0xC0) != 0x80) out.push_back(static_cast<std::uint32_t>(i));
        state = next >> 1;
        r = row(state);
    }
    std::reverse(out.begin(), out.end());
    return true;
}

}  // namespace platform_highlight::detail
