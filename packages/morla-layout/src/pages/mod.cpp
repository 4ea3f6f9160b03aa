// Document layout: realise, cut into runs, lay the runs out in parallel,
// finalise the pages in order and introspect them.
#include <algorithm>
#include <atomic>
#include <functional>

#include "layout_hash.hpp"
#include "morla_layout/introspect.hpp"
#include "morla_layout/layout.hpp"
#include "morla_layout/limits.hpp"
#include "morla_layout/parallel.hpp"
#include "morla_library/introspection/first_pass.hpp"
#include "morla_library/introspection/paged_introspector.hpp"
#include "morla_library/introspection/tag_elem.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/model/document.hpp"
#include "morla_library/model/document_info.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_timing/timing.hpp"
#include "morla_utils/panic.hpp"
#include "pages/pages.hpp"
#include "platform_memo/memo.hpp"

namespace morla_layout::pages {

namespace lib = morla_library;
using lib::introspection::tag::TagElem;

namespace {

// The introspector of the laid-out pages, from what the walk over them found:
// its lists as the walk made them, the walk's location table gone first.
std::shared_ptr<const lib::introspection::introspector::Introspector> paged_introspector(
    introspect::PageIntrospection in) {
    namespace isp = lib::introspection::introspector;
    isp::PagedIntrospectorInput input;
    in.locations = morla_utils::IndexTable();
    in.place_only = std::vector<lib::introspection::location::Location>();
    in.link_targets = decltype(in.link_targets)();
    input.lists = std::move(in.lists);
    input.page_numberings = std::move(in.page_numberings);
    input.page_supplements = std::move(in.page_supplements);
    input.page_count = in.pages;
    return std::make_shared<isp::PagedIntrospector>(std::move(input));
}

// The metadata the document's own styles give; top-level set rules update
// it during realisation (the first text rule with a language fixes the
// locale, so none is assumed here).
lib::model::DocumentInfo document_info(StyleChain outer) {
    lib::model::DocumentInfo info;
    lib::model::document::document_info_from_styles(info, outer);
    lib::model::document::document_info_locale_from_styles(info, outer);
    return info;
}

// An internal fault in a run's layout fails that run, not the process.
lib::diag::DiagnosticList internal_layout_error(const morla_utils::InternalError& err) {
    return lib::diag::error_at_span_list(
        morla_syntax::Span(), morla_utils::CompactStr(std::string("internal layout error: ") + err.what()));
}

// A run's bodies as laid out, with what the run reported (shared: the
// memoised page body keeps them, and each pass hands them on).
struct LaidBodies {
    SourceResult<RunBodies> result;
    std::shared_ptr<const lib::diag::Sink> sink;
    Locator locator;
    bool tags_before = false;
};

// What the finishing of the pages takes from between the runs: a stretch's
// tags, a parity request's blank page (with its messages) where one is due.
struct BetweenRuns {
    std::vector<Tag> tags;
    std::optional<LaidBodies> blank;
};

// The tags between runs, taken of the realised pieces before the runs are
// laid out (which let the pieces go).
std::vector<BetweenRuns> take_between_tags(std::span<const PageItem> items) {
    std::vector<BetweenRuns> out(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const PageItem& item = items[i];
        if (item.kind != PageItem::Kind::Tags) continue;
        out[i].tags.reserve(item.children.size());
        for (const StyledPiece& p : item.children) {
            for (const auto& t : lib::introspection::tag::content_tags(*p.content)) out[i].tags.push_back(*t);
        }
    }
    return out;
}

// The blank pages that parity asks for, laid out where the walk below
// would (the pages counted as it counts them), beside the tags taken
// before. Past a failure the walk stops; so does this.
void take_blank_pages(Engine& engine, std::span<const PageItem> items,
                      const std::vector<PageRunOutput>& outputs, std::vector<BetweenRuns>& out) {
    std::size_t pages = 0;
    std::size_t next_run = 0;
    for (std::size_t i = 0; i < items.size() && pages <= kMaxPages; ++i) {
        const PageItem& item = items[i];
        switch (item.kind) {
            case PageItem::Kind::Run: {
                const PageRunOutput& o = outputs[next_run++];
                if (o.result.is_err()) return;
                pages += o.result->frames.size();
                break;
            }
            case PageItem::Kind::Tags:
                break;
            case PageItem::Kind::Parity: {
                const bool even = item.parity == lib::foundations::enums::PageParity::Even;
                if ((pages % 2 == 0) != even) break;
                auto sink = std::make_shared<lib::diag::Sink>();
                Engine e{engine.routines, engine.world, engine.introspector, lib::engine::TrackedSink(*sink),
                         engine.route};
                LaidBodies& blank = out[i].blank.emplace(
                    LaidBodies{layout_page_run(e, {}, item.locator, item.initial), sink, item.locator, true});
                if (blank.result.is_err() || blank.result->frames.empty()) return;
                ++pages;
                break;
            }
        }
    }
}

// The pages before their marginals and finishing: what each item of the
// realised document became (a run's bodies, the tags between runs, a
// parity's blank page) and the metadata realisation set.
struct PageBody {
    std::vector<PageItem::Kind> kinds;
    std::vector<LaidBodies> runs;
    std::vector<BetweenRuns> between;
    lib::model::DocumentInfo info;
};

// Realises the document and lays its runs' bodies out. What realisation
// made goes once they are laid out and the pages have taken what they need
// of it, before the pages are finished: the two are not held at once.
SourceResult<PageBody> page_body(Engine& engine, const Content& content, StyleChain outer,
                                 lib::model::DocumentInfo info) {
    // The document is realised anew: the runs the pass before laid out go
    // before the new pieces are made. Each would otherwise go only as its
    // successor is asked for, after realisation, the two held at once. A
    // run whose pieces come out the same is laid out again.
    drop_previous_runs();
    const auto realize = engine.routines_ref().realize;
    if (!realize) morla_utils::panic("no realisation routine is installed");
    std::optional<lib::realize::RealizeArenas> arenas(std::in_place);
    std::optional<lib::introspection::locator::SiblingLocator> root(std::in_place, Locator());
    lib::introspection::first_pass::Lookahead* lookahead = lib::introspection::first_pass::claim();
    const std::size_t asked_before = lookahead ? lookahead->questions() : 0;
    MORLA_TRY_ASSIGN(
        std::vector<StyledPiece> children,
        realize(lib::realize::RealizeMode::document_root(info), engine, *root, *arenas, content, outer));
    if (lookahead &&
        lib::introspection::first_pass::worth_giving_up(lookahead->questions() - asked_before, children.size())) {
        lookahead->give(lib::introspection::first_pass::realised_introspector(children));
        return morla_utils::err(lib::diag::error_at_span_list(
            morla_syntax::Span(), morla_utils::CompactStr("the first pass is made again")));
    }
    // Its count of every located element's key is not asked for again.
    root.reset();
    lib::introspection::locator::SiblingLocator split{Locator()};
    const std::vector<PageItem> items = collect_page_items(children, split, outer);
    PageBody body;
    body.between = take_between_tags(items);
    // The pieces go once the runs have collected them, before they are
    // composed: the two are not held at once.
    std::vector<PageRunOutput> outputs = layout_page_runs(engine, items, &children);
    take_blank_pages(engine, items, outputs, body.between);
    body.runs.reserve(outputs.size());
    for (PageRunOutput& o : outputs) {
        body.runs.push_back(LaidBodies{std::move(o.result),
                                       std::make_shared<lib::diag::Sink>(std::move(o.sink)), o.locator,
                                       o.tags_before});
    }
    body.kinds.reserve(items.size());
    for (const PageItem& item : items) body.kinds.push_back(item.kind);
    body.info = std::move(info);
    return body;
}

// The page body, memoised: the pass after the one that settles the page
// numbers finds it unchanged (only the marginals read them) and does not
// realise the document again.
// A pass that finds the body as it stands lets the content go (where it
// can be made again): only a later pass that realises anew asks for it.
SourceResult<PageBody> page_body_memo(Engine& engine, DocumentContent& content, StyleChain outer,
                                      const lib::model::DocumentInfo& info) {
    static platform_memo::Memo<SourceResult<PageBody>>& memo =
        *new platform_memo::Memo<SourceResult<PageBody>>("morla_layout::pages::page_body");
    // The metadata comes of the outer styles, which the key holds.
    const morla_utils::Hash128 key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        h.write_u64(lib::engine::routines_identity(engine.routines));
        h.write_hash(content.hash());
        hash_chain(h, outer);
    });
    bool realised = false;
    // A pass given up made no body.
    SourceResult<PageBody> body = memo.call_if(
        key, [](const SourceResult<PageBody>&) { return !lib::introspection::first_pass::pass_given_up(); },
        [&](const lib::engine::TrackedWorld& w, const lib::engine::TrackedIntrospector& i,
            const lib::engine::TrackedSink& s, const lib::engine::TrackedRoute& r) -> SourceResult<PageBody> {
            realised = true;
            MORLA_TRY_ASSIGN(const Content c, content.get());
            Engine e{engine.routines, w, i, s, r};
            return page_body(e, c, outer, info);
        },
        engine.world, engine.introspector, engine.sink, engine.route);
    if (!realised) content.let_go();
    return body;
}

// A run's pages with their marginals, after its messages; an internal
// fault fails the run as in its layout.
SourceResult<std::vector<LayoutedPage>> finish_laid(Engine& engine, LaidBodies& laid) {
    engine.sink->extend(*laid.sink);
    if (laid.result.is_err()) return morla_utils::err(std::move(laid.result).error());
    try {
        return finish_page_run(engine, std::move(laid.result).value(), laid.locator, laid.tags_before);
    } catch (const morla_utils::InternalError& err) {
        return morla_utils::err(internal_layout_error(err));
    }
}

// The finished pages of the document.
SourceResult<std::vector<Page>> layout_pages(Engine& engine, DocumentContent& content, StyleChain outer,
                                             lib::model::DocumentInfo& info) {
    MORLA_TRY_ASSIGN(PageBody body, page_body_memo(engine, content, outer, info));
    info = std::move(body.info);
    // Every run's messages and marginals first, in order, as the runs gave
    // them before their pages are finished.
    std::vector<SourceResult<std::vector<LayoutedPage>>> runs;
    runs.reserve(body.runs.size());
    for (LaidBodies& laid : body.runs) runs.push_back(finish_laid(engine, laid));
    std::vector<BetweenRuns>& between = body.between;
    const std::vector<PageItem::Kind>& kinds = body.kinds;

    // Room for every page at once, and each run's laid-out pages let go
    // once finished: the two lists of every page are not held together.
    std::size_t count = 0;
    for (const SourceResult<std::vector<LayoutedPage>>& run : runs)
        if (run.is_ok()) count += run->size();
    for (const BetweenRuns& b : body.between)
        if (b.blank) ++count;
    std::vector<Page> pages;
    pages.reserve(std::min<std::size_t>(count, kMaxPages + 1));
    std::vector<Tag> pending;
    ManualPageCounter counter;
    std::size_t next_run = 0;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        switch (kinds[i]) {
            case PageItem::Kind::Run: {
                SourceResult<std::vector<LayoutedPage>>& run = runs[next_run++];
                if (run.is_err()) return morla_utils::err(std::move(run).error());
                for (LayoutedPage& p : *run) {
                    MORLA_TRY_ASSIGN(Page page, finalize_page(engine, counter, pending, std::move(p)));
                    pages.push_back(std::move(page));
                }
                std::vector<LayoutedPage>().swap(*run);
                break;
            }
            case PageItem::Kind::Tags:
                for (Tag& t : between[i].tags) pending.push_back(std::move(t));
                break;
            case PageItem::Kind::Parity: {
                std::optional<LaidBodies>& blank = between[i].blank;
                if (blank) {
                    MORLA_TRY_ASSIGN(std::vector<LayoutedPage> laid, finish_laid(engine, *blank));
                    if (laid.empty()) morla_utils::panic("a blank page run gave no page");
                    MORLA_TRY_ASSIGN(Page page,
                                     finalize_page(engine, counter, pending, std::move(laid.front())));
                    pages.push_back(std::move(page));
                }
                break;
            }
        }
        if (pages.size() > kMaxPages) {
            return morla_utils::err(lib::diag::error_at_span_list(
                morla_syntax::Span(), morla_utils::CompactStr(too_many_pages_message())));
        }
    }
    if (pages.empty()) morla_utils::panic("a document without pages");
    if (!pending.empty()) {
        Frame& last = pages.back().frame;
        const lib::layout::Point at{Abs(), last.height()};
        for (Tag& t : pending) last.push_item(at, lib::layout::frame::FrameItem(std::move(t)));
    }
    return pages;
}

SourceResult<PagedDocument> layout_document_body(Engine& engine, DocumentContent& content,
                                                 StyleChain styles) {
    morla_timing::TimingScope timing("layout document");
    lib::foundations::styles::Styles outer_styles = lib::foundations::styles::style_chain_flatten(styles);
    lib::foundations::styles::styles_mark_outside(outer_styles);
    const StyleChain outer(outer_styles, nullptr);
    lib::model::DocumentInfo info = document_info(outer);
    MORLA_TRY_ASSIGN(std::vector<Page> pages, layout_pages(engine, content, outer, info));
    // The pass's memoised calls are made: what it and the previous pass
    // leave unused goes before the walk over the pages allocates its tables.
    platform_memo::drop_spent_entries();
    PagedDocument doc;
    doc.introspector = paged_introspector(introspect::introspect_pages(pages));
    doc.pages.reserve(pages.size());
    for (Page& p : pages) doc.pages.push_back(std::move(p));
    doc.info = std::move(info);
    return doc;
}

}  // namespace

std::vector<PageRunOutput> layout_page_runs(Engine& engine, std::span<const PageItem> items,
                                            std::vector<StyledPiece>* pieces) {
    std::vector<const PageItem*> runs;
    // Whether tags since the run before may reach the run's first page (a
    // blank page between may take them first).
    std::vector<bool> tags_before;
    bool tags = false;
    for (const PageItem& item : items) {
        if (item.kind == PageItem::Kind::Tags) tags = true;
        if (item.kind == PageItem::Kind::Run) {
            runs.push_back(&item);
            tags_before.push_back(tags);
            tags = false;
        }
    }
    // The runs yet to collect their children: the last lets the pieces go.
    std::atomic<std::size_t> collecting{runs.size()};
    std::vector<PageRunOutput> outputs = parallel_map<PageRunOutput>(runs.size(), [&](std::size_t i) {
        PageRunOutput out{SourceResult<RunBodies>(RunBodies()), lib::diag::Sink(), runs[i]->locator,
                          tags_before[i]};
        Engine e{engine.routines, engine.world, engine.introspector, lib::engine::TrackedSink(out.sink),
                 engine.route};
        // Once for the run, whether its flow collected, the memo answered
        // it or it failed.
        bool done = false;
        const std::function<void()> collected = [&] {
            if (done) return;
            done = true;
            if (collecting.fetch_sub(1, std::memory_order_acq_rel) == 1)
                std::vector<StyledPiece>().swap(*pieces);
        };
        try {
            out.result = layout_page_run(e, runs[i]->children, runs[i]->locator, runs[i]->initial,
                                         pieces ? &collected : nullptr);
        } catch (const morla_utils::InternalError& err) {
            out.result = morla_utils::err(internal_layout_error(err));
        }
        if (pieces) collected();
        return out;
    });
    if (outputs.size() != runs.size()) morla_utils::panic("page runs gave another number of results");
    return outputs;
}

}  // namespace morla_layout::pages

namespace morla_layout {

namespace lib = morla_library;

lib::diag::SourceResult<pages::PagedDocument> layout_document(
    lib::engine::Engine& engine, const lib::foundations::content::Content& content,
    lib::foundations::styles::StyleChain styles) {
    pages::DocumentContent kept(content);
    return layout_document(engine, kept, styles);
}

lib::diag::SourceResult<pages::PagedDocument> layout_document(lib::engine::Engine& engine,
                                                              pages::DocumentContent& content,
                                                              lib::foundations::styles::StyleChain styles) {
    // A process that compiles once asks for a document again only in the
    // pass after the loop has settled, which it never lays out: the key and
    // the entry (with every read the pass made) would be made for nothing.
    if (platform_memo::single_compile()) return pages::layout_document_body(engine, content, styles);
    static platform_memo::Memo<lib::diag::SourceResult<pages::PagedDocument>>& memo =
        *new platform_memo::Memo<lib::diag::SourceResult<pages::PagedDocument>>(
            "morla_layout::layout_document");
    const morla_utils::Hash128 key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        h.write_u64(morla_library::engine::routines_identity(engine.routines));
        h.write_hash(content.hash());
        hash_chain(h, styles);
    });
    return memo.call_if(
        key,
        [](const lib::diag::SourceResult<pages::PagedDocument>&) {
            return !lib::introspection::first_pass::pass_given_up();
        },
        [&](const lib::engine::TrackedWorld& w, const lib::engine::TrackedIntrospector& i,
            const lib::engine::TrackedSink& s, const lib::engine::TrackedRoute& r) {
            lib::engine::Engine e{engine.routines, w, i, s, r};
            return pages::layout_document_body(e, content, styles);
        },
        engine.world, engine.introspector, engine.sink, engine.route);
}

}  // namespace morla_layout
