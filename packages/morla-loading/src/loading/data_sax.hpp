#pragma once
// The event receiver shared by the JSON and CBOR readers: it builds values
// as the reader goes, so that repeated keys, nesting and size are ours to
// decide, and keeps the reader's failure for the format to word.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "loaders_internal.hpp"
#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_utils/utf8.hpp"

namespace morla_library::loading::detail {

class DataSax final : public nlohmann::json_sax<nlohmann::json> {
public:
    enum class Format : std::uint8_t { Json, Cbor };

    // What stopped the reader, as it reported it.
    struct ReaderFailure {
        std::uint64_t position = 0;  // bytes read, the offending one included
        int id = 0;
        std::string what;
    };

    DataSax(Format format, std::uint64_t input_size) noexcept : format_(format), builder_(input_size) {}

    bool null() override { return builder_.add(Value()); }
    bool boolean(bool b) override { return builder_.add(Value::from_bool(b)); }
    bool number_integer(number_integer_t i) override {
        // The CBOR reader hands negative integers over this way only, and
        // wraps those below the signed 64-bit range into non-negative ones:
        // -1 - n comes out as 2^64 - 1 - n.
        if (format_ == Format::Cbor && i >= 0) {
            return builder_.add(Value::from_float(static_cast<double>(i) - 18446744073709551616.0));
        }
        return builder_.add(Value::from_int(i));
    }
    bool number_unsigned(number_unsigned_t u) override {
        if (u <= static_cast<number_unsigned_t>(INT64_MAX)) {
            return builder_.add(Value::from_int(static_cast<std::int64_t>(u)));
        }
        return builder_.add(Value::from_float(static_cast<double>(u)));
    }
    bool number_float(number_float_t f, const string_t&) override {
        return builder_.add(Value::from_float(f));
    }
    bool string(string_t& s) override {
        if (!valid_text(s)) return false;
        return builder_.add(Value::from_str(std::string_view(s)));
    }
    bool binary(binary_t& b) override {
        std::vector<std::uint8_t>& bytes = b;
        return builder_.add(Value::from_bytes(foundations::Bytes(std::move(bytes))));
    }
    bool start_object(std::size_t len) override { return builder_.begin_dict(length(len)); }
    bool key(string_t& k) override {
        if (!valid_text(k)) return false;
        builder_.key(Str(std::string_view(k)));
        return true;
    }
    bool end_object() override { return builder_.close_and_add(); }
    bool start_array(std::size_t len) override { return builder_.begin_array(length(len)); }
    bool end_array() override { return builder_.close_and_add(); }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        reader_failure_ = ReaderFailure{position, ex.id, ex.what()};
        return false;
    }

    ValueBuilder& builder() noexcept { return builder_; }
    const std::optional<ReaderFailure>& reader_failure() const noexcept { return reader_failure_; }
    // Our own reason to stop (a bound, or text that is not UTF-8).
    std::optional<std::string_view> own_failure() const noexcept {
        if (invalid_text_) return std::string_view("invalid UTF-8 in text string");
        return builder_.limit();
    }
    bool invalid_text() const noexcept { return invalid_text_; }

private:
    static std::optional<std::uint64_t> length(std::size_t len) noexcept {
        if (len == static_cast<std::size_t>(-1)) return std::nullopt;  // not announced
        return len;
    }
    // The JSON reader checks the text of strings; the CBOR one does not.
    bool valid_text(const string_t& s) {
        if (format_ == Format::Json || morla_utils::utf8::is_valid(s)) return true;
        invalid_text_ = true;
        return false;
    }

    Format format_;
    ValueBuilder builder_;
    std::optional<ReaderFailure> reader_failure_;
    bool invalid_text_ = false;
};

}  // namespace morla_library::loading::detail
