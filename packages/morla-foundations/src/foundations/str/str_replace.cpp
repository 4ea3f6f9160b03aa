// `replace`: the walk over the matches and the step that puts a replacement
// in place of one match.
#include <string>

#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/str/str.hpp"
#include "morla_library/foundations/str/str_patterns.hpp"
#include "morla_library/foundations/str/str_unicode.hpp"
#include "morla_utils/panic.hpp"
#include "str_search.hpp"

namespace morla_library::foundations::str {

namespace {

using morla_utils::err;

diag::DiagnosticList too_large(Span span) {
    diag::HintedString e("cannot replace: the resulting string would be too large");
    e.push_hint(CompactStr("strings built by `replace` are limited to 1 GiB"));
    return diag::error_at_span_list_lib(span, std::move(e));
}

// Appends `text` unless the output would outgrow the size limit.
SourceResult<void> append_checked(ReplaceState& state, std::string_view text) {
    // Compares with the room left instead of adding sizes, so nothing can overflow. The
    // subtraction holds because the output grows only through this function and so never passes
    // the limit.
    if (text.size() > kMaxBuiltStrBytes - state.output.size()) return err(too_large(state.span));
    state.output.append(text);
    return morla_utils::ok;
}

// For a fixed replacement that could make the result too large, the exact
// size is counted first, so that the error comes before any allocation.
bool fits(std::string_view hay, const StrPattern& pattern, std::size_t replacement_len,
          std::optional<std::uint64_t> count) {
    // A text of n bytes has at most n + 1 matches, so a short enough replacement passes without a
    // walk. The kept text is not counted here; `append_checked` still watches the total.
    if (replacement_len == 0 || replacement_len <= kMaxBuiltStrBytes / (hay.size() + 1)) return true;
    std::uint64_t matches = 0;
    std::uint64_t removed = 0;
    search::MatchIter it(hay, pattern);
    // Stops by the same rule as the loop in `replace_impl`, so both see the same matches.
    while ((!count || matches < *count) && it.next()) {
        ++matches;
        removed += it.end() - it.start();
    }
    std::uint64_t added = 0;
    if (__builtin_mul_overflow(matches, std::uint64_t(replacement_len), &added)) return false;
    const std::uint64_t kept = hay.size() - removed;
    // Replacing "a" by "xy" in "banana" gives 3 matches, 6 bytes added and 3 kept, 9 in all. The
    // first comparison keeps the subtraction in the second from wrapping.
    return added <= kMaxBuiltStrBytes && kept <= kMaxBuiltStrBytes - added;
}

}  // namespace

SourceResult<void> replacement_step(ReplaceState& state, std::size_t start, std::size_t end, Dict match) {
    const std::string_view hay = state.haystack;
    // Steps must come from left to right without overlap. The end is compared with the size before
    // either offset is tested as a character boundary.
    if (start < state.last_end || end < start || end > hay.size() || !unicode::is_char_boundary(hay, start) ||
        !unicode::is_char_boundary(hay, end)) {
        morla_utils::panic("replace: match outside the string or out of order");
    }
    // Copies the untouched text since the previous match, then moves `last_end` on, so the next
    // step or the final tail starts after this match.
    MORLA_TRY(append_checked(state, hay.substr(state.last_end, start - state.last_end)));
    state.last_end = end;
    if (const Str* text = std::get_if<Str>(&state.replacement)) return append_checked(state, text->view());

    const Func& f = std::get<Func>(state.replacement);
    args::Args call(state.replacement_span);
    call.push(state.replacement_span, Value::from_dict(std::move(match)));
    MORLA_TRY_ASSIGN(Value result, f.call(state.engine, state.context, call));
    // The function's result must convert to a string; if it does not, the error points at the
    // replacement argument.
    HintedResult<Str> text = str_from_value(std::move(result));
    if (text.is_err())
        return err(diag::error_at_span_list_lib(state.replacement_span, std::move(text).error()));
    return append_checked(state, text.value().view());
}

SourceResult<Str> replace_impl(const Str& self, Engine& engine, const Context& context,
                               const StrPattern& pattern, const Replacement& replacement,
                               Span replacement_span, std::optional<std::uint64_t> count, Span span) {
    // Leaves before any search, so a replacement function is not called either.
    if (count && *count == 0) return self;
    const std::string_view hay = self.view();
    // Only fixed text can be measured ahead. The length of a function's result is known only after
    // the call, so there the limit is checked at each append.
    if (const Str* text = std::get_if<Str>(&replacement); text && !fits(hay, pattern, text->size(), count)) {
        return err(too_large(span));
    }
    ReplaceState state{
        .output = Str(),
        .haystack = hay,
        .last_end = 0,
        .replacement = replacement,
        .replacement_span = replacement_span,
        .engine = engine,
        .context = context,
        .span = span,
    };
    state.output.reserve(hay.size());
    // The match dictionary is built only for a function; fixed text never reads it and gets an
    // empty one.
    const bool wants_dict = std::holds_alternative<Func>(replacement);
    search::MatchIter it(hay, pattern);
    std::uint64_t done = 0;
    while ((!count || done < *count) && it.next()) {
        MORLA_TRY(replacement_step(state, it.start(), it.end(), wants_dict ? it.match_dict() : Dict()));
        ++done;
    }
    // Without a match the receiver is returned and the reserved buffer dropped.
    if (done == 0) return self;
    MORLA_TRY(append_checked(state, hay.substr(state.last_end)));
    // Short results are stored inline.
    if (state.output.size() <= CompactStr::kInlineCap && !state.output.is_inline()) {
        // Reserving for the whole input can leave a short result outside the inline storage;
        // building a new string from the view brings it back in.
        return Str(state.output.view());
    }
    return std::move(state.output);
}

}  // namespace morla_library::foundations::str
