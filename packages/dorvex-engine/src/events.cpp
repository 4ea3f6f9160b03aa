// Render outcomes as the events the window receives.
#include "dorvex_engine/events.hpp"

namespace dorvex_engine::events {

// A failure passes on the error view already stored in the outcome, so lang affects only the
// warnings of a finished render.
RenderEvent render_event(ids::JobId job, ids::DocId doc, const worker::RenderOutcome& outcome, Lang lang) {
    if (const auto* failed = std::get_if<worker::RenderOutcome::Failed>(&outcome.value))
        return RenderFailedEvent{job, doc.wire(), failed->rev, failed->error};
    // An outcome that is not Failed must be Rendered here, else std::get throws.
    const convert::RenderedDoc& r = std::get<worker::RenderOutcome::Rendered>(outcome.value).render->doc;
    RenderedEvent e{job, doc.wire(), r.rev, r.pages, {}, r.facts, r.images, r.title};
    e.warnings.reserve(r.warnings.size());
    for (const dorvex_core::Warning& w : r.warnings)
        e.warnings.push_back(dorvex_core::warning_view::warning_view(w, lang));
    return e;
}

}  // namespace dorvex_engine::events
