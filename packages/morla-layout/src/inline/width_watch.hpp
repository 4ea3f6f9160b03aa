// What the paragraphs and flows laid out on this thread, while a caller
// watches, read of their width: a caller that knows a result read nothing
// of it may use that result at another width.
#pragma once

namespace morla_layout::inline_layout {

struct Preparation;

// Whether the text's end is its only break opportunity: one line at any
// width.
bool sole_opportunity_at_end(const Preparation& p) noexcept;
// Whether plain text beyond digits and separators is asked of the scan
// (on unless a test compares against the digits alone).
void set_plain_sole_opportunity(bool on) noexcept;

struct WidthWatch {
    unsigned paragraphs = 0;
    // Every paragraph one line of text alone, whose end is its only break
    // opportunity, start-aligned left to right, neither justified nor
    // stretched, and every flow a run of inline content: at any width at
    // least as wide, the same frames.
    bool fixed = true;
    // The one padding a flow may hold: the cell's own inset, laid out
    // afresh and first. Any other padding may come from the cache, where
    // nothing inside it reports.
    bool inset_pad = false;
};

// The watch in force on this thread, if any.
WidthWatch*& width_watch() noexcept;

// Watches the layouts made in its lifetime.
class WidthWatchScope {
public:
    explicit WidthWatchScope(WidthWatch& watch) noexcept : prev_(width_watch()) { width_watch() = &watch; }
    // What it saw counts for the watch it hid too.
    ~WidthWatchScope() {
        WidthWatch* mine = width_watch();
        width_watch() = prev_;
        if (prev_) {
            prev_->paragraphs += mine->paragraphs;
            prev_->fixed = prev_->fixed && mine->fixed;
        }
    }
    WidthWatchScope(const WidthWatchScope&) = delete;
    WidthWatchScope& operator=(const WidthWatchScope&) = delete;

private:
    WidthWatch* prev_;
};

}  // namespace morla_layout::inline_layout
