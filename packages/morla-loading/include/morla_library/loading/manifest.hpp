#pragma once
// Reading a package's `morla.toml` into its records. Keys the records do not
// know are kept, ordered by key, as the TOML text of their values.
#include <map>
#include <string>
#include <string_view>

#include "morla_syntax/package.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/result.hpp"

namespace morla_library::loading::manifest {

// Key -> the value written back as TOML text.
using TomlMap = std::map<std::string, std::string, std::less<>>;

struct ReadManifest {
    morla_syntax::package::PackageManifest manifest;
    TomlMap extra_keys;           // unknown keys of the document
    TomlMap package_extra_keys;   // unknown keys of `package`
    TomlMap template_extra_keys;  // unknown keys of `template`, if present
    TomlMap tool_sections;        // every section of `tool` (each a table)
};

// The manifest, or the reader's message (for example "missing field `name`"
// or "invalid type: string \"x\", expected struct PackageInfo"), without any
// position or key path.
morla_utils::Result<ReadManifest, morla_utils::CompactStr> read_manifest(std::string_view text);

}  // namespace morla_library::loading::manifest
