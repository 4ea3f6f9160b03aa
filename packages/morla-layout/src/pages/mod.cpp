// Document layout: realise, cut into runs, lay the runs out in parallel,
// finalise the pages in order and introspect them.
#include <algorithm>

#include "layout_hash.hpp"
#include "morla_layout/introspect.hpp"
#include "morla_layout/layout.hpp"
#include "morla_layout/limits.hpp"
#include "morla_layout/parallel.hpp"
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

// The introspector of the laid-out pages, from what the walk over them found.
std::shared_ptr<const lib::introspection::introspector::Introspector> paged_introspector(
    introspect::PageIntrospection in) {
    namespace isp = lib::introspection::introspector;
    isp::PagedIntrospectorInput input;
    input.elements.reserve(in.elements.size());
    // Start tags that know only their place carry no element; they are left
    // out, and indices move to the kept elements.
    std::vector<std::size_t> kept_at(in.elements.size() + 1);
    for (std::size_t i = 0; i < in.elements.size(); ++i) {
        kept_at[i] = input.elements.size();
        introspect::IntrospectedElem& e = in.elements[i];
        if (!e.content.location()) continue;
        input.elements.push_back(isp::PagedElement{std::move(e.content), e.position, 0, std::nullopt});
    }
    kept_at[in.elements.size()] = input.elements.size();
    auto kept = [&](std::size_t old) -> std::optional<std::size_t> {
        if (old >= in.elements.size() || kept_at[old + 1] == kept_at[old]) return std::nullopt;
        return kept_at[old];
    };
    in.locations.for_each([&](morla_utils::Hash128, const std::pair<std::size_t, std::size_t>& range) {
        const std::optional<std::size_t> at = kept(range.first);
        if (!at || range.second <= range.first + 1) return;
        const std::size_t end = kept_at[std::min(range.second, in.elements.size())];
        if (end > *at + 1) input.elements[*at].end = end;
    });
    for (const auto& [key, location] : in.end_keys) {
        const auto* range = in.locations.find(location.hash());
        if (!range) continue;
        if (const std::optional<std::size_t> at = kept(range->first)) input.elements[*at].key = key;
    }
    input.page_numberings = std::move(in.page_numberings);
    input.page_supplements = std::move(in.page_supplements);
    input.page_count = in.pages;
    // The walk's tables go before the introspector makes its own.
    in = introspect::PageIntrospection();
    kept_at = std::vector<std::size_t>();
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

// What the finishing of the pages takes from between the runs: a stretch's
// tags, a parity request's blank page (with its messages) where one is due.
struct BetweenRuns {
    std::vector<Tag> tags;
    std::optional<PageRunOutput> blank;
};

// What the pages take of the realised pieces, taken before the pages are
// finished: the tags between runs and the blank pages that parity asks for,
// laid out where the walk below would (the pages counted as it counts
// them). Past a failure the walk stops; so does this.
std::vector<BetweenRuns> take_between_runs(Engine& engine, std::span<const PageItem> items,
                                           const std::vector<PageRunOutput>& outputs) {
    std::vector<BetweenRuns> out(items.size());
    std::size_t pages = 0;
    std::size_t next_run = 0;
    for (std::size_t i = 0; i < items.size() && pages <= kMaxPages; ++i) {
        const PageItem& item = items[i];
        switch (item.kind) {
            case PageItem::Kind::Run: {
                const PageRunOutput& o = outputs[next_run++];
                if (o.result.is_err()) return out;
                pages += o.result->size();
                break;
            }
            case PageItem::Kind::Tags:
                out[i].tags.reserve(item.children.size());
                for (const StyledPiece& p : item.children)
                    out[i].tags.push_back(p.content->as<TagElem>().tag);
                break;
            case PageItem::Kind::Parity: {
                const bool even = item.parity == lib::foundations::enums::PageParity::Even;
                if ((pages % 2 == 0) != even) break;
                PageRunOutput& blank = out[i].blank.emplace(PageRunOutput{
                    SourceResult<std::vector<LayoutedPage>>(std::vector<LayoutedPage>()), lib::diag::Sink()});
                Engine e{engine.routines, engine.world, engine.introspector,
                         lib::engine::TrackedSink(blank.sink), engine.route};
                blank.result = layout_page_run(e, {}, item.locator, item.initial, true);
                if (blank.result.is_err() || blank.result->empty()) return out;
                ++pages;
                break;
            }
        }
    }
    return out;
}

// The finished pages of the document. What realisation made goes once the
// runs are laid out and the pages have taken what they need of it, before
// the pages are finished: the two are not held at once.
SourceResult<std::vector<Page>> layout_pages(Engine& engine, const Content& content, StyleChain outer,
                                             lib::model::DocumentInfo& info) {
    const auto realize = engine.routines_ref().realize;
    if (!realize) morla_utils::panic("no realisation routine is installed");
    std::optional<lib::realize::RealizeArenas> arenas(std::in_place);
    std::optional<lib::introspection::locator::SiblingLocator> root(std::in_place, Locator());
    MORLA_TRY_ASSIGN(
        std::vector<StyledPiece> children,
        realize(lib::realize::RealizeMode::document_root(info), engine, *root, *arenas, content, outer));
    lib::introspection::locator::SiblingLocator split{Locator()};
    const std::vector<PageItem> items = collect_page_items(children, split, outer);
    std::vector<PageRunOutput> outputs = layout_page_runs(engine, items);
    for (PageRunOutput& o : outputs) engine.sink->extend(std::move(o.sink));
    std::vector<BetweenRuns> between = take_between_runs(engine, items, outputs);
    // The items' pieces and chains are not read from here on.
    std::vector<StyledPiece>().swap(children);
    arenas.reset();
    root.reset();

    std::vector<Page> pages;
    std::vector<Tag> pending;
    ManualPageCounter counter;
    std::size_t next_run = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        switch (items[i].kind) {
            case PageItem::Kind::Run: {
                PageRunOutput& o = outputs[next_run++];
                if (o.result.is_err()) return morla_utils::err(std::move(o.result).error());
                for (LayoutedPage& p : *o.result) {
                    MORLA_TRY_ASSIGN(Page page, finalize_page(engine, counter, pending, std::move(p)));
                    pages.push_back(std::move(page));
                }
                break;
            }
            case PageItem::Kind::Tags:
                for (Tag& t : between[i].tags) pending.push_back(std::move(t));
                break;
            case PageItem::Kind::Parity: {
                std::optional<PageRunOutput>& blank = between[i].blank;
                if (blank) {
                    engine.sink->extend(std::move(blank->sink));
                    MORLA_TRY_ASSIGN(std::vector<LayoutedPage> laid, std::move(blank->result));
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

SourceResult<PagedDocument> layout_document_body(Engine& engine, const Content& content, StyleChain styles) {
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
    for (Page& p : pages) doc.pages.push_back(std::move(p));
    doc.info = std::move(info);
    return doc;
}

}  // namespace

std::vector<PageRunOutput> layout_page_runs(Engine& engine, std::span<const PageItem> items) {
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
    std::vector<PageRunOutput> outputs = parallel_map<PageRunOutput>(runs.size(), [&](std::size_t i) {
        PageRunOutput out{SourceResult<std::vector<LayoutedPage>>(std::vector<LayoutedPage>()),
                          lib::diag::Sink()};
        Engine e{engine.routines, engine.world, engine.introspector, lib::engine::TrackedSink(out.sink),
                 engine.route};
        try {
            out.result =
                layout_page_run(e, runs[i]->children, runs[i]->locator, runs[i]->initial, tags_before[i]);
        } catch (const morla_utils::InternalError& err) {
            out.result = morla_utils::err(lib::diag::error_at_span_list(
                morla_syntax::Span(),
                morla_utils::CompactStr(std::string("internal layout error: ") + err.what())));
        }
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
    static platform_memo::Memo<lib::diag::SourceResult<pages::PagedDocument>>& memo =
        *new platform_memo::Memo<lib::diag::SourceResult<pages::PagedDocument>>(
            "morla_layout::layout_document");
    const morla_utils::Hash128 key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        h.write_u64(morla_library::engine::routines_identity(engine.routines));
        lib::foundations::content::content_hash(content, h);
        hash_chain(h, styles);
    });
    return memo.call(
        key,
        [&](const lib::engine::TrackedWorld& w, const lib::engine::TrackedIntrospector& i,
            const lib::engine::TrackedSink& s, const lib::engine::TrackedRoute& r) {
            lib::engine::Engine e{engine.routines, w, i, s, r};
            return pages::layout_document_body(e, content, styles);
        },
        engine.world, engine.introspector, engine.sink, engine.route);
}

}  // namespace morla_layout
