#pragma once
// The catalogues behind the lookup functions of dorvex_core/i18n.hpp. The
// process has one `Catalogues` over the compiled-in documents; tests build
// their own over documents of their choosing.
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dorvex_core/i18n.hpp"
#include "morla_utils/result.hpp"

namespace spdlog {
class logger;
}

namespace dorvex_core::i18n::detail {

struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};

// One language's map from key to entry, never changed once read.
class Catalogue {
public:
    // Reads a catalogue document: a JSON object whose members are texts or
    // objects of plural forms. The error names what does not read.
    static morla_utils::Result<Catalogue, std::string> read(std::string_view document);

    const Entry* find(std::string_view key) const noexcept {
        auto it = entries_.find(key);
        return it == entries_.end() ? nullptr : &it->second;
    }
    std::size_t size() const noexcept { return entries_.size(); }

    template <class F>
    void for_each(F&& f) const {
        for (const auto& [key, entry] : entries_) f(std::string_view(key), entry);
    }

private:
    std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>> entries_;
};

// The two languages' catalogues, each built on first use from its document,
// and the record of keys that Spanish lacks.
class Catalogues {
public:
    using Document = std::string_view (*)() noexcept;
    Catalogues(Document english, Document spanish) : documents_{english, spanish} {}

    const Catalogue& catalogue(Lang lang);

    const Entry* lookup(Lang lang, std::string_view key);
    // A view of the text of a plain entry in the language's own catalogue.
    std::optional<std::string_view> text(Lang lang, std::string_view key);
    bool has_key(Lang lang, std::string_view key);
    std::string t(Lang lang, std::string_view key, Vars vars);
    std::string t_count(Lang lang, std::string_view key, std::uint64_t count, Vars vars);

private:
    void record_miss(Lang lang, std::string_view key);

    std::array<Document, 2> documents_;
    std::array<std::atomic<const Catalogue*>, 2> built_{};
    std::array<std::unique_ptr<Catalogue>, 2> owned_;
    std::mutex build_mutex_;
    std::mutex missing_mutex_;
    std::unordered_set<std::string, KeyHash, std::equal_to<>> missing_spanish_;
};

// The process's catalogues over the compiled-in documents.
Catalogues& process_catalogues();

// The logger of target `dorvex_core::i18n`, made on first use from the
// default logger unless the application registered one of that name.
std::shared_ptr<spdlog::logger> logger();

}  // namespace dorvex_core::i18n::detail
