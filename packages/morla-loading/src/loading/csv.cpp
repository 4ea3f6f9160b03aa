// CSV, read by the shared reader (morla_utils/csv.hpp, quoting on) so that
// its failures are exactly ours. The loaders' dialect on top of it: every
// record has as many fields as the first, and the text is valid UTF-8.
#include "morla_utils/csv.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "loaders_internal.hpp"
#include "morla_library/foundations/collections/array.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/loading/loaders.hpp"
#include "morla_utils/utf8.hpp"

namespace morla_library::loading {

namespace {

using detail::Array;
using detail::Str;
using morla_utils::err;

constexpr std::string_view kFormat = "CSV";

DataError csv_failure(std::string_view reason, std::uint64_t offset) {
    return detail::parse_failure(kFormat, reason, detail::at_offset(offset));
}

// The first byte of the record that is not valid UTF-8, if any.
std::optional<std::uint64_t> invalid_utf8_in(std::string_view data, std::uint64_t start, std::uint64_t end) {
    const std::string_view raw = data.substr(start, end - start);
    const std::size_t valid = morla_utils::utf8::valid_up_to(raw);
    if (valid == raw.size()) return std::nullopt;
    return start + valid;
}

}  // namespace

DecodeResult decode_csv(std::span<const std::uint8_t> bytes, char delimiter, CsvRowType row_type) {
    const std::string_view data = detail::as_text(bytes);
    morla_utils::csv::Reader reader(data, delimiter);
    morla_utils::csv::Fields record;
    std::size_t start = 0;
    std::vector<Str> header;
    std::size_t expected = 0;
    std::uint64_t row = 0;  // counted from 1, the header row included
    std::uint64_t items = 1;
    Array rows;

    while (true) {
        record.clear();
        if (!reader.next(record, &start)) break;
        ++row;
        if (row == 1) {
            expected = record.size();
        } else if (record.size() != expected) {
            return err(csv_failure("found " + std::to_string(record.size()) + " instead of " +
                                       std::to_string(expected) + " fields in line " + std::to_string(row),
                                   start));
        }
        if (!record.valid_utf8()) {
            // The raw bytes hold the invalid sequence too (only ASCII quotes
            // were dropped from them), and they can name its offset.
            const auto at = invalid_utf8_in(data, start, reader.pos()).value_or(start);
            return err(csv_failure("file is not valid UTF-8", at));
        }
        items += record.size() + 1;
        if (items > kMaxDataItems) return err(csv_failure(detail::kTooMany, start));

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
