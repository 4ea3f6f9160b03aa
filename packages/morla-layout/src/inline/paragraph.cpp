// The paragraph layout driver: settings, collection, preparation, breaking
// and commit of each line.
#include "morla_layout/inline/paragraph.hpp"

#include <cmath>

#include "inline/pieces.hpp"
#include "inline/util.hpp"
#include "inline/width_watch.hpp"
#include "morla_layout/inline/commit.hpp"
#include "morla_layout/inline/linebreak.hpp"
#include "morla_layout/inline/shaping.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/introspection/locator.hpp"
#include "morla_library/introspection/tag.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_timing/timing.hpp"

namespace morla_layout::inline_layout {

namespace el = morla_library::foundations::element;
using morla_library::layout::Fragment;
using morla_library::model::par::ParElem;

ParBase par_base_of(const ParElem& own, const StyleChain& styles) {
    ParBase base;
    base.justify = el::get_resolved<&ParElem::justify>(own, styles);
    const auto lb = el::get_resolved<&ParElem::linebreaks>(own, styles);
    if (!lb.is_auto())
        base.linebreaks = lb.get() == morla_library::foundations::enums::Linebreaks::Simple
                              ? Linebreaks::Simple
                              : Linebreaks::Optimized;
    base.first_line_indent = el::get_resolved<&ParElem::first_line_indent>(own, styles);
    const morla_library::layout::Length hang = el::get_resolved<&ParElem::hanging_indent>(own, styles);
    // Without an em part the text size only decides the sign of a zero
    // indent, and only of an indent of -0.
    const double abs = hang.abs.to_raw();
    const bool sized = hang.em.get() != 0 || (abs == 0 && std::signbit(abs));
    const double em =
        sized ? finite_or_zero(hang.em.get() * morla_library::text::effective_font_size(styles).to_raw())
              : 0.0;
    base.hanging_indent = Abs::raw(nan_to_zero(abs + em));
    return base;
}

ParBase par_base_from_styles(const StyleChain& shared) {
    return read_by_reading_link<ParBase>(
        shared, [](const StyleChain& link) { return holds_paragraph_setting(link); },
        [](const StyleChain& at) { return par_base_of(ParElem{}, at); });
}

namespace {

// Whether a paragraph's one line is what it is at any width at least as
// wide as the line: text alone, one break opportunity, nothing that
// aligns, justifies or stretches it against the width.
bool read_no_width(const Preparation& p, const InlineConfig& config, const Line& line) {
    if (config.align != HAlign::Left || config.dir != Dir::Ltr || config.numbering_marker || line.justify ||
        line.fr_sum() != 0 || !sole_opportunity_at_end(p))
        return false;
    for (const PreparedItem& item : p.items) {
        if (!std::holds_alternative<ShapedText>(item.item) && !std::holds_alternative<TagItem>(item.item) &&
            !std::holds_alternative<SkipItem>(item.item))
            return false;
    }
    return true;
}

}  // namespace

WidthWatch*& width_watch() noexcept {
    thread_local WidthWatch* watch = nullptr;
    return watch;
}

morla_library::diag::SourceResult<Fragment> layout_paragraph(Engine& engine,
                                                             std::span<const StyledPiece> children,
                                                             Locator locator, StyleChain shared, Abs width,
                                                             Abs height, bool expand) {
    return layout_inline(engine, children, locator, shared, width, height, expand, std::nullopt,
                         par_base_from_styles(shared));
}

namespace {

std::vector<Line> break_lines(Engine& engine, const Preparation& p, const InlineConfig& config,
                              Abs available) {
    // In an unbounded width every line but those ending at a mandatory break
    // costs the most, so the optimum is the first fit.
    if (config.linebreaks == Linebreaks::Simple || !available.is_finite()) {
        morla_timing::TimingScope scope("linebreak_simple");
        return linebreak_simple(engine, p, available);
    }
    morla_timing::TimingScope scope("linebreak_optimized");
    return linebreak_optimized(engine, p, available, cost_metrics(config));
}

// The width of the lines' frames, from the widest line and whether any
// line has fractional spacing.
Abs frame_width_of(const InlineConfig& config, Abs width, bool expand, bool has_fr, double widest) {
    if (width.is_finite() && (expand || has_fr)) return width;
    return std::min(width, Abs::raw(config.hanging_indent.to_raw() + widest));
}

// Commits the paragraph's lines in order. Every numbered line carries a
// located marker at the left end of its baseline, where the flow finds it
// to place the line's number.
class LineCommit {
public:
    LineCommit(Engine& engine, const InlineConfig& config, Locator locator, Abs frame_width, Abs height)
        : engine_(engine), config_(config), locator_(locator), frame_width_(frame_width), height_(height) {
        if (config.numbering_marker) {
            markers_.emplace(locator);
            morla_utils::Hasher h;
            morla_library::foundations::content::content_hash(*config.numbering_marker, h);
            marker_key_ = h.finish128();
        }
    }

    Fragment& out() noexcept { return out_; }

    morla_library::diag::SourceResult<void> commit(const Preparation& p, const Line& line) {
        auto frame = commit_line(engine_, p, line, frame_width_, height_, locator_);
        if (frame.is_err()) return morla_utils::err(std::move(frame).error());
        Frame f = std::move(frame).value();
        if (markers_) {
            namespace tag = morla_library::introspection::tag;
            const auto loc = markers_->next_location(engine_, marker_key_, config_.numbering_marker->span());
            Content marker = *config_.numbering_marker;
            marker.set_location(loc);
            const morla_library::layout::Point at{Abs(), f.baseline().value_or(f.height())};
            std::vector<morla_library::layout::frame::FrameEntry> tags;
            const morla_utils::Arc<tag::Tag> start =
                morla_utils::make_arc<tag::Tag>(tag::Tag::start_of(std::move(marker), {}));
            tags.emplace_back(at, morla_library::layout::frame::FrameItem(start));
            tags.emplace_back(at,
                              morla_library::layout::frame::FrameItem(tag::Tag::end_of(start, marker_key_)));
            f.prepend_items(std::move(tags));
        }
        out_.push_back(std::move(f));
        return morla_utils::ok;
    }

private:
    Engine& engine_;
    const InlineConfig& config_;
    Locator locator_;
    Abs frame_width_;
    Abs height_;
    std::optional<morla_library::introspection::locator::SiblingLocator> markers_;
    morla_utils::Hash128 marker_key_{};
    Fragment out_;
};

// Where the line starts in its preparation's text: at its first item that
// takes room (a line takes the empty items at its start only when it
// starts the paragraph); the text's end when it holds none.
std::size_t line_start(const Preparation& p, const Line& line) {
    std::size_t start = p.text.size();
    for (const LineItem& li : line.items) {
        if (li.key == 0 || li.key == LineItem::kEndKey || li.key > p.items.size()) continue;
        const PreparedItem& item = p.items[li.key - 1];
        if (item.end == item.start) continue;
        const ShapedText* t = li.text();
        start = std::min(start, t ? t->base : item.start);
    }
    return start;
}

// The paragraph in pieces (pieces.hpp). Where the lines' frames take the
// widest line's width, the pieces are broken twice: once for the widths,
// once to commit.
morla_library::diag::SourceResult<Fragment> layout_in_pieces(Engine& engine, const InlineConfig& config,
                                                             const Collected& c,
                                                             const pieces::PackedSegments& segments,
                                                             Locator locator, Abs width, Abs height,
                                                             bool expand) {
    const pieces::Slicer slicer(segments, c.spans);
    const std::string_view text = c.text;
    const std::size_t bytes = pieces::piece_bytes();
    const Abs available = Abs::raw(nan_to_zero(width.to_raw() - config.hanging_indent.to_raw()));
    // Each piece, broken: `f` gets its preparation and the lines it keeps.
    const auto each_piece = [&](auto&& f) -> morla_library::diag::SourceResult<void> {
        for (std::size_t start = 0, size = slicer.piece_size(0, bytes); start < text.size();) {
            const std::size_t end = pieces::piece_end(text, start, size);
            const Preparation p = prepare(engine, config, text.substr(start, end - start),
                                          slicer.segments(start, end), slicer.spans(start, end));
            const UnkeptShapingScope kept(Unkept::No);
            std::vector<Line> lines = break_lines(engine, p, config, available);
            // The last line goes to the next piece, which starts with it and
            // sees what follows. A line that goes on past the piece (a word
            // longer than it, a line of an unbounded width) takes a longer
            // piece.
            std::size_t next = end;
            if (end < text.size()) {
                const std::size_t at = lines.size() > 1 ? line_start(p, lines.back()) : 0;
                if (at == 0) {
                    size = std::min(2 * size, text.size());
                    continue;
                }
                next = start + at;
                lines.pop_back();
            }
            MORLA_TRY(f(p, lines));
            start = next;
            size = slicer.piece_size(start, bytes);
        }
        return morla_utils::ok;
    };

    bool has_fr = false;
    double widest = 0;
    const auto measure = [&](const Preparation&,
                             const std::vector<Line>& lines) -> morla_library::diag::SourceResult<void> {
        for (const Line& line : lines) {
            has_fr = has_fr || line.fr_sum() != 0;
            widest = std::max(widest, line.width);
        }
        return morla_utils::ok;
    };
    if (!(width.is_finite() && expand)) MORLA_TRY(each_piece(measure));
    if (WidthWatch* watch = width_watch()) {
        watch->paragraphs += 1;
        watch->fixed = false;
    }
    LineCommit commit(engine, config, locator, frame_width_of(config, width, expand, has_fr, widest), height);
    MORLA_TRY(each_piece(
        [&](const Preparation& p, const std::vector<Line>& lines) -> morla_library::diag::SourceResult<void> {
            morla_timing::TimingScope scope("finalize");
            for (const Line& line : lines) MORLA_TRY(commit.commit(p, line));
            return morla_utils::ok;
        }));
    return std::move(commit.out());
}

}  // namespace

morla_library::diag::SourceResult<Fragment> layout_inline(
    Engine& engine, std::span<const StyledPiece> children, Locator locator, StyleChain shared, Abs width,
    Abs height, bool expand, std::optional<ParSituation> situation, const ParBase& base) {
    const InlineConfig config = inline_config(shared, children, base, situation);
    morla_library::diag::SourceResult<pieces::CollectedLong> collected = [&] {
        morla_timing::TimingScope scope("collect");
        return pieces::collect_packing(children, engine, locator, config, width, height);
    }();
    if (collected.is_err()) return morla_utils::err(std::move(collected).error());
    // The preparation borrows the text: it stays where it is until the end.
    Collected& c = collected.value().collected;
    if (const auto& packed = collected.value().packed)
        return layout_in_pieces(engine, config, c, *packed, locator, width, height, expand);
    const Preparation p = prepare(engine, config, c.text, std::move(c.segments), std::move(c.spans));
    // The pieces shaped again at breaks (a word's parts) recur even where
    // the whole text does not: they are kept.
    const UnkeptShapingScope pieces(Unkept::No);

    const Abs available = Abs::raw(nan_to_zero(width.to_raw() - config.hanging_indent.to_raw()));
    std::vector<Line> lines = break_lines(engine, p, config, available);

    morla_timing::TimingScope scope("finalize");
    bool has_fr = false;
    double widest = 0;
    for (const Line& line : lines) {
        has_fr = has_fr || line.fr_sum() != 0;
        widest = std::max(widest, line.width);
    }
    if (WidthWatch* watch = width_watch()) {
        watch->paragraphs += 1;
        watch->fixed = watch->fixed && lines.size() == 1 && read_no_width(p, config, lines[0]);
    }
    LineCommit commit(engine, config, locator, frame_width_of(config, width, expand, has_fr, widest), height);
    commit.out().reserve(lines.size());
    for (const Line& line : lines) MORLA_TRY(commit.commit(p, line));
    return std::move(commit.out());
}

}  // namespace morla_layout::inline_layout
