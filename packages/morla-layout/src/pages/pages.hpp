#pragma once
// Documents into pages: page items, page runs, their settings and the
// finalisation of each laid-out page.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "flow/flow.hpp"
#include "morla_layout/pages/document.hpp"
#include "morla_layout/pages/document_content.hpp"
#include "morla_library/foundations/value/enums.hpp"
#include "morla_library/layout/page.hpp"

namespace morla_layout::pages {

using flow::Engine;
using flow::Fragment;
using flow::Gutter;
using flow::Locator;
using flow::Regions;
using flow::SourceResult;
using flow::StyleChain;
using morla_library::foundations::content::Content;
using morla_library::introspection::location::Location;
using morla_library::introspection::tag::Tag;
using morla_library::layout::PageBinding;
using morla_library::layout::Sides;
using morla_library::layout::Size;
using morla_library::layout::frame::Frame;
using morla_library::realize::StyledPiece;

struct PageItem {
    enum class Kind : std::uint8_t { Run, Tags, Parity };
    Kind kind = Kind::Run;
    std::span<const StyledPiece> children;
    StyleChain initial;
    Locator locator;
    morla_library::foundations::enums::PageParity parity{};
};

// Cuts the realised children into runs at page breaks, with the tags
// between them and the parity requests. Reorders unterminated tags in place.
std::vector<PageItem> collect_page_items(std::vector<StyledPiece>& children,
                                         morla_library::introspection::locator::SiblingLocator& locator,
                                         StyleChain initial);
// Moves start tags that stand just before page breaks behind them; returns
// the new end of the group before the breaks.
std::size_t migrate_unterminated_tags(std::span<StyledPiece> children, std::size_t mid);

struct PageSettings {
    Size size;
    Sides<Abs> margin;
    bool two_sided = false;
    Sides<Abs> bleed;
    bool bleed_two_sided = false;
    PageBinding binding = PageBinding::Left;
    morla_library::foundations::smart::Smart<std::optional<morla_library::visualize::Paint>> fill;
    std::optional<morla_library::model::numbering::Numbering> numbering;
    Content supplement = Content::empty();
    Abs header_ascent;
    Abs footer_descent;
    std::optional<Content> header;
    std::optional<Content> footer;
    std::optional<Content> background;
    std::optional<Content> foreground;
    std::size_t columns = 1;
    Gutter gutter;
};

PageSettings resolve_page_settings(StyleChain styles);

struct LayoutedPage {
    Frame inner;
    std::optional<Frame> header;
    std::optional<Frame> footer;
    std::optional<Frame> background;
    std::optional<Frame> foreground;
    morla_library::foundations::smart::Smart<std::optional<morla_library::visualize::Paint>> fill;
    std::optional<morla_library::model::numbering::Numbering> numbering;
    Content supplement = Content::empty();
    Sides<Abs> margin;
    Sides<Abs> bleed;
    bool two_sided = false;
    bool bleed_two_sided = false;
    PageBinding binding = PageBinding::Left;
    // The body already stands where finalisation would put it: on pages that
    // get nothing under it and whose side does not move it.
    bool placed = false;
};

// A run's bodies, a frame a page, with what its marginals take: its page
// settings and page-level styles. The marginals are laid out apart
// (`finish_page_run`): a footer's page number changes from pass to pass,
// the bodies mostly do not.
struct RunBodies {
    std::vector<Frame> frames;
    PageSettings settings;
    morla_library::foundations::styles::Styles styles;
};

// `collected` as in `flow::flow_into_regions`: not called where the memo
// answers the run.
SourceResult<RunBodies> layout_page_run(Engine& engine, std::span<const StyledPiece> children,
                                        Locator locator, StyleChain initial,
                                        const std::function<void()>* collected = nullptr);

// In single-compile mode, lets the runs the previous pass laid out and
// this one has not asked for go.
void drop_previous_runs();

// The run's pages: its bodies with their headers, footers, backgrounds and
// foregrounds, located under the run's `locator`. `tags_before`: whether
// tags left from before the run may go on its first page (under its body).
SourceResult<std::vector<LayoutedPage>> finish_page_run(Engine& engine, RunBodies run, Locator locator,
                                                        bool tags_before);

// What one run gave, with what it reported.
struct PageRunOutput {
    SourceResult<RunBodies> result;
    morla_library::diag::Sink sink;
    Locator locator;
    bool tags_before = false;
};

// Lays the runs among the items out on the pool, each with its own engine
// and sink; the results come in run order, the sinks not yet merged.
// `pieces`, where given, is what the items' children are spans of: it is
// emptied as soon as every run has collected its children (or the memo
// answered it), before the runs are composed, and the items' children are
// not to be read after.
std::vector<PageRunOutput> layout_page_runs(Engine& engine, std::span<const PageItem> items,
                                            std::vector<StyledPiece>* pieces = nullptr);

struct ManualPageCounter {
    std::uint64_t physical = 1;
    std::uint64_t logical = 1;
};

SourceResult<Page> finalize_page(Engine& engine, ManualPageCounter& counter, std::vector<Tag>& pending,
                                 LayoutedPage page);

}  // namespace morla_layout::pages
