#pragma once
// Bibliography sources: the files or bytes of a bibliography's `sources`,
// read by the YAML and BibLaTeX readers and merged into one `Bibliography`,
// a map from citation key to entry.
#include <cstddef>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_library/loading/data_source.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/hash.hpp"
#include "platform_csl/biblatex.hpp"
#include "platform_csl/entry.hpp"

namespace morla_library::engine {
class TrackedWorld;
}

namespace morla_library::model::bibliography {

using foundations::Label;

// The entries of a list of loaded sources, immutable and shared. Two are
// equal when they are the same value or come from equal sources.
class Bibliography : public morla_utils::RefCounted {
public:
    Bibliography(morla_utils::Hash128 identity, std::vector<std::pair<Label, platform_csl::Entry>> entries);

    // The 128-bit hash of the sources it was decoded from.
    morla_utils::Hash128 identity() const noexcept { return identity_; }
    // In the sources' order, and within one source in the reader's.
    const std::vector<std::pair<Label, platform_csl::Entry>>& entries() const noexcept { return entries_; }
    std::size_t size() const noexcept { return entries_.size(); }
    // Null when the key is not present.
    const platform_csl::Entry* get(Label key) const;
    bool contains(Label key) const { return index_.count(key) != 0; }

    friend bool operator==(const Bibliography& a, const Bibliography& b) noexcept {
        return &a == &b || a.identity_ == b.identity_;
    }
    // Hashing a bibliography hashes its identity.
    void hash_into(morla_utils::Hasher& h) const noexcept { h.write_hash(identity_); }

private:
    morla_utils::Hash128 identity_;
    std::vector<std::pair<Label, platform_csl::Entry>> entries_;
    std::unordered_map<Label, std::uint32_t> index_;
};

// Loads every source in order, each path resolved against the file of
// `span` and read through the world; every record carries `span`. The first
// failure is the result.
diag::SourceResult<std::vector<loading::LoadedData>> load_bibliography_sources(
    const std::vector<loading::DataInput>& sources, loading::Span span, const engine::TrackedWorld& world);

// The BibLaTeX reader's errors as one load error: the first, "failed to
// parse BibLaTeX (...)" at its byte range (each offset at most the largest
// 32-bit number); "(something went wrong)" without position when the
// reader gave none.
loading::DataError biblatex_errors_to_load_error(std::span<const platform_csl::BibError> errors);

// Reads and merges the loaded sources (memoised on their files, spans and
// contents; timed as "load bibliography"). Fails on the first source that
// does not read, on an empty key, and on keys that come more than once.
diag::SourceResult<morla_utils::Arc<Bibliography>> decode_bibliography(
    const std::vector<loading::LoadedData>& loaded);

}  // namespace morla_library::model::bibliography
