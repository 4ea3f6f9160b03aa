#pragma once
// The one CSV reader: records and their fields out of text, with no opinion
// on how many fields a record has (callers that want equal records check
// that themselves).
//
// Fields are separated by the delimiter; records end at a line feed, a
// carriage return or both; blank lines hold no record. With quoting on, a
// field that starts with a double quote runs to the next lone double quote
// (two of them stand for one), anything after that closing quote belongs to
// the field as well, and a quote left open runs to the end of the data; a
// quote inside an unquoted field is an ordinary character. With quoting off
// every quote is ordinary. A leading UTF-8 byte order mark is not part of the
// first field. A delimiter at the very end of the data opens one empty field.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morla_utils::csv {

// Fields laid end to end in one text, with where each one ends. A reader
// appends to it, so one `Fields` can gather many records.
struct Fields {
    std::string text;
    std::vector<std::size_t> ends;

    std::size_t size() const noexcept { return ends.size(); }
    std::string_view field(std::size_t i) const noexcept {
        const std::size_t from = i == 0 ? 0 : ends[i - 1];
        return std::string_view(text).substr(from, ends[i] - from);
    }
    // Every field from `first` on is valid UTF-8 on its own (the text as a
    // whole can be valid where a delimiter cut a character in two).
    bool valid_utf8(std::size_t first = 0) const noexcept;
    void clear() noexcept {
        text.clear();
        ends.clear();
    }
};

class Reader {
public:
    Reader(std::string_view data, char delimiter, bool quoting = true) noexcept;

    // Where the next record starts (after the last one's line end).
    std::size_t pos() const noexcept { return pos_; }

    // Appends the next record's fields to `out` and answers where the record
    // starts in the data; false at the end of the data.
    bool next(Fields& out, std::size_t* start = nullptr);

private:
    void read_field(std::string& out);

    std::string_view data_;
    std::size_t pos_ = 0;
    char delim_;
    bool quoting_;
};

}  // namespace morla_utils::csv
