#include "dorvex_core/json/parse.hpp"

#include <cstring>
#include <vector>

namespace dorvex_core::json {
namespace {

using value = nlohmann::json;

// The message of the JSON library without its own "[json.exception…] " prefix.
std::string library_message(const char* what) {
    std::string_view text = what;
    if (!text.empty() && text.front() == '[') {
        const auto end = text.find("] ");
        if (end != std::string_view::npos) text.remove_prefix(end + 2);
    }
    return std::string(text);
}

struct Stop {
    std::string message;
};

// Builds the value from the library's events, with the depth limit checked
// before a level is built and each object's keys checked for repeats.
class Builder {
public:
    Builder(value& root, const ParseLimits& limits) : root_(root), limits_(limits) {}

    bool null() {
        put(nullptr);
        return true;
    }
    bool boolean(bool v) {
        put(v);
        return true;
    }
    bool number_integer(value::number_integer_t v) {
        put(v);
        return true;
    }
    bool number_unsigned(value::number_unsigned_t v) {
        put(v);
        return true;
    }
    bool number_float(value::number_float_t v, const std::string&) {
        put(v);
        return true;
    }
    bool string(std::string& v) {
        put(std::move(v));
        return true;
    }
    bool binary(value::binary_t&) { return false; }
    bool start_object(std::size_t) {
        enter();
        stack_.push_back(put(value::object()));
        return true;
    }
    bool key(std::string& k) {
        // One lookup: the member is made, or found when the key repeats.
        auto& members = *stack_.back()->get_ptr<value::object_t*>();
        const auto [it, made] = members.try_emplace(std::move(k));
        if (!made && limits_.repeated_keys == RepeatedKeys::Refuse)
            throw Stop{"duplicate field `" + it->first + "`"};
        member_ = &it->second;
        return true;
    }
    bool end_object() {
        stack_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        enter();
        stack_.push_back(put(value::array()));
        return true;
    }
    bool end_array() {
        stack_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        throw Stop{library_message(e.what())};
    }

private:
    void enter() {
        if (static_cast<int>(stack_.size()) >= limits_.max_depth)
            throw Stop{"more than " + std::to_string(limits_.max_depth) + " nested arrays and objects"};
    }

    template <class V>
    value* put(V&& v) {
        if (stack_.empty()) {
            root_ = value(std::forward<V>(v));
            return &root_;
        }
        value& top = *stack_.back();
        if (top.is_array()) {
            top.emplace_back(std::forward<V>(v));
            return &top.back();
        }
        *member_ = value(std::forward<V>(v));
        return member_;
    }

    value& root_;
    const ParseLimits& limits_;
    std::vector<value*> stack_;
    value* member_ = nullptr;
};

}  // namespace

morla_utils::Result<nlohmann::json, std::string> parse(std::string_view bytes, const ParseLimits& limits) {
    if (bytes.size() > limits.max_bytes)
        return morla_utils::err("JSON text of " + std::to_string(bytes.size()) + " bytes, more than the " +
                                std::to_string(limits.max_bytes) + " allowed");
    // The library would skip a byte-order mark without a word.
    if (bytes.size() >= 3 && std::memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0)
        return morla_utils::err(std::string("byte-order mark before the value at line 1, column 1"));
    value out;
    Builder sax(out, limits);
    try {
        value::sax_parse(bytes.begin(), bytes.end(), &sax);
        return out;
    } catch (Stop& s) {
        return morla_utils::err(std::move(s.message));
    } catch (const value::exception& e) {
        return morla_utils::err(library_message(e.what()));
    }
}

}  // namespace dorvex_core::json
