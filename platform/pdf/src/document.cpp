// The document: pages and content streams, the registries of fonts and
// images, and `finish`, which writes the rest and lays the file out.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "deflate.hpp"
#include "nav.hpp"
#include "standards.hpp"
#include "struct_tree.hpp"
#include "surface_impl.hpp"
#include "xref.hpp"

namespace platform_pdf {

using morla_utils::Arc;

namespace detail {

// The map gives a ref's position in `entries_`, keyed by object number, so a ref used again gets
// its old name. A new one takes the category's prefix and the count of entries before it: the
// third font of a stream becomes F2. The reference returned points into a vector, so a later call
// that adds to the same category may leave it dangling; use it at once or copy it.
const std::string& Resources::name(Category c, Ref ref) {
    auto [it, fresh] = index_[c].try_emplace(ref.num, static_cast<uint32_t>(entries_[c].size()));
    if (fresh) {
        static constexpr const char* kPrefix[kCount] = {"F", "X", "Gs", "P", "Cs", "Sh"};
        entries_[c].push_back({std::string(kPrefix[c]) + std::to_string(entries_[c].size()), ref});
    }
    return entries_[c][it->second].name;
}

bool Resources::empty() const {
    for (const auto& e : entries_)
        if (!e.empty()) return false;
    return true;
}

// Categories without entries get no key, so a stream that uses no resources still yields a valid
// empty dictionary. Entries come out in order of first use, which keeps equal input giving equal
// bytes.
void Resources::write(Obj slot) const {
    static constexpr const char* kKey[kCount] = {"Font",    "XObject",    "ExtGState",
                                                 "Pattern", "ColorSpace", "Shading"};
    Dict d = slot.dict();
    for (int c = 0; c < kCount; ++c) {
        if (entries_[c].empty()) continue;
        Dict sub = d.key(kKey[c]).dict();
        for (const auto& e : entries_[c]) sub.pair_ref(e.name, e.ref);
    }
}

namespace {

// Output i lands in slot i whichever thread ends first, so callers can place objects and report
// errors in job order. The vector is sized beforehand and each job writes its own element, so no
// lock is needed.
std::vector<JobOutput> run_jobs(std::vector<Job>& jobs, unsigned threads) {
    std::vector<JobOutput> out(jobs.size());
    // The cap of four holds for the automatic choice alone: 16 usable cores give 4 threads, 2 give
    // 2, and an explicit count is passed on as it is.
    if (threads == 0) threads = std::min(4u, detail::usable_cores());
    detail::run_parallel(jobs.size(), [&](std::size_t i) { out[i] = jobs[i](); }, threads);
    return out;
}

// Runs the jobs made so far and places their objects; their errors wait
// in `job_errors` for `finish`.
void run_pending_jobs(DocumentImpl& d) {
    auto outputs = run_jobs(d.jobs, d.settings.threads);
    d.jobs.clear();
    d.pending_job_bytes = 0;
    for (auto& o : outputs) {
        for (auto& obj : o.objects) d.put(std::move(obj));
        for (auto& e : o.errors) d.job_errors.push_back(std::move(e));
        // Jobs record broken limits in a `Limits` of their own. Joining them with OR on the
        // calling thread means a flag set by one job survives whatever the later ones report.
        d.limits.array_too_long |= o.limits.array_too_long;
        d.limits.dict_too_large |= o.limits.dict_too_large;
        d.limits.real_too_large |= o.limits.real_too_large;
        d.limits.string_too_long |= o.limits.string_too_long;
        d.limits.name_too_long |= o.limits.name_too_long;
    }
}

}  // namespace

}  // namespace detail

// Requested standards override the caller's settings here, before surfaces exist that read them: a
// standard of either kind forces device-independent colour, and `ua1` also forces tagging. The
// compression level is brought into 1 to 9, so 0 becomes 1 and 12 becomes 9.
DocumentImpl::DocumentImpl(Settings s) : settings(s) {
    if (conforming()) settings.device_independent_color = true;
    if (settings.ua1) settings.tagged = true;
    limits.strict = settings.version == PdfVersion::Pdf14;
    limits.archival = pdfa2b();
    settings.compression_level = std::clamp(settings.compression_level, 1, 9);
}

// Finds the usage record of a font by its identity, so two `Font` objects of equal identity share
// one. The reference points into `fonts` and is good until another font is added.
detail::FontUsage& DocumentImpl::font_usage(const Arc<Font>& font) {
    if (font.get() == last_usage_font) return fonts[last_usage_index];
    // The index stored is the size of `fonts` before the record is appended, so nothing may be
    // added to `fonts` between here and the push_back below.
    auto [it, fresh] = font_index.try_emplace(font->identity(), static_cast<uint32_t>(fonts.size()));
    if (fresh) {
        detail::FontUsage u;
        u.font = font;
        u.f = &font->impl();
        uint32_t n = u.f->glyph_count;
        u.text_state.assign(n, detail::GlyphText::Unset);
        u.texts.resize(n);
        // Outline fonts get one object number now, since operators refer to the font as soon as it
        // is used. The other fonts are split into chunks with refs of their own, so they keep a
        // slot per glyph instead and leave `ref` invalid.
        if (u.f->embedding == FontEmbedding::TrueType || u.f->embedding == FontEmbedding::Cff) {
            u.ref = alloc();
            u.used.assign(n, 0);
            // Glyph 0 is the glyph shown for missing characters, which an embedded font program
            // has to contain, so it counts as used before any text is drawn.
            u.used[0] = 1;
            u.plain_codes.assign(n, 0);
        } else {
            u.slot.assign(n, 0);
        }
        fonts.push_back(std::move(u));
    }
    last_usage_font = font.get();
    last_usage_index = it->second;
    return fonts[it->second];
}

// An image drawn many times is one object. The location kept is that of its first use; later ones
// are dropped.
detail::ImageUsage& DocumentImpl::image_usage(const Arc<Image>& image, std::optional<uint64_t> location) {
    auto [it, fresh] = image_index.try_emplace(image->identity(), static_cast<uint32_t>(images.size()));
    if (fresh) images.push_back({image, alloc(), location});
    return images[it->second];
}

// ---------------------------------------------------------------------------

Document::Document(Settings settings) : impl_(std::make_unique<DocumentImpl>(settings)) {}
// A move hands over the pointer to the `DocumentImpl`, which itself stays in place. Surfaces still
// open hold that address, so they can be finished on the document moved to.
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

const Settings& Document::settings() const { return impl_->settings; }

// Adds the page's record and returns a surface that knows it by index, as `pages` may move its
// records when it grows. The page's object number is taken here, the one for its contents in
// `finish_page`. A page that is too large still gets a working surface; its error is reported by
// `finish`.
Surface Document::start_page(const PageSettings& page) {
    auto& d = *impl_;
    if (d.finished) morla_utils::panic("a page was started on a finished document");
    detail::PageRecord rec;
    rec.ref = d.alloc();
    rec.settings = page;
    // A page wider or taller than a box can be is written in units of
    // whole points; a side smaller than a box can be grows.
    const float side = std::max(page.width, page.height);
    if (side > detail::kMaxPageSide) {
        // A side of 20000 points gives 20000 / 14400 = 1.39, rounded up to a unit of 2, so the box
        // is written as 10000 with a UserUnit of 2.
        rec.unit = std::ceil(side / detail::kMaxPageSide);
        if (!(rec.unit <= detail::kMaxUserUnit) || d.settings.version < PdfVersion::Pdf16) {
            const std::string name = "page " + std::to_string(d.pages.size() + 1);
            Error e{ErrorKind::PageTooLarge, name + " is larger than PDF can hold", {}, {}, {}};
            if (rec.unit <= detail::kMaxUserUnit) {
                e.message = name + " is larger than 14400pt, which PDF 1.5 and older cannot hold";
                e.hints.push_back("set the PDF version to PDF 1.6 or later");
            } else {
                e.hints.push_back("a page's width and height must stay below 1080000000pt");
            }
            d.errors.push_back(std::move(e));
        }
        // Dividing by the unit also shrinks the shorter side. With a unit of 2, a height of 2
        // points is raised to 6, so that it is still 3 units in the box.
        rec.settings.width = std::max(page.width, detail::kMinPageSide * rec.unit);
        rec.settings.height = std::max(page.height, detail::kMinPageSide * rec.unit);
    }
    const float unit = rec.unit, height = rec.settings.height;
    auto s = std::make_unique<SurfaceImpl>();
    s->doc = impl_.get();
    s->is_page = true;
    s->index = static_cast<uint32_t>(d.pages.size());
    s->height = height;
    s->unit = unit;
    // Maps points with y down to box units with y up: (x, y) goes to (x / unit, (height - y) /
    // unit). At height 20000 and unit 2, y = 0 lands on 10000 and y = 20000 on 0. The `cm` written
    // below carries the same six numbers; the two must agree, or tracked positions drift from
    // drawn ones.
    s->ctm = {1 / unit, 0, 0, -1 / unit, 0, height / unit};
    s->out.clear();
    // Room for the last page and an eighth more: after a page of 80000 bytes this one starts with
    // 90000.
    s->out.reserve(d.last_page_bytes + d.last_page_bytes / 8);
    for (float v : {1 / unit, 0.0f, 0.0f, -1 / unit, 0.0f, height / unit}) {
        push_real(s->out, v);
        s->out += ' ';
    }
    s->out += "cm\n";
    d.pages.push_back(std::move(rec));
    return Surface(std::move(s));
}

namespace {

// Ends whatever the caller left open, marked content first and then the levels from the innermost
// out. A level that is not `saved` gets no Q, since one without its q would unbalance the stream.
void close_surface(SurfaceImpl& s) {
    while (s.marked_depth > 0) s.out += "EMC\n", --s.marked_depth;
    while (!s.levels.empty()) {
        if (s.levels.back().saved) s.out += "Q\n";
        s.levels.pop_back();
    }
}

}  // namespace

// Takes the surface's state, which is gone on return, and splits it: the resources become syntax
// in the page record, the operators move into a job. A surface already finished or moved from has
// no state and panics like one of another document.
uint32_t Document::finish_page(Surface&& surface) {
    auto& d = *impl_;
    auto impl = std::move(surface.impl_);
    if (!impl || impl->doc != impl_.get() || !impl->is_page)
        morla_utils::panic("a page was finished on another document");
    close_surface(*impl);
    auto& rec = d.pages[impl->index];
    rec.finished = true;
    rec.mcids = impl->next_mcid;
    // The number is taken on the calling thread, so numbering follows the order of calls and not
    // that of the workers.
    rec.contents = d.alloc();
    // Both sizes must be read before the operators are moved into the job below.
    d.last_page_bytes = impl->out.size();
    d.pending_job_bytes += impl->out.size();
    {
        Writer w(rec.resources, d.settings.readable, &d.limits);
        impl->res.write(w.value());
    }
    d.jobs.push_back([ref = rec.contents, data = std::move(impl->out), o = d.stream_options()]() mutable {
        detail::JobOutput out;
        // The options still point to the document's limits, which workers must not write to at the
        // same time. The job derives limits of its own from them and redirects the pointer before
        // it writes anything.
        out.limits = detail::job_limits(o.limits);
        o.limits = &out.limits;
        out.objects.push_back(
            {ref, detail::stream_object(ref, data, detail::StreamKind::Content, o, [](Dict&) {})});
        return out;
    });
    // With pages of 1 MiB of operators each, every fourth page runs the waiting jobs here, and the
    // call blocks until they are done.
    if (d.pending_job_bytes >= DocumentImpl::kPendingJobBytes) detail::run_pending_jobs(d);
    return impl->index;
}

// The id is the position in `stream_forms`, reserved with an invalid ref. `finish_stream` fills it
// in, and `finish` takes an entry still invalid for a stream left open.
Surface Document::start_stream() {
    auto& d = *impl_;
    auto s = std::make_unique<SurfaceImpl>();
    s->doc = impl_.get();
    s->is_page = false;
    s->index = static_cast<uint32_t>(d.stream_forms.size());
    d.stream_forms.push_back(Ref{});
    return Surface(std::move(s));
}

// Unlike a page, the stream is written on the spot, as a form object with its own resources.
ContentStream Document::finish_stream(Surface&& surface) {
    auto& d = *impl_;
    auto impl = std::move(surface.impl_);
    if (!impl || impl->doc != impl_.get() || impl->is_page)
        morla_utils::panic("a stream was finished on another document");
    close_surface(*impl);
    Ref form = d.alloc();
    d.stream_forms[impl->index] = form;
    d.put_stream(form, impl->out, detail::StreamKind::Content, [&](Dict& dict) {
        dict.pair_name("Type", "XObject");
        dict.pair_name("Subtype", "Form");
        Array b = dict.key("BBox").array();
        // A form is clipped to its BBox, so the box is made wide enough to leave content within
        // 32767 units of the origin uncut.
        b.push(-32767).push(-32767).push(32767).push(32767);
        // Closed by hand because `b` is still in scope when the next key is written.
        b.finish();
        impl->res.write(dict.key("Resources"));
    });
    return ContentStream{impl->index, impl_.get()};
}

// The page has to be started but need not be finished. The id holds the link's position on its
// page, so links must not be reordered or removed afterwards.
AnnotationId Document::add_link(uint32_t page, LinkAnnotation link) {
    auto& d = *impl_;
    if (page >= d.pages.size()) morla_utils::panic("a link was added to a page that does not exist");
    auto& links = d.pages[page].links;
    links.push_back(std::move(link));
    return {page, static_cast<uint32_t>(links.size() - 1)};
}

// On a duplicate name the first destination stays and the error goes to the caller alone; it is
// not kept for `finish`, which can still succeed.
morla_utils::Result<void, Error> Document::add_named_destination(std::string name, Destination dest) {
    auto& d = *impl_;
    if (d.destinations.count(name))
        return morla_utils::err(
            Error{ErrorKind::DuplicateDestination, "duplicate named destination", {}, {}, {}});
    d.destinations.emplace(std::move(name), dest);
    return {};
}

morla_utils::Result<void, Error> Document::embed_file(EmbeddedFile file) {
    auto& d = *impl_;
    // One insert both tests and records the name. It copies the name, so the file can be moved
    // into the list afterwards.
    if (!d.file_names.insert(file.name).second)
        return morla_utils::err(Error{ErrorKind::DuplicateAttachment,
                                      "attempted to attach file " + file.name + " twice",
                                      file.location,
                                      {},
                                      {}});
    d.files.push_back(std::move(file));
    return {};
}

void Document::set_outline(std::vector<OutlineEntry> outline) { impl_->outline = std::move(outline); }
void Document::set_metadata(Metadata metadata) { impl_->metadata = std::move(metadata); }
void Document::set_tag_tree(TagTree tree) {
    if (!impl_->settings.tagged) morla_utils::panic("a structure tree was given to an untagged document");
    impl_->tag_tree = std::move(tree);
}

// ---------------------------------------------------------------------------

namespace {

const char* version_text(PdfVersion v) {
    switch (v) {
        case PdfVersion::Pdf14:
            return "1.4";
        case PdfVersion::Pdf15:
            return "1.5";
        case PdfVersion::Pdf16:
            return "1.6";
        case PdfVersion::Pdf17:
            return "1.7";
        case PdfVersion::Pdf20:
            return "2.0";
    }
    return "1.7";
}

// Pages under nodes of at most kFanout kids each.
constexpr std::size_t kFanout = 256;

// Writes the node for pages lo up to but not including hi and returns its ref. Up to 256 pages
// hang from it directly; beyond that the range is cut into steps of the smallest power of 256 that
// leaves at most 256 kids. 600 pages give a step of 256 and kids of 256, 256 and 88 pages. Each
// page's direct parent is noted in `page_parent` for its own dictionary.
Ref build_page_tree(DocumentImpl& d, std::size_t lo, std::size_t hi, Ref parent,
                    std::vector<Ref>& page_parent) {
    Ref node = d.alloc();
    std::size_t n = hi - lo;
    std::vector<Ref> kids;
    if (n <= kFanout) {
        for (std::size_t i = lo; i < hi; ++i) {
            kids.push_back(d.pages[i].ref);
            page_parent[i] = node;
        }
    } else {
        std::size_t step = 1;
        while (step * kFanout < n) step *= kFanout;
        for (std::size_t a = lo; a < hi; a += step)
            kids.push_back(build_page_tree(d, a, std::min(hi, a + step), node, page_parent));
    }
    // Written after the recursion, so the objects of the kids are complete and the shared scratch
    // buffer is free again.
    d.put_object(node, [&](Obj o) {
        Dict t = o.dict();
        t.pair_name("Type", "Pages");
        if (parent.valid()) t.pair_ref("Parent", parent);
        {
            Array k = t.key("Kids").array();
            for (Ref r : kids) k.push_ref(r);
        }
        // Count is the number of pages below the node at any depth, not the number of kids.
        t.pair("Count", static_cast<int64_t>(n));
    });
    return node;
}

}  // namespace

// Runs in a fixed order: check, number and write the structure, run the jobs, write the catalog,
// hash, then join the objects. Errors are gathered along the way and returned together, so one
// call reports as much as it can. A document can be finished once, even if that fails.
morla_utils::Result<std::string, std::vector<Error>> Document::finish() {
    auto& d = *impl_;
    if (d.finished) morla_utils::panic("a document was finished twice");
    d.finished = true;
    for (const auto& p : d.pages)
        if (!p.finished) morla_utils::panic("a page was started but not finished");
    for (Ref f : d.stream_forms)
        if (!f.valid()) morla_utils::panic("a content stream was started but not finished");
    // Must precede the move of `d.errors` two lines down, so that what it finds comes first in the
    // list. Errors added to `d.errors` later are collected near the end.
    detail::check_standards(d);
    detail::StructPlan plan = detail::plan_struct_tree(d);
    std::vector<Error> errors = std::move(d.errors);

    // Numbered now but written after the jobs, when the refs it lists are known.
    Ref catalog = d.alloc();
    std::vector<Ref> page_parent(d.pages.size());
    Ref page_root = build_page_tree(d, 0, d.pages.size(), Ref{}, page_parent);
    if (d.pages.empty()) page_parent.clear();

    std::vector<std::vector<Ref>> annots(d.pages.size());
    for (std::size_t i = 0; i < d.pages.size(); ++i)
        annots[i] = detail::write_links(d, static_cast<uint32_t>(i), plan.annot_key[i]);

    for (std::size_t i = 0; i < d.pages.size(); ++i) {
        const auto& p = d.pages[i];
        const auto& ps = p.settings;
        d.put_object(p.ref, [&](Obj o) {
            Dict pg = o.dict();
            pg.pair_name("Type", "Page");
            pg.pair_ref("Parent", page_parent[i]);
            {
                Array mb = pg.key("MediaBox").array();
                mb.push(0).push(0).push_real(ps.width / p.unit).push_real(ps.height / p.unit);
            }
            if (ps.crop) {
                // The crop box is flipped along with the page: on a page 800 points high with unit
                // 1, y from 100 to 300 becomes 500 to 700.
                const Rect c = p.to_default(*ps.crop);
                Array cb = pg.key("CropBox").array();
                cb.push_real(c.x0).push_real(c.y0).push_real(c.x1).push_real(c.y1);
            }
            if (p.unit != 1) pg.pair_real("UserUnit", p.unit);
            // These are the bytes `finish_page` serialized, put in unchanged.
            pg.key("Resources").raw(p.resources);
            pg.pair_ref("Contents", p.contents);
            // An invalid ref marks a link without an annotation object. It keeps its place in
            // `annots`, so positions still match the link ids, but is left out of the page.
            if (std::any_of(annots[i].begin(), annots[i].end(), [](Ref r) { return r.valid(); })) {
                {
                    Array a = pg.key("Annots").array();
                    for (Ref r : annots[i])
                        if (r.valid()) a.push_ref(r);
                }
                // Annotations in the order of the structure.
                if (d.settings.tagged) pg.pair_name("Tabs", "S");
            }
            // A negative key means the page has no entry in the structure's parent tree.
            if (plan.page_key[i] >= 0) pg.pair("StructParents", plan.page_key[i]);
        });
    }
    Ref struct_root = detail::write_struct_tree(d, plan, annots);
    // The tree is written: its elements and their numbering go back before
    // the file is assembled, which holds every object and the file at once.
    plan = detail::StructPlan();
    d.tag_tree.reset();
    Ref output_intent = detail::write_output_intent(d);

    // Fonts and images: their objects are made on worker threads.
    for (const auto& f : d.fonts) d.jobs.push_back(detail::font_job(d, f));
    // Making a job may allocate numbers, so fonts and then images are queued in order of first
    // use, after the last step that could draw with them.
    for (const auto& img : d.images) d.jobs.push_back(detail::image_job(d, img));

    detail::CatalogParts parts = detail::write_navigation(d);
    Ref info = detail::write_info(d);
    // Only the number is taken here. The metadata is written after the hash, which it contains,
    // and until then its object is empty.
    Ref metadata = d.alloc();

    // Fonts allocate their sub-objects when their jobs are made; jobs run now.
    detail::run_pending_jobs(d);
    for (auto& e : d.job_errors) errors.push_back(std::move(e));

    d.put_object(catalog, [&](Obj o) {
        Dict c = o.dict();
        c.pair_name("Type", "Catalog");
        c.pair_ref("Pages", page_root);
        detail::write_catalog_entries(d, c, parts);
        c.pair_ref("Metadata", metadata);
        if (struct_root.valid()) {
            c.pair_ref("StructTreeRoot", struct_root);
            Dict mark = c.key("MarkInfo").dict();
            mark.pair_bool("Marked", true);
        }
        if (output_intent.valid()) {
            Array oi = c.key("OutputIntents").array();
            oi.push_ref(output_intent);
        }
    });

    // The limit flags are final only once the jobs have been merged and the catalog is written, so
    // they are examined here.
    detail::check_archival_limits(d);
    for (auto& e : d.errors) errors.push_back(std::move(e));
    if (d.limits.real_too_large)
        errors.push_back({ErrorKind::NumberTooLarge, "a number is larger than PDF 1.4 allows", {}, {}, {}});
    if (d.limits.array_too_long)
        errors.push_back({ErrorKind::ArrayTooLong, "an array is longer than PDF 1.4 allows", {}, {}, {}});
    if (d.limits.dict_too_large)
        errors.push_back({ErrorKind::DictTooLarge, "a dictionary is larger than PDF 1.4 allows", {}, {}, {}});
    if (!errors.empty()) return morla_utils::err(std::move(errors));

    // The file's identity is the hash of everything but the metadata, which
    // names it.
    morla_utils::Hasher h;
    for (std::size_t i = 0; i < d.objects.size(); ++i) {
        h.write_str(d.objects[i]);
        // Shared data counts by its hash, made once: reading megabytes
        // again for every file would cost more than writing them.
        if (auto b = d.bodies.find(i); b != d.bodies.end()) {
            h.write_u64(b->second.id.lo);
            h.write_u64(b->second.id.hi);
        }
    }
    morla_utils::Hash128 content = h.finish128();
    // Has to come after the hash and before the sizes are added up below.
    detail::write_xmp(d, metadata, content);

    std::string file = "%PDF-";
    file += version_text(d.settings.version);
    file += "\n%\xE2\xE3\xCF\xD3\n";
    std::size_t total = file.size();
    for (const auto& obj : d.objects) total += obj.size();
    for (const auto& [i, b] : d.bodies) total += b.data.size();
    // An estimate that lets the file grow in one allocation: 20 bytes for each cross-reference
    // entry, and some room for the header entry and trailer.
    file.reserve(total + d.objects.size() * 20 + 256);
    std::vector<std::size_t> offsets(d.objects.size(), 0);
    for (std::size_t i = 0; i < d.objects.size(); ++i) {
        // Offsets count from the first byte of the file, so each is taken just before its object
        // is appended.
        offsets[i] = file.size();
        if (d.objects[i].empty()) {
            // A number handed out but never used holds null.
            push_int(file, static_cast<int64_t>(i + 1));
            file += " 0 obj\nnull\nendobj\n";
            continue;
        }
        if (auto b = d.bodies.find(i); b != d.bodies.end()) {
            const std::string_view obj = d.objects[i];
            // The shared data is spliced in at `at`: with `at` 60 in an object of 80 bytes, 60
            // bytes go before the data and 20 after it.
            file += obj.substr(0, b->second.at);
            file += b->second.data;
            file += obj.substr(b->second.at);
        } else {
            file += d.objects[i];
        }
        // Swapping with an empty string gives the memory back, where clear would keep it. `obj`
        // above views this string, so it must not be released earlier.
        std::string().swap(d.objects[i]);
    }
    std::size_t xref = file.size();
    file += "xref\n0 ";
    // The table also counts object 0, the head of the free list, so 12 objects give 13 entries
    // here and in Size.
    push_int(file, static_cast<int64_t>(d.objects.size() + 1));
    // Entries are exactly 20 bytes, line end included, because readers find them by multiplying.
    file += "\n0000000000 65535 f\r\n";
    for (std::size_t off : offsets) detail::push_xref_entry(file, off);
    file += "trailer\n";
    {
        Writer w(file, d.settings.readable);
        Dict t = w.value().dict();
        t.pair("Size", static_cast<int64_t>(d.objects.size() + 1));
        t.pair_ref("Root", catalog);
        if (info.valid()) t.pair_ref("Info", info);
        Array id = t.key("ID").array();
        std::string second(reinterpret_cast<const char*>(&content), 16);
        // Both halves of the ID are the content hash unless the caller gave a document id. Then
        // the first half is the hash of that id and stays the same when the content changes, while
        // the second still follows the content.
        std::string first = second;
        if (d.metadata && d.metadata->document_id) {
            auto ih =
                morla_utils::hash128_bytes(d.metadata->document_id->data(), d.metadata->document_id->size());
            first.assign(reinterpret_cast<const char*>(&ih), 16);
        }
        id.item().hex(first);
        id.item().hex(second);
    }
    file += "\nstartxref\n";
    // The offset of the word `xref`, taken before the table was written; readers start from here.
    push_int(file, static_cast<int64_t>(xref));
    file += "\n%%EOF\n";
    return file;
}

}  // namespace platform_pdf
