// The paper table and its casts.
#include "morla_library/layout/paper.hpp"

#include <array>
#include <charconv>
#include <string>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/value/enums.hpp"

namespace morla_library::layout {

namespace {

using foundations::Value;
using foundations::enums::EnumEntry;

// Holds the known paper sizes in millimetres and looks them up by name or by dynamic value. A
// row's position is its index: the enum entries are built from the table row by row, and the index
// found for a value picks the paper from the same table. The entries are built once and shared by
// the check, the cast and the list of accepted names, so these three agree on what a paper is
// called. Adding a row means raising kPaperCount with it.
constexpr std::array<Paper, kPaperCount> kPapers{{
    // ISO 216 A
    {"a0", 841, 1189},
    {"a1", 594, 841},
    {"a2", 420, 594},
    {"a3", 297, 420},
    {"a4", 210, 297},
    {"a5", 148, 210},
    {"a6", 105, 148},
    {"a7", 74, 105},
    {"a8", 52, 74},
    {"a9", 37, 52},
    {"a10", 26, 37},
    {"a11", 18, 26},
    // ISO 216 B
    {"iso-b1", 707, 1000},
    {"iso-b2", 500, 707},
    {"iso-b3", 353, 500},
    {"iso-b4", 250, 353},
    {"iso-b5", 176, 250},
    {"iso-b6", 125, 176},
    {"iso-b7", 88, 125},
    {"iso-b8", 62, 88},
    // ISO 269 C
    {"iso-c3", 324, 458},
    {"iso-c4", 229, 324},
    {"iso-c5", 162, 229},
    {"iso-c6", 114, 162},
    {"iso-c7", 81, 114},
    {"iso-c8", 57, 81},
    // DIN 476 D
    {"din-d3", 272, 385},
    {"din-d4", 192, 272},
    {"din-d5", 136, 192},
    {"din-d6", 96, 136},
    {"din-d7", 68, 96},
    {"din-d8", 48, 68},
    // SIS
    {"sis-g5", 169, 239},
    {"sis-e5", 115, 220},
    // ANSI
    {"ansi-a", 216, 279},
    {"ansi-b", 279, 432},
    {"ansi-c", 432, 559},
    {"ansi-d", 559, 864},
    {"ansi-e", 864, 1118},
    // Architectural
    {"arch-a", 229, 305},
    {"arch-b", 305, 457},
    {"arch-c", 457, 610},
    {"arch-d", 610, 914},
    {"arch-e1", 762, 1067},
    {"arch-e", 914, 1219},
    // JIS B
    {"jis-b0", 1030, 1456},
    {"jis-b1", 728, 1030},
    {"jis-b2", 515, 728},
    {"jis-b3", 364, 515},
    {"jis-b4", 257, 364},
    {"jis-b5", 182, 257},
    {"jis-b6", 128, 182},
    {"jis-b7", 91, 128},
    {"jis-b8", 64, 91},
    {"jis-b9", 45, 64},
    {"jis-b10", 32, 45},
    {"jis-b11", 22, 32},
    // SAC D
    {"sac-d0", 764, 1064},
    {"sac-d1", 532, 760},
    {"sac-d2", 380, 528},
    {"sac-d3", 264, 376},
    {"sac-d4", 188, 260},
    {"sac-d5", 130, 184},
    {"sac-d6", 92, 126},
    // identity cards
    {"iso-id-1", 85.6, 53.98},
    {"iso-id-2", 74, 105},
    {"iso-id-3", 88, 125},
    // Asia
    {"asia-f4", 210, 330},
    // Japan
    {"jp-shiroku-ban-4", 264, 379},
    {"jp-shiroku-ban-5", 189, 262},
    {"jp-shiroku-ban-6", 127, 188},
    {"jp-kiku-4", 227, 306},
    {"jp-kiku-5", 151, 227},
    {"jp-business-card", 91, 55},
    // China
    {"cn-business-card", 90, 54},
    // Europe
    {"eu-business-card", 85, 55},
    // France
    {"fr-tellière", 340, 440},
    {"fr-couronne-écriture", 360, 460},
    {"fr-couronne-édition", 370, 470},
    {"fr-raisin", 500, 650},
    {"fr-carré", 450, 560},
    {"fr-jésus", 560, 760},
    // United Kingdom
    {"uk-brief", 406.4, 342.9},
    {"uk-draft", 254, 406.4},
    {"uk-foolscap", 203.2, 330.2},
    {"uk-quarto", 203.2, 254},
    {"uk-crown", 508, 381},
    {"uk-book-a", 111, 178},
    {"uk-book-b", 129, 198},
    // United States
    {"us-letter", 215.9, 279.4},
    {"us-legal", 215.9, 355.6},
    {"us-tabloid", 279.4, 431.8},
    {"us-executive", 184.15, 266.7},
    {"us-foolscap-folio", 215.9, 342.9},
    {"us-statement", 139.7, 215.9},
    {"us-ledger", 431.8, 279.4},
    {"us-oficio", 215.9, 340.36},
    {"us-gov-letter", 203.2, 266.7},
    {"us-gov-legal", 215.9, 330.2},
    {"us-business-card", 88.9, 50.8},
    {"us-digest", 139.7, 215.9},
    {"us-trade", 152.4, 228.6},
    // Newspaper
    {"newspaper-compact", 280, 430},
    {"newspaper-berliner", 315, 470},
    {"newspaper-broadsheet", 381, 578},
    // Presentation
    {"presentation-16-9", 297, 167.0625},
    {"presentation-4-3", 280, 210},
}};

// Millimetres as the table writes them, always with a decimal point.
std::string mm_text(double v) {
    // Without a format argument, to_chars writes the shortest text that reads back as the same
    // number. That is at most 24 characters for a double, so the buffer suffices and the error
    // code is not looked at.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminating null, so the end has to come from r.ptr.
    std::string s(buf, r.ptr);
    // A whole number comes out without a point: 841 becomes 841.0, while 53.98 is left as it is.
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
}

// Pairs each paper name with a description built at run time, in table order.
struct PaperEntries {
    // Keeps the built texts alive for as long as the entries made from them.
    std::array<std::string, kPaperCount> docs;
    // Position i here must match position i in kPapers, because paper_from_value uses the index
    // found in this array on that table.
    std::array<EnumEntry, kPaperCount> entries;

    PaperEntries() {
        for (std::size_t i = 0; i < kPaperCount; ++i) {
            const Paper& p = kPapers[i];
            // For a4 this gives the lines "A paper that is", "210.0", "×", "297.0" and
            // "millimeters in size.".
            docs[i] = "A paper that is\n" + mm_text(p.width_mm) + "\n×\n" + mm_text(p.height_mm) +
                      "\nmillimeters in size.";
            entries[i] = EnumEntry{p.name, docs[i]};
        }
    }
};

const PaperEntries& paper_entries() {
    // Built on the first call and kept until the program ends; the language makes that first
    // construction happen once even if several threads arrive together. Later calls only return
    // the reference.
    static const PaperEntries e;
    return e;
}

}  // namespace

// The span refers to the constant table itself, so it stays valid for the whole run and its length
// is part of the type.
std::span<const Paper, kPaperCount> papers() noexcept { return kPapers; }

// Searches from the start for an exact match, so case matters: "a4" is found and "A4" is not. An
// unknown name gives null. The pointer leads into the constant table and must not be freed.
const Paper* paper_by_name(std::string_view name) noexcept {
    for (const Paper& p : kPapers) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

bool paper_accepts(const Value& v) noexcept {
    // Only asks whether an index exists; unlike paper_from_value it produces no error message.
    return foundations::enums::enum_index_of(v, paper_entries().entries).has_value();
}

diag::HintedResult<Paper> paper_from_value(Value v) {
    // The index is eight bits wide, so this path can address no more than 256 rows.
    MORLA_TRY_ASSIGN(std::uint8_t i,
                     foundations::enums::enum_index_from_value(std::move(v), paper_entries().entries));
    // Hands out a copy of the row, which the caller may keep or change without touching the table.
    return kPapers[i];
}

foundations::cast::AcceptedTypes paper_names_info() {
    return foundations::enums::enum_accepted(paper_entries().entries);
}

}  // namespace morla_library::layout

namespace morla_library::foundations::args {

HintedResult<layout::Paper> PaperCast::cast(Value&& v) { return layout::paper_from_value(std::move(v)); }
bool PaperCast::admits(const Value& v) noexcept { return layout::paper_accepts(v); }
cast::AcceptedTypes PaperCast::input() { return layout::paper_names_info(); }

}  // namespace morla_library::foundations::args
