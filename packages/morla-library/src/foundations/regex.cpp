// Regex values over RE2, and the match records of plain-string searches.
#include "morla_library/foundations/regex.hpp"

#include <limits>
#include <memory>
#include <string>

#include <re2/re2.h>

#include "morla_library/foundations/args.hpp"
#include "morla_library/foundations/cast.hpp"
#include "morla_library/foundations/native.hpp"
#include "morla_library/foundations/repr.hpp"
#include "morla_library/foundations/ty.hpp"

namespace morla_library::foundations::str {

// An RE2 object can be neither copied nor moved, so it is built in place inside this
// heap-allocated holder, which RegexData owns through a plain pointer.
struct RegexProgram {
    explicit RegexProgram(std::string_view pattern, const re2::RE2::Options& options)
        : re(re2::StringPiece(pattern.data(), pattern.size()), options) {}
    re2::RE2 re;
};

namespace {

using morla_utils::err;

// Saturates at the largest signed value, so a huge offset never turns negative.
std::int64_t to_i64(std::size_t n) noexcept {
    return n > static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(n);
}

}  // namespace

// The delete must stand where RegexProgram is a complete type, or RE2's destructor would not run.
RegexData::~RegexData() { delete program; }

diag::StrResult<Regex> Regex::compile(std::string_view pattern) {
    re2::RE2::Options options;
    // RE2 would otherwise also log a bad pattern; here the message goes back to the caller as the
    // error.
    options.set_log_errors(false);
    // Room for the automaton's states, taken only as they are built: with
    // the default budget a counted class over mixed scripts (the long-token
    // rule on random text) ran out of it and fell back to a search twenty
    // times slower.
    options.set_max_mem(int64_t{64} << 20);
    auto program = std::make_unique<RegexProgram>(pattern, options);
    if (!program->re.ok()) return err(Str(program->re.error()));
    // The whole match is not counted, so "(a)(b)" gives 2. RE2 reports a negative count for a
    // pattern it could not compile, hence the clamp below.
    const int groups = program->re.NumberOfCapturingGroups();
    Str source(pattern);
    auto data = morla_utils::make_arc<RegexData>(std::move(source), program.get(),
                                                 static_cast<std::size_t>(groups < 0 ? 0 : groups));
    // Ownership is given up only once the RegexData exists. Releasing earlier would leak the
    // program if the allocation threw, and not releasing would delete it twice.
    program.release();
    return Regex(std::move(data));
}

// The pattern may match anywhere in the text; it need not cover all of it.
bool Regex::is_match(std::string_view text) const {
    return re2::RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), data_->program->re);
}

// The whole text is passed along with from, instead of a shortened view, so that anchors and word
// boundaries still see what comes before the starting point. The resulting ranges are byte offsets
// from the start of text, not from from.
std::optional<RegexMatch> Regex::find_at(std::string_view text, std::size_t from) const {
    // A from equal to the size is let through, since an empty match at the very end is possible.
    if (from > text.size()) return std::nullopt;
    // Slot 0 holds the whole match and the capture groups follow from 1.
    const std::size_t n = data_->groups + 1;
    std::vector<re2::StringPiece> pieces(n);
    const re2::StringPiece whole(text.data(), text.size());
    if (!data_->program->re.Match(whole, from, text.size(), re2::RE2::UNANCHORED, pieces.data(),
                                  static_cast<int>(n))) {
        return std::nullopt;
    }
    RegexMatch out;
    out.groups.reserve(n);
    for (const re2::StringPiece& p : pieces) {
        // A null pointer marks a group that took no part. Matching "(a)|(b)" against "b" gives the
        // range 0 to 1, then an empty slot, then 0 to 1; the empty slot keeps the later group
        // numbers right.
        if (p.data() == nullptr) {
            out.groups.emplace_back();
            continue;
        }
        const std::size_t start = static_cast<std::size_t>(p.data() - text.data());
        out.groups.push_back(RegexMatch::Range{start, start + p.size()});
    }
    return out;
}

Str regex_repr(const Regex& regex) {
    std::string out = "regex(";
    out += repr::string_repr(regex.source().view());
    out += ')';
    return Str(out);
}

// A plain string is refused here and not compiled as a pattern.
diag::HintedResult<Regex> regex_from_value(Value value) {
    if (value.is(ValueKind::Dyn)) {
        if (const Regex* r = value.as_dynamic().downcast<Regex>()) return *r;
    }
    return err(cast::expected_found_type(ty::kRegexType, value));
}

namespace {

// The constructor: the pattern compiled, or the engine's message at the
// span of the pattern string.
diag::SourceResult<Value> construct(engine::Engine&, const context::Context&, args::Args& args) {
    MORLA_TRY_ASSIGN(args::Spanned<Str> pattern,
                     args::expect_positional<args::WithSpan<args::StrCast>>(args, "regex"));
    // Leftover arguments fail the call before the pattern is compiled.
    MORLA_TRY(args.finish());
    diag::StrResult<Regex> regex = Regex::compile(pattern.v.view());
    if (regex.is_err()) return err(diag::error_at_span_list(pattern.span, std::move(regex).error()));
    return Value::from_dynamic(dynamic::Dynamic::make(std::move(regex).value()));
}

std::vector<native::ParamInfo> construct_params() {
    return {native::param_positional(
        "regex", args::StrCast::input(),
        "The regular expression as a string. Both string escapes and regular-expression escapes begin "
        "with a backslash, so a backslash meant for the regular expression is written twice.",
        "Regex::construct::regex")};
}

cast::AcceptedTypes returns_regex() { return cast::AcceptedTypes::of_type(ty::kRegexType); }

const native::NativeFuncRecord kConstruct = {
    .call = &construct,
    .name = "regex",
    .title = "Construct",
    .docs = "Creates a regular expression from a string.",
    .source_path = "foundations/str",
    .qualified_name = "Regex::construct",
    .params = &construct_params,
    .returns = &returns_regex,
};

}  // namespace

const native::NativeFuncRecord* regex_constructor_record() { return &kConstruct; }

// Offsets count bytes and the end is exclusive: "na" found at 2 gives start 2 and end 4. A plain
// string has no groups, so captures is an empty array.
dict::Dict string_match_to_dict(std::size_t start, std::string_view text) {
    dict::DictMap map;
    map.reserve(4);
    map.insert(Str("start"), Value::from_int(to_i64(start)));
    map.insert(Str("end"), Value::from_int(to_i64(start + text.size())));
    map.insert(Str("text"), Value::from_str(text));
    map.insert(Str("captures"), Value::from_array(Array()));
    return dict::Dict(std::move(map));
}

}  // namespace morla_library::foundations::str

namespace morla_library::foundations::dynamic {
const ty::TypeRecord& DynamicTraits<str::Regex>::type() { return ty::kRegexType; }
}  // namespace morla_library::foundations::dynamic
