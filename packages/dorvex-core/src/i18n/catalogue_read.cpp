// Reading a catalogue document, and a catalogue from its build-time form.
// The build's catalogue compiler links this file too, so both forms are read
// by the same rules.
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "i18n/catalogue.hpp"

namespace dorvex_core::i18n::detail {

using morla_utils::err;
using morla_utils::Result;

namespace {

// The first fault ends the reading, and its message names the key. `one` and `many` may be absent
// but `other` may not, so an empty object is refused as well.
Result<Entry, std::string> read_entry(std::string_view key, const nlohmann::json& value) {
    if (value.is_string()) return Entry{Text{value.get<std::string>()}};
    if (!value.is_object())
        return err(fmt::format("`{}`: the value is neither a text nor an object of plural forms", key));
    Plural plural;
    // A flag rather than a test of `plural.other` for emptiness, since an empty `other` text is
    // accepted.
    bool has_other = false;
    for (const auto& [form, text] : value.items()) {
        if (!text.is_string()) return err(fmt::format("`{}`: the form `{}` is not a text", key, form));
        if (form == "other") {
            plural.other = text.get<std::string>();
            has_other = true;
        } else if (form == "one") {
            plural.one = text.get<std::string>();
        } else if (form == "many") {
            plural.many = text.get<std::string>();
        } else {
            return err(fmt::format("`{}`: unknown plural form `{}`", key, form));
        }
    }
    if (!has_other) return err(fmt::format("`{}`: the plural forms lack `other`", key));
    return Entry{std::move(plural)};
}

}  // namespace

Result<Catalogue, std::string> Catalogue::read(std::string_view document) {
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(document.begin(), document.end());
    } catch (const nlohmann::json::exception& e) {
        return err(std::string(e.what()));
    }
    if (!root.is_object()) return err(std::string("not a JSON object"));
    Catalogue catalogue = sized(root.size());
    // The reader has already kept the last of a key given twice.
    for (auto& [key, value] : root.items()) {
        auto entry = read_entry(key, value);
        if (!entry) return err(std::move(entry).error());
        catalogue.insert_or_assign(key, std::move(entry).value());
    }
    return catalogue;
}

// `count` must be at least the number of distinct keys inserted later: the table never grows, and
// the probe loop of `insert_or_assign` ends only at a matching key or an empty slot. For 20
// entries the capacity goes 16, 32, 64; for none it stays 16.
Catalogue Catalogue::sized(std::size_t count) {
    Catalogue catalogue;
    // At most half full, so that a probe ends soon.
    std::size_t capacity = 16;
    while (capacity < 2 * count) capacity *= 2;
    catalogue.slots_.resize(capacity);
    // The capacity is a power of two, so `h & mask_` is the hash modulo the capacity: 64 slots
    // give the mask 63.
    catalogue.mask_ = capacity - 1;
    catalogue.entries_.reserve(count);
    return catalogue;
}

void Catalogue::insert_or_assign(std::string key, Entry entry) {
    const std::uint64_t h = key_hash(key);
    // The low bits of the hash pick the slot and the high 32 bits become the tag, so keys that
    // meet in a slot mostly differ by tag and skip the text comparison.
    const auto tag = static_cast<std::uint32_t>(h >> 32);
    for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
        Slot& slot = slots_[i];
        if (slot.index == 0) {
            entries_.emplace_back(std::move(key), std::move(entry));
            // The size is read after the entry is added, so the index is one-based and 0 stays
            // free to mean an empty slot: the first entry gets index 1 and sits at `entries_[0]`.
            slot = {static_cast<std::uint32_t>(entries_.size()), tag};
            return;
        }
        if (slot.tag == tag && entries_[slot.index - 1].first == key) {
            entries_[slot.index - 1].second = std::move(entry);
            return;
        }
    }
}

Catalogue Catalogue::from_compiled(std::span<const CompiledEntry> entries) {
    Catalogue catalogue = sized(entries.size());
    for (const CompiledEntry& e : entries) {
        Entry entry = Text{std::string(e.other)};
        if (e.plural) {
            Plural plural;
            plural.other = std::string(e.other);
            // The flags tell a form that is absent from one whose text is empty.
            if (e.has_one) plural.one = std::string(e.one);
            if (e.has_many) plural.many = std::string(e.many);
            entry = std::move(plural);
        }
        catalogue.insert_or_assign(std::string(e.key), std::move(entry));
    }
    return catalogue;
}

}  // namespace dorvex_core::i18n::detail
