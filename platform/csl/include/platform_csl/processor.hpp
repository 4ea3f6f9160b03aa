#pragma once
// The citation processor. A driver takes the citation requests of one
// bibliography in document order and is finished with a bibliography
// request; it then numbers, sorts, disambiguates and collapses across all
// of them and returns one display tree per request and, when the style has
// a bibliography, the reference list.
//
// Entries, styles and locale files are borrowed: they must outlive the
// driver's `finish`.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morla_utils/result.hpp"
#include "platform_csl/display.hpp"
#include "platform_csl/entry.hpp"
#include "platform_csl/style.hpp"

namespace platform_csl {

// Locale files by code ("de-AT"); shared by every thread.
class LocaleFiles {
public:
    virtual ~LocaleFiles() = default;
    // The locale of exactly this code, or null.
    virtual const Locale* find(std::string_view code) const = 0;
};

// A fixed list of locales.
class LocaleList final : public LocaleFiles {
public:
    explicit LocaleList(std::vector<Locale> locales) : locales_(std::move(locales)) {}
    const Locale* find(std::string_view code) const override;

private:
    std::vector<Locale> locales_;
};

// The embedded locale files, each parsed on first use and kept.
const LocaleFiles& builtin_locales();

// What a citation is for beyond a plain cite.
enum class Purpose : std::uint8_t { none, prose, full, author_only, year_only };

// A locator of the caller's own kind: the processor renders it as the
// supplement placeholder of its item and never looks inside the payload
// (two locators are the same when their payloads are).
struct CustomLocator {
    std::uint64_t payload = 0;
    friend bool operator==(const CustomLocator&, const CustomLocator&) = default;
};

struct CitationItem {
    CitationItem() = default;
    CitationItem(const Entry* e, std::optional<CustomLocator> l = std::nullopt, bool h = false,
                 Purpose p = Purpose::none)
        : entry(e), locator(l), hidden(h), purpose(p) {}

    const Entry* entry = nullptr;
    std::optional<CustomLocator> locator;
    bool hidden = false;  // cited (listed, numbered) but not shown
    Purpose purpose = Purpose::none;
};

struct CitationRequest {
    std::vector<CitationItem> items;
    const Style* style = nullptr;
    std::string locale;  // "de-AT"; empty: the style's default locale, then "en-US"
    const LocaleFiles* locale_files = nullptr;
    std::optional<std::uint32_t> note_number;
};

struct BibliographyRequest {
    const Style* style = nullptr;
    std::string locale;
    const LocaleFiles* locale_files = nullptr;
};

struct RenderedItem {
    std::string key;
    std::optional<DisplayNode> first_field;
    DisplayTree body;
};

struct RenderedBibliography {
    std::vector<RenderedItem> items;
    bool hanging_indent = false;
};

struct Rendered {
    std::vector<DisplayTree> citations;                // one per request, in request order
    std::optional<RenderedBibliography> bibliography;  // when the style has one
};

class Driver {
public:
    explicit Driver(std::uint32_t citation_number_offset = 0) : offset_(citation_number_offset) {}

    void citation(CitationRequest request);
    // Fails only on a style that exceeds the processor's limits (macro
    // nesting, output size).
    morla_utils::Result<Rendered, std::string> finish(const BibliographyRequest& request);

private:
    std::uint32_t offset_;
    std::vector<CitationRequest> requests_;
};

// The locale codes tried for `code`, the narrowest first, ending in
// "en-US": "de-AT" gives de-AT, de-DE, en-US; "en" gives en-US.
std::vector<std::string> locale_fallback_chain(std::string_view code);

}  // namespace platform_csl
