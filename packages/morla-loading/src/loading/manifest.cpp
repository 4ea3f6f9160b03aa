// The package manifest reader.
#include "morla_library/loading/manifest.hpp"

#include <sstream>

#include <toml++/toml.h>

namespace morla_library::loading::manifest {

namespace pkg = morla_syntax::package;
using morla_utils::CompactStr;
using morla_utils::err;
using Msg = morla_utils::Result<void, CompactStr>;

namespace {

// How the value found is named in a type error.
std::string found_text(const toml::node& node) {
    std::ostringstream out;
    // The type tag picks the case, so the matching as_...() call cannot return null and is
    // dereferenced directly.
    switch (node.type()) {
        case toml::node_type::string:
            out << "string \"" << node.as_string()->get() << '"';
            break;
        case toml::node_type::integer:
            out << "integer `" << node.as_integer()->get() << '`';
            break;
        case toml::node_type::floating_point:
            out << "floating point `" << node.as_floating_point()->get() << '`';
            break;
        case toml::node_type::boolean:
            // Spelled out because a stream prints a bool as 1 or 0 by default.
            out << "boolean `" << (node.as_boolean()->get() ? "true" : "false") << '`';
            break;
        case toml::node_type::array:
            out << "sequence";
            break;
        case toml::node_type::table:
            out << "map";
            break;
        default:
            // Dates, times and date-times have separate node types in toml++ and share this one
            // wording.
            out << "a date-time";
            break;
    }
    return out.str();
}

// A `name = 5` in the manifest gives "invalid type: integer `5`, expected a string".
CompactStr invalid_type(const toml::node& node, std::string_view expected) {
    return CompactStr("invalid type: " + found_text(node) + ", expected " + std::string(expected));
}

CompactStr missing_field(std::string_view key) {
    return CompactStr("missing field `" + std::string(key) + "`");
}

// visit() hands over the node as its concrete type, which selects the matching stream operator.
// The text serves to keep entries that have no field of their own.
std::string toml_text(const toml::node& node) {
    std::ostringstream out;
    node.visit([&](const auto& n) { out << n; });
    return out.str();
}

// Writes `out` only on success, so a failed read leaves the earlier value in place.
Msg read_string(const toml::node& node, CompactStr& out) {
    const auto* s = node.as_string();
    if (!s) return err(invalid_type(node, "a string"));
    out = CompactStr(s->get());
    return {};
}

// Reads into a local first, so the optional is filled only by a string that was read; a key that
// is absent from the table leaves it empty.
Msg read_opt_string(const toml::node& node, std::optional<CompactStr>& out) {
    CompactStr s;
    MORLA_TRY(read_string(node, s));
    out = std::move(s);
    return {};
}

// Replaces the contents of `out`. A wrong item fails the whole list with an error about that item:
// `["a", 3]` gives "invalid type: integer `3`, expected a string".
Msg read_strings(const toml::node& node, std::vector<CompactStr>& out) {
    const auto* arr = node.as_array();
    if (!arr) return err(invalid_type(node, "a sequence"));
    out.clear();
    out.reserve(arr->size());
    for (const toml::node& item : *arr) {
        CompactStr s;
        MORLA_TRY(read_string(item, s));
        out.push_back(std::move(s));
    }
    return {};
}

// The `version` of a package: a string, parsed as a package version; the
// parser's message is the error.
morla_utils::Result<pkg::PackageVersion, CompactStr> manifest_version_field(const toml::node& node) {
    CompactStr text;
    MORLA_TRY(read_string(node, text));
    return pkg::parse_package_version(text.view());
}

// Walks the table once and sorts each key into its field, with unknown keys going to `extra`. The
// first error ends the walk and may leave `info` partly filled. A value of the wrong type is
// therefore reported ahead of a missing field.
Msg read_package(const toml::node& node, pkg::PackageInfo& info, TomlMap& extra) {
    const toml::table* table = node.as_table();
    if (!table) return err(invalid_type(node, "struct PackageInfo"));
    // A required key has to be tracked by a flag, as the field alone does not tell a missing key
    // from one that was read.
    bool has_name = false, has_version = false, has_entrypoint = false;
    for (const auto& [key, value] : *table) {
        const std::string_view k = key.str();
        if (k == "name") {
            MORLA_TRY(read_string(value, info.name));
            has_name = true;
        } else if (k == "version") {
            MORLA_TRY_ASSIGN(info.version, manifest_version_field(value));
            has_version = true;
        } else if (k == "entrypoint") {
            MORLA_TRY(read_string(value, info.entrypoint));
            has_entrypoint = true;
        } else if (k == "authors") {
            MORLA_TRY(read_strings(value, info.authors));
        } else if (k == "license") {
            MORLA_TRY(read_opt_string(value, info.license));
        } else if (k == "description") {
            MORLA_TRY(read_opt_string(value, info.description));
        } else if (k == "homepage") {
            MORLA_TRY(read_opt_string(value, info.homepage));
        } else if (k == "repository") {
            MORLA_TRY(read_opt_string(value, info.repository));
        } else if (k == "keywords") {
            MORLA_TRY(read_strings(value, info.keywords));
        } else if (k == "categories") {
            MORLA_TRY(read_strings(value, info.categories));
        } else if (k == "disciplines") {
            MORLA_TRY(read_strings(value, info.disciplines));
        } else if (k == "compiler") {
            CompactStr text;
            MORLA_TRY(read_string(value, text));
            // This is a bound and not a full package version, so it has its own parser, whose
            // message is passed on unchanged.
            auto b = pkg::parse_version_bound(text.view());
            if (b.is_err()) return err(std::move(b).error());
            info.compiler = b.value();
        } else if (k == "exclude") {
            MORLA_TRY(read_strings(value, info.exclude));
        } else {
            // An unknown key is no error: `foo = 1` is kept as the entry `foo` with the text `1`.
            extra.insert_or_assign(std::string(k), toml_text(value));
        }
    }
    // Tested after the loop, since keys may come in any order. If several are missing, only the
    // first in this order is named.
    if (!has_name) return err(missing_field("name"));
    if (!has_version) return err(missing_field("version"));
    if (!has_entrypoint) return err(missing_field("entrypoint"));
    return {};
}

// Follows the scheme of read_package with two required keys, `path` and `entrypoint`; the
// thumbnail may be left out.
Msg read_template(const toml::node& node, pkg::TemplateInfo& info, TomlMap& extra) {
    const toml::table* table = node.as_table();
    if (!table) return err(invalid_type(node, "struct TemplateInfo"));
    bool has_path = false, has_entrypoint = false;
    for (const auto& [key, value] : *table) {
        const std::string_view k = key.str();
        if (k == "path") {
            MORLA_TRY(read_string(value, info.path));
            has_path = true;
        } else if (k == "entrypoint") {
            MORLA_TRY(read_string(value, info.entrypoint));
            has_entrypoint = true;
        } else if (k == "thumbnail") {
            MORLA_TRY(read_opt_string(value, info.thumbnail));
        } else {
            extra.insert_or_assign(std::string(k), toml_text(value));
        }
    }
    if (!has_path) return err(missing_field("path"));
    if (!has_entrypoint) return err(missing_field("entrypoint"));
    return {};
}

// Every entry must be a table, but what is inside stays uninterpreted and is stored as TOML text
// under the tool's key. An empty table is accepted, while `x = 1` directly below it gives an error
// that expects a map.
Msg read_tool(const toml::node& node, TomlMap& sections) {
    const toml::table* table = node.as_table();
    if (!table) return err(invalid_type(node, "struct ToolInfo"));
    for (const auto& [key, value] : *table) {
        if (!value.is_table()) return err(invalid_type(value, "a map"));
        sections.insert_or_assign(std::string(key.str()), toml_text(value));
    }
    return {};
}

}  // namespace

// Parses the text and hands the known top-level tables to their readers. A failure in any of them
// returns only the message, so a partly filled manifest does not reach the caller.
morla_utils::Result<ReadManifest, CompactStr> read_manifest(std::string_view text) {
    toml::table root;
    // toml++ reports syntax errors by throwing, so they are turned into the error result here. A
    // key defined twice is such an error, which is why insert_or_assign has no duplicates to
    // overwrite.
    try {
        root = toml::parse(text);
    } catch (const toml::parse_error& e) {
        return err(CompactStr(e.description()));
    }
    ReadManifest out;
    bool has_package = false;
    for (const auto& [key, value] : root) {
        const std::string_view k = key.str();
        if (k == "package") {
            MORLA_TRY(read_package(value, out.manifest.package, out.package_extra_keys));
            has_package = true;
        } else if (k == "template") {
            // Filled as a local and assigned afterwards, so the optional template is set only if
            // the table exists and was read in full.
            pkg::TemplateInfo info;
            MORLA_TRY(read_template(value, info, out.template_extra_keys));
            out.manifest.template_ = std::move(info);
        } else if (k == "tool") {
            MORLA_TRY(read_tool(value, out.tool_sections));
        } else {
            out.extra_keys.insert_or_assign(std::string(k), toml_text(value));
        }
    }
    // Empty text is valid TOML with an empty root table, and ends here with "missing field
    // `package`".
    if (!has_package) return err(missing_field("package"));
    return out;
}

}  // namespace morla_library::loading::manifest
