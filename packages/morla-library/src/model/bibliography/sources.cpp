/*
 * Reads bibliography sources and merges them into one keyed collection.
 * `load_bibliography_sources` fetches the bytes, and `decode_bibliography` takes that list, hashes
 * it and runs `decode` through a memo under that hash. `decode` parses source by source with
 * `decode_library`, which goes by the file extension or, for inline bytes, tries YAML and then
 * BibLaTeX. Entries keep the order of the sources, and a key may occur once across all of them.
 */
#include "morla_library/model/bibliography/sources.hpp"

#include <limits>
#include <string>
#include <string_view>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/loading/loaders.hpp"
#include "morla_syntax/path.hpp"
#include "morla_timing/timing.hpp"
#include "morla_utils/ascii.hpp"
#include "morla_utils/pico.hpp"
#include "platform_csl/biblatex.hpp"
#include "platform_csl/yaml.hpp"
#include "platform_memo/memo.hpp"

namespace morla_library::model::bibliography {

using diag::Diagnostic;
using diag::DiagnosticList;
using loading::ErrorPosition;
using loading::LoadedData;
using morla_utils::Arc;
using morla_utils::CompactStr;
using morla_utils::err;

// The index is built from the member, as the parameter has been moved from by then. It stores
// positions into `entries_`, so the entries must not be reordered afterwards. For a repeated key
// `emplace` would keep the first, but `decode` passes on unique keys only.
Bibliography::Bibliography(morla_utils::Hash128 identity,
                           std::vector<std::pair<Label, platform_csl::Entry>> entries)
    : identity_(identity), entries_(std::move(entries)) {
    index_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, std::uint32_t(i));
}

// The pointer leads into `entries_` and is valid only while this bibliography lives. An unknown
// key gives null.
const platform_csl::Entry* Bibliography::get(Label key) const {
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

diag::SourceResult<std::vector<LoadedData>> load_bibliography_sources(
    const std::vector<loading::DataInput>& sources, loading::Span span, const engine::TrackedWorld& world) {
    std::vector<LoadedData> loaded;
    loaded.reserve(sources.size());
    for (const loading::DataInput& source : sources) {
        // The result is in source order, one item per source. The first source that cannot be
        // loaded ends the loop with its error.
        MORLA_TRY_ASSIGN(LoadedData data, loading::load_source_bytes(source, span, world));
        loaded.push_back(std::move(data));
    }
    return loaded;
}

namespace {

using Decoded = diag::SourceResult<Arc<Bibliography>>;
using LibraryResult = diag::SourceResult<platform_csl::Library>;

// A view of the loaded bytes, valid only as long as `data`. It does not check the encoding;
// `decode_library` does that before calling it.
std::string_view text_of(const LoadedData& data) {
    const auto bytes = data.data.as_slice();
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Diagnostic yaml_failure(const LoadedData& data, const platform_csl::YamlError& e) {
    // The parser reports a single offset, which becomes an empty range at that point. Without an
    // offset the error names no place in the data.
    const ErrorPosition at =
        e.position ? ErrorPosition::range(std::uint32_t(*e.position), std::uint32_t(*e.position))
                   : ErrorPosition::nowhere();
    return loading::load_error_at_position(data, at, CompactStr("failed to parse YAML (" + e.message + ")"));
}

Diagnostic biblatex_failure(const LoadedData& data, const std::vector<platform_csl::BibError>& errors) {
    loading::DataError e = biblatex_errors_to_load_error(errors);
    return loading::load_error_at_position(data, e.position, std::move(e.message));
}

std::uint32_t clamp_offset(std::size_t offset) {
    // Caps the offset instead of letting it wrap. An offset of 5368709120 becomes 4294967295,
    // where a plain conversion would give 1073741824 and point at unrelated text.
    return offset > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                              : std::uint32_t(offset);
}

}  // namespace

loading::DataError biblatex_errors_to_load_error(std::span<const platform_csl::BibError> errors) {
    // An empty list still yields a general message; `front` below needs at least one error. Later
    // errors in the list are not reported.
    if (errors.empty()) {
        return {CompactStr("failed to parse BibLaTeX (something went wrong)"), ErrorPosition::nowhere()};
    }
    const platform_csl::BibError& e = errors.front();
    return {CompactStr("failed to parse BibLaTeX (" + e.text() + ")"),
            ErrorPosition::range(clamp_offset(e.start), clamp_offset(e.end))};
}

namespace {

LibraryResult decode_library(const LoadedData& data) {
    // The encoding is checked first, so both parsers get valid UTF-8 and a bad byte is reported as
    // such, not as a syntax error.
    if (std::optional<loading::Utf8Failure> bad = loading::utf8_check(data.data.as_slice())) {
        return err(DiagnosticList{loading::utf8_error_to_load_error(*bad, data)});
    }
    const std::string_view text = text_of(data);
    // For a file the extension alone decides, in any letter case: `refs.BIB` is read as BibLaTeX.
    // There is no second try with the other format, and a file without an extension gets the
    // unknown format error.
    if (data.file) {
        const auto& path = morla_syntax::path::path_id_resolve(*data.file);
        const std::string ext =
            morla_utils::ascii_lowercase(morla_syntax::path::vpath_extension(path.path).value_or(""));
        if (ext == "yml" || ext == "yaml") {
            auto lib = platform_csl::read_yaml(text);
            if (lib.is_err()) return err(DiagnosticList{yaml_failure(data, lib.error())});
            return std::move(lib).value();
        }
        if (ext == "bib") {
            auto lib = platform_csl::read_biblatex(text);
            if (lib.is_err()) return err(DiagnosticList{biblatex_failure(data, lib.error())});
            return std::move(lib).value();
        }
        return err(diag::error_at_span_list(
            data.source_span, CompactStr("unknown bibliography format (must be .yaml/.yml or .bib)")));
    }
    // Inline bytes: YAML when it reads, else BibLaTeX with at least one
    // entry (BibLaTeX reads any text without entries as nothing); failing
    // both, the error of the format the text looks more like.
    auto yaml = platform_csl::read_yaml(text);
    if (yaml.is_ok()) return std::move(yaml).value();
    auto bib = platform_csl::read_biblatex(text);
    if (bib.is_ok() && !bib.value().entries.empty()) return std::move(bib).value();
    std::size_t colons = 0, braces = 0;
    for (char c : text) {
        colons += c == ':';
        braces += c == '{';
    }
    // `@book{k, title={A}}` has two braces and no colon, so its BibLaTeX error is shown. If
    // BibLaTeX read the text but found no entries, it has no error to offer and the YAML one is
    // used.
    if (bib.is_err() && braces >= colons) return err(DiagnosticList{biblatex_failure(data, bib.error())});
    return err(DiagnosticList{yaml_failure(data, yaml.error())});
}

morla_utils::Hash128 identity_of(const std::vector<LoadedData>& loaded) {
    morla_utils::Hasher h;
    h.write_usize(loaded.size());
    for (const LoadedData& data : loaded) {
        // Marks whether a file id follows, which keeps files and inline bytes apart.
        h.write_variant(data.file ? 0 : 1);
        if (data.file) h.write_u16(data.file->raw());
        // The span is part of the identity because decoding errors carry it. The same bytes given
        // at another place need a result that points there.
        h.write_u64(data.source_span.raw());
        foundations::bytes::bytes_hash(data.data, h);
    }
    return h.finish128();
}

Decoded decode(const std::vector<LoadedData>& loaded, morla_utils::Hash128 identity) {
    morla_timing::TimingScope scope("load bibliography");
    std::vector<std::pair<Label, platform_csl::Entry>> entries;
    std::unordered_map<Label, std::uint32_t> seen;
    std::string duplicates;
    for (const LoadedData& data : loaded) {
        MORLA_TRY_ASSIGN(platform_csl::Library lib, decode_library(data));
        entries.reserve(entries.size() + lib.entries.size());
        for (platform_csl::Entry& entry : lib.entries) {
            // An empty key ends decoding at once, even if duplicates have already been collected.
            if (entry.key.empty()) {
                return err(diag::error_at_span_list(
                    data.source_span, CompactStr("bibliography contains entry with empty key")));
            }
            // The key must be interned before the entry is moved into the list below.
            const Label key = morla_utils::pico::pico_intern(entry.key);
            // Duplicates are collected across all sources, so that one error can name them all.
            // The keys a, b, a, b give the list `a, b`. The first entry of a key is the one kept.
            if (!seen.emplace(key, std::uint32_t(entries.size())).second) {
                if (!duplicates.empty()) duplicates += ", ";
                duplicates += entry.key;
                continue;
            }
            entries.emplace_back(key, std::move(entry));
        }
    }
    // A duplicate implies at least one source, so `front` is valid here. The error is placed at
    // the first source, whichever source repeated the key.
    if (!duplicates.empty()) {
        return err(diag::error_at_span_list(loaded.front().source_span,
                                            CompactStr("duplicate bibliography keys: " + duplicates)));
    }
    return morla_utils::make_arc<Bibliography>(identity, std::move(entries));
}

}  // namespace

Decoded decode_bibliography(const std::vector<LoadedData>& loaded) {
    // Keyed by the sources: the same call in a later layout pass is a look-up.
    static platform_memo::Memo<Decoded>& memo = *new platform_memo::Memo<Decoded>("decode_bibliography");
    const morla_utils::Hash128 identity = identity_of(loaded);
    // The identity serves as the memo key and is also stored in the bibliography that `decode`
    // builds.
    return memo.call(identity, [&]() -> Decoded { return decode(loaded, identity); });
}

}  // namespace morla_library::model::bibliography
