/*
 * Looks up messages by key and fills their placeholders. The free functions at the end pass each
 * call to one process-wide `Catalogues`, which builds a language's catalogue on first use and
 * keeps it. `lookup` tries the asked language and then English; `t` and `t_count` choose a
 * template from the entry found and pass it to `fill`. A key that neither language has serves as
 * its own template, so the text shown is the key.
 */
#include "i18n/catalogue.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "dorvex_core/i18n/number.hpp"
#include "dorvex_core/i18n/plural.hpp"
#include "i18n/compiled.hpp"
#include "i18n/documents.hpp"
#include "morla_utils/panic.hpp"

namespace dorvex_core::i18n::detail {

const Catalogue& Catalogues::build(Lang lang) {
    const auto index = static_cast<std::size_t>(lang);
    // A second caller waits here while the first builds.
    std::lock_guard lock(build_mutex_);
    // Another thread may have finished while this one waited. Relaxed order is enough, since the
    // mutex already orders the two.
    if (const Catalogue* built = built_[index].load(std::memory_order_relaxed)) return *built;
    if (compiled_) {
        owned_[index] = std::make_unique<Catalogue>(Catalogue::from_compiled(compiled_(lang)));
    } else {
        auto read = Catalogue::read(documents_[index]());
        if (!read)
            morla_utils::panic(fmt::format("i18n/{}.json is valid: {}", lang_code(lang), read.error()));
        owned_[index] = std::make_unique<Catalogue>(std::move(read).value());
    }
    // Published only after `owned_` holds the finished catalogue; the release pairs with the
    // acquire load in `catalogue()`, which takes no lock.
    built_[index].store(owned_[index].get(), std::memory_order_release);
    return *owned_[index];
}

// Remembers keys without the language, which works because `lookup` calls it for Spanish alone.
void Catalogues::record_miss(Lang lang, std::string_view key) {
    std::lock_guard lock(missing_mutex_);
    if (missing_spanish_.find(key) != missing_spanish_.end()) return;
    missing_spanish_.emplace(key);
    // Only a new pair is reported, so a key looked up on every render is
    // logged once per process.
    auto log = logger();
    if (log->should_log(spdlog::level::debug))
        log->debug("i18n: `{}` isn't in {}.json; using English", key, lang_code(lang));
}

const Entry* Catalogues::lookup(Lang lang, std::string_view key) {
    const Catalogue& own = catalogue(lang);
    // Fetched before the search, so the first lookup in Spanish builds both catalogues.
    const Catalogue& english = catalogue(Lang::En);
    if (const Entry* entry = own.find(key)) return entry;
    if (lang == Lang::Es) record_miss(lang, key);
    return english.find(key);
}

// Doesn't fall back to English, and a plural entry counts as no text.
std::optional<std::string_view> Catalogues::text(Lang lang, std::string_view key) {
    const Entry* entry = catalogue(lang).find(key);
    if (!entry) return std::nullopt;
    if (const Text* text = std::get_if<Text>(entry)) return std::string_view(text->text);
    return std::nullopt;
}

// Unlike `lookup`, this asks without recording a miss.
bool Catalogues::has_key(Lang lang, std::string_view key) {
    if (catalogue(lang).find(key)) return true;
    return catalogue(Lang::En).find(key) != nullptr;
}

std::string Catalogues::t(Lang lang, std::string_view key, Vars vars) {
    const Entry* entry = lookup(lang, key);
    std::string_view tmpl = key;
    if (entry) {
        if (const Text* text = std::get_if<Text>(entry))
            tmpl = text->text;
        else
            tmpl = std::get<Plural>(*entry).other;
    }
    return fill(lang, tmpl, vars);
}

std::string Catalogues::t_count(Lang lang, std::string_view key, std::uint64_t count, Vars vars) {
    const Entry* entry = lookup(lang, key);
    std::string_view tmpl = key;
    if (entry) {
        if (const Text* text = std::get_if<Text>(entry)) {
            tmpl = text->text;
        } else {
            const Plural& plural = std::get<Plural>(*entry);
            // `other` is set first and stays when the chosen form is absent: a count that calls
            // for `One` still gets a text if the entry has no `one`.
            tmpl = plural.other;
            switch (plural_form(lang, static_cast<double>(count))) {
                case PluralForm::One:
                    if (plural.one) tmpl = *plural.one;
                    break;
                case PluralForm::Many:
                    if (plural.many) tmpl = *plural.many;
                    break;
                case PluralForm::Other:
                    break;
            }
        }
    }
    // The formatted count goes first, so a caller's own "count" never wins.
    const std::string formatted = number::format_integer(lang, count);
    constexpr std::size_t kInline = 8;
    // One place is kept for the count: seven variables fill the eight places, and eight go to the
    // vector below.
    if (vars.size() < kInline) {
        Var all[kInline];
        all[0] = {"count", formatted};
        for (std::size_t i = 0; i < vars.size(); ++i) all[i + 1] = vars[i];
        return fill(lang, tmpl, Vars(all, vars.size() + 1));
    }
    std::vector<Var> all;
    all.reserve(vars.size() + 1);
    all.push_back({"count", formatted});
    all.insert(all.end(), vars.begin(), vars.end());
    return fill(lang, tmpl, all);
}

Catalogues& process_catalogues() {
    // With the compiled entries given, `build` takes those and doesn't parse the documents.
    static Catalogues catalogues(&english_document, &spanish_document, &compiled_catalogue);
    return catalogues;
}

std::shared_ptr<spdlog::logger> logger() {
    static const std::shared_ptr<spdlog::logger> log = [] {
        constexpr const char* kTarget = "dorvex_core::i18n";
        // Asked first because spdlog throws when a name is registered twice.
        if (auto existing = spdlog::get(kTarget)) return existing;
        auto made = spdlog::default_logger()->clone(kTarget);
        spdlog::register_logger(made);
        return made;
    }();
    return log;
}

}  // namespace dorvex_core::i18n::detail

namespace dorvex_core::i18n {

std::string_view lang_code(Lang lang) noexcept { return lang == Lang::Es ? "es" : "en"; }

const Entry* lookup(Lang lang, std::string_view key) {
    return detail::process_catalogues().lookup(lang, key);
}

std::optional<std::string> lookup_text(Lang lang, std::string_view key) {
    auto text = detail::process_catalogues().text(lang, key);
    if (!text) return std::nullopt;
    // Copies the text, so the caller's string doesn't depend on the catalogue's storage.
    return std::string(*text);
}

bool has_key(Lang lang, std::string_view key) { return detail::process_catalogues().has_key(lang, key); }

std::string t(Lang lang, std::string_view key, Vars vars) {
    return detail::process_catalogues().t(lang, key, vars);
}

std::string t_count(Lang lang, std::string_view key, std::uint64_t count, Vars vars) {
    return detail::process_catalogues().t_count(lang, key, count, vars);
}

}  // namespace dorvex_core::i18n
