#pragma once
// The catalogues behind the lookup functions of dorvex_core/i18n.hpp. The
// process has one `Catalogues` over the compiled-in documents; tests build
// their own over documents of their choosing.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dorvex_core/i18n.hpp"
#include "morla_utils/result.hpp"

namespace spdlog {
class logger;
}

namespace dorvex_core::i18n::detail {

// Equality of short texts without a library call per comparison; keys and
// placeholder names are a few dozen bytes at most.
inline bool same_text(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    if (n < 8) {
        for (std::size_t k = 0; k < n; ++k)
            if (a[k] != b[k]) return false;
        return true;
    }
    std::uint64_t x, y;
    for (std::size_t k = 0; k + 8 <= n; k += 8) {
        std::memcpy(&x, a.data() + k, 8);
        std::memcpy(&y, b.data() + k, 8);
        if (x != y) return false;
    }
    // The last word overlaps the one before it.
    std::memcpy(&x, a.data() + n - 8, 8);
    std::memcpy(&y, b.data() + n - 8, 8);
    return x == y;
}

// An entry as the build wrote it (i18n/compiled.hpp): a text in `other`, or
// the plural forms there and in `one` and `many` where they are given.
struct CompiledEntry {
    std::string_view key;
    std::string_view other;
    std::string_view one;
    std::string_view many;
    bool plural = false;
    bool has_one = false;
    bool has_many = false;
};

// One language's map from key to entry, never changed once read: open
// addressing over a power-of-two table, since a message lookup sits on
// every text the program shows.
class Catalogue {
public:
    // Reads a catalogue document: a JSON object whose members are texts or
    // objects of plural forms. The error names what does not read.
    static morla_utils::Result<Catalogue, std::string> read(std::string_view document);
    // The catalogue of the entries the build read from a document, in the
    // order the reader kept them.
    static Catalogue from_compiled(std::span<const CompiledEntry> entries);

    const Entry* find(std::string_view key) const noexcept {
        if (slots_.empty()) return nullptr;
        const std::uint64_t h = key_hash(key);
        const auto tag = static_cast<std::uint32_t>(h >> 32);
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.index == 0) return nullptr;
            if (slot.tag == tag) {
                const auto& [k, entry] = entries_[slot.index - 1];
                if (same_text(k, key)) return &entry;
            }
        }
    }
    std::size_t size() const noexcept { return entries_.size(); }

    template <class F>
    void for_each(F&& f) const {
        for (const auto& [key, entry] : entries_) f(std::string_view(key), entry);
    }

    // A word-at-a-time multiply hash; keys are short ASCII texts.
    static std::uint64_t key_hash(std::string_view key) noexcept {
        const std::size_t n = key.size();
        std::uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
        std::uint64_t w = 0;
        if (n < 8) {
            for (std::size_t k = 0; k < n; ++k)
                w |= std::uint64_t(static_cast<unsigned char>(key[k])) << (8 * k);
            return mix(h, w);
        }
        for (std::size_t k = 0; k + 8 <= n; k += 8) {
            std::memcpy(&w, key.data() + k, 8);
            h = mix(h, w);
        }
        // The last word overlaps the one before it; the length is in the seed.
        if (n % 8 != 0) {
            std::memcpy(&w, key.data() + n - 8, 8);
            h = mix(h, w);
        }
        return h;
    }

private:
    struct Slot {
        std::uint32_t index = 0;  // 1 + the entry's position; 0 for an empty slot
        std::uint32_t tag = 0;    // the hash's high half, checked before the key
    };

    static std::uint64_t mix(std::uint64_t h, std::uint64_t w) noexcept {
        h = (h ^ w) * 0xff51afd7ed558ccdull;
        return h ^ (h >> 32);
    }

    // An empty catalogue with room for `count` entries.
    static Catalogue sized(std::size_t count);
    void insert_or_assign(std::string key, Entry entry);

    std::vector<std::pair<std::string, Entry>> entries_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

// The two languages' catalogues, each built on first use from its document,
// and the record of keys that Spanish lacks.
class Catalogues {
public:
    using Document = std::string_view (*)() noexcept;
    // The entries the build read from the documents, when given, are used
    // instead of reading the documents again.
    using Compiled = std::span<const CompiledEntry> (*)(Lang) noexcept;
    Catalogues(Document english, Document spanish, Compiled compiled = nullptr)
        : documents_{english, spanish}, compiled_(compiled) {}

    const Catalogue& catalogue(Lang lang) {
        const Catalogue* built = built_[static_cast<std::size_t>(lang)].load(std::memory_order_acquire);
        return built ? *built : build(lang);
    }

    const Entry* lookup(Lang lang, std::string_view key);
    // A view of the text of a plain entry in the language's own catalogue.
    std::optional<std::string_view> text(Lang lang, std::string_view key);
    bool has_key(Lang lang, std::string_view key);
    std::string t(Lang lang, std::string_view key, Vars vars);
    std::string t_count(Lang lang, std::string_view key, std::uint64_t count, Vars vars);

private:
    const Catalogue& build(Lang lang);
    void record_miss(Lang lang, std::string_view key);

    std::array<Document, 2> documents_;
    Compiled compiled_ = nullptr;
    std::array<std::atomic<const Catalogue*>, 2> built_{};
    std::array<std::unique_ptr<Catalogue>, 2> owned_;
    std::mutex build_mutex_;
    std::mutex missing_mutex_;
    std::set<std::string, std::less<>> missing_spanish_;
};

// The process's catalogues over the compiled-in documents.
Catalogues& process_catalogues();

// The logger of target `dorvex_core::i18n`, made on first use from the
// default logger unless the application registered one of that name.
std::shared_ptr<spdlog::logger> logger();

}  // namespace dorvex_core::i18n::detail
