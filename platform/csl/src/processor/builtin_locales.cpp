#include <map>
#include <memory>
#include <mutex>

#include "morla_utils/panic.hpp"
#include "platform_csl/catalogue.hpp"
#include "platform_csl/locale_parser.hpp"
#include "platform_csl/processor.hpp"

namespace platform_csl {

namespace {

// Parsing all 54 files up front costs more than most documents' whole
// bibliography; a document needs two or three of them.
class BuiltinLocales final : public LocaleFiles {
public:
    const Locale* find(std::string_view code) const override {
        std::lock_guard lock(mutex_);
        auto it = parsed_.find(code);
        if (it != parsed_.end()) return it->second.get();
        // Codes that are not embedded are not kept: any text may be asked for.
        std::optional<std::string> src = builtin_locale_source(code);
        if (!src) return nullptr;
        auto r = parse_locale(*src);
        if (!r) morla_utils::panic("an embedded locale does not parse: " + r.error());
        auto locale = std::make_unique<Locale>(std::move(r).value());
        const Locale* out = locale.get();
        parsed_.emplace(std::string(code), std::move(locale));
        return out;
    }

private:
    mutable std::mutex mutex_;
    mutable std::map<std::string, std::unique_ptr<Locale>, std::less<>> parsed_;
};

}  // namespace

const LocaleFiles& builtin_locales() {
    static const BuiltinLocales locales;
    return locales;
}

}  // namespace platform_csl
