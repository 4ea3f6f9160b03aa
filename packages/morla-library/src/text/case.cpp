// Letter case and blind text.
#include "morla_library/text/case.hpp"

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include <unicode/ucasemap.h>

#include "morla_library/casts/elem_casts.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/text/text.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::text {

namespace {

namespace fnd = foundations;
namespace native = fnd::native;
namespace ty = fnd::ty;
using fnd::Value;
using fnd::args::Args;
using fnd::native::NativeFuncRecord;
using fnd::native::ParamInfo;

// Shared by upper and lower; lorem names its own source path.
constexpr std::string_view kSource = "text/case";

// ---- case ---------------------------------------------------------------------------

struct CaseMapCloser {
    void operator()(UCaseMap* m) const noexcept { ucasemap_close(m); }
};

// The root locale's case map, built once (ICU's maps are safe to share for
// conversions).
const UCaseMap* root_case_map() {
    static const UCaseMap* const kMap = [] {
        // ICU functions return at once when the status passed in is already a failure, so it has
        // to start as U_ZERO_ERROR.
        UErrorCode status = U_ZERO_ERROR;
        UCaseMap* m = ucasemap_open("", 0, &status);
        // A failed open panics, so callers never see a null map.
        if (U_FAILURE(status) || !m) morla_utils::panic("the case map could not be built");
        return m;
    }();
    return kMap;
}

using StrOrContentCast = fnd::args::FnCast<fnd::cast::StrOrContent, &fnd::cast::str_or_content_from_value>;

// One list of types serves the parameters and the return type of both functions, since a string
// comes back as a string and content as content.
struct TextParam {
    static fnd::cast::AcceptedTypes accepted() {
        return fnd::cast::accepted_types_of({&ty::kStrType, &ty::kContentType});
    }
};

diag::SourceResult<Value> case_call(Args& args, Case c) {
    MORLA_TRY_ASSIGN(fnd::cast::StrOrContent text,
                     fnd::args::expect_positional<StrOrContentCast>(args, "text"));
    // Leftover arguments are reported before any text is converted.
    MORLA_TRY(args.finish());
    return text_case_apply(std::move(text), c);
}

diag::SourceResult<Value> upper_call(native::Engine&, const native::Context&, Args& args) {
    return case_call(args, Case::Upper);
}
diag::SourceResult<Value> lower_call(native::Engine&, const native::Context&, Args& args) {
    return case_call(args, Case::Lower);
}

std::vector<ParamInfo> upper_params() {
    return {native::param_positional("text", TextParam::accepted(), "The text to convert to uppercase.",
                                     "upper::text")};
}
std::vector<ParamInfo> lower_params() {
    return {native::param_positional("text", TextParam::accepted(), "The text to convert to lowercase.",
                                     "lower::text")};
}
fnd::cast::AcceptedTypes returns_str_or_content() { return TextParam::accepted(); }

// ---- blind text ---------------------------------------------------------------------------

// The Latin source of the word chain.
constexpr std::string_view kLatin =
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et "
    "dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip "
    "ex "
    "ea commodo consequat. Duis aute irure dolor in reprehenderit in voluptate velit esse cillum dolore eu "
    "fugiat "
    "nulla pariatur. Excepteur sint occaecat cupidatat non proident, sunt in culpa qui officia deserunt "
    "mollit "
    "anim id est laborum. Sed ut perspiciatis unde omnis iste natus error sit voluptatem accusantium "
    "doloremque "
    "laudantium, totam rem aperiam, eaque ipsa quae ab illo inventore veritatis et quasi architecto beatae "
    "vitae "
    "dicta sunt explicabo. Nemo enim ipsam voluptatem quia voluptas sit aspernatur aut odit aut fugit, sed "
    "quia "
    "consequuntur magni dolores eos qui ratione voluptatem sequi nesciunt. Neque porro quisquam est, qui "
    "dolorem "
    "ipsum quia dolor sit amet, consectetur, adipisci velit, sed quia non numquam eius modi tempora incidunt "
    "ut "
    "labore et dolore magnam aliquam quaerat voluptatem. Ut enim ad minima veniam, quis nostrum "
    "exercitationem "
    "ullam corporis suscipit laboriosam, nisi ut aliquid ex ea commodi consequatur? Quis autem vel eum iure "
    "reprehenderit qui in ea voluptate velit esse quam nihil molestiae consequatur, vel illum qui dolorem "
    "eum "
    "fugiat quo voluptas nulla pariatur? At vero eos et accusamus et iusto odio dignissimos ducimus qui "
    "blanditiis "
    "praesentium voluptatum deleniti atque corrupti quos dolores et quas molestias excepturi sint occaecati "
    "cupiditate non provident -- similique sunt in culpa qui officia deserunt mollitia animi, id est laborum "
    "et "
    "dolorum fuga. Et harum quidem rerum facilis est et expedita distinctio. Nam libero tempore, cum soluta "
    "nobis "
    "est eligendi optio cumque nihil impedit quo minus id quod maxime placeat facere possimus, omnis "
    "voluptas "
    "assumenda est, omnis dolor repellendus! Temporibus autem quibusdam et aut officiis debitis aut rerum "
    "necessitatibus saepe eveniet ut et voluptates repudiandae sint et molestiae non recusandae.";

// The bigram chain over the source: for each pair of neighbouring words, the
// words that follow it somewhere.
struct LoremChain {
    // The views point into kLatin, which lives as long as the program. A word's position here is
    // its id. The source is split at spaces only, so "consectetur" and "consectetur," are two
    // different words.
    std::vector<std::string_view> words;
    // Pairs in the order of their first occurrence.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    // The lists keep repeats, so a more frequent successor is drawn more often: the pair "qui
    // officia" is followed by "deserunt" twice and stores it twice. A list can also be empty,
    // which readers have to check for.
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> next;

    static std::uint64_t key(std::uint32_t a, std::uint32_t b) noexcept {
        // The first id fills the high 32 bits and the second the low ones, so (1, 2) and (2, 1)
        // get different keys. The cast has to come before the shift, because shifting a 32-bit
        // value by 32 is undefined.
        return (std::uint64_t(a) << 32) | b;
    }

    LoremChain() {
        std::unordered_map<std::string_view, std::uint32_t> ids;
        std::vector<std::uint32_t> seq;
        std::size_t i = 0;
        while (i < kLatin.size()) {
            // The last word has no space after it; find then gives npos, which min cuts down to
            // the end of the text.
            const std::size_t end = std::min(kLatin.find(' ', i), kLatin.size());
            const std::string_view w = kLatin.substr(i, end - i);
            // The next free id is offered and used only if the word is new. "Lorem" gets 0 and
            // "ipsum" 1, while "ut" gets 13 at its first place and keeps it later on.
            auto [it, fresh] = ids.try_emplace(w, static_cast<std::uint32_t>(words.size()));
            if (fresh) words.push_back(w);
            seq.push_back(it->second);
            i = end + 1;
        }
        // Writing the bound as k + 1 < size avoids size - 1, which would wrap around for an empty
        // sequence.
        for (std::size_t k = 0; k + 1 < seq.size(); ++k) {
            const std::uint64_t pk = key(seq[k], seq[k + 1]);
            auto [it, fresh] = next.try_emplace(pk);
            if (fresh) pairs.emplace_back(seq[k], seq[k + 1]);
            // The last pair of the source has no word after it. It is still entered, with an empty
            // list unless the same pair also occurs earlier.
            if (k + 2 < seq.size()) it->second.push_back(seq[k + 2]);
        }
    }
};

const LoremChain& lorem_chain() {
    static const LoremChain* const kChain = new LoremChain();
    return *kChain;
}

// SplitMix64 from a fixed seed; a draw in [0, n) by the high half of a
// 128-bit product, so the text is the same on every platform.
class LoremRandom {
public:
    // The draw is z * n / 2^64 rounded down: with z = 2^63 and n = 10 it gives 5. For n = 0 it
    // gives 0, which is no valid index, so callers must pass the size of a non-empty list.
    std::uint32_t below(std::size_t n) noexcept {
        // The state moves on once per draw and wraps around on overflow, as unsigned arithmetic
        // does. An added, dropped or reordered draw therefore changes all text that comes after
        // it.
        state_ += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return static_cast<std::uint32_t>((static_cast<unsigned __int128>(z) * n) >> 64);
    }

private:
    // The state belongs to the object, and lorem_text makes a new one per call, so each call
    // starts the same sequence again.
    std::uint64_t state_ = 0x6C6F72656D697073ull;  // "loremips"
};

bool ends_sentence(const std::string& s) noexcept {
    return !s.empty() && (s.back() == '.' || s.back() == '!' || s.back() == '?');
}

bool is_ascii_punct(char c) noexcept {
    // char may be signed, so the byte is made unsigned before the range test. Bytes of multi-byte
    // UTF-8 characters are 0x80 or higher and thus never count as punctuation.
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7F &&
           !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
}

// The word with its first character in upper case.
void append_capitalized(std::string& out, std::string_view word) {
    if (word.empty()) return;
    // Continuation bytes have the form 10xxxxxx and are skipped, so the cut falls on a character
    // boundary: a word starting with a two-byte letter is split after byte 2.
    std::size_t first = 1;
    while (first < word.size() && (static_cast<unsigned char>(word[first]) & 0xC0) == 0x80) ++first;
    out += case_convert(word.substr(0, first), Case::Upper);
    out += word.substr(first);
}

using WordsCast = fnd::args::NonNegativeIntCast;

diag::SourceResult<Value> lorem_call(native::Engine&, const native::Context&, Args& args) {
    // The argument's position and span are noted before expect_positional takes it, so that the
    // limit error below can point at the number. Without an argument the span of the whole call
    // stands in.
    std::optional<std::size_t> at = args.first_positional();
    const morla_syntax::Span span = at ? args.items[*at].value_span : args.span;
    MORLA_TRY_ASSIGN(std::uint64_t words, fnd::args::expect_positional<WordsCast>(args, "words"));
    MORLA_TRY(args.finish());
    // The limit is checked before any text is built, which bounds the time and memory of a call.
    // Exactly kLoremMaxWords is still allowed.
    if (words > kLoremMaxWords) {
        return morla_utils::err(diag::error_at_span_list(
            span,
            morla_utils::CompactStr("lorem can make at most " + std::to_string(kLoremMaxWords) + " words")));
    }
    return Value::from_str(std::string_view(lorem_text(words)));
}

std::vector<ParamInfo> lorem_params() {
    return {native::param_positional("words", fnd::cast::AcceptedTypes::of_type(ty::kIntType),
                                     "The length of the blind text in words.", "lorem::words")};
}

constexpr std::array<std::string_view, 1> kLoremKeywords{"Blind Text"};

}  // namespace

// Converts UTF-8 text with ICU in at most two passes: the first with a guessed buffer, the second
// with the exact size if the guess was too small.
std::string case_convert(std::string_view text, Case c) {
    if (text.empty()) return {};
    const UCaseMap* map = root_case_map();
    // Changing case can lengthen text, so there is room for half as much again plus 8 bytes: 100
    // bytes of input get 158.
    std::string out(text.size() + text.size() / 2 + 8, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The status is reset for each pass, because a failure left from the first would make ICU
        // skip the second.
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n = c == Case::Upper
                              ? ucasemap_utf8ToUpper(map, out.data(), static_cast<int32_t>(out.size()),
                                                     text.data(), static_cast<int32_t>(text.size()), &status)
                              : ucasemap_utf8ToLower(map, out.data(), static_cast<int32_t>(out.size()),
                                                     text.data(), static_cast<int32_t>(text.size()), &status);
        // On overflow ICU still returns the full length it needs, so the second pass has enough
        // room.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<std::size_t>(n), '\0');
            continue;
        }
        // After the second pass the buffer can be filled to the last byte, with no room for a
        // closing zero. ICU reports that as a warning, which U_FAILURE does not count as an error.
        if (U_FAILURE(status)) morla_utils::panic("case conversion failed");
        // The buffer is larger than the result after a good first guess, so the unused zero bytes
        // are cut off.
        out.resize(static_cast<std::size_t>(n));
        return out;
    }
    morla_utils::panic("case conversion failed");
}

// A string is converted right away. Content keeps its characters and only gets the case as a style
// property.
Value text_case_apply(fnd::cast::StrOrContent text, Case c) {
    if (const auto* s = std::get_if<fnd::Str>(&text))
        return Value::from_str(std::string_view(case_convert(s->view(), c)));
    return Value::from_content(
        fnd::styles::content_styled(std::move(std::get<fnd::content::Content>(text)), text_case_property(c)));
}

// Walks the word chain: each step emits the first word of the current pair, draws a successor and
// shifts the pair by one. From (Lorem, ipsum) it emits "Lorem", draws "dolor" and goes on with
// (ipsum, dolor). Zero words give an empty string without a closing full stop.
std::string lorem_text(std::uint64_t words) {
    std::string out;
    if (words == 0) return out;
    const LoremChain& chain = lorem_chain();
    LoremRandom random;
    std::pair<std::uint32_t, std::uint32_t> pair{0, 1};  // Lorem, ipsum
    bool capitalize = false;
    std::uint64_t count = 0;
    bool first = true;
    while (count < words) {
        // The word is fetched before a dead end can replace the pair, so it is emitted in any
        // case.
        const std::string_view word = chain.words[pair.first];
        auto it = chain.next.find(LoremChain::key(pair.first, pair.second));
        // A pair without successors is replaced by a random one until one with successors is
        // found. Only the second word of the new pair is emitted, in the next step, because the
        // pair is shifted first.
        while (it == chain.next.end() || it->second.empty()) {
            pair = chain.pairs[random.below(chain.pairs.size())];
            it = chain.next.find(LoremChain::key(pair.first, pair.second));
        }
        const std::uint32_t successor = it->second[random.below(it->second.size())];
        pair = {pair.second, successor};

        if (!first) out += ' ';
        first = false;
        // The dash is written as an en dash and is not counted as a word. It also leaves the
        // capitalize state alone, so a capital that is due goes to the word after it.
        if (word == "--") {
            out += "\u2013";
            continue;
        }
        if (capitalize) {
            append_capitalized(out, word);
        } else {
            out += word;
        }
        // The output is tested after the word was added, so the mark at that word's end decides
        // about the next one.
        capitalize = ends_sentence(out);
        ++count;
    }
    // Trailing punctuation is stripped before the full stop is added. Five words end in "sit
    // amet," and become "Lorem ipsum dolor sit amet.", while a text that already ends a sentence
    // is left alone.
    if (!ends_sentence(out)) {
        while (!out.empty() && is_ascii_punct(out.back())) out.pop_back();
        out += '.';
    }
    return out;
}

// Parameters and return types are given as functions, so their lists are built when they are
// called and not along with the record.
const NativeFuncRecord kUpper = {
    .call = &upper_call,
    .name = "upper",
    .title = "Uppercase",
    .docs = "Converts a string or content to uppercase.",
    .source_path = kSource,
    .qualified_name = "upper",
    .params = &upper_params,
    .returns = &returns_str_or_content,
};

const NativeFuncRecord kLower = {
    .call = &lower_call,
    .name = "lower",
    .title = "Lowercase",
    .docs = "Converts a string or content to lowercase.",
    .source_path = kSource,
    .qualified_name = "lower",
    .params = &lower_params,
    .returns = &returns_str_or_content,
};

const NativeFuncRecord kLorem = {
    .call = &lorem_call,
    .name = "lorem",
    .title = "Lorem",
    .docs =
        "Creates blind text.\n\nThis function yields a Latin-like Lorem Ipsum blind text with the given "
        "number of words. The sequence of words generated by the function is always the same but randomly "
        "chosen. As usual for blind texts, it does not make any sense. Use it as a placeholder to try "
        "layouts.",
    .keywords = kLoremKeywords,
    .source_path = "text/lorem",
    .qualified_name = "lorem",
    .params = &lorem_params,
    .returns = &native::returns_str,
};

}  // namespace morla_library::text
