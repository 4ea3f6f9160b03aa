// The pattern methods of strings: search, test, extract, split and trim;
// the walk over matches and the pattern casts.
#include "morla_library/foundations/str/str_patterns.hpp"

#include <string>

#include <string.h>  // memmem: linear-time substring search

#include "morla_library/foundations/collections/array.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/foundations/str/str.hpp"
#include "morla_library/foundations/str/str_unicode.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "str_search.hpp"

namespace morla_library::foundations::str {

namespace search {

// The result counts from the start of `hay`, not from `from`, so callers can use it as an offset
// without adding anything.
std::optional<std::size_t> find_bytes(std::string_view hay, std::string_view needle,
                                      std::size_t from) noexcept {
    // `from == hay.size()` is allowed and leaves an empty rest. Past that, the subtraction further
    // down would wrap around, so this test has to come first.
    if (from > hay.size()) return std::nullopt;
    // An empty needle is found at `from` itself, whether or not that is a character boundary;
    // `MatchIter` therefore steps through empty needles on its own.
    if (needle.empty()) return from;
    if (needle.size() > hay.size() - from) return std::nullopt;
    const void* at = ::memmem(hay.data() + from, hay.size() - from, needle.data(), needle.size());
    if (!at) return std::nullopt;
    return static_cast<std::size_t>(static_cast<const char*>(at) - hay.data());
}

// Keeps a view of the text and a pointer into `pattern`, not copies, so both must outlive the
// iterator. Exactly one of `needle_` and `regex_` is set here, and `next` picks its branch by
// that.
MatchIter::MatchIter(std::string_view haystack, const StrPattern& pattern) noexcept : hay_(haystack) {
    if (const Str* s = std::get_if<Str>(&pattern)) {
        needle_ = s;
    } else {
        regex_ = &std::get<Regex>(pattern);
    }
}

// After a false return the iterator stays finished, and `start_` and `end_` still hold the
// previous match.
bool MatchIter::next() {
    if (done_) return false;
    if (needle_) {
        if (needle_->empty()) {
            // Every character boundary, the end included.
            if (pos_ > hay_.size()) return done_ = true, false;
            start_ = end_ = pos_;
            // The value one past the size marks that the end has been reported. For "aé" (3 bytes)
            // the matches lie at 0, 1 and 3; then `pos_` is 4 and the next call stops.
            pos_ = pos_ < hay_.size() ? pos_ + unicode::char_len(hay_, pos_) : hay_.size() + 1;
            return true;
        }
        std::optional<std::size_t> at = find_bytes(hay_, needle_->view(), pos_);
        if (!at) return done_ = true, false;
        start_ = *at;
        // Searching on from the end of the match keeps matches from overlapping: "aa" is found in
        // "aaa" once, at 0.
        end_ = pos_ = *at + needle_->size();
        return true;
    }
    while (true) {
        std::optional<RegexMatch> m = regex_->find_at(hay_, pos_);
        if (!m) return done_ = true, false;
        // `a*` on "ab" first matches [0, 1). The search from 1 gives an empty match at 1, which is
        // dropped here because the last match ended there; the search from 2 then gives the empty
        // match at 2.
        if (m->start() == m->end() && last_end_ == m->end()) {
            // An empty match right where the previous one ended: move on by
            // one character and search again.
            if (pos_ >= hay_.size()) return done_ = true, false;
            pos_ += unicode::char_len(hay_, pos_);
            continue;
        }
        start_ = m->start();
        end_ = pos_ = m->end();
        last_end_ = end_;
        // Moved last, since the lines above still read `m`. The stored groups serve `match_dict`
        // until the next successful step.
        regex_match_ = std::move(m);
        return true;
    }
}

// Meaningful only after `next` has returned true. `regex_match_` is filled by regex walks alone,
// so its presence tells the two kinds of dictionary apart.
Dict MatchIter::match_dict() const {
    if (regex_match_) return regex_match_to_dict(hay_, *regex_match_);
    return string_match_to_dict(start_, hay_.substr(start_, end_ - start_));
}

}  // namespace search

namespace {

using morla_utils::err;
using search::MatchIter;

// The bytes [from, to) as a string; the receiver itself when that is all.
Str substr(const Str& s, std::size_t from, std::size_t to) {
    // Needs `from <= to <= s.size()`; the difference taken below would wrap otherwise.
    if (from == 0 && to == s.size()) return s;
    return Str(s.view().substr(from, to - from));
}

char32_t char_at(std::string_view s, std::size_t i, std::size_t& len) noexcept {
    return morla_utils::utf8::decode(s, i, len);
}

// Beyond this length `ends-with` first asks whether any match ends at the
// end at all, before trying match after match.
constexpr std::size_t kEndsWithPrecheckFrom = 1024;

// Whether some match of the regex ends at the end of the text; true when the
// question cannot be asked.
bool some_match_ends_at_end(const Regex& re, std::string_view hay) {
    // The group makes the anchor apply to the whole source: without it, `a|b` would become
    // `a|b\z`, where only `b` is tied to the end.
    std::string anchored = "(?:";
    anchored += re.source().view();
    anchored += ")\\z";
    auto compiled = Regex::compile(anchored);
    // Answering true here only sends the caller on with its own search, which still decides the
    // result.
    if (compiled.is_err()) return true;
    return compiled.value().is_match(hay);
}

}  // namespace

// ---- casts --------------------------------------------------------------------

HintedResult<StrPattern> str_pattern_from_value(Value value) {
    if (value.is(ValueKind::Str) || value.is(ValueKind::Symbol)) {
        MORLA_TRY_ASSIGN(Str s, str_from_value(std::move(value)));
        return StrPattern(std::move(s));
    }
    // Other dynamic values fall through to the error. `value` is moved only in the branch above,
    // which returns, so the error can still describe it.
    if (value.is(ValueKind::Dyn)) {
        if (const Regex* r = value.as_dynamic().downcast<Regex>()) return StrPattern(*r);
    }
    return err(cast::expected_found_error(cast::accepted_types_of({&ty::kStrType, &ty::kRegexType}), value));
}

HintedResult<StrSide> trim_side_from_value(Value value) {
    const layout::Alignment* align = layout::alignment_of_value(value);
    if (!align) return err(cast::expected_found_type(ty::kAlignmentType, value));
    // The shape is tested before `x()` is dereferenced. Horizontal alignments other than start and
    // end drop out of this block and share the error for all remaining shapes.
    if (align->shape() == layout::Alignment::Shape::H) {
        if (*align->x() == layout::HAlignment::Start) return StrSide::Start;
        if (*align->x() == layout::HAlignment::End) return StrSide::End;
    }
    return err(diag::hinted_from_str("expected either `start` or `end`"));
}

HintedResult<Replacement> replacement_from_value(Value value) {
    if (value.is(ValueKind::Str) || value.is(ValueKind::Symbol)) {
        MORLA_TRY_ASSIGN(Str s, str_from_value(std::move(value)));
        return Replacement(std::move(s));
    }
    if (value.is(ValueKind::Func) || value.is(ValueKind::Type)) {
        MORLA_TRY_ASSIGN(Func f, func::func_from_value(std::move(value)));
        return Replacement(std::move(f));
    }
    return err(cast::expected_found_error(cast::accepted_types_of({&ty::kStrType, &ty::kFuncType}), value));
}

// ---- matches ------------------------------------------------------------------

Dict regex_match_to_dict(std::string_view text, const RegexMatch& m) {
    Array captures;
    // Group 0, the whole match, is left out of the captures. The match must have at least that
    // group, or this subtraction wraps.
    captures.reserve(m.groups.size() - 1);
    for (std::size_t g = 1; g < m.groups.size(); ++g) {
        const auto& range = m.groups[g];
        // A group that took no part becomes `none` instead of being skipped, so positions stay
        // tied to group numbers: `(a)|(b)` on "b" gives `none` and "b".
        captures.push_back(range ? Value::from_str(text.substr(range->start, range->end - range->start))
                                 : Value::none());
    }
    dict::DictMap map;
    map.reserve(4);
    map.insert(Str("start"), Value::from_int(static_cast<std::int64_t>(m.start())));
    map.insert(Str("end"), Value::from_int(static_cast<std::int64_t>(m.end())));
    map.insert(Str("text"), Value::from_str(text.substr(m.start(), m.end() - m.start())));
    map.insert(Str("captures"), Value::from_array(std::move(captures)));
    return Dict(std::move(map));
}

// ---- bodies -------------------------------------------------------------------

bool contains_impl(const Str& self, const StrPattern& pattern) {
    if (const Str* s = std::get_if<Str>(&pattern))
        return search::find_bytes(self.view(), s->view(), 0).has_value();
    return std::get<Regex>(pattern).is_match(self.view());
}

bool starts_with_impl(const Str& self, const StrPattern& pattern) {
    if (const Str* s = std::get_if<Str>(&pattern)) return self.view().starts_with(s->view());
    // The search finds the leftmost match, so looking at its start is enough; when the pattern
    // matches only later, the text up to there has been scanned for a false answer.
    std::optional<RegexMatch> m = std::get<Regex>(pattern).find_at(self.view(), 0);
    return m && m->start() == 0;
}

bool ends_with_impl(const Str& self, const StrPattern& pattern) {
    const std::string_view hay = self.view();
    if (const Str* s = std::get_if<Str>(&pattern)) return hay.ends_with(s->view());
    const Regex& re = std::get<Regex>(pattern);
    const std::size_t n = hay.size();
    bool prechecked = false;
    std::size_t p = 0;
    // Each round restarts one character after the start of the match, not after its end, so
    // overlapping candidates are seen. With `ab|bc` on "abc" the first match is [0, 2); the
    // restart at 1 finds [1, 3), which reaches the end. A `MatchIter` walk would resume at 2 and
    // miss it.
    while (true) {
        std::optional<RegexMatch> m = re.find_at(hay, p);
        if (!m) return false;
        if (m->end() == n) return true;
        if (m->start() >= n) return false;
        // Restarting after every match start costs a search each; on a long
        // text, first make sure that a match can end at the end at all.
        if (!prechecked && n >= kEndsWithPrecheckFrom) {
            // Asked once at most. A no is final; a yes only lets the loop go on, because the match
            // found from a given start may stop short of the end.
            prechecked = true;
            if (!some_match_ends_at_end(re, hay)) return false;
        }
        p = m->start() + unicode::char_len(hay, m->start());
    }
}

std::optional<Str> find_impl(const Str& self, const StrPattern& pattern) {
    if (const Str* s = std::get_if<Str>(&pattern)) {
        // What was found equals the pattern byte for byte, so the pattern's own string is returned
        // instead of a new slice.
        if (search::find_bytes(self.view(), s->view(), 0)) return *s;
        return std::nullopt;
    }
    std::optional<RegexMatch> m = std::get<Regex>(pattern).find_at(self.view(), 0);
    if (!m) return std::nullopt;
    return substr(self, m->start(), m->end());
}

// The position is a byte offset: "b" in "éb" is at 2, not 1.
std::optional<std::size_t> position_impl(const Str& self, const StrPattern& pattern) {
    if (const Str* s = std::get_if<Str>(&pattern)) return search::find_bytes(self.view(), s->view(), 0);
    std::optional<RegexMatch> m = std::get<Regex>(pattern).find_at(self.view(), 0);
    if (!m) return std::nullopt;
    return m->start();
}

std::optional<Dict> match_impl(const Str& self, const StrPattern& pattern) {
    MatchIter it(self.view(), pattern);
    if (!it.next()) return std::nullopt;
    return it.match_dict();
}

// An empty string pattern gives one entry per character boundary, so "ab" yields three.
Array matches_impl(const Str& self, const StrPattern& pattern) {
    Array out;
    MatchIter it(self.view(), pattern);
    while (it.next()) out.push_back(Value::from_dict(it.match_dict()));
    return out;
}

Array split_impl(const Str& self, const std::optional<StrPattern>& pattern) {
    const std::string_view s = self.view();
    Array out;
    if (!pattern) {
        // Runs of non-white-space; no empty parts.
        std::optional<std::size_t> piece;
        // `piece` holds the start of the current run of non-white-space and is unset between runs.
        // "a  b " gives "a" and "b", whereas splitting at the pattern " " gives "a", "", "b" and
        // "".
        for (std::size_t i = 0; i < s.size();) {
            std::size_t len = 0;
            const bool white = unicode::is_white_space(char_at(s, i, len));
            if (white && piece) {
                out.push_back(Value::from_str(substr(self, *piece, i)));
                piece.reset();
            } else if (!white && !piece) {
                piece = i;
            }
            i += len;
        }
        // A run that touches the end of the text meets no white space to close it, so it is added
        // here.
        if (piece) out.push_back(Value::from_str(substr(self, *piece, s.size())));
        return out;
    }
    MatchIter it(s, *pattern);
    std::size_t from = 0;
    while (it.next()) {
        out.push_back(Value::from_str(substr(self, from, it.start())));
        from = it.end();
    }
    // Added without a condition, so there is always one part more than there are matches: no match
    // gives the whole string, and an empty pattern on "ab" gives "", "a", "b" and "".
    out.push_back(Value::from_str(substr(self, from, s.size())));
    return out;
}

Str trim_impl(const Str& self, const std::optional<StrPattern>& pattern, std::optional<StrSide> side,
              bool repeat) {
    const std::string_view s = self.view();
    // With no side given both comparisons hold, so both ends are trimmed.
    const bool trim_start = side != StrSide::End;
    const bool trim_end = side != StrSide::Start;
    std::size_t from = 0;
    std::size_t to = s.size();

    // `repeat` plays no part here: white space is removed as a whole run.
    if (!pattern) {
        if (trim_start) {
            while (from < to) {
                std::size_t len = 0;
                if (!unicode::is_white_space(char_at(s, from, len))) break;
                from += len;
            }
        }
        if (trim_end) {
            while (to > from) {
                const std::size_t prev = morla_utils::utf8::prev_boundary(s, to);
                std::size_t len = 0;
                if (!unicode::is_white_space(char_at(s, prev, len))) break;
                to = prev;
            }
        }
        return substr(self, from, to);
    }

    if (const Str* t = std::get_if<Str>(&*pattern)) {
        const std::string_view needle = t->view();
        // An empty needle fits at every position without moving `from`, so the repeated loop below
        // would never end.
        if (needle.empty()) return self;
        if (trim_start) {
            while (s.substr(from).starts_with(needle)) {
                from += needle.size();
                if (!repeat) break;
            }
        }
        if (trim_end) {
            // The length test keeps the end from cutting into what the start has already removed:
            // trimming "aa" from "aaa" leaves "a".
            while (to - from >= needle.size() && s.substr(to - needle.size(), needle.size()) == needle) {
                to -= needle.size();
                if (!repeat) break;
            }
        }
        return substr(self, from, to);
    }

    // A regex: one walk over all matches.
    MatchIter it(s, *pattern);
    bool counting = trim_start;  // still in the run of matches from offset 0
    std::size_t start_cut = 0;
    bool any = false;
    std::size_t last_start = 0;
    std::size_t last_end = 0;
    std::size_t run_start = 0;  // start of the run of adjacent matches that ends with the last one
    bool first = true;
    // With `\d` on "12ab34" the matches are [0, 1), [1, 2), [4, 5) and [5, 6). Repeated,
    // `start_cut` reaches 2 and `run_start` ends at 4, leaving "ab"; not repeated, the cuts are 1
    // and 5, leaving "2ab3".
    while (it.next()) {
        // Must be worked out before `last_end` is overwritten at the bottom of the loop.
        const bool adjacent = any && it.start() == last_end;
        if (counting) {
            if ((first && it.start() == 0) || (!first && repeat && it.start() == start_cut)) {
                start_cut = it.end();
            } else {
                // Once a match fails to continue the run, later ones can no longer move the start
                // cut, even if they touch each other.
                counting = false;
            }
        }
        if (!adjacent) run_start = it.start();
        any = true;
        first = false;
        last_start = it.start();
        last_end = it.end();
    }
    std::size_t end_cut = s.size();
    if (trim_end && any && last_end == s.size()) end_cut = repeat ? run_start : last_start;
    from = start_cut;
    // When one match covers everything, as `\d+` does on "123", the start cut is 3 and the end cut
    // 0; taking the larger gives an empty string instead of a reversed range.
    to = std::max(from, end_cut);
    return substr(self, from, to);
}

}  // namespace morla_library::foundations::str
