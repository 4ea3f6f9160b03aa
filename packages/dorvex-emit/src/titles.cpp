/*
 * Turns front matter values into inline text and writes a key with its text as a table row. The
 * text comes from a recursive walk: scalars are appended directly, while arrays and dictionaries
 * go down into their items, each dictionary pair passing through append_entry and back into
 * append_text. The row writer takes text that is already made and feeds the width hints, the plain
 * text and the returned cells together, so the three must stay in step.
 */
#include "dorvex_emit/titles.hpp"

#include <charconv>
#include <cmath>

#include "dorvex_emit/mrl/write.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/value/value.hpp"

namespace dorvex_emit {

using morla_library::foundations::Value;
using morla_library::foundations::ValueKind;

namespace {

void append_text(const Value& v, bool top_level, std::string& out);

// The value is never at top level here, so a list after a key keeps its brackets: "tags: [a, b]".
void append_entry(std::string_view key, const Value& value, std::string& out) {
    out += key;
    out += ": ";
    append_text(value, false, out);
}

std::string float_text(double x) {
    if (std::isnan(x)) return ".nan";
    if (std::isinf(x)) return x > 0 ? ".inf" : "-.inf";
    char buf[64];
    // Without a precision, to_chars writes the shortest digits that read back as the same double,
    // whatever the locale: 12.5 gives "12.5" and 1.0 gives "1". That is far below 64 characters,
    // so the result code is not looked at.
    const auto r = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, r.ptr);
}

bool is_collection(const Value& v) { return v.is(ValueKind::Array) || v.is(ValueKind::Dict); }

void append_text(const Value& v, bool top_level, std::string& out) {
    switch (v.kind()) {
        case ValueKind::None:
            // Nothing is written, so an entry with this value ends after "key: ".
            return;
        case ValueKind::Bool:
            out += v.as_bool() ? "true" : "false";
            return;
        case ValueKind::Int:
            out += std::to_string(v.as_int());
            return;
        case ValueKind::Float:
            out += float_text(v.as_float());
            return;
        case ValueKind::Str:
            out += std::string_view(v.as_str());
            return;
        case ValueKind::Array: {
            const auto& items = v.as_array();
            bool nested = false;
            for (const Value& e : items) nested = nested || is_collection(e);
            // A flat list at top level reads as "a, b"; once an item is itself a collection the
            // outer brackets come back, as in "[[1, 2], 3]", to keep the levels apart.
            const bool brackets = !top_level || nested;
            if (brackets) out += '[';
            bool first = true;
            for (const Value& e : items) {
                if (!first) out += ", ";
                first = false;
                append_text(e, false, out);
            }
            if (brackets) out += ']';
            return;
        }
        case ValueKind::Dict: {
            out += '{';
            bool first = true;
            for (const auto& [key, value] : v.as_dict()) {
                if (!first) out += ", ";
                first = false;
                append_entry(std::string_view(key), value, out);
            }
            out += '}';
            return;
        }
        default:
            // The data loader gives no other kinds.
            return;
    }
}

}  // namespace

std::string front_matter_text(const Value& value, bool top_level) {
    std::string out;
    append_text(value, top_level, out);
    return out;
}

std::string front_matter_entry_text(std::string_view key, const Value& value) {
    std::string out;
    append_entry(key, value, out);
    return out;
}

mrl::Fragment write_front_matter_row(HintLists& hints, std::string& plain, std::string& pending,
                                     std::string_view key, std::string_view value) {
    // The looks match the cells below, a strong key and a plain value, since bold text is weighed
    // as wider.
    collect_width_hints(hints, 0, key, CellLook::Bold);
    collect_width_hints(hints, 1, value, CellLook::Plain);
    mrl::Fragment cells[2];
    cells[0].text.append("[#strong[");
    mrl::write_text(cells[0], key);
    cells[0].text += "]]";
    plain += key;
    plain += ' ';
    plain += value;
    cells[1].text += '[';
    mrl::write_text(cells[1], value);
    cells[1].text += "]";
    mrl::end_plain_line(plain, pending);
    return mrl::write_array(cells);
}

}  // namespace dorvex_emit
