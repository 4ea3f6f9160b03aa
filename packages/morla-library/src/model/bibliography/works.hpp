#pragma once
// Works generation over the elements as it reads them, for the show rules'
// request and for tests.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/model/bibliography/sources.hpp"
#include "morla_library/model/bibliography/styles.hpp"
#include "morla_library/model/bibliography/works.hpp"
#include "morla_library/model/cite.hpp"

namespace morla_library::model::bibliography {

// What generation reads of a citation: unset fields as their defaults.
struct WorksCitation {
    foundations::Label key;
    std::optional<Content> supplement;
    std::optional<cite::CiteForm> form;  // none: `form: none`
    std::optional<CslStyle> style;       // none: `auto`
    std::string locale;                  // "en", "de-AT"
    Location location;
    morla_syntax::Span span;
};

struct WorksGroup {
    Location location;
    morla_syntax::Span span;
    // Citations, and the other children (the spaces between them).
    std::vector<std::variant<WorksCitation, Content>> children;
};

struct WorksBibliography {
    enum class Group : std::uint8_t { Auto, None, Named };

    Location location;
    morla_syntax::Span span;
    morla_utils::Arc<Bibliography> bibliography;
    CslStyleField style;
    std::optional<foundations::selector::Selector> target;  // none: `auto`
    Group group = Group::Auto;
    std::string group_name;
    bool full = false;
    std::string locale;
};

using WorksElement = std::variant<WorksBibliography, WorksGroup>;

// The generation itself, over elements already read (never fails: errors
// are stored per group and per bibliography).
morla_utils::Arc<Works> works_generate(engine::Engine& engine, const std::vector<WorksElement>& elements);

}  // namespace morla_library::model::bibliography
