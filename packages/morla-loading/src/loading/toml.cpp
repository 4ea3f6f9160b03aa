// TOML through the packaged reader, which gives a tree: tables come out in
// key order, so entries are put back in document order by where their keys
// stand. Date-times become datetimes where one of the four plain forms fits
// and otherwise the one-key marker dictionary holding their text.
//
// The reader builds and frees the tables of dotted keys and headers
// recursively without a bound of its own, so the nesting that keys and
// headers ask for is counted on the text before it reads.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <toml++/toml.h>

#include "loaders_internal.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/time/datetime.hpp"
#include "morla_library/loading/loaders.hpp"

namespace morla_library::loading {

namespace {

using detail::Array;
using detail::DictMap;
using detail::Str;
using morla_utils::err;

constexpr std::string_view kFormat = "TOML";
constexpr std::string_view kDatetimeKey = "$__toml_private_datetime";

// ---- nesting bound ----------------------------------------------------------

// The offset of the first key or value that would make tables and arrays
// nest deeper than kMaxDataDepth (the top-level table included), if any.
// Depths count from the top-level table at 0: a header [a.b] puts its keys
// in a table at depth 2 ([[a.b]] at 3: the array, then its table); a key
// x.y = v in a table of depth d makes a table at d + 1 and a container value
// at d + 2. The scan only has to be right for text the reader accepts.
std::optional<std::size_t> too_deep_at(std::string_view t) {
    const std::size_t n = t.size();
    std::size_t i = 0;

    const auto skip_line = [&] {
        while (i < n && t[i] != '\n') ++i;
    };
    // Past the string that starts at i.
    const auto skip_string = [&] {
        const char q = t[i];
        if (i + 2 < n && t[i + 1] == q && t[i + 2] == q) {
            i += 3;
            while (i < n) {
                if (q == '"' && t[i] == '\\') {
                    i += 2;
                } else if (i + 2 < n && t[i] == q && t[i + 1] == q && t[i + 2] == q) {
                    i += 3;
                    for (int extra = 0; extra < 2 && i < n && t[i] == q; ++extra) ++i;
                    return;
                } else {
                    ++i;
                }
            }
            return;
        }
        ++i;
        while (i < n && t[i] != q && t[i] != '\n') i += (q == '"' && t[i] == '\\') ? 2 : 1;
        if (i < n && t[i] == q) ++i;
    };
    // Reads a key up to one of `stops` (or a line end); its segment count.
    const auto read_key = [&](std::string_view stops) {
        std::size_t segments = 1;
        while (i < n) {
            const char c = t[i];
            if (c == '"' || c == '\'') {
                skip_string();
            } else if (c == '.') {
                ++segments;
                ++i;
            } else if (c == '\n' || stops.find(c) != std::string_view::npos) {
                break;
            } else {
                ++i;
            }
        }
        return segments;
    };

    struct Open {
        bool table = false;
        std::size_t depth = 0;
    };
    std::vector<Open> open;
    std::size_t base = 0;  // the depth of the current [table]

    while (i < n) {
        const char c = t[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c == '#') {
            skip_line();
            continue;
        }
        if (c == '[') {
            const std::size_t at = i;
            const bool of_tables = i + 1 < n && t[i + 1] == '[';
            i += of_tables ? 2 : 1;
            base = read_key("]") + (of_tables ? 1 : 0);
            if (base >= kMaxDataDepth) return at;
            skip_line();
            continue;
        }

        // key = value
        const std::size_t key_at = i;
        const std::size_t segments = read_key("=");
        if (base + segments - 1 >= kMaxDataDepth) return key_at;
        if (i >= n || t[i] != '=') {
            skip_line();
            continue;
        }
        ++i;
        std::size_t depth = base + segments;  // of a container starting here
        const auto inline_key = [&]() -> std::optional<std::size_t> {
            while (i < n && (t[i] == ' ' || t[i] == '\t')) ++i;
            const std::size_t at = i;
            const std::size_t s = read_key("=}");
            if (open.back().depth + s - 1 >= kMaxDataDepth) return at;
            if (i < n && t[i] == '=') ++i;
            depth = open.back().depth + s;
            return std::nullopt;
        };
        while (i < n) {
            const char v = t[i];
            if (v == '\n') {
                if (open.empty()) break;  // the value is complete
                ++i;
            } else if (v == '#') {
                skip_line();
            } else if (v == '"' || v == '\'') {
                skip_string();
            } else if (v == '[' || v == '{') {
                if (depth >= kMaxDataDepth) return i;
                open.push_back(Open{v == '{', depth});
                ++i;
                if (v == '[') {
                    depth = open.back().depth + 1;
                } else if (auto at = inline_key()) {
                    return at;
                }
            } else if (v == ',') {
                ++i;
                if (!open.empty() && open.back().table) {
                    if (auto at = inline_key()) return at;
                } else if (!open.empty()) {
                    depth = open.back().depth + 1;
                }
            } else if (v == ']' || v == '}') {
                if (!open.empty()) open.pop_back();
                ++i;
            } else {
                ++i;
            }
        }
        open.clear();
    }
    return std::nullopt;
}

// ---- conversion -------------------------------------------------------------

void append_2(std::string& out, unsigned v) {
    out.push_back(static_cast<char>('0' + v / 10 % 10));
    out.push_back(static_cast<char>('0' + v % 10));
}

void append_date(std::string& out, const toml::date& d) {
    append_2(out, d.year / 100u);
    append_2(out, d.year % 100u);
    out.push_back('-');
    append_2(out, d.month);
    out.push_back('-');
    append_2(out, d.day);
}

// HH:MM:SS, then the fraction without trailing zeros when there is one.
void append_time(std::string& out, const toml::time& t) {
    append_2(out, t.hour);
    out.push_back(':');
    append_2(out, t.minute);
    out.push_back(':');
    append_2(out, t.second);
    if (t.nanosecond != 0) {
        std::string frac = std::to_string(t.nanosecond);
        frac.insert(0, 9 - std::min<std::size_t>(9, frac.size()), '0');
        while (!frac.empty() && frac.back() == '0') frac.pop_back();
        out.push_back('.');
        out += frac;
    }
}

class Converter {
public:
    explicit Converter(std::string_view text) noexcept : text_(text) {}

    // False when a bound was passed (the reason is `failure()`).
    bool convert(const toml::node& node, std::size_t depth, Value& out) {
        if (++items_ > kMaxDataItems) return fail(detail::kTooMany);
        switch (node.type()) {
            case toml::node_type::table:
                return table(*node.as_table(), depth, out);
            case toml::node_type::array:
                return array(*node.as_array(), depth, out);
            case toml::node_type::string:
                out = Value::from_str(std::string_view(node.as_string()->get()));
                return true;
            case toml::node_type::integer:
                out = Value::from_int(node.as_integer()->get());
                return true;
            case toml::node_type::floating_point:
                out = Value::from_float(node.as_floating_point()->get());
                return true;
            case toml::node_type::boolean:
                out = Value::from_bool(node.as_boolean()->get());
                return true;
            case toml::node_type::date: {
                std::string text;
                append_date(text, node.as_date()->get());
                out = datetime_value(std::move(text));
                return true;
            }
            case toml::node_type::time: {
                std::string text;
                append_time(text, node.as_time()->get());
                out = datetime_value(std::move(text));
                return true;
            }
            case toml::node_type::date_time:
                out = datetime_value(date_time_text(*node.as_date_time()));
                return true;
            case toml::node_type::none:
                break;
        }
        out = Value();
        return true;
    }

    std::string_view failure() const noexcept { return failure_; }

private:
    bool fail(std::string_view reason) {
        failure_ = reason;
        return false;
    }

    bool table(const toml::table& t, std::size_t depth, Value& out) {
        if (depth >= kMaxDataDepth) return fail(detail::kTooDeep);
        // The reader keeps keys sorted; their places in the text give the
        // document order back.
        std::vector<std::pair<const toml::key*, const toml::node*>> entries;
        entries.reserve(t.size());
        for (auto&& [k, v] : t) entries.emplace_back(&k, &v);
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            const toml::source_position pa = a.first->source().begin, pb = b.first->source().begin;
            return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
        });
        DictMap map;
        map.reserve(entries.size());
        for (const auto& [k, v] : entries) {
            Value item;
            if (!convert(*v, depth + 1, item)) return false;
            map.insert(Str(k->str()), std::move(item));
        }
        out = marker_or_dict(std::move(map));
        return true;
    }

    bool array(const toml::array& a, std::size_t depth, Value& out) {
        if (depth >= kMaxDataDepth) return fail(detail::kTooDeep);
        Array items;
        items.reserve(a.size());
        for (const toml::node& el : a) {
            Value item;
            if (!convert(el, depth + 1, item)) return false;
            items.push_back(std::move(item));
        }
        out = Value::from_array(std::move(items));
        return true;
    }

    // A table whose one key is the date-time marker holding a text is the
    // datetime the text names, when it has one of the plain forms.
    static Value marker_or_dict(DictMap map) {
        if (map.size() == 1) {
            const auto& [key, value] = *map.begin();
            if (key.view() == kDatetimeKey && value.is(foundations::ValueKind::Str)) {
                if (auto dt = foundations::Datetime::parse_toml(value.as_str().view())) {
                    return Value::from_datetime(*dt);
                }
            }
        }
        return Value::from_dict(foundations::dict::Dict(std::move(map)));
    }

    static Value datetime_value(std::string text) {
        DictMap map;
        map.insert(Str(kDatetimeKey), Value::from_str(std::string_view(text)));
        return marker_or_dict(std::move(map));
    }

    std::string date_time_text(const toml::value<toml::date_time>& node) {
        const toml::date_time& dt = node.get();
        std::string text;
        append_date(text, dt.date);
        text.push_back('T');
        append_time(text, dt.time);
        if (dt.offset) {
            const int minutes = dt.offset->minutes;
            if (minutes == 0 && written_with_z(node)) {
                text.push_back('Z');
            } else {
                const unsigned m = static_cast<unsigned>(minutes < 0 ? -minutes : minutes);
                text.push_back(minutes < 0 ? '-' : '+');
                append_2(text, m / 60);
                text.push_back(':');
                append_2(text, m % 60);
            }
        }
        return text;
    }

    // Whether a zero offset was written "Z" rather than "+00:00": the last
    // character of the value's text.
    bool written_with_z(const toml::node& node) {
        const toml::source_region& r = node.source();
        if (r.end.line == 0 || r.end.column < 2) return true;
        const std::optional<std::size_t> at = offset_of(r.end.line, r.end.column - 1);
        if (!at || *at >= text_.size()) return true;
        const char last = text_[*at];
        return last == 'Z' || last == 'z';
    }

    // The byte offset of a 1-based line and a 1-based column counted in
    // characters.
    std::optional<std::size_t> offset_of(std::uint32_t line, std::uint32_t column) {
        if (line_starts_.empty()) {
            line_starts_.push_back(0);
            for (std::size_t i = 0; i < text_.size(); ++i) {
                if (text_[i] == '\n') line_starts_.push_back(i + 1);
            }
        }
        if (line > line_starts_.size()) return std::nullopt;
        std::size_t at = line_starts_[line - 1];
        for (std::uint32_t c = 1; c < column; ++c) {
            if (at >= text_.size()) return std::nullopt;
            at += detail::utf8_len_at(text_, at);
        }
        return std::min(at, text_.size());
    }

    std::string_view text_;
    std::vector<std::size_t> line_starts_;
    std::uint64_t items_ = 0;
    std::string_view failure_;
};

}  // namespace

DecodeResult decode_toml(std::string_view text) {
    if (auto at = too_deep_at(text))
        return err(detail::parse_failure(kFormat, detail::kTooDeep, detail::at_offset(*at)));
    toml::table root;
    try {
        root = toml::parse(text);
    } catch (const toml::parse_error& e) {
        const toml::source_position p = e.source().begin;
        const ErrorPosition at =
            p.line == 0 ? ErrorPosition::nowhere()
                        : ErrorPosition::line_column(p.line - 1, p.column > 0 ? p.column - 1 : 0);
        return err(detail::parse_failure(kFormat, e.description(), at));
    }
    Converter converter(text);
    Value out;
    if (!converter.convert(root, 0, out)) {
        return err(detail::parse_failure(kFormat, converter.failure(), ErrorPosition::nowhere()));
    }
    return out;
}

diag::SourceResult<Value> load_toml(const LoadedData& loaded) {
    const auto data = loaded.data.as_slice();
    if (auto bad = utf8_check(data))
        return err(diag::diagnostic_list_of(utf8_error_to_load_error(*bad, loaded)));
    DecodeResult r = decode_toml(detail::as_text(data));
    if (r.is_ok()) return std::move(r).value();
    return err(diag::diagnostic_list_of(
        load_error_at_position(loaded, r.error().position, std::move(r.error().message))));
}

}  // namespace morla_library::loading
