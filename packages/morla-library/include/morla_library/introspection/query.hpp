#pragma once
// Queries of the previous pass as the language asks them: `here`, `query`,
// `locate` and the methods of `location` (`page`, `position`,
// `page-numbering`), with the records they leave for the convergence check.
#include <optional>
#include <span>
#include <string>

#include "morla_library/foundations/content/location.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_syntax/span.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::foundations::native {
struct NativeFuncRecord;
}
namespace morla_library::foundations::scope {
class Scope;
}

namespace morla_library::introspection::query {

using foundations::Label;
using foundations::selector::Selector;
using location::Location;
using morla_syntax::Span;
using morla_utils::Hash128;

// The records of the reads. Each re-asks its question of the introspectors
// of the history; when the last two answers differ it explains itself.
#define MORLA_INTROSPECTION_KIND_BODY                                                                       \
    static Hash128 kind_id();                                                                               \
    void debug(std::string& out) const override;                                                            \
    Hash128 type_id() const override { return kind_id(); }                                                  \
    std::optional<diag::Diagnostic> check(                                                                  \
        engine::Engine& engine, std::span<const introspector::Introspector* const> history) const override; \
    bool equals(const diag::Introspection& other) const override;                                           \
    Hash128 hash() const override;

// Every element a selector matches: "query for .." / "number of ..".
class QueryIntrospection final : public diag::Introspection {
public:
    QueryIntrospection(Selector selector, Span span) : selector(std::move(selector)), span(span) {}
    const Selector selector;
    const Span span;
    MORLA_INTROSPECTION_KIND_BODY
};

// The first element a selector matches.
class QueryFirstIntrospection final : public diag::Introspection {
public:
    QueryFirstIntrospection(Selector selector, Span span) : selector(std::move(selector)), span(span) {}
    const Selector selector;
    const Span span;
    MORLA_INTROSPECTION_KIND_BODY
};

// The one element that carries a label.
class QueryLabelIntrospection final : public diag::Introspection {
public:
    QueryLabelIntrospection(Label label, Span span) noexcept : label(label), span(span) {}
    const Label label;
    const Span span;
    MORLA_INTROSPECTION_KIND_BODY
};

// Where a location was laid out.
class PositionIntrospection final : public diag::Introspection {
public:
    PositionIntrospection(Location location, Span span) noexcept : location(location), span(span) {}
    const Location location;
    const Span span;
    MORLA_INTROSPECTION_KIND_BODY
};

// The numbering of the page a location lies on.
class PageNumberingIntrospection final : public diag::Introspection {
public:
    PageNumberingIntrospection(Location location, Span span) noexcept : location(location), span(span) {}
    const Location location;
    const Span span;
    MORLA_INTROSPECTION_KIND_BODY
};

// The supplement of the page a location lies on (references in page form).
class PageSupplementIntrospection final : public diag::Introspection {
public:
    PageSupplementIntrospection(Location location, Span span) noexcept : location(location), span(span) {}
    const Location location;
    const Span span;
    MORLA_INTROSPECTION_KIND_BODY
};

#undef MORLA_INTROSPECTION_KIND_BODY

// The checks of the records declared elsewhere: a unique query (with the
// selectors) and a page number (with the other recorded kinds).
std::optional<diag::Diagnostic> query_unique_check(
    const Selector& selector, Span span, std::span<const introspector::Introspector* const> history);
std::optional<diag::Diagnostic> page_check(Location location, Span span,
                                           std::span<const introspector::Introspector* const> history);

// "page {n} at ({x}pt, {y}pt)", the coordinates rounded to whole points.
std::string position_text(const std::optional<introspector::PagedPosition>& position);

extern const foundations::native::NativeFuncRecord kHere, kQuery, kLocate, kLocationPage, kLocationPosition,
    kLocationPageNumbering;

// `page`, `position`, `page-numbering`.
foundations::scope::Scope location_scope();

}  // namespace morla_library::introspection::query

// The unique query of a locatable selector, beside the other queries; it
// keeps the selector's namespace.
namespace morla_library::foundations::selector {

// The one location the selector stands for: a location selector at once;
// otherwise, in a known context, the introspector's unique match, recorded
// as a QueryUniqueIntrospection. Errors are placed at `span`.
diag::SourceResult<Location> locatable_selector_resolve_unique(engine::Engine& engine,
                                                               const context::Context& context,
                                                               const Selector& selector, Span span);

// ---- the unique query --------------------------------------------------------

// The record of a unique query, kept for the convergence check.
class QueryUniqueIntrospection final : public diag::Introspection {
public:
    QueryUniqueIntrospection(Selector selector, Span span) : selector(std::move(selector)), span(span) {}

    const Selector selector;
    const Span span;

    static morla_utils::Hash128 kind_id();
    void debug(std::string& out) const override;
    morla_utils::Hash128 type_id() const override { return kind_id(); }
    // Re-asked of each run: "query for a unique .. did not stabilize".
    std::optional<diag::Diagnostic> check(
        engine::Engine& engine,
        std::span<const introspection::introspector::Introspector* const> history) const override;
    bool equals(const diag::Introspection& other) const override;
    morla_utils::Hash128 hash() const override;
};

}  // namespace morla_library::foundations::selector
