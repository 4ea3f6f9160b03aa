#pragma once
// Regex: a compiled regular expression of the language (type `regex`),
// carried in values as a Dynamic. The compiled program is shared by every
// copy and may be used from several threads at once; the engine behind it
// matches in linear time and reports byte offsets.
//
// Also the match record of plain-string searches, which the string methods
// build with the same keys as for a regex match.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::foundations::native {
struct NativeFuncRecord;
}

namespace morla_library::foundations::str {

// The engine's compiled program (defined where the engine is included).
struct RegexProgram;

// What every copy of one regex shares.
class RegexData final : public morla_utils::RefCounted {
public:
    RegexData(Str source, RegexProgram* program, std::size_t groups) noexcept
        : source(std::move(source)), program(program), groups(groups) {}
    ~RegexData();
    RegexData(const RegexData&) = delete;
    RegexData& operator=(const RegexData&) = delete;

    Str source;
    RegexProgram* program;
    std::size_t groups;  // capture groups, the whole match not counted
};

// One match: groups[0] is the whole match, then one entry per capture group
// (none for a group that took no part).
struct RegexMatch {
    struct Range {
        std::size_t start = 0;
        std::size_t end = 0;
        friend bool operator==(const Range&, const Range&) = default;
    };
    std::vector<std::optional<Range>> groups;

    std::size_t start() const noexcept { return groups[0]->start; }
    std::size_t end() const noexcept { return groups[0]->end; }
};

class Regex {
public:
    // Compiles the pattern; the error is the engine's description.
    static diag::StrResult<Regex> compile(std::string_view pattern);

    // The pattern as written.
    const Str& source() const noexcept { return data_->source; }
    std::size_t capture_count() const noexcept { return data_->groups; }

    // Whether the expression matches somewhere in the text.
    bool is_match(std::string_view text) const;
    // The leftmost match that starts at or after byte `from` (the text before
    // it still counts for anchors and word boundaries).
    std::optional<RegexMatch> find_at(std::string_view text, std::size_t from = 0) const;

    // Regexes are equal when their patterns are.
    friend bool operator==(const Regex& a, const Regex& b) noexcept {
        return a.data_.ptr_eq(b.data_) || a.source().view() == b.source().view();
    }
    void hash_into(morla_utils::Hasher& h) const { h.write_str(source().view()); }

private:
    explicit Regex(morla_utils::Arc<RegexData> data) noexcept : data_(std::move(data)) {}
    morla_utils::Arc<RegexData> data_;
};

// `regex("...")`.
Str regex_repr(const Regex& regex);

// A regex value: the regex itself; anything else (also any other dynamic
// value, and strings) fails with the cast error naming regex.
diag::HintedResult<Regex> regex_from_value(Value value);

// The native `regex` (`Regex::construct`), the type's constructor.
const native::NativeFuncRecord* regex_constructor_record();

// The match record of a plain-string match at byte `start`: `start`, `end`
// (start plus the text's byte length), `text` and an empty `captures`, in
// that order.
dict::Dict string_match_to_dict(std::size_t start, std::string_view text);

}  // namespace morla_library::foundations::str

namespace morla_library::foundations::dynamic {
template <>
struct DynamicTraits<str::Regex> {
    static constexpr std::string_view kTypeName = "morla_library::foundations::str::Regex";
    static const ty::TypeRecord& type();
    static Str repr(const str::Regex& r) { return str::regex_repr(r); }
};
}  // namespace morla_library::foundations::dynamic
