#pragma once
// What the style and locale parsers share: reading attributes of the element
// tree into the style record, keeping the first error with its line.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform_csl/style.hpp"
#include "xml_tree.hpp"

namespace platform_csl::detail {

template <class E>
using Names = std::initializer_list<std::pair<std::string_view, E>>;

template <class E>
std::optional<E> lookup(Names<E> names, std::string_view name) {
    for (const auto& [n, value] : names)
        if (n == name) return value;
    return std::nullopt;
}

// Joins the bits of a message.
template <class... A>
std::string cat(const A&... parts) {
    std::string out;
    (out.append(std::string_view(parts)), ...);
    return out;
}

class Reader {
public:
    explicit Reader(const XmlTree& tree) noexcept : tree_(&tree) {}

    const std::optional<std::string>& error() const noexcept { return error_; }

    // Keeps the first error; always false, so callers can `return fail(...)`.
    bool fail(const XmlNode& node, std::string_view message);

    // An attribute's value from a closed list; absent leaves `out` alone.
    template <class E>
    bool read_enum(const XmlNode& node, std::string_view key, Names<E> names, std::optional<E>& out) {
        const std::string_view* v = node.attribute(key);
        if (!v) return true;
        if (const auto value = lookup(names, *v)) {
            out = *value;
            return true;
        }
        return bad_value(node, key, *v);
    }
    template <class E>
    bool read_enum(const XmlNode& node, std::string_view key, Names<E> names, E& out) {
        std::optional<E> v;
        if (!read_enum(node, key, names, v)) return false;
        if (v) out = *v;
        return true;
    }

    bool read_bool(const XmlNode& node, std::string_view key, std::optional<bool>& out);
    bool read_bool(const XmlNode& node, std::string_view key, bool& out);
    bool read_uint(const XmlNode& node, std::string_view key, std::optional<std::uint32_t>& out);
    bool read_uint(const XmlNode& node, std::string_view key, std::uint32_t& out);
    bool bad_value(const XmlNode& node, std::string_view key, std::string_view value);

    bool read_formatting(const XmlNode& node, StyleFormatting& out);
    // prefix, suffix, formatting, text-case, display, quotes, strip-periods
    bool read_rendering(const XmlNode& node, Rendering& out);
    bool read_term_form(const XmlNode& node, TermForm& out);
    bool read_date_part(const XmlNode& node, DatePart& out);
    // The <date-part> children of a <date>.
    bool read_date_parts(const XmlNode& date, std::vector<DatePart>& out);
    // The inheritable name options, as on <style>, <citation>, <bibliography> and <name>.
    bool read_name_options(const XmlNode& node, NameOptions& out);
    // A <locale>, in a style or in a file of its own.
    bool read_locale(const XmlNode& node, Locale& out);

private:
    const XmlTree* tree_;
    std::optional<std::string> error_;
};

}  // namespace platform_csl::detail
