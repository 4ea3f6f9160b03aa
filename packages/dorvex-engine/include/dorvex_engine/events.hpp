#pragma once
// What the engine tells the desktop: a render's result, a failed render and
// a batch save's progress, through the sink the desktop hands to the start.
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "dorvex_core/warning_view.hpp"
#include "dorvex_engine/convert.hpp"
#include "dorvex_engine/error_view.hpp"
#include "dorvex_engine/ids.hpp"
#include "dorvex_engine/job.hpp"

namespace dorvex_engine::events {

struct RenderedEvent {
    ids::JobId job;
    std::uint32_t doc = 0;  // the FileId, 0 for the merged document
    ids::Rev rev;
    std::vector<convert::PageInfo> pages;
    std::vector<dorvex_core::warning_view::WarningView> warnings;
    source::SourceFacts source;
    std::optional<convert::ImagesReduced> images;
    std::string title;
};

struct RenderFailedEvent {
    ids::JobId job;
    std::uint32_t doc = 0;
    ids::Rev rev;
    ErrorView error;
};

struct SaveProgressEvent {
    ids::JobId job;
    std::uint32_t done = 0;
    std::uint32_t total = 0;
    std::optional<ids::FileId> current;   // absent in the report after a file
    std::optional<files::FileView> file;  // the row that changed, if still listed
};

// Called without the engine's lock; each call consumes its event.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void rendered(RenderedEvent event) = 0;
    virtual void render_failed(RenderFailedEvent event) = 0;
    virtual void save_progress(SaveProgressEvent event) = 0;
};

using RenderEvent = std::variant<RenderedEvent, RenderFailedEvent>;

// The event of a stored outcome, its warnings in `lang`.
RenderEvent render_event(ids::JobId job, ids::DocId doc, const worker::RenderOutcome& outcome, Lang lang);

}  // namespace dorvex_engine::events
