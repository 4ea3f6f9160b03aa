// Regex values over RE2, and the match records of plain-string searches.
#include "morla_library/foundations/str/regex.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <re2/re2.h>

#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"

namespace morla_library::foundations::str {

namespace {

// The class itself, compiled alone, with the answers kept: shared by every
// run pattern over the same class (`[…]{30,}` and `[…]{1,}` compile it once).
class ClassMembers {
public:
    explicit ClassMembers(std::unique_ptr<re2::RE2> one) : one_(std::move(one)) {
        for (unsigned b = 0; b < 0x80; ++b) {
            const char c = static_cast<char>(b);
            ascii_[b] = test(std::string_view(&c, 1));
        }
    }
    ClassMembers(const ClassMembers&) = delete;
    ClassMembers& operator=(const ClassMembers&) = delete;
    ~ClassMembers() { delete answers_.load(std::memory_order_acquire); }

    int program_size() const { return one_->ProgramSize(); }

    // Whether the character at byte i is in the class; `len` its bytes. A
    // byte that starts no well-formed sequence counts alone, as the full
    // automaton would step over it; ill-formed sequences are not cached.
    bool member_at(std::string_view text, std::size_t i, std::size_t& len) const {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            len = 1;
            return ascii_[b];
        }
        std::size_t n = b >= 0xF0 && b < 0xF8 ? 4 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xC0 && b < 0xE0 ? 2 : 1;
        if (i + n > text.size()) n = 1;
        std::uint32_t cp = n == 4 ? b & 0x07u : n == 3 ? b & 0x0Fu : b & 0x1Fu;
        for (std::size_t k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) {
                n = 1;
                break;
            }
            cp = (cp << 6) | (c & 0x3Fu);
        }
        len = n;
        const bool well_formed = (n == 2 && cp >= 0x80) ||
                                 (n == 3 && cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) ||
                                 (n == 4 && cp >= 0x10000 && cp <= 0x10FFFF);
        if (!well_formed) return test(text.substr(i, n));
        if (cp <= 0xFFFF) {
            std::atomic<std::uint8_t>& known = answers().bmp[cp];
            const std::uint8_t seen = known.load(std::memory_order_relaxed);
            if (seen != 0) return seen == 2;
            const bool in = test(text.substr(i, n));
            known.store(in ? 2 : 1, std::memory_order_relaxed);
            return in;
        }
        std::atomic<std::uint32_t>& slot = answers().astral[(cp ^ (cp >> 10)) % kAstralSlots];
        const std::uint32_t seen = slot.load(std::memory_order_relaxed);
        if (seen != 0 && (seen >> 2) == cp) return (seen & 1) != 0;
        const bool in = test(text.substr(i, n));
        slot.store((cp << 2) | 2 | (in ? 1 : 0), std::memory_order_relaxed);
        return in;
    }

private:
    static constexpr std::size_t kAstralSlots = 1024;
    // The answers kept: for the basic plane by code point (0 not yet asked,
    // 1 no, 2 yes); above it in slots holding the point shifted by 2, bit 1
    // set and bit 0 the answer. Made at the first character past ASCII, so
    // that a pattern only ever run on ASCII keeps no table.
    struct Answers {
        std::array<std::atomic<std::uint8_t>, 0x10000> bmp{};
        std::array<std::atomic<std::uint32_t>, kAstralSlots> astral{};
    };

    Answers& answers() const {
        Answers* a = answers_.load(std::memory_order_acquire);
        if (a) return *a;
        auto fresh = std::make_unique<Answers>();
        if (answers_.compare_exchange_strong(a, fresh.get(), std::memory_order_acq_rel))
            return *fresh.release();
        return *a;
    }

    bool test(std::string_view bytes) const {
        return re2::RE2::FullMatch(re2::StringPiece(bytes.data(), bytes.size()), *one_);
    }

    std::unique_ptr<re2::RE2> one_;
    std::array<bool, 0x80> ascii_{};
    mutable std::atomic<Answers*> answers_{nullptr};
};

// The classes compiled alone that some regex still holds, by their pattern
// (compiled with the one set of options `Regex::compile` uses).
std::shared_ptr<const ClassMembers> class_members(const std::string& alone,
                                                  const re2::RE2::Options& options) {
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<const ClassMembers>, std::less<>> known;
    static std::size_t prune_at = 64;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto it = known.find(alone);
        if (it != known.end()) {
            if (auto held = it->second.lock()) return held;
        }
    }
    auto one = std::make_unique<re2::RE2>(re2::StringPiece(alone.data(), alone.size()), options);
    if (!one->ok() || one->NumberOfCapturingGroups() != 0) return nullptr;
    auto members = std::make_shared<const ClassMembers>(std::move(one));
    const std::lock_guard<std::mutex> lock(mutex);
    // Classes no regex holds any more are forgotten as others come (the
    // whole table looked over only as often as it doubles).
    if (known.size() >= prune_at) {
        std::erase_if(known, [](const auto& entry) { return entry.second.expired(); });
        prune_at = std::max<std::size_t>(64, 2 * known.size());
    }
    known[alone] = members;
    return members;
}

// A pattern that is one character class repeated at least `least` times:
// `[…]{n,}`, or brackets joined by `|` in `(?:…){n,}`. RE2 builds a copy of
// the class for every repetition, which for classes of whole scripts costs
// more than laying out a short document; such a pattern is matched by a scan
// for a run of the class instead, each character tested against the class
// alone and the answer kept. Each bracket matches exactly one character, so
// the leftmost match is the first run of `least` characters or more, whole.
class ClassRun {
public:
    ClassRun(std::shared_ptr<const ClassMembers> members, std::size_t least)
        : members_(std::move(members)), least_(least) {}

    // The byte range of the leftmost match at or after `from`.
    std::optional<std::pair<std::size_t, std::size_t>> find(std::string_view text, std::size_t from) const {
        std::size_t start = from;
        std::size_t count = 0;
        std::size_t i = from;
        while (i < text.size()) {
            std::size_t len = 1;
            if (!members_->member_at(text, i, len)) {
                count = 0;
                i += len;
                continue;
            }
            if (count++ == 0) start = i;
            i += len;
            if (count < least_) continue;
            while (i < text.size() && members_->member_at(text, i, len)) i += len;
            return std::pair{start, i};
        }
        return std::nullopt;
    }

private:
    std::shared_ptr<const ClassMembers> members_;
    std::size_t least_;
};

// The brackets and the count of a class-run pattern, or none. Only plain
// brackets are taken (no nested `[`, no leading `]`), with escapes of a
// letter class, a property or a punctuation character, so that the first
// unescaped `]` ends each one.
struct ClassRunForm {
    std::string_view brackets;
    std::size_t least = 0;
};

std::size_t bracket_end(std::string_view p, std::size_t i) {
    if (i >= p.size() || p[i] != '[') return std::string_view::npos;
    std::size_t j = i + 1;
    if (j < p.size() && p[j] == '^') ++j;
    if (j >= p.size() || p[j] == ']') return std::string_view::npos;
    while (j < p.size()) {
        const char c = p[j];
        if (c == ']') return j + 1;
        if (c == '[') return std::string_view::npos;
        if (c != '\\') {
            ++j;
            continue;
        }
        if (j + 1 >= p.size()) return std::string_view::npos;
        const char e = p[j + 1];
        if (e == 'p' || e == 'P') {
            if (j + 2 >= p.size()) return std::string_view::npos;
            if (p[j + 2] != '{') {
                if (!std::isalpha(static_cast<unsigned char>(p[j + 2]))) return std::string_view::npos;
                j += 3;
                continue;
            }
            std::size_t k = j + 3;
            while (k < p.size() &&
                   (std::isalnum(static_cast<unsigned char>(p[k])) || p[k] == '_' || p[k] == '^'))
                ++k;
            if (k >= p.size() || p[k] != '}' || k == j + 3) return std::string_view::npos;
            j = k + 1;
        } else if (std::string_view("sSdDwW").find(e) != std::string_view::npos ||
                   (std::ispunct(static_cast<unsigned char>(e)) != 0)) {
            j += 2;
        } else {
            return std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

std::optional<ClassRunForm> class_run_form(std::string_view p) {
    std::size_t i = 0;
    std::size_t body_end = 0;
    ClassRunForm form;
    if (p.substr(0, 3) == "(?:") {
        i = 3;
        while (true) {
            const std::size_t e = bracket_end(p, i);
            if (e == std::string_view::npos) return std::nullopt;
            i = e;
            if (i < p.size() && p[i] == '|') {
                ++i;
                continue;
            }
            break;
        }
        if (i >= p.size() || p[i] != ')') return std::nullopt;
        form.brackets = p.substr(3, i - 3);
        body_end = i + 1;
    } else {
        body_end = bracket_end(p, 0);
        if (body_end == std::string_view::npos) return std::nullopt;
        form.brackets = p.substr(0, body_end);
    }
    // `{n,}` and nothing after, 1 <= n <= 1000.
    std::size_t k = body_end;
    if (k >= p.size() || p[k] != '{') return std::nullopt;
    ++k;
    if (k >= p.size() || p[k] < '1' || p[k] > '9') return std::nullopt;
    std::size_t n = 0;
    while (k < p.size() && p[k] >= '0' && p[k] <= '9' && n <= 1000)
        n = n * 10 + static_cast<std::size_t>(p[k++] - '0');
    if (n > 1000 || p.substr(k) != ",}") return std::nullopt;
    form.least = n;
    return form;
}

}  // namespace

struct RegexProgram {
    std::unique_ptr<re2::RE2> re;
    std::optional<ClassRun> run;
    // Empty matches between the bytes of a character are passed over.
    bool skips_inner_empty = false;
};

namespace {

using morla_utils::err;

// The most instructions a class-run pattern's copies may take (RE2's own
// limit, at the memory budget given, is many times this).
constexpr std::size_t kClassRunProgramLimit = 50000;

// The escapes of a pattern that can put a match inside a character: `\C`
// matches one byte, and `\B` (no ASCII word boundary) holds between the
// bytes of any character past ASCII. Strings are whole characters.
struct ByteEscapes {
    bool any_byte = false;
    bool not_word_boundary = false;
};

// Walks the pattern as the engine parses it: `\` takes the next character
// with it, `\Q` quotes up to `\E`, and inside a bracket these escapes are the
// engine's own errors (a leading `]` is a member, `[:name:]` a named class).
ByteEscapes byte_escapes(std::string_view p) noexcept {
    ByteEscapes found;
    bool in_class = false;
    std::size_t i = 0;
    while (i < p.size()) {
        const char c = p[i];
        if (c == '\\') {
            if (i + 1 >= p.size()) break;
            const char e = p[i + 1];
            if (!in_class && e == 'C') found.any_byte = true;
            if (!in_class && e == 'B') found.not_word_boundary = true;
            if (!in_class && e == 'Q') {
                const std::size_t end = p.find("\\E", i + 2);
                if (end == std::string_view::npos) break;
                i = end + 2;
                continue;
            }
            i += 2;
            continue;
        }
        if (!in_class) {
            if (c == '[') {
                in_class = true;
                ++i;
                if (i < p.size() && p[i] == '^') ++i;
                if (i < p.size() && p[i] == ']') ++i;
                continue;
            }
            ++i;
            continue;
        }
        if (c == '[' && i + 1 < p.size() && p[i + 1] == ':') {
            const std::size_t end = p.find(":]", i + 2);
            if (end != std::string_view::npos) {
                i = end + 2;
                continue;
            }
        }
        if (c == ']') in_class = false;
        ++i;
    }
    return found;
}

// Whether byte i of valid UTF-8 text starts a character (or is its end).
bool at_boundary(std::string_view text, std::size_t i) noexcept {
    return i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
}

std::int64_t to_i64(std::size_t n) noexcept {
    return n > static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(n);
}

}  // namespace

RegexData::~RegexData() { delete program; }

diag::StrResult<Regex> Regex::compile(std::string_view pattern) {
    const ByteEscapes escapes = byte_escapes(pattern);
    if (escapes.any_byte)
        return err(Str("\\C is not supported: it matches a single byte, which may be part of a character"));
    re2::RE2::Options options;
    options.set_log_errors(false);
    // Room for the automaton's states, taken only as they are built: with
    // the default budget a counted class over mixed scripts (the long-token
    // rule on random text) ran out of it and fell back to a search twenty
    // times slower.
    options.set_max_mem(int64_t{64} << 20);
    auto program = std::make_unique<RegexProgram>();
    int groups = 0;
    if (const std::optional<ClassRunForm> form = class_run_form(pattern)) {
        std::string alone = "(?:";
        alone += form->brackets;
        alone += ')';
        // The repeated program, with a copy per repetition, stays well within
        // the engine's size limit, so the whole pattern would compile too.
        std::shared_ptr<const ClassMembers> members = class_members(alone, options);
        if (members &&
            form->least * static_cast<std::size_t>(members->program_size()) <= kClassRunProgramLimit)
            program->run.emplace(std::move(members), form->least);
    }
    if (!program->run) {
        program->re = std::make_unique<re2::RE2>(re2::StringPiece(pattern.data(), pattern.size()), options);
        if (!program->re->ok()) return err(Str(program->re->error()));
        groups = program->re->NumberOfCapturingGroups();
        program->skips_inner_empty = escapes.not_word_boundary;
    }
    Str source(pattern);
    auto data = morla_utils::make_arc<RegexData>(std::move(source), program.get(),
                                                 static_cast<std::size_t>(groups < 0 ? 0 : groups));
    program.release();
    return Regex(std::move(data));
}

bool Regex::is_match(std::string_view text) const {
    if (data_->program->run) return data_->program->run->find(text, 0).has_value();
    if (data_->program->skips_inner_empty) return find_at(text, 0).has_value();
    return re2::RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), *data_->program->re);
}

std::optional<RegexMatch> Regex::find_at(std::string_view text, std::size_t from) const {
    if (from > text.size()) return std::nullopt;
    if (data_->program->run) {
        const auto found = data_->program->run->find(text, from);
        if (!found) return std::nullopt;
        RegexMatch out;
        out.groups.push_back(RegexMatch::Range{found->first, found->second});
        return out;
    }
    const std::size_t n = data_->groups + 1;
    std::vector<re2::StringPiece> pieces(n);
    const re2::StringPiece whole(text.data(), text.size());
    for (std::size_t at = from;;) {
        if (!data_->program->re->Match(whole, at, text.size(), re2::RE2::UNANCHORED, pieces.data(),
                                       static_cast<int>(n)))
            return std::nullopt;
        if (!data_->program->skips_inner_empty || !pieces[0].empty()) break;
        const auto start = static_cast<std::size_t>(pieces[0].data() - text.data());
        if (at_boundary(text, start)) break;
        // An empty match between two bytes of a character: search again
        // from the character's end.
        at = start + 1;
        while (!at_boundary(text, at)) ++at;
    }
    RegexMatch out;
    out.groups.reserve(n);
    for (const re2::StringPiece& p : pieces) {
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
