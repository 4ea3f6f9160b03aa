/*
 * Turns the numeric standard codes of a request into one checked set: a PDF version, at most one
 * PDF/A kind and optionally PDF/UA-1. `pdf_standards_from_codes` sorts the codes into those three
 * slots, intersects the version ranges the chosen standards allow, and picks the version from the
 * result or checks the requested one against it. Conflicts come back as errors whose text and
 * hints are built by the naming and display helpers. Codes 0 to 4 are versions, 5 to 15 PDF/A, 16
 * PDF/UA-1.
 */
#include "morla_pdf/options.hpp"

#include <algorithm>
#include <array>

namespace morla_pdf {

using morla_library::diag::HintedString;
using morla_utils::CompactStr;

namespace {

// Indexed by `PdfVersion` and by request codes 0 to 4 alike, so the two numberings must stay
// equal.
constexpr std::array<std::string_view, 5> kVersionNames{"PDF 1.4", "PDF 1.5", "PDF 1.6", "PDF 1.7",
                                                        "PDF 2.0"};
// Indexed by conformance kind, not by request code: the codes run in another order, so
// `kKindOfCode` has to translate first.
constexpr std::array<std::string_view, 11> kPdfANames{"PDF/A-1a", "PDF/A-1b", "PDF/A-2a", "PDF/A-2b",
                                                      "PDF/A-2u", "PDF/A-3a", "PDF/A-3b", "PDF/A-3u",
                                                      "PDF/A-4",  "PDF/A-4f", "PDF/A-4e"};
constexpr std::string_view kUa1 = "PDF/UA-1";

// The kind of each PDF/A request code 5..15.
constexpr std::array<PdfAConformance, 11> kKindOfCode{
    PdfAConformance::A1b, PdfAConformance::A1a, PdfAConformance::A2b, PdfAConformance::A2u,
    PdfAConformance::A2a, PdfAConformance::A3b, PdfAConformance::A3u, PdfAConformance::A3a,
    PdfAConformance::A4,  PdfAConformance::A4f, PdfAConformance::A4e};

struct VersionRange {
    PdfVersion lo, hi;
};

// Follows the order of `kPdfANames`: kinds 0 and 1 are PDF/A-1, 2 to 7 PDF/A-2 and PDF/A-3, the
// rest PDF/A-4. `kNoPdfA` has no range of its own, so callers test for it first.
VersionRange pdfa_range(std::uint8_t kind) {
    if (kind <= 1) return {PdfVersion::Pdf14, PdfVersion::Pdf14};
    if (kind <= 7) return {PdfVersion::Pdf14, PdfVersion::Pdf17};
    return {PdfVersion::Pdf20, PdfVersion::Pdf20};
}

constexpr VersionRange kUa1Range{PdfVersion::Pdf14, PdfVersion::Pdf17};

std::string concat(std::initializer_list<std::string_view> parts) {
    std::string s;
    for (auto p : parts) s += p;
    return s;
}

void push_standard_hints(HintedString& err, std::uint8_t ua1, std::uint8_t pdfa) {
    if (pdfa != kNoPdfA) {
        VersionRange r = pdfa_range(pdfa);
        if (r.lo == r.hi)
            err.push_hint(
                CompactStr(concat({pdfa_name(pdfa), " requires version ", pdf_version_name(r.lo)})));
        else
            err.push_hint(CompactStr(concat({pdfa_name(pdfa), " requires a version between ",
                                             pdf_version_name(r.lo), " and ", pdf_version_name(r.hi)})));
    }
    if (ua1)
        err.push_hint(CompactStr(concat({kUa1, " requires a version between ", pdf_version_name(kUa1Range.lo),
                                         " and ", pdf_version_name(kUa1Range.hi)})));
}

}  // namespace

std::string_view pdf_version_name(PdfVersion version) noexcept {
    auto i = static_cast<std::size_t>(version);
    return i < kVersionNames.size() ? kVersionNames[i] : std::string_view();
}

std::string_view pdfa_name(std::uint8_t kind) noexcept {
    return kind < kPdfANames.size() ? kPdfANames[kind] : std::string_view();
}

std::string_view pdf_standard_name(PdfStandard code) noexcept {
    if (code <= 4) return kVersionNames[code];
    // Code 7 reads entry 2, `A2b`, whose name is then looked up by kind.
    if (code <= 15) return pdfa_name(static_cast<std::uint8_t>(kKindOfCode[code - 5]));
    if (code == 16) return kUa1;
    return {};
}

std::string standards_display_list(std::uint8_t ua1, std::uint8_t pdfa) {
    std::string s(pdfa_name(pdfa));
    if (ua1) {
        if (!s.empty()) s += ", ";
        s += kUa1;
    }
    return s;
}

std::string standards_display_pair(std::uint8_t ua1, std::uint8_t pdfa) {
    std::string s(pdfa_name(pdfa));
    if (ua1) {
        if (!s.empty()) s += " and ";
        s += kUa1;
    }
    return s;
}

// A second version, a second PDF/A code or a repeated PDF/UA code is an error, even when it names
// the same standard twice. An unknown code panics instead of returning an error.
morla_library::diag::HintedResult<PdfStandards> pdf_standards_from_codes(std::span<const PdfStandard> codes) {
    std::optional<PdfVersion> version;
    std::uint8_t pdfa = kNoPdfA;
    std::uint8_t ua1 = 0;
    for (PdfStandard code : codes) {
        if (code <= 4) {
            if (version)
                return morla_utils::err(
                    HintedString(CompactStr(concat({"PDF cannot conform to ", pdf_version_name(*version),
                                                    " and ", kVersionNames[code], " at the same time"}))));
            version = static_cast<PdfVersion>(code);
        } else if (code <= 15) {
            if (pdfa != kNoPdfA) return morla_utils::err(HintedString("choose at most one PDF/A standard"));
            pdfa = static_cast<std::uint8_t>(kKindOfCode[code - 5]);
        } else if (code == 16) {
            if (ua1) return morla_utils::err(HintedString("choose at most one PDF/UA standard"));
            ua1 = 1;
        } else {
            morla_utils::panic("unknown PDF standard code");
        }
    }
    bool any = pdfa != kNoPdfA || ua1;
    VersionRange range{PdfVersion::Pdf14, PdfVersion::Pdf20};
    // Intersects the ranges: the lower bound can only rise and the upper only fall, so the order
    // of the calls does not matter.
    auto narrow = [&](VersionRange r) {
        range.lo = std::max(range.lo, r.lo);
        range.hi = std::min(range.hi, r.hi);
    };
    if (pdfa != kNoPdfA) narrow(pdfa_range(pdfa));
    if (ua1) narrow(kUa1Range);
    // PDF/A-4 with PDF/UA-1 ends here: 2.0 to 2.0 met with 1.4 to 1.7 leaves lo 2.0 above hi 1.7.
    if (range.lo > range.hi) {
        HintedString err(CompactStr(concat({standards_display_pair(ua1, pdfa),
                                            " are mutually incompatible because they do not have any "
                                            "overlapping PDF versions"})));
        push_standard_hints(err, ua1, pdfa);
        return morla_utils::err(std::move(err));
    }
    PdfStandards out{ua1, pdfa, PdfVersion::Pdf17};
    if (!version) {
        // With no version asked for, the highest allowed one is taken, so PDF/A-1b gives 1.4.
        // Without a PDF/A or PDF/UA standard the default is 1.7, although the open range reaches
        // 2.0.
        out.version = any ? range.hi : PdfVersion::Pdf17;
    } else if (*version >= range.lo && *version <= range.hi) {
        out.version = *version;
    } else {
        HintedString err(CompactStr(concat(
            {pdf_version_name(*version), " is not compatible with ", standards_display_pair(ua1, pdfa)})));
        push_standard_hints(err, ua1, pdfa);
        return morla_utils::err(std::move(err));
    }
    return out;
}

}  // namespace morla_pdf
