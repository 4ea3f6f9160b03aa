/*
 * Defines ten math elements that put something above or below a body. The two lines are written
 * out as separate structs with a body alone. The other eight share the template `DelimitedElem`,
 * which takes its character, side and texts from a `Kind` struct stamped out by a local macro. An
 * alias then names each instantiation, and the declarations at the end register all ten with the
 * element system.
 */
#pragma once
// Lines, braces, brackets, parentheses and shells under and over a piece of
// math. The lines are math elements of their own, apart from the text
// decorations of the same names.
#include <optional>
#include <string_view>
#include <tuple>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/math/math.hpp"

namespace morla_library::math::underover {

using foundations::content::Content;
namespace el = foundations::element;

// Where the line or delimiter goes; the byte the math items carry.
enum class Position : std::uint8_t { Over = 0, Under = 1 };

// A horizontal line under content.
struct UnderlineElem {
    // The body is the only data: the side of the line is not stored but follows from the type, so
    // code that draws it must tell `UnderlineElem` from `OverlineElem`.
    Content body = Content::empty();

    // The designated initializers must keep the order in which `ElementInfo` declares its members,
    // or the code does not compile.
    static constexpr el::ElementInfo kInfo{.name = "underline",
                                           .title = "Underline",
                                           .docs = "A horizontal line under content.",
                                           .source_path = "math/underover",
                                           .type_name = "UnderlineElem"};
    static constexpr auto kFields = std::tuple{
        el::Required<&UnderlineElem::body, foundations::args::ContentCast>{"body",
                                                                           "The content above the line."},
    };
    // Names `MathLike` as the one marker this element answers for. A further capability would need
    // its own test of `id` here.
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::MathLike>(id);
    }
};

// A horizontal line over content.
struct OverlineElem {
    // Starts as empty content, so a default-built element has a valid body before its required
    // argument is stored.
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{.name = "overline",
                                           .title = "Overline",
                                           .docs = "A horizontal line over content.",
                                           .source_path = "math/underover",
                                           .type_name = "OverlineElem"};
    // There is no annotation field as in `DelimitedElem`; a line takes its body and nothing more.
    static constexpr auto kFields = std::tuple{
        el::Required<&OverlineElem::body, foundations::args::ContentCast>{"body",
                                                                          "The content below the line."},
    };
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::MathLike>(id);
    }
};

// A horizontal delimiter that math layout stretches along the body, with an
// optional annotation beyond it. `Kind` holds the texts, the character and
// the side of one of the eight elements.
template <class Kind>
struct DelimitedElem {
    // In `underbrace(0 + 1 + dots.c + n, n + 1 "numbers")` the sum lands here and the second
    // argument in `annotation`.
    Content body = Content::empty();
    // Unset looks at the chain; none (set or found there) is no annotation.
    std::optional<std::optional<Content>> annotation;

    // Both constants are copied from `Kind` so that code holding only the element type can read
    // them. For `UnderbraceElem` they are U+23DF and `Position::Under`, whose byte is 1. They are
    // fixed per type and take no room in an element.
    static constexpr char32_t kDelimiter = Kind::kDelimiter;
    static constexpr Position kPosition = Kind::kPosition;
    // Each `Kind` brings its own name and type name, which keeps the eight instantiations apart as
    // elements although their members are the same.
    static constexpr el::ElementInfo kInfo = Kind::kInfo;
    // The field names and casts are shared by the eight elements, and only the doc texts vary. A
    // field added here appears in all of them at once. The default of `annotation` is an inner
    // none, so with nothing given and nothing on the style chain no annotation is shown.
    static constexpr auto kFields = std::tuple{
        el::Required<&DelimitedElem::body, foundations::args::ContentCast>{"body", Kind::kBodyDocs},
        // The first positional argument that content admits (none, a symbol,
        // a string or content), wherever it stands; never by name.
        el::Settable<&DelimitedElem::annotation, foundations::args::OptionalContentCast,
                     [] { return std::optional<Content>(); }>{"annotation", Kind::kAnnotationDocs, true},
    };
    // Shared by every instantiation, so a capability cannot be given to one delimiter alone
    // without a branch on `Kind`.
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::MathLike>(id);
    }
};

// Expands to a struct of constants with no data, meant only as the argument of `DelimitedElem`.
// `POS` is written bare, as `Under` or `Over`, because the macro puts `Position::` before it. The
// last three arguments are all string literals, so swapping the body and annotation texts would
// still compile and only show up as wrong docs. The views stay valid because string literals live
// as long as the program.
#define MORLA_UNDEROVER_KIND(KIND, NAME, TITLE, TYPE, CHAR, POS, DOCS, BODY_DOCS, ANNOTATION_DOCS)           \
    struct KIND {                                                                                            \
        static constexpr el::ElementInfo kInfo{                                                              \
            .name = NAME, .title = TITLE, .docs = DOCS, .source_path = "math/underover", .type_name = TYPE}; \
        static constexpr char32_t kDelimiter = CHAR;                                                         \
        static constexpr Position kPosition = Position::POS;                                                 \
        static constexpr std::string_view kBodyDocs = BODY_DOCS;                                             \
        static constexpr std::string_view kAnnotationDocs = ANNOTATION_DOCS;                                 \
    };

// Each pair of kinds uses neighbouring code points, with the under form one above the over form:
// U+23DF and U+23DE for braces, U+23B5 and U+23B4 for brackets. The character and the position are
// separate arguments and nothing checks that they agree, so change them together. The texts follow
// the same side: an under kind has its body above the delimiter and its annotation below. Adjacent
// literals join into one argument, and commas inside them do not split it.
MORLA_UNDEROVER_KIND(UnderbraceKind, "underbrace", "Underbrace", "UnderbraceElem", U'\u23DF', Under,
                     "A horizontal brace under content, with an optional annotation below.\n\n```example\n"
                     "$ underbrace(0 + 1 + dots.c + n, n + 1 \"numbers\") $\n```",
                     "The content above the brace.", "The optional content below the brace.")
MORLA_UNDEROVER_KIND(OverbraceKind, "overbrace", "Overbrace", "OverbraceElem", U'\u23DE', Over,
                     "A horizontal brace over content, with an optional annotation above.\n\n```example\n"
                     "$ overbrace(0 + 1 + dots.c + n, n + 1 \"numbers\") $\n```",
                     "The content below the brace.", "The optional content above the brace.")
MORLA_UNDEROVER_KIND(UnderbracketKind, "underbracket", "Underbracket", "UnderbracketElem", U'\u23B5', Under,
                     "A horizontal bracket under content, with an optional annotation below.\n\n```example\n"
                     "$ underbracket(0 + 1 + dots.c + n, n + 1 \"numbers\") $\n```",
                     "The content above the bracket.", "The optional content below the bracket.")
MORLA_UNDEROVER_KIND(OverbracketKind, "overbracket", "Overbracket", "OverbracketElem", U'\u23B4', Over,
                     "A horizontal bracket over content, with an optional annotation above.\n\n```example\n"
                     "$ overbracket(0 + 1 + dots.c + n, n + 1 \"numbers\") $\n```",
                     "The content below the bracket.", "The optional content above the bracket.")
MORLA_UNDEROVER_KIND(UnderparenKind, "underparen", "Underparen", "UnderparenElem", U'\u23DD', Under,
                     "A horizontal parenthesis under content, with an optional annotation below.\n\n"
                     "```example\n$ underparen(0 + 1 + dots.c + n, n + 1 \"numbers\") $\n```",
                     "The content above the parenthesis.", "The optional content below the parenthesis.")
MORLA_UNDEROVER_KIND(OverparenKind, "overparen", "Overparen", "OverparenElem", U'\u23DC', Over,
                     "A horizontal parenthesis over content, with an optional annotation above.\n\n"
                     "```example\n$ overparen(0 + 1 + dots.c + n, n + 1 \"numbers\") $\n```",
                     "The content below the parenthesis.", "The optional content above the parenthesis.")
MORLA_UNDEROVER_KIND(UndershellKind, "undershell", "Undershell", "UndershellElem", U'\u23E1', Under,
                     "A horizontal tortoise shell bracket under content, with an optional annotation "
                     "below.\n\n```example\n$ undershell(0 + 1 + dots.c + n, n + 1 \"numbers\") $\n```",
                     "The content above the tortoise shell bracket.",
                     "The optional content below the tortoise shell bracket.")
MORLA_UNDEROVER_KIND(OvershellKind, "overshell", "Overshell", "OvershellElem", U'\u23E0', Over,
                     "A horizontal tortoise shell bracket over content, with an optional annotation "
                     "above.\n\n```example\n$ overshell(0 + 1 + dots.c + n, n + 1 \"numbers\") $\n```",
                     "The content below the tortoise shell bracket.",
                     "The optional content above the tortoise shell bracket.")
#undef MORLA_UNDEROVER_KIND

using UnderbraceElem = DelimitedElem<UnderbraceKind>;
using OverbraceElem = DelimitedElem<OverbraceKind>;
using UnderbracketElem = DelimitedElem<UnderbracketKind>;
using OverbracketElem = DelimitedElem<OverbracketKind>;
using UnderparenElem = DelimitedElem<UnderparenKind>;
using OverparenElem = DelimitedElem<OverparenKind>;
using UndershellElem = DelimitedElem<UndershellKind>;
using OvershellElem = DelimitedElem<OvershellKind>;

}  // namespace morla_library::math::underover

// These stand at global scope, after the namespace closes, so each type is named in full. The
// aliases keep template brackets out of the macro argument. A new delimiter needs a kind, an alias
// and a line here.
MORLA_DECLARE_ELEMENT(morla_library::math::underover::UnderlineElem)
MORLA_DECLARE_ELEMENT(morla_library::math::underover::OverlineElem)
MORLA_DECLARE_ELEMENT(morla_library::math::underover::UnderbraceElem)
MORLA_DECLARE_ELEMENT(morla_library::math::underover::OverbraceElem)
MORLA_DECLARE_ELEMENT(morla_library::math::underover::UnderbracketElem)
MORLA_DECLARE_ELEMENT(morla_library::math::underover::OverbracketElem)
MORLA_DECLARE_ELEMENT(morla_library::math::underover::UnderparenElem)
MORLA_DECLARE_ELEMENT(morla_library::math::underover::OverparenElem)
MORLA_DECLARE_ELEMENT(morla_library::math::underover::UndershellElem)
MORLA_DECLARE_ELEMENT(morla_library::math::underover::OvershellElem)
