// Pages of other PDF files as form XObjects. The reader copies the page's
// contents and every object its resources reach; here they get numbers of
// ours. The form's matrix maps the page's crop box, turned by its rotation,
// onto the unit square, where every image is drawn.
#include <algorithm>
#include <cmath>

#include "doc_impl.hpp"
#include "platform_pdf/reader.hpp"

namespace platform_pdf {

namespace {

// Copying stops here: a page reaching more is refused rather than written.
constexpr std::size_t kMaxObjects = 200'000;
// Handed to copy_page with the object limit. write_value recurses once for each nested array or
// dictionary and has no depth check of its own.
constexpr int kMaxDepth = 64;

// Corners in the page's own coordinates. width() and height() are the sides before the rotation,
// so callers swap them for a quarter turn.
struct PageBox {
    double llx = 0, lly = 0, urx = 0, ury = 0;
    int rotate = 0;
    double width() const { return urx - llx; }
    double height() const { return ury - lly; }
};

// Boxes that do not meet have a negative side and fail here, as does a NaN, which compares false.
// The finite check is also needed because two finite corners can be so far apart that their
// difference overflows. pdf_page_job divides by these sides.
bool has_area(const PageBox& b) {
    return b.width() > 0 && b.height() > 0 && std::isfinite(b.width()) && std::isfinite(b.height());
}

// The crop box within the media box; the media box when they do not meet;
// an A4 page at the origin when that has no area either, as the page is
// laid out.
PageBox page_box(const reader::PageInfo& p) {
    // The higher of the lower corners and the lower of the upper ones: a media box from 0 to 600
    // and a crop box from 50 to 700 give 50 to 600.
    PageBox b{std::max(p.media[0], p.crop[0]), std::max(p.media[1], p.crop[1]),
              std::min(p.media[2], p.crop[2]), std::min(p.media[3], p.crop[3]), p.rotate};
    // Each fallback keeps the rotation, and the last one has fixed sides, so the box returned has
    // an area whatever the file says.
    if (!has_area(b)) b = PageBox{p.media[0], p.media[1], p.media[2], p.media[3], p.rotate};
    if (!has_area(b)) b = PageBox{0, 0, 595.2756, 841.8898, p.rotate};
    return b;
}

// Writes `v` into the one slot `o`, going down into arrays and dictionaries.
void write_value(Obj o, const reader::Object& v, const std::vector<Ref>& refs) {
    using K = reader::Object::Kind;
    switch (v.kind) {
        case K::Null:
            o.null();
            break;
        case K::Bool:
            o.boolean(v.boolean);
            break;
        case K::Int:
            o.integer(v.integer);
            break;
        case K::Real:
            o.real(v.real);
            break;
        case K::Name:
            o.name(v.text);
            break;
        case K::String:
            o.string(v.text);
            break;
        case K::Array: {
            Array a = o.array();
            for (const reader::Object& item : v.items) write_value(a.item(), item, refs);
            break;
        }
        case K::Dict: {
            Dict d = o.dict();
            for (const auto& [key, item] : v.entries) write_value(d.key(key), item, refs);
            break;
        }
        case K::Ref:
            // A reference from the reader is an index into `refs`, not an object number; at()
            // throws if it lies outside the list.
            o.ref(refs.at(v.ref));
            break;
    }
}

}  // namespace

morla_utils::Result<morla_utils::Arc<Image>, std::string> Image::from_pdf_page(morla_utils::Arc<Blob> pdf,
                                                                               uint32_t page,
                                                                               PdfPageOrigin origin) {
    // Tested here as well as in the other overload, because the next line already dereferences it.
    if (!pdf) return morla_utils::err(std::string("no PDF data"));
    // A failed open is not reported here: the other overload finds it in the status.
    auto opened = std::make_shared<reader::Opened>(reader::open(pdf->bytes().data(), pdf->bytes().size()));
    return from_pdf_page(std::move(pdf), std::move(opened), page, origin);
}

morla_utils::Result<morla_utils::Arc<Image>, std::string> Image::from_pdf_page(
    morla_utils::Arc<Blob> pdf, std::shared_ptr<const reader::Opened> opened, uint32_t page, PdfPageOrigin origin) {
    if (!pdf) return morla_utils::err(std::string("no PDF data"));
    if (!opened || opened->status != reader::OpenStatus::Ok)
        return morla_utils::err(std::string("the PDF could not be read"));
    // `page` counts from 0 and the message from 1. Widening before the addition keeps the largest
    // uint32_t from wrapping round to page 0.
    if (page >= opened->pages.size())
        return morla_utils::err(std::string("the PDF has no page ") + std::to_string(std::size_t{page} + 1));
    const PageBox box = page_box(opened->pages[page]);
    const bool quarter = box.rotate == 90 || box.rotate == 270;
    const double w = quarter ? box.height() : box.width();
    const double h = quarter ? box.width() : box.height();
    auto impl = std::make_unique<Impl>();
    impl->kind = Impl::Kind::PdfPage;
    // A part of a unit counts as a whole one, so a width of 595.2756 gives 596. The cap comes
    // before the cast because converting a double beyond uint32_t's range is undefined.
    impl->width = static_cast<uint32_t>(std::min(std::ceil(w), 4.0e9));
    impl->height = static_cast<uint32_t>(std::min(std::ceil(h), 4.0e9));
    impl->page = page;
    impl->origin = origin;
    // Made from the file's content and the page number, not the origin. It must be computed before
    // `pdf` is moved from below.
    impl->identity = morla_utils::hash128_with([&](morla_utils::Hasher& hs) {
        hs.write_variant(2);
        hs.write_hash(pdf->content_hash());
        hs.write_u32(page);
    });
    impl->pdf = std::move(pdf);
    impl->opened = std::move(opened);
    return morla_utils::Arc<Image>::adopt(new Image(std::move(impl)));
}

namespace detail {

// The copying and writing are done before this returns; the job it gives back only hands over the
// finished output. That output is moved out, so the job yields it once.
Job pdf_page_job(DocumentImpl& d, const ImageUsage& usage) {
    const Image::Impl& im = usage.image->impl();
    JobOutput out;
    const reader::PageCopy copy = reader::copy_page(*im.opened, im.page, kMaxObjects, kMaxDepth);
    if (!copy.error.empty()) {
        out.errors.push_back({ErrorKind::ImageFailed, copy.error, usage.location, {}, usage.image});
        return [out = std::move(out)]() mutable { return std::move(out); };
    }
    const PageBox b = page_box(im.opened->pages[im.page]);
    // Page space: the crop box turned clockwise by the rotation, then
    // scaled onto the unit square.
    double a = 1, bb = 0, c = 0, dd = 1, e = 0, f = 0;
    // Still the unturned sides: the cases below use them for the offsets first and only then swap
    // them. At 90 degrees a point (x, y) of a box at the origin goes to (y, w - x).
    double w = b.width(), h = b.height();
    switch (b.rotate) {
        case 90:
            a = 0, bb = -1, c = 1, dd = 0, e = 0, f = w;
            std::swap(w, h);
            break;
        case 180:
            a = -1, bb = 0, c = 0, dd = -1, e = w, f = h;
            break;
        case 270:
            a = 0, bb = 1, c = -1, dd = 0, e = h, f = 0;
            std::swap(w, h);
            break;
        default:
            break;
    }
    // Takes the box's corner to the origin, turns, then divides by the turned sides. For a box
    // from (100, 50) to (300, 450) at 90 degrees this is 0, -1/200, 1/400, 0, -0.125, 1.5, which
    // sends the lower left corner to (0, 1) and the upper right one to (1, 0).
    const double m[6] = {
        a / w, bb / h, c / w, dd / h, (e - a * b.llx - c * b.lly) / w, (f - bb * b.llx - dd * b.lly) / h};

    std::vector<Ref> refs;
    refs.reserve(copy.objects.size());
    // Every object gets its number before any is written, since objects may refer to later ones or
    // to each other in a circle. refs[i] belongs to copy.objects[i].
    for (std::size_t i = 0; i < copy.objects.size(); ++i) refs.push_back(d.alloc());
    StreamOptions so = d.stream_options();
    so.limits = &out.limits;
    std::string form = stream_object(usage.ref, copy.contents, StreamKind::Content, so, [&](Dict& s) {
        s.pair_name("Type", "XObject");
        s.pair_name("Subtype", "Form");
        {
            // Left unturned and in page coordinates, because a form's BBox is read in the form's
            // own space, before Matrix applies.
            Array bbox = s.key("BBox").array();
            bbox.push_real(b.llx).push_real(b.lly).push_real(b.urx).push_real(b.ury);
        }
        {
            Array matrix = s.key("Matrix").array();
            for (double v : m) matrix.push_real(v);
        }
        if (copy.resources.kind != reader::Object::Kind::Null)
            write_value(s.key("Resources"), copy.resources, refs);
        if (copy.group.kind != reader::Object::Kind::Null) write_value(s.key("Group"), copy.group, refs);
    });
    out.objects.push_back({usage.ref, std::move(form)});
    for (std::size_t i = 0; i < copy.objects.size(); ++i) {
        const reader::Indirect& ind = copy.objects[i];
        std::string bytes;
        Writer wr(bytes, d.settings.readable, &out.limits);
        // For a stream, `value` supplies the entries of its dictionary and `data` its bytes.
        if (ind.stream) {
            wr.stream(refs[i], ind.data, [&](Dict& sd) {
                for (const auto& [key, item] : ind.value.entries) write_value(sd.key(key), item, refs);
            });
        } else {
            wr.indirect(refs[i], [&](Obj o) { write_value(o, ind.value, refs); });
        }
        out.objects.push_back({refs[i], std::move(bytes)});
    }
    return [out = std::move(out)]() mutable { return std::move(out); };
}

}  // namespace detail

}  // namespace platform_pdf
