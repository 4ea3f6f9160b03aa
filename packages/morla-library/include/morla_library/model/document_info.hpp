#pragma once
// DocumentInfo: the metadata of one laid-out document. Document layout starts
// it empty, fills it from the document's style chain, lets realisation update
// it from top-level set rules, and hands it to the exporters with the pages.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "morla_library/foundations/time/datetime.hpp"

namespace morla_library::model {

struct DocumentInfo {
    struct Auto {
        friend bool operator==(Auto, Auto) noexcept = default;
    };
    struct None {
        friend bool operator==(None, None) noexcept = default;
    };
    // The document's language (two or three letters) with an optional
    // two-letter region.
    struct Locale {
        std::string lang;
        std::optional<std::string> region;
        friend bool operator==(const Locale&, const Locale&) = default;
    };

    std::optional<std::string> title;
    std::optional<std::string> description;
    std::vector<std::string> author;
    std::vector<std::string> keywords;
    std::variant<Auto, None, foundations::Datetime> date = Auto{};
    std::optional<Locale> locale;
};

}  // namespace morla_library::model
