// TOML: the walk builds a small tree of tables, arrays and scalars (a
// table's layout depends on what its entries are, so it cannot be written
// as it arrives), then the tree is printed. Our own printer: the packaged
// library's writes keys holding an apostrophe, a tab or a line break
// unquoted (invalid TOML), reorders keys and prints 17-digit floats.
//
// Layout: a table's plain entries in insertion order, then its sub-tables
// as `[a.b]` sections and its arrays of tables as `[[a.b]]` sections, also
// in insertion order; a section that holds only sections gets no header of
// its own. Arrays elsewhere and tables inside them are written inline.
// Pretty: arrays under a key one item per line, strings with line breaks
// as multi-line strings. Plain: everything on one line per entry.
//
// TOML has no null: a none under a key is left out, a none in an array
// fails with "unsupported None value".
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "encode_internal.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/loading/encode.hpp"

namespace morla_library::loading::encode {

namespace {

struct TomlEntry;

struct TomlNode {
    enum class Kind : std::uint8_t { Scalar, String, Array, Table };

    Kind kind = Kind::Scalar;
    std::string text;  // a scalar's TOML text, or a string's content
    std::vector<TomlNode> items;
    std::vector<TomlEntry> entries;

    bool is_table() const noexcept { return kind == Kind::Table; }
    bool is_array_of_tables() const noexcept {
        if (kind != Kind::Array || items.empty()) return false;
        for (const TomlNode& item : items) {
            if (!item.is_table()) return false;
        }
        return true;
    }
    // Written under a header of its own rather than as `key = value`.
    bool is_section() const noexcept { return is_table() || is_array_of_tables(); }
};

struct TomlEntry {
    std::string key;
    TomlNode value;
};

class TomlTreeWriter final : public DataWriter {
public:
    bool is_text_format() const noexcept override { return true; }
    bool write_null() override {
        if (!stack_.empty() && stack_.back()->is_table()) return true;  // the entry is left out
        return fail("unsupported None value");
    }
    bool write_bool(bool b) override { return scalar(TomlNode::Kind::Scalar, b ? "true" : "false"); }
    bool write_int(std::int64_t i) override { return scalar(TomlNode::Kind::Scalar, std::to_string(i)); }
    bool write_float(double f) override { return scalar(TomlNode::Kind::Scalar, float_text(f)); }
    bool write_str(std::string_view s) override { return scalar(TomlNode::Kind::String, std::string(s)); }
    bool write_bytes(std::span<const std::uint8_t>) override {
        return fail("byte strings are not supported");
    }
    bool begin_seq(std::size_t len) override {
        TomlNode* seq = place(TomlNode{TomlNode::Kind::Array, {}, {}, {}});
        if (seq == nullptr) return false;
        seq->items.reserve(len);
        stack_.push_back(seq);
        return true;
    }
    bool end_seq() override {
        stack_.pop_back();
        return true;
    }
    bool begin_map(std::size_t len) override {
        TomlNode* map = stack_.empty() ? &root_ : place(TomlNode{TomlNode::Kind::Table, {}, {}, {}});
        if (map == nullptr) return false;
        map->entries.reserve(len);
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

    const TomlNode& root() const noexcept { return root_; }

    // The shortest text that reads back as `f`, with a decimal point or an
    // exponent so that it reads as a float.
    static std::string float_text(double f) {
        if (std::isnan(f)) return "nan";
        if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
        std::array<char, 32> buf{};
        const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), f);
        std::string text(buf.data(), res.ptr);
        if (text.find_first_of(".e") == std::string::npos) text += ".0";
        return text;
    }

private:
    bool scalar(TomlNode::Kind kind, std::string text) {
        return place(TomlNode{kind, std::move(text), {}, {}}) != nullptr;
    }

    // Adds a node to the open table or array. Only the innermost container
    // grows, so the nodes on the stack stay put.
    TomlNode* place(TomlNode&& node) {
        if (stack_.empty()) {
            fail("a TOML document must be a table");
            return nullptr;
        }
        TomlNode& top = *stack_.back();
        if (top.kind == TomlNode::Kind::Array) {
            top.items.push_back(std::move(node));
            return &top.items.back();
        }
        top.entries.push_back(TomlEntry{std::move(key_), std::move(node)});
        key_.clear();
        return &top.entries.back().value;
    }

    TomlNode root_{TomlNode::Kind::Table, {}, {}, {}};
    std::vector<TomlNode*> stack_;
    std::string key_;
};

// ---- printing -------------------------------------------------------------------

void append_hex_escape(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\u00";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

// A basic string: quotes, backslashes and control characters escaped.
void append_basic_string(std::string& out, std::string_view s) {
    out += '"';
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    append_hex_escape(out, c);
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

// A multi-line basic string: line breaks and tabs stay as they are; a
// quote is escaped where it could form a closing delimiter.
void append_multi_line_string(std::string& out, std::string_view s) {
    out += "\"\"\"\n";  // the line break right after the delimiter is not part of the text
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '"') {
            out += (i + 1 == s.size() || s[i + 1] == '"') ? "\\\"" : "\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n' || c == '\t') {
            out += s[i];
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            append_hex_escape(out, c);
        } else {
            out += s[i];
        }
    }
    out += "\"\"\"";
}

bool is_bare_key(std::string_view key) noexcept {
    if (key.empty()) return false;
    for (char c : key) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

void append_key(std::string& out, std::string_view key) {
    if (is_bare_key(key)) {
        out += key;
    } else {
        append_basic_string(out, key);
    }
}

class TomlPrinter {
public:
    explicit TomlPrinter(bool pretty) : pretty_(pretty) {}

    std::string print(const TomlNode& root) {
        body(root);
        return std::move(out_);
    }

private:
    void inline_value(const TomlNode& v) {
        switch (v.kind) {
            case TomlNode::Kind::Scalar:
                out_ += v.text;
                break;
            case TomlNode::Kind::String:
                append_basic_string(out_, v.text);
                break;
            case TomlNode::Kind::Array:
                out_ += '[';
                for (std::size_t i = 0; i < v.items.size(); ++i) {
                    out_ += i == 0 ? " " : ", ";
                    inline_value(v.items[i]);
                }
                out_ += v.items.empty() ? "]" : " ]";
                break;
            case TomlNode::Kind::Table:
                out_ += '{';
                for (std::size_t i = 0; i < v.entries.size(); ++i) {
                    out_ += i == 0 ? " " : ", ";
                    append_key(out_, v.entries[i].key);
                    out_ += " = ";
                    inline_value(v.entries[i].value);
                }
                out_ += v.entries.empty() ? "}" : " }";
                break;
        }
    }

    // The value of a `key = value` line.
    void entry_value(const TomlNode& v) {
        if (pretty_ && v.kind == TomlNode::Kind::String && v.text.find('\n') != std::string::npos) {
            append_multi_line_string(out_, v.text);
        } else if (pretty_ && v.kind == TomlNode::Kind::Array && !v.items.empty()) {
            out_ += "[\n";
            for (const TomlNode& item : v.items) {
                out_ += "    ";
                inline_value(item);
                out_ += ",\n";
            }
            out_ += ']';
        } else {
            inline_value(v);
        }
    }

    void header(bool array) {
        if (!out_.empty()) out_ += '\n';
        out_ += array ? "[[" : "[";
        for (std::size_t i = 0; i < path_.size(); ++i) {
            if (i > 0) out_ += '.';
            append_key(out_, path_[i]);
        }
        out_ += array ? "]]\n" : "]\n";
    }

    // A table's entries: first the plain ones, then its sections.
    void body(const TomlNode& table) {
        for (const auto& [key, v] : table.entries) {
            if (v.is_section()) continue;
            append_key(out_, key);
            out_ += " = ";
            entry_value(v);
            out_ += '\n';
        }
        for (const auto& [key, v] : table.entries) {
            if (!v.is_section()) continue;
            path_.push_back(key);
            if (v.is_table()) {
                bool only_sections = !v.entries.empty();
                for (const auto& entry : v.entries) only_sections = only_sections && entry.value.is_section();
                if (!only_sections) header(false);
                body(v);
            } else {
                for (const TomlNode& item : v.items) {
                    header(true);
                    body(item);
                }
            }
            path_.pop_back();
        }
    }

    bool pretty_;
    std::string out_;
    std::vector<std::string_view> path_;
};

}  // namespace

StrResult<Str> encode_toml(const Dict& value, bool pretty) {
    TomlTreeWriter writer;
    if (!value_serialization(Value::from_dict(value), writer)) {
        return morla_utils::err(detail::encode_failure("TOML", writer.error().view()));
    }
    return Str(TomlPrinter(pretty).print(writer.root()));
}

}  // namespace morla_library::loading::encode
