#pragma once
// Works generation: every citation group's content and every bibliography's
// reference list, computed for the whole document at once. Each
// bibliography drives the citation processor once, with all its citations.
#include <optional>
#include <unordered_map>
#include <vector>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/location.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_utils/arc.hpp"

namespace morla_library::engine {
class Engine;
}

namespace morla_library::model::bibliography {

using foundations::content::Content;
using introspection::location::Location;

struct BibliographyReference {
    Location location;  // the bibliography's, variant k for the k-th item
    Content body = Content::empty();
    // The first field and what the style puts in the left margin.
    std::optional<Content> prefix;
};

struct ReferenceList {
    std::vector<BibliographyReference> items;
    bool hanging_indent = false;
};

class Works : public morla_utils::RefCounted {
public:
    // By the location of a cite-group, and of a bibliography.
    std::unordered_map<morla_utils::Hash128, diag::SourceResult<Content>> citations;
    std::unordered_map<morla_utils::Hash128, diag::SourceResult<ReferenceList>> references;
};

// Records the re-check of the works at `span`, then the memoised
// generation over the document's bibliographies and citation groups.
diag::SourceResult<morla_utils::Arc<Works>> bibliography_works_cached(engine::Engine& engine,
                                                                      morla_syntax::Span span);

// A bibliography's reference list, or its errors, or "bibliography could
// not be located".
diag::SourceResult<ReferenceList> locate_bibliography(const Works& works, Location location,
                                                      morla_syntax::Span span);

// A citation group's stored content, or its errors, or "citation could not
// be located".
diag::SourceResult<Content> bibliography_locate_check(const Works& works, Location location,
                                                      morla_syntax::Span span);

// The content a located citation group shows.
diag::SourceResult<Content> cite_group_rendered_citation(const Content& group, engine::Engine& engine);

}  // namespace morla_library::model::bibliography
