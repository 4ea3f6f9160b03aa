// CSV, read by hand so that its failures are exactly ours.
//
// The dialect: fields separated by the delimiter, records ended by a line
// feed, a carriage return or both; blank lines skipped. A field that starts
// with a double quote runs to the next lone double quote (two of them stand
// for one); anything after that closing quote belongs to the field as well,
// and a quote inside an unquoted field is an ordinary character. A quote
// left open runs to the end of the data. Every record has as many fields as
// the first. A leading UTF-8 byte order mark is not part of the first field.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "loaders_internal.hpp"
#include "morla_library/foundations/array.hpp"
#include "morla_library/foundations/dict.hpp"
#include "morla_library/loading/loaders.hpp"
#include "morla_utils/utf8.hpp"

namespace morla_library::loading {

namespace {

using detail::Array;
using detail::Str;
using morla_utils::err;

constexpr std::string_view kFormat = "CSV";

// One record: its fields' texts laid end to end, where each field ends,
// and where the record starts in the data.
struct Record {
    std::string text;
    std::vector<std::size_t> ends;
    std::uint64_t start = 0;

    std::size_t size() const noexcept { return ends.size(); }
    std::string_view field(std::size_t i) const noexcept {
        const std::size_t from = i == 0 ? 0 : ends[i - 1];
        return std::string_view(text).substr(from, ends[i] - from);
    }
    void clear() {
        text.clear();
        ends.clear();
    }
};

class CsvReader {
public:
    CsvReader(std::string_view data, char delimiter) noexcept : data_(data), delim_(delimiter) {
        if (data_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
    }

    // Where the next record starts (after the last one's line end).
    std::size_t pos() const noexcept { return pos_; }

    // Reads the next record; false at the end of the data.
    bool next(Record& r) {
        r.clear();
        // Blank lines hold no record.
        while (pos_ < data_.size() && (data_[pos_] == '\n' || data_[pos_] == '\r')) ++pos_;
        if (pos_ >= data_.size()) return false;
        r.start = pos_;
        while (true) {
            read_field(r.text);
            r.ends.push_back(r.text.size());
            if (pos_ >= data_.size()) return true;
            const char c = data_[pos_++];
            if (c == delim_) {
                if (pos_ >= data_.size()) {  // a delimiter at the very end opens one empty field
                    r.ends.push_back(r.text.size());
                    return true;
                }
                continue;
            }
            // A line end; CR LF counts as one.
            if (c == '\r' && pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
            return true;
        }
    }

private:
    bool at_field_end() const noexcept {
        const char c = data_[pos_];
        return c == delim_ || c == '\n' || c == '\r';
    }

    // Reads up to (not over) the delimiter or line end that ends the field.
    void read_field(std::string& out) {
        if (pos_ < data_.size() && data_[pos_] == '"' && delim_ != '"') {
            ++pos_;
            while (pos_ < data_.size()) {
                const std::size_t quote = data_.find('"', pos_);
                if (quote == std::string_view::npos) {
                    out.append(data_.substr(pos_));
                    pos_ = data_.size();
                    return;
                }
                out.append(data_.substr(pos_, quote - pos_));
                pos_ = quote + 1;
                if (pos_ < data_.size() && data_[pos_] == '"') {
                    out.push_back('"');
                    ++pos_;
                    continue;
                }
                break;  // the closing quote
            }
        }
        const std::size_t from = pos_;
        while (pos_ < data_.size() && !at_field_end()) ++pos_;
        out.append(data_.substr(from, pos_ - from));
    }

    std::string_view data_;
    std::size_t pos_ = 0;
    char delim_;
};

DataError csv_failure(std::string_view reason, std::uint64_t offset) {
    return detail::parse_failure(kFormat, reason, detail::at_offset(offset));
}

// The first byte of the record that is not valid UTF-8, if any.
std::optional<std::uint64_t> invalid_utf8_in(std::string_view data, const Record& r, std::uint64_t end) {
    const std::string_view raw = data.substr(r.start, end - r.start);
    const std::size_t valid = morla_utils::utf8::valid_up_to(raw);
    if (valid == raw.size()) return std::nullopt;
    return r.start + valid;
}

}  // namespace

DecodeResult decode_csv(std::span<const std::uint8_t> bytes, char delimiter, CsvRowType row_type) {
    const std::string_view data = detail::as_text(bytes);
    CsvReader reader(data, delimiter);
    Record record;
    std::vector<Str> header;
    std::size_t expected = 0;
    std::uint64_t row = 0;  // counted from 1, the header row included
    std::uint64_t items = 1;
    Array rows;

    while (reader.next(record)) {
        ++row;
        if (row == 1) {
            expected = record.size();
        } else if (record.size() != expected) {
            return err(csv_failure("found " + std::to_string(record.size()) + " instead of " +
                                       std::to_string(expected) + " fields in line " + std::to_string(row),
                                   record.start));
        }
        if (!morla_utils::utf8::is_valid(record.text)) {
            // The raw bytes hold the invalid sequence too (only ASCII quotes
            // were dropped from them), and they can name its offset.
            const auto at = invalid_utf8_in(data, record, reader.pos()).value_or(record.start);
            return err(csv_failure("file is not valid UTF-8", at));
        }
        items += record.size() + 1;
        if (items > kMaxDataItems) return err(csv_failure(detail::kTooMany, record.start));

        if (row == 1 && row_type == CsvRowType::Dict) {
            header.reserve(record.size());
            for (std::size_t i = 0; i < record.size(); ++i) header.emplace_back(record.field(i));
            continue;
        }
        if (row_type == CsvRowType::Dict) {
            foundations::dict::DictMap map;
            map.reserve(record.size());
            for (std::size_t i = 0; i < record.size(); ++i) {
                map.insert(header[i], Value::from_str(record.field(i)));
            }
            rows.push_back(Value::from_dict(foundations::dict::Dict(std::move(map))));
        } else {
            Array fields;
            fields.reserve(record.size());
            for (std::size_t i = 0; i < record.size(); ++i)
                fields.push_back(Value::from_str(record.field(i)));
            rows.push_back(Value::from_array(std::move(fields)));
        }
    }
    return Value::from_array(std::move(rows));
}

diag::SourceResult<Value> load_csv(const LoadedData& loaded, char delimiter, CsvRowType row_type) {
    DecodeResult r = decode_csv(loaded.data.as_slice(), delimiter, row_type);
    if (r.is_ok()) return std::move(r).value();
    return err(diag::diagnostic_list_of(
        load_error_at_position(loaded, r.error().position, std::move(r.error().message))));
}

}  // namespace morla_library::loading
