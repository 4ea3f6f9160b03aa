// Oniguruma behind lazily compiled, shared patterns and bounded searches.
#include "regex.hpp"

#include <mutex>

#include <oniguruma.h>

#include "alternations.hpp"
#include "literals.hpp"
#include "match_filter.hpp"
#include "morla_utils/panic.hpp"

namespace platform_highlight::detail {

namespace {

regex_t* onig(const CompiledRegex* r) noexcept {
    return reinterpret_cast<regex_t*>(const_cast<CompiledRegex*>(r));
}
OnigRegion* onig(RegionData* r) noexcept { return reinterpret_cast<OnigRegion*>(r); }
OnigMatchParam* onig(MatchParams* p) noexcept { return reinterpret_cast<OnigMatchParam*>(p); }

// Effort bounds: backtracking steps at one start position and over one
// whole search, and the nesting a pattern may have.
constexpr unsigned long kRetriesInMatch = 1'000'000;
constexpr unsigned long kRetriesInSearch = 4'000'000;
constexpr unsigned int kParseDepth = 512;
constexpr unsigned int kMatchStack = 4'000'000;

// Ruby's syntax, with look-behind of alternatives of different lengths
// ("(?<!super|self)"), which grammars rely on.
OnigSyntaxType g_syntax;

void init_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        OnigEncoding encodings[] = {ONIG_ENCODING_UTF8};
        onig_initialize(encodings, 1);
        onig_set_parse_depth_limit(kParseDepth);
        onig_copy_syntax(&g_syntax, ONIG_SYNTAX_RUBY);
        onig_set_syntax_behavior(&g_syntax,
                                 onig_get_syntax_behavior(&g_syntax) | ONIG_SYN_VARIABLE_LEN_LOOK_BEHIND);
    });
}

SearchOutcome outcome(int r) noexcept {
    if (r >= 0) return SearchOutcome::Found;
    return r == ONIG_MISMATCH ? SearchOutcome::NotFound : SearchOutcome::Limit;
}

// Whether the text at `i` (just after a backslash) starts a group
// reference \1 to \9 that is not part of a longer number.
bool is_group_digit(char c) noexcept { return c >= '1' && c <= '9'; }

// Walks `pattern` outside character classes, calling `on_ref(start, group)`
// for each \1 to \9 and `on_g(start)` for each \G.
template <class Ref, class G>
void scan_escapes(std::string_view pattern, Ref on_ref, G on_g) {
    int class_depth = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\') {
            if (i + 1 >= pattern.size()) break;
            const char n = pattern[i + 1];
            if (class_depth == 0) {
                if (is_group_digit(n)) on_ref(i, n - '0');
                if (n == 'G') on_g(i);
            }
            ++i;
        } else if (c == '[') {
            ++class_depth;
        } else if (c == ']' && class_depth > 0) {
            --class_depth;
        }
    }
}

// A class of the bytes in `set`; every character past ASCII when any byte
// past ASCII is in it.
std::string class_of(const std::bitset<256>& set) {
    std::string out = "[";
    static const char kHex[] = "0123456789ABCDEF";
    for (std::size_t b = 0; b < 0x80; ++b) {
        if (!set[b]) continue;
        out += "\\x{";
        out += kHex[b >> 4];
        out += kHex[b & 15];
        out += '}';
    }
    for (std::size_t b = 0x80; b < 0x100; ++b) {
        if (set[b]) {
            out += "\\x{80}-\\x{10FFFF}";
            break;
        }
    }
    return out + "]";
}

// A look-ahead that holds at least where `starts` says a match may start:
// with it, the engine's own scan passes over the other places without trying
// the pattern there.
std::string starts_guard(const MatchStarts& starts) {
    std::string out = "(?=";
    if (starts.bytes.any()) out += class_of(starts.bytes);
    if (starts.after_gap.any()) {
        if (starts.bytes.any()) out += '|';
        out += "(?<![0-9A-Z_a-z])" + class_of(starts.after_gap);
    }
    return out + ")";
}

// Whether the guard pays: the engine finds the places where most patterns
// may start by itself, and a guard only adds a test at each. It cannot for
// patterns that open with alternatives that may take nothing, as the C and
// C++ patterns do that begin with a gap of comments or spaces; those may
// start at a space and at few other bytes without a word before. Patterns
// anchored at a line's start, or opening with spaces that may give some
// back (which the engine sees through, unlike possessive ones), are left
// as they are.
bool worth_guarding(const MatchStarts& starts, std::string_view source) {
    std::size_t ascii = 0;
    for (std::size_t b = 0; b < 0x80; ++b) ascii += starts.bytes[b];
    const bool giving_spaces =
        source.starts_with("\\s") && !source.starts_with("\\s*+") && !source.starts_with("\\s++");
    return starts.bytes[' '] && ascii <= 40 && !source.starts_with('^') && !giving_spaces;
}

}  // namespace

Regex::Regex(std::string source, bool fold_words)
    : source_(std::move(source)),
      fold_words_(fold_words),
      anchored_(false) {
    scan_escapes(
        source_, [](std::size_t, int) {}, [&](std::size_t) { anchored_ = true; });
}

const Regex::Facts& Regex::make_facts() const {
    auto made = std::make_unique<Facts>(Facts{detail::plain_text(source_), single_class(source_),
                                              required_literals(source_), match_starts(source_)});
    const Facts* expected = nullptr;
    // Another thread may have made them meanwhile: keep one.
    if (!facts_.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel)) return *expected;
    return *made.release();
}

Regex::~Regex() {
    delete facts_.load(std::memory_order_acquire);
    if (CompiledRegex* r = compiled_.load(std::memory_order_acquire)) onig_free(onig(r));
    delete unanchored_.load(std::memory_order_acquire);
    delete filter_.load(std::memory_order_acquire);
}

const MatchFilter* Regex::filter() const {
    if (const MatchFilter* f = filter_.load(std::memory_order_acquire)) return f;
    if (unfiltered_.load(std::memory_order_relaxed)) return nullptr;
    std::unique_ptr<MatchFilter> made = MatchFilter::of(source_);
    if (!made) {
        unfiltered_.store(true, std::memory_order_relaxed);
        return nullptr;
    }
    MatchFilter* expected = nullptr;
    // Another thread may have made it meanwhile: keep one.
    if (!filter_.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel)) return expected;
    return made.release();
}

const Regex& Regex::without_start_anchor() const {
    if (!anchored_) return *this;
    if (const Regex* r = unanchored_.load(std::memory_order_acquire)) return *r;
    std::string source;
    std::size_t copied = 0;
    scan_escapes(
        source_, [](std::size_t, int) {},
        [&](std::size_t at) {
            source.append(source_, copied, at - copied);
            source += "(?!)";
            copied = at + 2;
        });
    source.append(source_, copied);
    const Regex* made = new Regex(std::move(source), fold_words_);
    const Regex* expected = nullptr;
    // Another thread may have made it meanwhile: keep one.
    if (!unanchored_.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
        delete made;
        return *expected;
    }
    return *made;
}

const CompiledRegex* Regex::get() const {
    const CompiledRegex* r = compiled_.load(std::memory_order_acquire);
    if (r || invalid_.load(std::memory_order_relaxed)) return r;
    (void)check();
    return compiled_.load(std::memory_order_acquire);
}

std::optional<std::string> Regex::check() const {
    if (compiled_.load(std::memory_order_acquire)) return std::nullopt;
    init_once();
    regex_t* r = nullptr;
    OnigErrorInfo info;
    auto compile = [&](const std::string& source) {
        const auto* p = reinterpret_cast<const OnigUChar*>(source.data());
        return onig_new(&r, p, p + source.size(), ONIG_OPTION_CAPTURE_GROUP, ONIG_ENCODING_UTF8, &g_syntax,
                        &info);
    };
    // The same pattern, cheaper to run; what is wrong with it is told of the
    // pattern as written.
    const std::optional<std::string> folded =
        fold_words_ ? fold_word_alternations(source_) : std::optional<std::string>();
    const std::string& body = folded ? *folded : source_;
    int code = ONIG_NORMAL + 1;
    const std::optional<MatchStarts>& starts = facts().starts;
    if (fold_words_ && starts && !anchored_ && worth_guarding(*starts, source_))
        code = compile(starts_guard(*starts) + "(?:" + body + ")");
    if (code != ONIG_NORMAL) code = compile(body);
    if (code != ONIG_NORMAL && folded) code = compile(source_);
    if (code != ONIG_NORMAL) {
        invalid_.store(true, std::memory_order_relaxed);
        OnigUChar buf[ONIG_MAX_ERROR_MESSAGE_LEN];
        const int n = onig_error_code_to_str(buf, code, &info);
        return std::string(reinterpret_cast<const char*>(buf), n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    CompiledRegex* expected = nullptr;
    // Another thread may have compiled it meanwhile: keep one.
    if (!compiled_.compare_exchange_strong(expected, reinterpret_cast<CompiledRegex*>(r),
                                           std::memory_order_acq_rel))
        onig_free(r);
    return std::nullopt;
}

Region::Region() : r_(reinterpret_cast<RegionData*>(onig_region_new())) {
    if (!r_) morla_utils::panic("out of memory for a match region");
}

Region::~Region() { onig_region_free(onig(r_), 1); }

int Region::groups() const noexcept { return onig(r_)->num_regs; }
void Region::set_whole(int begin, int end) {
    if (onig_region_resize(onig(r_), 1) != ONIG_NORMAL)
        morla_utils::panic("out of memory for a match region");
    onig_region_set(onig(r_), 0, begin, end);
}
int Region::begin(int i) const noexcept { return onig(r_)->beg[i]; }
int Region::end(int i) const noexcept { return onig(r_)->end[i]; }

Searcher::Searcher() : param_(reinterpret_cast<MatchParams*>(onig_new_match_param())) {
    if (!param_) morla_utils::panic("out of memory for match parameters");
    OnigMatchParam* p = onig(param_);
    onig_initialize_match_param(p);
    onig_set_retry_limit_in_match_of_match_param(p, kRetriesInMatch);
    onig_set_retry_limit_in_search_of_match_param(p, kRetriesInSearch);
    onig_set_match_stack_limit_size_of_match_param(p, kMatchStack);
}

Searcher::~Searcher() { onig_free_match_param(onig(param_)); }

SearchOutcome Searcher::search(const CompiledRegex* re, std::string_view text, std::size_t start,
                               Region& region) const {
    const auto* s = reinterpret_cast<const OnigUChar*>(text.data());
    const OnigUChar* end = s + text.size();
    return outcome(onig_search_with_param(onig(re), s, end, s + start, end, onig(region.get()),
                                          ONIG_OPTION_NONE, onig(param_)));
}

SearchOutcome Searcher::match_at(const CompiledRegex* re, std::string_view text, std::size_t at,
                                 Region& region) const {
    const auto* s = reinterpret_cast<const OnigUChar*>(text.data());
    return outcome(onig_match_with_param(onig(re), s, s + text.size(), s + at, onig(region.get()),
                                         ONIG_OPTION_NONE, onig(param_)));
}

std::string regex_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        switch (c) {
            case '\\':
            case '^':
            case '$':
            case '.':
            case '|':
            case '?':
            case '*':
            case '+':
            case '(':
            case ')':
            case '[':
            case ']':
            case '{':
            case '}':
            case '-':
            case '#':
            case ' ':
                out += '\\';
                out += c;
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\v':
                out += "\\v";
                break;
            default:
                out += c;
        }
    }
    return out;
}

bool has_backreferences(std::string_view pattern) noexcept {
    bool any = false;
    scan_escapes(
        pattern, [&](std::size_t, int) { any = true; }, [](std::size_t) {});
    return any;
}

std::string substitute_backreferences(std::string_view pattern, std::span<const std::string> groups) {
    std::string out;
    out.reserve(pattern.size() + 16);
    std::size_t copied = 0;
    scan_escapes(
        pattern,
        [&](std::size_t at, int group) {
            out.append(pattern.substr(copied, at - copied));
            if (static_cast<std::size_t>(group) < groups.size()) out += regex_escape(groups[group]);
            copied = at + 2;
        },
        [](std::size_t) {});
    out.append(pattern.substr(copied));
    return out;
}

}  // namespace platform_highlight::detail
