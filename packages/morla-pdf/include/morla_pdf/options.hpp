#pragma once
// What an export is asked to produce: the PDF version and conformance
// standards (validated once, from the requested codes) and the options of
// one export.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/time/datetime.hpp"

namespace morla_pdf {

// 0 "PDF 1.4" .. 4 "PDF 2.0".
enum class PdfVersion : std::uint8_t { Pdf14 = 0, Pdf15 = 1, Pdf16 = 2, Pdf17 = 3, Pdf20 = 4 };
std::string_view pdf_version_name(PdfVersion version) noexcept;

// The PDF/A kinds in their own order (not the order of the request codes).
enum class PdfAConformance : std::uint8_t {
    A1a = 0,
    A1b = 1,
    A2a = 2,
    A2b = 3,
    A2u = 4,
    A3a = 5,
    A3b = 6,
    A3u = 7,
    A4 = 8,
    A4f = 9,
    A4e = 10,
};
inline constexpr std::uint8_t kNoPdfA = 255;
// The display name of a kind byte; empty for any other value.
std::string_view pdfa_name(std::uint8_t kind) noexcept;

// One requested target, by its code: 0..4 the versions, 5..15 the PDF/A
// kinds, 16 PDF/UA-1.
using PdfStandard = std::uint8_t;
std::string_view pdf_standard_name(PdfStandard code) noexcept;

struct PdfStandards {
    std::uint8_t ua1 = 0;
    std::uint8_t pdfa = kNoPdfA;
    PdfVersion version = PdfVersion::Pdf17;
    friend bool operator==(const PdfStandards&, const PdfStandards&) = default;
};

// Checks the requested codes for consistency; the first conflict is the
// error, with its hints.
morla_library::diag::HintedResult<PdfStandards> pdf_standards_from_codes(std::span<const PdfStandard> codes);

// The conformance standards in messages: "PDF/A-2b, PDF/UA-1" and
// "PDF/A-2b and PDF/UA-1"; one name alone, or nothing.
std::string standards_display_list(std::uint8_t ua1, std::uint8_t pdfa);
std::string standards_display_pair(std::uint8_t ua1, std::uint8_t pdfa);

// Pages `first` to `last` (from 1, inclusive); 0 leaves that side open.
struct PageRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    bool contains(std::uint64_t page) const noexcept {
        return (first == 0 || first <= page) && (last == 0 || page <= last);
    }
};

// The moment of an export, for the metadata date when the document leaves
// its own date automatic.
struct PdfTimestamp {
    morla_library::foundations::Datetime value;
    enum class Zone : std::uint8_t { Utc, Offset };
    Zone zone = Zone::Utc;
    std::int8_t offset_hours = 0;
    std::uint8_t offset_minutes = 0;
};

// The creating application: automatic ("Morla " and the engine version),
// none, or a text.
struct CreatorAuto {};
struct CreatorNone {};
using PdfCreator = std::variant<CreatorAuto, CreatorNone, std::string>;

struct PdfOptions {
    // The document identifier; absent leaves it to the writer.
    std::optional<std::string> ident;
    // Absent: every page.
    std::optional<std::vector<PageRange>> page_ranges;
    PdfCreator creator = CreatorAuto{};
    std::optional<PdfTimestamp> timestamp;
    PdfStandards standards;
    bool tagged = false;
    // Uncompressed, hex-encoded binary streams, one entry a line.
    bool readable = false;
};

}  // namespace morla_pdf
