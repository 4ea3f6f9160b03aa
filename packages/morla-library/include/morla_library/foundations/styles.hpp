#pragma once
// Styles: a list of style entries (set rules, show rules, ...), shared and
// copy-on-write. The entries' kinds come with the style layer, which derives
// them from StyleEntryData.
#include "morla_utils/arc.hpp"
#include "morla_utils/cow_vec.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::foundations::styles {

class StyleEntryData : public morla_utils::RefCounted {
public:
    virtual ~StyleEntryData();
    virtual void hash(morla_utils::Hasher& h) const = 0;
};

using StyleEntry = morla_utils::Arc<StyleEntryData>;

class Styles {
public:
    Styles() noexcept = default;
    explicit Styles(morla_utils::CowVec<StyleEntry> entries) noexcept : entries_(std::move(entries)) {}

    const morla_utils::CowVec<StyleEntry>& entries() const noexcept { return entries_; }
    morla_utils::CowVec<StyleEntry>& entries_mut() noexcept { return entries_; }
    bool empty() const noexcept { return entries_.empty(); }

private:
    morla_utils::CowVec<StyleEntry> entries_;
};

static_assert(sizeof(Styles) == 8);

void styles_hash(const Styles& s, morla_utils::Hasher& h);

}  // namespace morla_library::foundations::styles
