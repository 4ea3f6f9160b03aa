/*
 * Works out how a CSV text is to be read and loads it into rows. A leading "sep=" line is split
 * off first; the delimiter then comes from the caller's option, that line, the extension or a
 * trial of candidates, in this order. The quotes are checked once the delimiter is known, as it
 * decides what may follow a closing quote. The numeric columns are settled last, because the first
 * row counts towards them only when it is data.
 */
#include <algorithm>
#include <cstring>
#include <map>

#include "dorvex_text/table.hpp"
#include "dorvex_text/table/numeric.hpp"
#include "morla_utils/ascii.hpp"
#include "morla_utils/utf8.hpp"
#include "table/numeric_internal.hpp"
#include "white_space.hpp"

namespace dorvex_text::table {

namespace {

using dorvex_core::options::CsvDelimiter;
using dorvex_core::options::TableHeader;

// Counts attempts, so a record rejected for bad UTF-8 uses up one of them as well.
constexpr std::size_t kGuessReads = 50;
// The order matters: of two candidates that compare equal, the earlier one wins.
constexpr char kCandidates[] = {',', ';', '\t', '|'};

// How one candidate delimiter reads the start of the data.
struct Candidate {
    char delimiter;
    std::uint64_t reads = 0;      // records read
    std::uint64_t modal = 0;      // the most frequent field count
    std::uint64_t at_modal = 0;   // records of that count
    std::uint64_t non_empty = 0;  // their cells that are not blank
    std::uint64_t numeric = 0;    // of those, the numeric ones
};

// a/b > c/d, exactly.
bool greater_share(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) noexcept {
    // Cross-multiplied to avoid rounding: 3/4 > 2/3 becomes 3 * 3 > 2 * 4, or 9 > 8. The product
    // of two 64-bit numbers needs 128 bits. Both denominators must be above zero for the answer to
    // mean anything.
    return static_cast<unsigned __int128>(a) * d > static_cast<unsigned __int128>(c) * b;
}

std::optional<Candidate> try_candidate(std::string_view data, char delimiter, bool check_utf8) {
    Candidate cand{delimiter};
    morla_utils::csv::Reader reader = csv_reader(data, delimiter, true);
    Rows sample;
    for (std::size_t i = 0; i < kGuessReads; ++i) {
        bool kept = false;
        if (!sample.read_row(reader, check_utf8, &kept)) break;
    }
    cand.reads = sample.size();
    if (cand.reads == 0) return std::nullopt;
    std::map<std::size_t, std::uint64_t> widths;
    for (std::size_t r = 0; r < sample.size(); ++r) ++widths[sample.cells(r)];
    for (const auto& [w, n] : widths) {
        if (n >= cand.at_modal) {  // ascending widths: a tie goes to the larger
            cand.modal = w;
            cand.at_modal = n;
        }
    }
    // With one cell in the typical record the delimiter splits nothing, so it is no candidate at
    // all.
    if (cand.modal <= 1) return std::nullopt;
    for (std::size_t r = 0; r < sample.size(); ++r) {
        // Records of another width are left out, so a title line above the table does not dilute
        // the numeric share.
        if (sample.cells(r) != cand.modal) continue;
        for (std::size_t c = 0; c < cand.modal; ++c) {
            const std::string_view cell = sample.cell(r, c);
            if (detail::trim(cell).empty()) continue;
            ++cand.non_empty;
            cand.numeric += numeric::is_numeric(cell);
        }
    }
    return cand;
}

// Compares by the share of records with the modal width, then by the share of numeric cells, then
// by the width itself. 45 of 50 records beats 40 of 50 whatever the cells hold. A full tie answers
// false.
bool better(const Candidate& a, const Candidate& best) noexcept {
    if (greater_share(a.at_modal, a.reads, best.at_modal, best.reads)) return true;
    if (greater_share(best.at_modal, best.reads, a.at_modal, a.reads)) return false;
    // Without a floor of 1, a candidate with only blank cells would have the share 0/0, which ties
    // with everything; 0/1 loses to any positive share.
    const std::uint64_t a_cells = std::max<std::uint64_t>(a.non_empty, 1);
    const std::uint64_t best_cells = std::max<std::uint64_t>(best.non_empty, 1);
    if (greater_share(a.numeric, a_cells, best.numeric, best_cells)) return true;
    if (greater_share(best.numeric, best_cells, a.numeric, a_cells)) return false;
    return a.modal > best.modal;
}

char option_delimiter(CsvDelimiter option) noexcept {
    switch (option) {
        case CsvDelimiter::Comma:
            return ',';
        case CsvDelimiter::Semicolon:
            return ';';
        case CsvDelimiter::Tab:
            return '\t';
        case CsvDelimiter::Pipe:
            return '|';
        case CsvDelimiter::Auto:
            break;
    }
    return 0;
}

}  // namespace

// Splits off a first line such as "sep=;": from "sep=;\r\na;b" come the data "a;b" and the
// delimiter ';'. The data is a view into `text`, so it lives no longer than the caller's buffer.
SepHint sep_hint(std::string_view text) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.starts_with("sep=") || line.size() == 4) return {text, std::nullopt};
    std::size_t len = 1;
    const char32_t c = morla_utils::utf8::decode(line, 4, len);
    // Exactly one character may follow "sep="; with "sep=ab" the line is ordinary data and stays.
    if (4 + len != line.size()) return {text, std::nullopt};
    const std::string_view data = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    // The line is a hint in form and is dropped, but its character cannot serve as a delimiter, so
    // the caller has to find one.
    if (c >= 0x80 || c == '\n' || c == '\r' || c == '"') return {data, std::nullopt};
    return {data, static_cast<char>(c)};
}

// Tells whether quoting can be applied to the whole data, without storing a field. A quote opens a
// quoted field only at the field's start; inside an unquoted field it is plain text. With ',' as
// `d`, "a""b",c passes, while "a"b fails at the b.
bool quotes_consistent(std::string_view data, char d) {
    enum : std::uint8_t { kStart, kUnquoted, kQuoted, kAfterQuote };
    std::uint8_t state = kStart;
    const char* p = data.data();
    const char* const end = p + data.size();
    while (p != end) {
        const char c = *p;
        switch (state) {
            case kStart:
                ++p;
                if (c == d || c == '\n') break;
                state = c == '"' ? kQuoted : kUnquoted;
                break;
            case kUnquoted:
                // The rest of the field at once.
                while (p != end && *p != d && *p != '\n') ++p;
                if (p != end) {
                    ++p;
                    state = kStart;
                }
                break;
            case kQuoted: {
                const void* q = std::memchr(p, '"', static_cast<std::size_t>(end - p));
                if (!q) return false;  // ends inside the quotes
                p = static_cast<const char*>(q) + 1;
                state = kAfterQuote;
                break;
            }
            case kAfterQuote:
                ++p;
                // A doubled quote stands for one quote in the text, so the field goes on.
                if (c == '"') {
                    state = kQuoted;
                } else if (c == d || c == '\n') {
                    state = kStart;
                } else if (c == '\r') {
                    state = kUnquoted;
                } else {
                    return false;
                }
                break;
        }
    }
    // A quote that opens or reopens a field as the last byte ends the loop before the search for
    // its partner can fail.
    return state != kQuoted;
}

morla_utils::csv::Reader csv_reader(std::string_view data, char delimiter, bool quoting) {
    return morla_utils::csv::Reader(data, delimiter, quoting);
}

namespace {

// `check_utf8`: the data is not valid UTF-8 as a whole, so each record is checked.
char guess_delimiter_in(std::string_view data, std::string_view extension, bool check_utf8) {
    // These extensions settle the matter without a look at the data.
    if (morla_utils::ascii_iequals(extension, "tsv") || morla_utils::ascii_iequals(extension, "tab"))
        return '\t';
    std::optional<Candidate> best;
    for (const char d : kCandidates) {
        const std::optional<Candidate> cand = try_candidate(data, d, check_utf8);
        // Replaced only by a strictly better candidate.
        if (cand && (!best || better(*cand, *best))) best = cand;
    }
    return best ? best->delimiter : ',';
}

}  // namespace

char guess_delimiter(std::string_view data, std::string_view extension) {
    return guess_delimiter_in(data, extension, !morla_utils::utf8::is_valid(data));
}

SniffedTable sniff_table(std::string_view text, std::string_view extension, CsvDelimiter delimiter,
                         TableHeader header) {
    const SepHint hint = sep_hint(text);
    const bool check_utf8 = !morla_utils::utf8::is_valid(hint.data);
    SniffedTable t;
    t.delimiter = option_delimiter(delimiter);
    // An explicit option outranks the hint, yet the hint line is gone from the data either way.
    if (delimiter == CsvDelimiter::Auto) t.delimiter = hint.delimiter.value_or(0);
    if (delimiter == CsvDelimiter::Auto && !hint.delimiter)
        t.delimiter = guess_delimiter_in(hint.data, extension, check_utf8);
    // One inconsistent quote anywhere turns quoting off for the whole table, and quote characters
    // are then read as text.
    const bool quoting = quotes_consistent(hint.data, t.delimiter);
    t.quotes_ignored = !quoting;

    // The cells' text is never longer than the data.
    t.rows.reserve_text(hint.data.size());
    morla_utils::csv::Reader reader = csv_reader(hint.data, t.delimiter, quoting);
    bool kept = false;
    // `kept` is not looked at: read_row has already removed a rejected record, and the next one
    // follows.
    while (t.rows.read_row(reader, check_utf8, &kept)) {
    }
    t.width = t.rows.width();

    // One walk over the cells below the first row serves the header guess
    // and the numeric columns; the first row is added when it is data.
    numeric::ColumnCounts counts(t.width);
    counts.add(t.rows, 1, t.rows.size());

    bool has_header = false;
    switch (header) {
        case TableHeader::No:
            break;
        case TableHeader::Yes:
            has_header = !t.rows.empty();
            break;
        case TableHeader::Auto:
            has_header = guess_header_with(t.rows, counts);
            break;
    }
    if (has_header) {
        std::vector<std::string> cells;
        cells.reserve(t.rows.cells(0));
        // Copied into strings of their own before drop_first takes the row away.
        for (std::size_t c = 0; c < t.rows.cells(0); ++c) cells.emplace_back(t.rows.cell(0, c));
        t.header = std::move(cells);
        t.rows.drop_first();
    } else {
        // The first row was left out of the counts above; with no rows the range is empty.
        counts.add(t.rows, 0, std::min<std::size_t>(1, t.rows.size()));
    }
    t.numeric = counts.flags();
    return t;
}

// A header row counts as a record too, as none is looked for here.
std::uint64_t count_records(std::string_view text, std::string_view extension) {
    const SepHint hint = sep_hint(text);
    const bool check_utf8 = !morla_utils::utf8::is_valid(hint.data);
    const char d = hint.delimiter ? *hint.delimiter : guess_delimiter_in(hint.data, extension, check_utf8);
    morla_utils::csv::Reader reader = csv_reader(hint.data, d, quotes_consistent(hint.data, d));
    morla_utils::csv::Fields record;
    std::uint64_t n = 0;
    while (true) {
        record.clear();
        if (!reader.next(record)) break;
        if (check_utf8 && !record.valid_utf8()) break;
        ++n;
    }
    return n;
}

}  // namespace dorvex_text::table
