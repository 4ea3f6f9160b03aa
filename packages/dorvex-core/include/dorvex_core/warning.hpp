#pragma once
// What a conversion that succeeded still has to tell the user. The bridge,
// the readers and the engine build these; warning_view.hpp turns one into
// the message the front end shows.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace dorvex_core {

enum class MissingImageReason : std::uint8_t {
    NotFound = 0,
    Unreadable = 1,
    Unsupported = 2,
    BadEmbeddedImage = 3
};

// "not_found", "unreadable", "unsupported", "bad_data_uri".
std::string_view missing_image_reason_code(MissingImageReason reason) noexcept;

enum class XmlProblem : std::uint8_t {
    MismatchedTag = 0,
    UnexpectedEnd = 1,
    BadAttribute = 2,
    UndefinedEntity = 3,
    BadCharacter = 4,
    EntitiesTooLarge = 5,
    TooDeep = 6,
    NoRoot = 7,
    TooComplex = 8,
    Other = 9,
};

// The problem's catalogue code: "mismatched_tag", ..., "unknown_entity", ...
std::string_view xml_problem_code(XmlProblem problem) noexcept;

// One finding; counts, pages and lines are unsigned, sizes are points.
struct Warning {
    struct Overflow {
        std::optional<std::string> text;  // the overflowing text run; none for an image box or a table
        std::uint64_t page = 0;
        double x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Overflow&) const = default;
    };
    struct MissingGlyph {
        std::vector<std::pair<char32_t, std::uint64_t>> glyphs;  // (character, occurrences), first seen first
        std::uint64_t page = 0;                                  // of the first occurrence
        bool operator==(const MissingGlyph&) const = default;
    };
    struct TinyText {
        std::uint64_t page = 0;
        double size = 0;
        bool operator==(const TinyText&) const = default;
    };
    struct ShrunkTable {
        double from = 0, to = 0;
        bool landscape = false;
        bool operator==(const ShrunkTable&) const = default;
    };
    struct RemoteImageSkipped {
        std::string url;
        bool operator==(const RemoteImageSkipped&) const = default;
    };
    struct MissingImage {
        std::string path;
        MissingImageReason reason = MissingImageReason::NotFound;
        bool operator==(const MissingImage&) const = default;
    };
    struct Encoding {
        std::string encoding;        // the label the text was read with
        std::uint64_t replaced = 0;  // characters that failed to decode; 0 names a guessed encoding
        bool operator==(const Encoding&) const = default;
    };
    struct HtmlSimplified {
        bool operator==(const HtmlSimplified&) const = default;
    };
    struct ControlCharsRemoved {
        std::uint64_t count = 0;  // characters and sequences removed
        std::uint64_t color = 0;  // of which terminal escape sequences
        bool operator==(const ControlCharsRemoved&) const = default;
    };
    struct LargeDocument {
        std::uint64_t pages = 0;
        bool operator==(const LargeDocument&) const = default;
    };
    struct LooksLikeMarkdown {
        bool operator==(const LooksLikeMarkdown&) const = default;
    };
    struct FirstFrameOnly {
        std::string name;
        bool operator==(const FirstFrameOnly&) const = default;
    };
    struct ImageScaledToFit {
        std::string name;
        bool operator==(const ImageScaledToFit&) const = default;
    };
    struct ImageConverted {
        std::string name;
        bool operator==(const ImageConverted&) const = default;
    };
    struct SvgExternalRefs {
        std::string name;
        bool operator==(const SvgExternalRefs&) const = default;
    };
    struct JsonNotFormatted {
        std::string name;
        std::uint64_t line = 0;
        bool operator==(const JsonNotFormatted&) const = default;
    };
    struct CsvQuotesIgnored {
        std::string name;
        bool operator==(const CsvQuotesIgnored&) const = default;
    };
    struct PdfExtrasDropped {
        bool operator==(const PdfExtrasDropped&) const = default;
    };
    struct MathFallback {
        std::uint64_t count = 0;
        bool operator==(const MathFallback&) const = default;
    };
    struct LyricsLinesIgnored {
        std::uint64_t count = 0;
        bool operator==(const LyricsLinesIgnored&) const = default;
    };
    struct DataLinesSkipped {
        std::string name;
        std::uint64_t count = 0;
        bool operator==(const DataLinesSkipped&) const = default;
    };
    struct DuplicateKeys {
        std::string name;
        bool operator==(const DuplicateKeys&) const = default;
    };
    struct XmlNotWellFormed {
        std::string name;
        std::uint64_t line = 0;
        XmlProblem problem = XmlProblem::Other;
        bool operator==(const XmlNotWellFormed&) const = default;
    };
    struct NotebookOutputTrimmed {
        std::uint64_t outputs = 0;  // trimmed outputs
        std::uint64_t lines = 0;    // lines not shown
        bool operator==(const NotebookOutputTrimmed&) const = default;
    };
    struct NotebookInteractiveOutput {
        std::uint64_t count = 0;
        bool operator==(const NotebookInteractiveOutput&) const = default;
    };
    struct EbookFixedLayout {
        bool operator==(const EbookFixedLayout&) const = default;
    };
    // A link whose address is longer than a link may be: its text is shown
    // without the link.
    struct LinkTooLong {
        std::string url;  // the address's first characters and an ellipsis
        bool operator==(const LinkTooLong&) const = default;
    };
    // Lyrics whose lines are sung so often that printing each singing would
    // make too long a sheet: each line is shown once, as written.
    struct LyricsAsWritten {
        bool operator==(const LyricsAsWritten&) const = default;
    };

    // In this order; the index is the variant's number.
    using Variant =
        std::variant<Overflow, MissingGlyph, TinyText, ShrunkTable, RemoteImageSkipped, MissingImage,
                     Encoding, HtmlSimplified, ControlCharsRemoved, LargeDocument, LooksLikeMarkdown,
                     FirstFrameOnly, ImageScaledToFit, ImageConverted, SvgExternalRefs, JsonNotFormatted,
                     CsvQuotesIgnored, PdfExtrasDropped, MathFallback, LyricsLinesIgnored, DataLinesSkipped,
                     DuplicateKeys, XmlNotWellFormed, NotebookOutputTrimmed, NotebookInteractiveOutput,
                     EbookFixedLayout, LinkTooLong, LyricsAsWritten>;

    template <class V, std::enable_if_t<std::is_constructible_v<Variant, V&&> &&
                                            !std::is_same_v<std::decay_t<V>, Warning>,
                                        int> = 0>
    Warning(V&& v) : value(std::forward<V>(v)) {}

    Variant value;

    bool operator==(const Warning&) const = default;
};

}  // namespace dorvex_core
