// An EPUB book as one document: each chapter from a new page under its
// label, its headings' depths closed up over the whole book, the contents
// as bookmarks at their targets, links and images from the book.
#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/image/probe.hpp"
#include "dorvex_emit/image/register.hpp"
#include "dorvex_emit/markdown/image.hpp"
#include "dorvex_emit/mrl/write.hpp"
#include "formats/epub/state.hpp"
#include "markdown/md_image.hpp"
#include "morla_utils/ascii.hpp"
#include "morla_utils/hash.hpp"

namespace dorvex_emit::formats::epub {

using dorvex_core::MissingImageReason;
using html::LinkTarget;
using html::MissingReason;
using html::RegisteredImage;
using html::TocMark;
using mrl::Fragment;

namespace {

// Past this many headings every further one shares the last number.
constexpr std::uint32_t kMaxHeadingSequence = 999'999;

// The folder without its slash: "text/part/a.xhtml" gives "text/part". A path with no slash gives
// an empty folder.
std::string_view folder_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// Reasons without a case of their own become NotFound. Remote images don't come through here, as
// refused gives them a separate warning.
MissingImageReason warning_reason(MissingReason r) {
    switch (r) {
        case MissingReason::Unreadable:
            return MissingImageReason::Unreadable;
        case MissingReason::Unsupported:
            return MissingImageReason::Unsupported;
        case MissingReason::BadDataUri:
            return MissingImageReason::BadEmbeddedImage;
        default:
            return MissingImageReason::NotFound;
    }
}

std::uint32_t clamp_px(double v) {
    // Written as a negated test so that NaN gives 0 too, along with zero and negative sizes. Large
    // values are capped before the cast, which would be undefined for a number out of range; the
    // rest round to nearest, 2.5 to 3.
    if (!(v > 0)) return 0;
    if (v >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(v + 0.5);
}

using ImageAnswer = std::variant<RegisteredImage, MissingReason>;

// The book behind every chapter's walk.
class EpubBook final : public html::BookHost, public html::HtmlHost {
public:
    EpubBook(const Book& book, BookReader* reader, std::uint64_t image_base)
        : book_(book), reader_(reader), images_(image_base) {}

    // The lookups below read state.current as the chapter being walked, so emit_epub must set it
    // before each walk.
    EpubState state;
    std::vector<std::vector<std::string>> further_ids;       // per chapter
    std::vector<std::set<std::string, std::less<>>> linked;  // per chapter: labels links point at
    // Labels already written somewhere in the book. Both label_for_id and the end of emit_epub
    // insert here before writing, which keeps a label from being defined twice.
    std::unordered_set<std::string> given;
    // Empty until settle_depths has run.
    std::vector<std::uint64_t> depths;  // by heading number
    std::vector<dorvex_core::Warning> warnings;

    markdown::image::ImageRegistry& images() { return images_; }

    // ---- HtmlHost ----
    std::optional<RegisteredImage> register_data_image(std::string_view) override { return std::nullopt; }
    // The level passes through unchanged. The real depth depends on headings and marks that may
    // come later, so it is put in after all chapters are walked.
    std::uint64_t heading_depth(std::uint8_t level) override { return level; }
    html::BookHost* book() override { return this; }

    // ---- BookHost ----
    ImageAnswer resolve_image(std::string_view src) override {
        // Refusals are reported here, outside find_image, so a cached failure takes the same path
        // as a new one; refused drops the repeats.
        ImageAnswer answer = find_image(src);
        if (const MissingReason* r = std::get_if<MissingReason>(&answer)) refused(src, *r);
        return answer;
    }

    std::optional<RegisteredImage> register_svg(std::string markup) override {
        // The key is made from the content, so the same drawing used twice has the same key. The
        // prefix, 32 hex digits and the closing zero take 37 of the 40 bytes.
        const morla_utils::Hash128 h = morla_utils::hash128_bytes(markup.data(), markup.size());
        char key[40];
        std::snprintf(key, sizeof key, "svg:%016llx%016llx", static_cast<unsigned long long>(h.hi),
                      static_cast<unsigned long long>(h.lo));
        auto r = markdown::image::resolve_image(
            images_, key, Bytes(std::vector<std::uint8_t>(markup.begin(), markup.end())), "image/svg+xml");
        if (r.is_err()) {
            refused("<svg>", MissingReason::Unsupported);
            return std::nullopt;
        }
        return RegisteredImage{r.value().path, std::nullopt};
    }

    // Maps a link to a URL, a label or an empty target when it leads nowhere. A link with a scheme
    // is never looked up in the book: it is either a web URL or dropped.
    LinkTarget resolve_link(std::string_view href) override {
        if (mrl::url_scheme(href)) {
            if (html::is_web_url(href)) return {LinkTarget::Url, std::string(href)};
            return {};
        }
        const std::size_t hash = href.find('#');
        // The fragment is cut off first, then the query: "b.xhtml?x=1#n" leaves the path "b.xhtml"
        // and the fragment "n". For "#n" the path is empty and the current chapter stays selected.
        std::string_view path = href.substr(0, hash);
        path = path.substr(0, path.find('?'));
        std::size_t chapter = state.current;
        if (!path.empty()) {
            // Relative paths start from the folder of the chapter that holds the link, not from
            // the root of the book.
            const std::optional<std::string> resolved =
                resolve_in_book(folder_of(book_.chapters[state.current].path), path);
            if (!resolved) return {};
            const std::optional<std::size_t> c = chapter_of_path(state, *resolved);
            if (!c) return {};
            chapter = *c;
        }
        if (hash == std::string_view::npos) return {LinkTarget::Label, chapter_label(state, chapter)};
        const std::string fragment = markdown::percent_decode(href.substr(hash + 1));
        if (const std::string* label = anchor_label_of(state, chapter, fragment)) {
            // Remembered because the target may lie in a chapter not walked yet, or in content the
            // walk skips. emit_epub later writes the linked labels that no walk placed.
            linked[chapter].insert(*label);
            return {LinkTarget::Label, *label};
        }
        const std::string_view trimmed = dorvex_core::unicode_text::trim(fragment);
        // These ids have no label of their own, so a link to one lands at the start of its
        // chapter.
        for (const std::string& id : further_ids[chapter])
            if (id == trimmed) return {LinkTarget::Label, chapter_label(state, chapter)};
        return {};
    }

    // The first element with the id gets the label; a repeated id gets nothing, since a second
    // label of the same name would make references to it ambiguous.
    std::optional<std::string> label_for_id(std::string_view id) override {
        const std::string* label = anchor_label_of(state, state.current, id);
        if (!label || !given.insert(*label).second) return std::nullopt;
        return *label;
    }

    // The marks are handed over once: the entry is erased, so a repeated id gets none, and what
    // remains after the walk is what emit_epub puts at the chapter's end.
    std::vector<TocMark> marks_for_id(std::string_view id) override {
        const auto it = state.anchor_marks.find(AnchorKey{state.current, std::string(id)});
        if (it == state.anchor_marks.end()) return {};
        std::vector<TocMark> out = std::move(it->second);
        state.anchor_marks.erase(it);
        return out;
    }

    html::RegisteredHeading register_heading(std::uint8_t level) override {
        // Numbers start at 0 and stop at 999999, so that they fit the six digits
        // replace_placeholders reads. The count itself keeps growing.
        const auto sequence =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(headings_, kMaxHeadingSequence));
        ++headings_;
        placed_.push_back(Placed{false, level, sequence});
        // The flag is set only for levels 1 and 2, and only in a book whose contents gave no
        // marks.
        return {sequence, level <= 2 && !state.has_marks};
    }

    void marks_placed(const std::vector<TocMark>& marks) override {
        // Only the first mark of a report is flagged, which keeps two neighbouring reports apart:
        // depths 2, 3 and then 1 are stored with the flags true, false, true.
        for (std::size_t i = 0; i < marks.size(); ++i) placed_.push_back(Placed{true, marks[i].depth, 0, i == 0});
    }

    // The depths of the book's headings, once every chapter is walked. The
    // levels are closed up: a heading takes the depth of the last heading
    // above its level, plus one. A heading that is not bookmarked still
    // closes the bookmarks at its depth and deeper, so it goes at least as
    // deep as the first contents mark after it, else that mark would lose
    // its parent in the bookmark tree. A heading the contents name goes as
    // deep as the marks written at it (the last of them names it); one
    // they don't name goes as deep as the heading of its level before it
    // under the same parent, so that siblings look alike. An accessible PDF
    // wants the first heading at depth 1 and each next one at most one
    // deeper than the one before: there that rule wins.
    void settle_depths(bool accessible) {
        std::vector<std::uint64_t> floor(placed_.size(), 0);
        std::vector<bool> named(placed_.size(), false);
        std::uint64_t next = 0;
        // Runs backwards so that next holds the depth of the nearest mark after each heading. With
        // no mark after it, a heading has a floor of 0, which has no effect.
        for (std::size_t i = placed_.size(); i-- > 0;) {
            if (placed_[i].mark) {
                next = placed_[i].value;
                continue;
            }
            floor[i] = next;
            // The marks it was given come right after it, in one report.
            for (std::size_t k = i + 1; k < placed_.size() && placed_[k].mark && (k == i + 1 || !placed_[k].first);
                 ++k) {
                floor[i] = std::max(floor[i], placed_[k].value);
                named[i] = true;
            }
        }
        // The chain of open headings, with levels strictly rising from bottom to top. The pops
        // below keep it so, which means a heading of the same level can only be the last one
        // popped.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> open;  // (level, depth)
        std::uint64_t previous = 0;
        for (std::size_t i = 0; i < placed_.size(); ++i) {
            const Placed& p = placed_[i];
            if (p.mark) continue;
            std::uint64_t sibling = 0;
            while (!open.empty() && open.back().first >= p.value) {
                sibling = open.back().first == p.value ? open.back().second : 0;
                open.pop_back();
            }
            if (named[i]) sibling = 0;
            // Levels 1, 3, 3, 2 without marks get the depths 1, 2, 2, 2: the gap after level 1
            // closes up, and the level 2 heading pops the level 3 one and sits under level 1
            // again. If a mark of depth 3 followed the first heading, its floor would make it 3.
            std::uint64_t depth = std::max({open.empty() ? 1 : open.back().second + 1, floor[i], sibling});
            // previous starts at 0, so the first heading is held to depth 1 even where its floor
            // asks for more.
            if (accessible) depth = std::min(depth, previous + 1);
            previous = depth;
            open.emplace_back(p.value, depth);
            // Headings that share the last number write to the same slot, and the last of them
            // decides its depth.
            if (depths.size() <= p.sequence) depths.resize(p.sequence + 1);
            depths[p.sequence] = depth;
        }
    }

    std::vector<TocMark> take_chapter_marks() override {
        // The marks are moved out, so they are meant to be taken once per chapter. The check
        // covers a call before the list has been sized.
        if (state.current >= state.chapter_marks.size()) return {};
        return std::move(state.chapter_marks[state.current]);
    }

private:
    void refused(std::string_view src, MissingReason reason) {
        std::string shown = html::shown_image_source(src);
        // One warning per shown source and reason, however often the image occurs. The same source
        // can still warn again for another reason.
        if (!refusals_.insert({shown, static_cast<std::uint8_t>(reason)}).second) return;
        if (reason == MissingReason::Remote) {
            warnings.push_back(dorvex_core::Warning::RemoteImageSkipped{std::move(shown)});
        } else {
            warnings.push_back(dorvex_core::Warning::MissingImage{std::move(shown), warning_reason(reason)});
        }
    }

    // Finds an image by its source without reporting anything. Remote images are refused by scheme
    // and not fetched, data URIs are decoded on the spot, and the rest is looked up among the
    // book's files.
    ImageAnswer find_image(std::string_view src) {
        if (src.empty()) return MissingReason::NotFound;
        if (const std::optional<std::string> scheme = mrl::url_scheme(src)) {
            if (*scheme == "http" || *scheme == "https") return MissingReason::Remote;
            if (*scheme == "data") return data_image(src);
            return MissingReason::NotFound;
        }
        std::string_view path = src.substr(0, src.find('#'));
        path = path.substr(0, path.find('?'));
        const std::optional<std::string> resolved =
            resolve_in_book(folder_of(book_.chapters[state.current].path), path);
        if (!resolved) return MissingReason::NotFound;
        const std::optional<std::size_t> entry = book_.files->find(*resolved);
        if (!entry) return MissingReason::NotFound;
        // Answers are kept by file entry, not by source text, so different relative paths to one
        // file share a single read. Failures are kept as well, and a broken file is not read
        // again.
        if (auto it = by_entry_.find(*entry); it != by_entry_.end()) return it->second;
        ImageAnswer answer = load_entry(*entry);
        by_entry_.emplace(*entry, answer);
        return answer;
    }

    ImageAnswer load_entry(std::size_t entry) {
        // Without a reader every image file is Unreadable; the book is still written, with
        // warnings.
        if (!reader_) return MissingReason::Unreadable;
        auto bytes = reader_->read(entry);
        if (bytes.is_err()) return MissingReason::Unreadable;
        const std::string& data = bytes.value();
        auto probed = image::probe_image(Bytes(std::vector<std::uint8_t>(data.begin(), data.end())));
        if (probed.is_err())
            return probed.error().kind == image::ProbeError::Unsupported ? MissingReason::Unsupported
                                                                         : MissingReason::Unreadable;
        const image::ProbedImage& first = probed.value().images[0];
        RegisteredImage out;
        out.path = images_.register_image("epub:" + book_.files->entries()[entry], first.data,
                                          image::registered_extension(first.format));
        // An SVG is registered without a pixel size; other formats carry their probed size,
        // rounded and capped by clamp_px.
        if (first.format != image::ImageFileFormat::Svg)
            out.px = std::pair(clamp_px(first.width), clamp_px(first.height));
        return out;
    }

    ImageAnswer data_image(std::string_view src) {
        // find_image has already found a scheme, so there is a colon to search for. For
        // "data:image/png;base64,AAAA" the header is "image/png;base64" and the payload "AAAA".
        const std::string_view after = src.substr(src.find(':') + 1);
        const std::size_t comma = after.find(',');
        if (comma == std::string_view::npos) return MissingReason::BadDataUri;
        const std::string_view header = after.substr(0, comma);
        bool base64 = false;
        // Splits the header at its semicolons, ignoring case and outer spaces. The last part ends
        // at the header's end, which moves from one past the size and ends the loop; an empty
        // header is still looked at once.
        for (std::size_t from = 0; from <= header.size();) {
            std::size_t semi = header.find(';', from);
            if (semi == std::string_view::npos) semi = header.size();
            if (morla_utils::ascii_iequals(dorvex_core::unicode_text::trim(header.substr(from, semi - from)),
                                           "base64"))
                base64 = true;
            from = semi + 1;
        }
        if (!base64) return MissingReason::BadDataUri;
        // The type is passed on only if it looks like one. With a header of ";base64" it stays
        // empty, so resolve_image is given no type.
        std::optional<std::string_view> mime;
        if (const std::string_view m = header.substr(0, header.find(';'));
            m.find('/') != std::string_view::npos)
            mime = m;
        // Percent escapes are undone before hashing, so two spellings of the same payload get the
        // same key.
        const std::string payload = markdown::percent_decode(after.substr(comma + 1));
        const morla_utils::Hash128 h = morla_utils::hash128_bytes(payload.data(), payload.size());
        char key[41];
        std::snprintf(key, sizeof key, "data:%016llx%016llx", static_cast<unsigned long long>(h.hi),
                      static_cast<unsigned long long>(h.lo));
        auto r = markdown::image::resolve_image(
            images_, key, markdown::image::ImagePayload(std::string_view(payload)), mime);
        if (r.is_err()) return MissingReason::BadDataUri;
        RegisteredImage out{r.value().path, std::nullopt};
        if (r.value().size_known) out.px = std::pair(r.value().width, r.value().height);
        return out;
    }

    const Book& book_;
    BookReader* reader_;
    markdown::image::ImageRegistry images_;
    // The headings (their levels) and the contents marks (their depths) in
    // document order.
    struct Placed {
        bool mark = false;
        std::uint64_t value = 0;
        std::uint32_t sequence = 0;  // of a heading
        bool first = false;          // of the marks of one report
    };
    // Must follow the order of the written document: settle_depths relies on a heading's own marks
    // standing right behind it.
    std::vector<Placed> placed_;
    std::uint64_t headings_ = 0;
    std::unordered_map<std::size_t, ImageAnswer> by_entry_;
    std::set<std::pair<std::string, std::uint8_t>> refusals_;
};

// Every heading placeholder of the walk replaced by its heading's depth.
void replace_placeholders(std::string& text, const std::vector<std::uint64_t>& depths) {
    // Text without a placeholder is left as it is, with no copy made.
    std::size_t at = text.find('\x01');
    if (at == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    while (at != std::string::npos) {
        out.append(text, from, at - from);
        std::uint32_t n = 0;
        // A placeholder is the byte 1 and six digits, seven bytes in all. The length test comes
        // first, so that a marker near the end can't make the loop read past the text.
        bool digits = at + 7 <= text.size();
        for (std::size_t k = 1; digits && k <= 6; ++k) {
            const char c = text[at + k];
            digits = c >= '0' && c <= '9';
            n = n * 10 + static_cast<std::uint32_t>(c - '0');
        }
        if (digits) {
            // The digits 000012 become the value of depths[12]. A number with no recorded depth
            // becomes 1, which keeps the markup valid.
            out += std::to_string(n < depths.size() ? depths[n] : 1);
            from = at + 7;
        } else {
            // A marker without six digits is not a placeholder: the byte is dropped and the text
            // after it is kept.
            from = at + 1;
        }
        at = text.find('\x01', from);
    }
    out.append(text, from, std::string::npos);
    text = std::move(out);
}

void write_marks(Fragment& out, const std::vector<TocMark>& marks) {
    for (const TocMark& m : marks) {
        out.text += "#dvx-toc-mark(" + std::to_string(m.depth) + ", ";
        mrl::append_str_literal(out.text, m.title);
        out.text += ')';
        mrl::end_block(out);
    }
}

}  // namespace

// Works in two passes. The first walks every chapter and collects bodies, links, marks and
// headings; the second joins the bodies, because heading depths and the set of linked labels are
// complete only once the last chapter is walked.
EmittedBody emit_epub(const Book& book, std::string_view stem,
                      const dorvex_core::options::ConvertOptions& options, const EmitContext& context) {
    auto pass = book.files->reader();
    // If the files can't be opened the reader is null and the run goes on: each chapter is then
    // empty but keeps its page and its label.
    std::unique_ptr<BookReader> reader = pass.is_ok() ? std::move(pass).value() : nullptr;
    EpubBook host(book, reader.get(), context.image_base);
    const std::size_t chapters = book.chapters.size();

    std::vector<std::string> paths;
    std::vector<std::vector<std::string>> ids;
    paths.reserve(chapters);
    ids.reserve(chapters);
    for (const Chapter& c : book.chapters) {
        paths.push_back(c.path);
        ids.push_back(c.ids);
        host.further_ids.push_back(c.outer_ids);
    }
    // The per-chapter lists, path index and labels must be in place before the first walk, as a
    // link in chapter one may point into the last chapter.
    host.linked.resize(chapters);
    fill_path_index(host.state, paths);
    host.state.labels = build_labels(context.label_scope, ids);
    host.state.chapter_marks.resize(chapters);
    place_toc(host.state, book.toc, 1);

    std::vector<Fragment> bodies(chapters);
    std::string plain;
    html::HtmlContext ctx;
    ctx.options = &options;
    ctx.host = &host;
    ctx.lang = context.lang;
    for (std::size_t c = 0; c < chapters; ++c) {
        host.state.current = c;
        std::vector<html::HtmlNode> nodes;
        if (reader)
            if (auto bytes = reader->read(book.chapters[c].entry); bytes.is_ok())
                nodes = read_chapter(entry_text(bytes.value())).body;
        html::HtmlWalk walk = html::walk_html(nodes, ctx, false);
        nodes = {};
        bodies[c] = std::move(walk.fragment);
        // Marks whose anchor no walk met stand at their chapter's end.
        std::vector<TocMark> left;
        // Taken in the order of anchor_order, so that leftover marks come out in a fixed order.
        // Marks already handed out by marks_for_id are gone from the map and are skipped.
        for (const AnchorKey& key : host.state.anchor_order) {
            if (key.first != c) continue;
            auto it = host.state.anchor_marks.find(key);
            if (it == host.state.anchor_marks.end()) continue;
            for (TocMark& m : it->second) left.push_back(std::move(m));
            host.state.anchor_marks.erase(it);
        }
        if (!left.empty()) {
            mrl::end_block(bodies[c]);
            write_marks(bodies[c], left);
            // Reported after they are written, so that settle_depths counts them among the marks
            // that follow earlier headings.
            host.marks_placed(left);
        }
        plain += dorvex_core::unicode_text::trim_end(walk.plain_text);
        markdown::end_line(plain);
    }

    // Must come after the last walk and before any placeholder is replaced, since the depths are
    // read from here on.
    host.settle_depths(options.pdf_ua);
    Fragment body;
    for (std::size_t c = 0; c < chapters; ++c) {
        replace_placeholders(bodies[c].text, host.depths);
        body.text += "#pagebreak(weak: true)";
        mrl::end_block(body);
        // An invisible element that carries the chapter's label, the target of links that name the
        // chapter without a fragment.
        body.text += "#metadata(none)<" + chapter_label(host.state, c) + ">";
        // Labels links point at that no walk wrote (inside a script, a
        // hidden element, a drawing) land at the chapter's start.
        for (const std::string& id : book.chapters[c].ids) {
            const std::string* label = anchor_label_of(host.state, c, id);
            // All three conditions matter: the id has a label, some link uses it, and no walk has
            // written it. Unused labels are left out.
            if (label && host.linked[c].contains(*label) && host.given.insert(*label).second)
                body.text += "#metadata(none)<" + *label + ">";
        }
        mrl::end_block(body);
        mrl::append_fragment_owned(body, std::move(bodies[c]));
    }
    // A book with neither text nor images gets a placeholder instead of blank pages. This has to
    // be asked before take_entries below moves the images out.
    if (dorvex_core::unicode_text::trim(plain).empty() && host.images().entries().empty()) {
        mrl::end_block(body);
        body.text += "#dvx-empty()";
    }

    EmittedBody out;
    if (book.fixed_layout) out.warnings.push_back(dorvex_core::Warning::EbookFixedLayout{});
    for (dorvex_core::Warning& w : host.warnings) out.warnings.push_back(std::move(w));
    for (markdown::image::RegisteredImage& r : host.images().take_entries())
        out.inputs.push_back(InputFile{std::move(r.path), r.extension, std::move(r.bytes)});
    // The book's own title wins; without one the trimmed stem is used.
    out.title = book.title ? *book.title : std::string(dorvex_core::unicode_text::trim(stem));
    out.body = std::move(body);
    out.plain = std::move(plain);
    out.lang = context.lang;
    out.kind = dorvex_core::SourceKind::Ebook;
    return out;
}

}  // namespace dorvex_emit::formats::epub
