// Page previews and the scaled-image cache.
#include "dorvex_engine/preview.hpp"

#include <chrono>
#include <condition_variable>

#include <sched.h>

#include "dorvex_engine/engine.hpp"
#include "dorvex_engine/logging.hpp"
#include "dorvex_render/export.hpp"
#include "threads.hpp"

namespace dorvex_engine::images {

ScaledValue ScaledImageCache::get_or_make(const ScaledImageKey& key,
                                          const std::function<ScaledValue()>& make) {
    if (std::optional<ScaledValue> hit = cache_.get(key)) return std::move(*hit);
    ScaledValue made = make();
    cache_.store(key, made, made ? made->bytes.size() : 64);
    return made;
}

}  // namespace dorvex_engine::images

namespace dorvex_engine::preview {

std::uint32_t snap_width(std::uint32_t width) noexcept {
    for (std::uint32_t w : PREVIEW_WIDTHS)
        if (width <= w && w != PREVIEW_WIDTHS.back()) return w;
    return PREVIEW_WIDTHS.back();
}

std::size_t PreviewKeyHash::operator()(const PreviewKey& k) const noexcept {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::uint32_t v : {k.job, k.doc, k.rev, k.page, k.width}) h = (h ^ v) * 0x100000001b3ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

void PreviewCache::store(const PreviewKey& key, Png png) {
    const std::uint64_t size = png->size();
    cache_.store(key, std::move(png), size);
}

void PreviewCache::remove(const PreviewKey& key) {
    cache_.remove_if([&](const PreviewKey& k) { return k == key; });
}

void PreviewCache::evict_doc(ids::JobId job, std::uint32_t doc) {
    cache_.remove_if([&](const PreviewKey& k) { return k.job == job.value && k.doc == doc; });
}

void PreviewCache::evict_job(ids::JobId job, std::optional<std::pair<ids::DocId, ids::Rev>> only) {
    cache_.remove_if([&](const PreviewKey& k) {
        return k.job == job.value && (!only || (k.doc == only->first.wire() && k.rev == only->second.value));
    });
}

struct PendingPreviews::Pending {
    std::mutex mutex;
    std::condition_variable done_cv;
    bool done = false;
    std::optional<Png> png;
};

std::shared_ptr<PendingPreviews::Pending> PendingPreviews::begin(const PreviewKey& key) {
    auto pending = std::make_shared<Pending>();
    std::lock_guard lock(mutex_);
    pending_.insert_or_assign(key, pending);
    return pending;
}

void PendingPreviews::finish(Pending& pending, std::optional<Png> png) {
    {
        std::lock_guard lock(pending.mutex);
        pending.png = std::move(png);
        pending.done = true;
    }
    pending.done_cv.notify_all();
}

std::optional<Png> PendingPreviews::wait(const PreviewKey& key) {
    std::shared_ptr<Pending> pending;
    {
        std::lock_guard lock(mutex_);
        const auto it = pending_.find(key);
        if (it == pending_.end()) return std::nullopt;
        pending = it->second;
    }
    std::unique_lock lock(pending->mutex);
    pending->done_cv.wait(lock, [&] { return pending->done; });
    return pending->png;
}

void PendingPreviews::end(const PreviewKey& key, const std::shared_ptr<Pending>& pending) {
    std::lock_guard lock(mutex_);
    if (const auto it = pending_.find(key); it != pending_.end() && it->second == pending) pending_.erase(it);
}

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
        render = rendered->render;
    }
    if (page >= render->doc.pages.size()) return NotFound{};
    if (page == 0) s.first_page_width.store(key.width, std::memory_order_relaxed);
    // A first page drawn beside its render's export is the same picture.
    if (std::optional<Png> drawn = s.pending_previews.wait(key)) {
        s.previews.store(key, *drawn);
        return std::move(*drawn);
    }
    if (std::optional<Png> hit = s.previews.get(key)) return std::move(*hit);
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

FirstPagePreview::FirstPagePreview(const Engine& engine, ids::JobId job, ids::DocId doc, ids::Rev rev)
    : engine_(engine),
      key_{job.value, doc.wire(), rev.value, 0,
           engine.state().first_page_width.load(std::memory_order_relaxed)} {}

FirstPagePreview::~FirstPagePreview() { settle(false); }

bool FirstPagePreview::start(const dorvex_render::Compiled& compiled,
                             const dorvex_render::ExportSwitches& switches) noexcept {
    // One page alone is the whole file: its export would only be done twice.
    if (pending_ || compiled.document.pages.size() < 2) return false;
    try {
        return launch(compiled, switches);
    } catch (...) {
        // Memory ran out: the render goes on without it.
        if (pending_ && !thread_) {
            PendingPreviews::finish(*pending_, std::nullopt);
            engine_.state().pending_previews.end(key_, pending_);
            pending_.reset();
        }
        return false;
    }
}

bool FirstPagePreview::launch(const dorvex_render::Compiled& compiled,
                              const dorvex_render::ExportSwitches& switches) {
    // The page's own copy: the export gives up the document's frames as it
    // writes them.
    auto first = std::make_shared<const dorvex_render::Compiled>(dorvex_render::Compiled{
        morla_layout::pages::PagedDocument{
            morla_utils::CowVec<morla_layout::pages::Page>{compiled.document.pages[0]},
            compiled.document.info, compiled.document.introspector},
        {}});
    pending_ = engine_.state().pending_previews.begin(key_);
    auto body = [pending = pending_, first, switches, width = key_.width] {
        std::optional<Png> png;
        try {
            auto bytes = dorvex_render::export_first_page(*first, switches);
            if (bytes.is_ok()) {
                auto pdf = dorvex_render::open_preview_pdf(platform_pdf::make_blob(std::move(bytes).value()));
                if (pdf.is_ok()) {
                    auto drawn = dorvex_render::rasterise_pdf_page(pdf.value(), 0, width);
                    if (drawn.is_ok())
                        png = morla_utils::make_arc<std::vector<std::uint8_t>>(std::move(drawn).value());
                }
            }
        } catch (...) {
            // Drawn from the saved file instead, when asked for.
        }
        PendingPreviews::finish(*pending, std::move(png));
    };
    auto started = worker::start_thread("dorvex-page-one", std::move(body), false);
    if (started.is_err()) {
        PendingPreviews::finish(*pending_, std::nullopt);
        engine_.state().pending_previews.end(key_, pending_);
        pending_.reset();
        return false;
    }
    thread_ = started.value();
    return true;
}

void FirstPagePreview::join() {
    if (!thread_) return;
    ::pthread_join(*thread_, nullptr);
    thread_.reset();
}

void FirstPagePreview::settle(bool current) {
    if (!pending_) return;
    join();
    EngineState& s = engine_.state();
    std::optional<Png> png;
    {
        std::lock_guard lock(pending_->mutex);
        png = pending_->png;
    }
    // Stored before the wait ends, so that a request finds one or the other.
    if (current && png) s.previews.store(key_, std::move(*png));
    s.pending_previews.end(key_, pending_);
    pending_.reset();
}

bool can_draw_alongside() noexcept {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return false;
    return CPU_COUNT(&set) > 1;
}

void forget_pages(const Engine& engine, ids::JobId job, std::optional<std::pair<ids::DocId, ids::Rev>> only) {
    engine.state().previews.evict_job(job, only);
}

}  // namespace dorvex_engine::preview
