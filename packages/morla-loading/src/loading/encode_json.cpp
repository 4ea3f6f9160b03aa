// JSON and CBOR: the walk builds one insertion-ordered document tree, which
// the library then prints as JSON text or writes as CBOR bytes.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "encode_internal.hpp"
#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/loading/encode.hpp"

namespace morla_library::loading::encode {

namespace {

using detail::encode_failure;
using Json = nlohmann::ordered_json;

class JsonTreeWriter final : public DataWriter {
public:
    explicit JsonTreeWriter(bool text_format) : text_format_(text_format) {}

    bool is_text_format() const noexcept override { return text_format_; }
    bool write_null() override { return place(Json(nullptr)) != nullptr; }
    bool write_bool(bool b) override { return place(Json(b)) != nullptr; }
    bool write_int(std::int64_t i) override { return place(Json(i)) != nullptr; }
    bool write_float(double f) override { return place(Json(f)) != nullptr; }
    bool write_str(std::string_view s) override { return place(Json(Json::string_t(s))) != nullptr; }
    bool write_bytes(std::span<const std::uint8_t> b) override {
        return place(Json::binary(std::vector<std::uint8_t>(b.begin(), b.end()))) != nullptr;
    }
    bool begin_seq(std::size_t len) override {
        Json* seq = place(Json::array());
        seq->get_ref<Json::array_t&>().reserve(len);
        stack_.push_back(seq);
        return true;
    }
    bool end_seq() override {
        stack_.pop_back();
        return true;
    }
    bool begin_map(std::size_t len) override {
        Json* map = place(Json::object());
        entries(*map).reserve(len);
        stack_.push_back(map);
        return true;
    }
    bool write_key(std::string_view key) override {
        key_.assign(key);
        return true;
    }
    bool end_map() override {
        stack_.pop_back();
        return true;
    }

    Json& root() noexcept { return root_; }

private:
    // The entries of an object as a plain vector: the walk never repeats a
    // key, so the per-insert search of the ordered map is not needed.
    static Json::object_t::Container& entries(Json& map) {
        return static_cast<Json::object_t::Container&>(map.get_ref<Json::object_t&>());
    }

    // Adds a value to the open container (or makes it the root) and
    // returns where it now lives. Only the innermost container grows, so
    // the addresses on the stack stay valid.
    Json* place(Json&& v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Json& top = *stack_.back();
        if (top.is_array()) {
            auto& items = top.get_ref<Json::array_t&>();
            items.push_back(std::move(v));
            return &items.back();
        }
        auto& map = entries(top);
        map.emplace_back(std::move(key_), std::move(v));
        key_.clear();
        return &map.back().second;
    }

    bool text_format_;
    Json root_;
    std::vector<Json*> stack_;
    std::string key_;
};

constexpr std::size_t kInvalidUtf8 = 316;  // the library's id for a bad string

}  // namespace

StrResult<Str> encode_json(const Value& value, bool pretty) {
    JsonTreeWriter writer(true);
    if (!value_serialization(value, writer))
        return morla_utils::err(encode_failure("JSON", writer.error().view()));
    try {
        // Non-finite floats print as null.
        std::string text = writer.root().dump(pretty ? 2 : -1, ' ', false, Json::error_handler_t::strict);
        return Str(text);
    } catch (const Json::exception& e) {
        return morla_utils::err(encode_failure("JSON", static_cast<std::size_t>(e.id) == kInvalidUtf8
                                                           ? "invalid UTF-8 in a string"
                                                           : "writer error"));
    }
}

StrResult<Bytes> encode_cbor(const Value& value) {
    JsonTreeWriter writer(false);
    if (!value_serialization(value, writer))
        return morla_utils::err(encode_failure("CBOR", writer.error().view()));
    try {
        return Bytes(Json::to_cbor(writer.root()));
    } catch (const Json::exception&) {
        return morla_utils::err(encode_failure("CBOR", "writer error"));
    }
}

}  // namespace morla_library::loading::encode
