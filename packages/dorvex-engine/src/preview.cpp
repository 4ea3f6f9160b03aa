// Page previews and the scaled-image cache.
#include "dorvex_engine/preview.hpp"

#include <chrono>

#include "dorvex_engine/engine.hpp"
#include "dorvex_engine/logging.hpp"

namespace dorvex_engine::images {

// A null result is stored as well, so an image that couldn't be made isn't tried again while its
// entry lasts. No lock is held here around make, so two callers that miss together may both run
// it.
ScaledValue ScaledImageCache::get_or_make(const ScaledImageKey& key,
                                          const std::function<ScaledValue()>& make) {
    if (std::optional<ScaledValue> hit = cache_.get(key)) return std::move(*hit);
    ScaledValue made = make();
    // The cost is the byte size; a null value has none and is charged 64, so that such entries
    // still count towards the cache's total.
    cache_.store(key, made, made ? made->bytes.size() : 64);
    return made;
}

}  // namespace dorvex_engine::images

namespace dorvex_engine::preview {

// Rounds up to the first listed width that is large enough, which relies on the list being in
// ascending order. With a list of 400, 800 and 1600, a request for 401 gives 800 and one for 2000
// gives 1600. Few distinct widths mean more cache hits.
std::uint32_t snap_width(std::uint32_t width) noexcept {
    for (std::uint32_t w : PREVIEW_WIDTHS)
        if (width <= w && w != PREVIEW_WIDTHS.back()) return w;
    return PREVIEW_WIDTHS.back();
}

std::size_t PreviewKeyHash::operator()(const PreviewKey& k) const noexcept {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::uint32_t v : {k.job, k.doc, k.rev, k.page, k.width}) h = (h ^ v) * 0x100000001b3ull;
    // Folds high bits into the low ones, which hash tables tend to use for picking a bucket.
    return static_cast<std::size_t>(h ^ (h >> 29));
}

void PreviewCache::store(const PreviewKey& key, Png png) {
    // Read before the call below, where png is moved from.
    const std::uint64_t size = png->size();
    cache_.store(key, std::move(png), size);
}

void PreviewCache::remove(const PreviewKey& key) {
    cache_.remove_if([&](const PreviewKey& k) { return k == key; });
}

void PreviewCache::evict_doc(ids::JobId job, std::uint32_t doc) {
    cache_.remove_if([&](const PreviewKey& k) { return k.job == job.value && k.doc == doc; });
}

// Without only, every page of the job goes; with it, just the pages of that document at that
// revision.
void PreviewCache::evict_job(ids::JobId job, std::optional<std::pair<ids::DocId, ids::Rev>> only) {
    cache_.remove_if([&](const PreviewKey& k) {
        return k.job == job.value && (!only || (k.doc == only->first.wire() && k.rev == only->second.value));
    });
}

// The cache is asked before the job is looked up, so pages of a removed job would still be served
// until forget_pages drops them. An unknown job or page is NotFound; a missing render or another
// revision is NotCurrent.
PreviewResult preview_page(const Engine& engine, std::uint32_t job, std::uint32_t doc, std::uint32_t rev,
                           std::uint32_t page, std::uint32_t width) {
    EngineState& s = engine.state();
    const PreviewKey key{job, doc, rev, page, snap_width(width)};
    if (std::optional<Png> hit = s.previews.get(key)) return std::move(*hit);

    morla_utils::Arc<worker::RenderedPdf> render;
    {
        std::lock_guard lock(s.lock);
        const auto it = s.jobs.find(ids::JobId{job});
        if (it == s.jobs.end()) return NotFound{};
        const auto r = it->second.results.find(ids::DocId::from_wire(doc));
        if (r == it->second.results.end()) return NotCurrent{ids::Rev{rev}};
        const auto* rendered = std::get_if<worker::RenderOutcome::Rendered>(&r->second.value);
        if (!rendered || rendered->render->doc.rev.value != rev) return NotCurrent{ids::Rev{rev}};
        // Sharing ownership of the render lets the page be drawn after the lock is released, even
        // if the job gets a newer result meanwhile.
        render = rendered->render;
    }
    // Pages count from 0: a document of three pages has 0 to 2, and page 3 is NotFound. The log
    // line adds 1.
    if (page >= render->doc.pages.size()) return NotFound{};
    const auto started = std::chrono::steady_clock::now();
    auto png = dorvex_render::rasterise_pdf_page(render->pdf, page, key.width);
    if (png.is_err()) return RasterFailed{std::move(png).error()};
    static const std::shared_ptr<spdlog::logger> log = logging::logger("dorvex_engine::preview");
    if (log->should_log(spdlog::level::debug)) {
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
        log->debug("preview: job {} rev {} page {} at {} px in {:.1f} ms", job, rev, std::uint64_t{page} + 1,
                   key.width, took.count());
    }
    Png shared = morla_utils::make_arc<std::vector<std::uint8_t>>(std::move(png).value());
    s.previews.store(key, shared);
    return shared;
}

void forget_pages(const Engine& engine, ids::JobId job, std::optional<std::pair<ids::DocId, ids::Rev>> only) {
    engine.state().previews.evict_job(job, only);
}

}  // namespace dorvex_engine::preview
