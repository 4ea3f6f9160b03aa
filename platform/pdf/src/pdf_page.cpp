// Pages of other PDF files as form XObjects. qpdf reads the file; its page's
// contents become the form's stream and every object its resources reach is
// copied under a number of ours. The form's matrix maps the page's crop box,
// turned by its rotation, onto the unit square, where every image is drawn.
#define POINTERHOLDER_TRANSITION 4
#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <memory>

#include <qpdf/JSON.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "doc_impl.hpp"

namespace platform_pdf {

namespace {

// Copying stops here: a page reaching more is refused rather than written.
constexpr std::size_t kMaxObjects = 200'000;
constexpr int kMaxDepth = 64;

struct PageBox {
    double llx = 0, lly = 0, urx = 0, ury = 0;
    int rotate = 0;
    double width() const { return urx - llx; }
    double height() const { return ury - lly; }
};

void read_rect(QPDFObjectHandle h, double out[4]) {
    if (!h.isRectangle()) return;
    const auto r = h.getArrayAsRectangle();
    out[0] = std::min(r.llx, r.urx), out[1] = std::min(r.lly, r.ury);
    out[2] = std::max(r.llx, r.urx), out[3] = std::max(r.lly, r.ury);
}

// The crop box within the media box; the media box when they do not meet.
PageBox page_box(QPDFPageObjectHelper& page) {
    double media[4] = {0, 0, 612, 792}, crop[4] = {0, 0, 0, 0};
    read_rect(page.getMediaBox(), media);
    std::copy(media, media + 4, crop);
    read_rect(page.getCropBox(), crop);
    PageBox b{std::max(media[0], crop[0]), std::max(media[1], crop[1]), std::min(media[2], crop[2]),
              std::min(media[3], crop[3])};
    if (!(b.width() > 0) || !(b.height() > 0)) b = PageBox{media[0], media[1], media[2], media[3]};
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    if (rotate.isInteger()) {
        const long long r = rotate.getIntValue() % 360;
        b.rotate = static_cast<int>(r < 0 ? r + 360 : r) / 90 * 90;
    }
    return b;
}

struct Opened {
    std::unique_ptr<QPDF> pdf;
    QPDFObjectHandle page;
    PageBox box;
};

morla_utils::Result<Opened, std::string> open_page(const Blob& blob, uint32_t index) {
    Opened out;
    out.pdf = std::make_unique<QPDF>();
    out.pdf->setSuppressWarnings(true);
    const auto bytes = blob.bytes();
    try {
        out.pdf->processMemoryFile("page.pdf", reinterpret_cast<const char*>(bytes.data()), bytes.size(), "");
        auto pages = QPDFPageDocumentHelper(*out.pdf).getAllPages();
        if (index >= pages.size())
            return morla_utils::err(std::string("the PDF has no page ") + std::to_string(index + 1));
        out.box = page_box(pages[index]);
        out.page = pages[index].getObjectHandle();
    } catch (const std::exception& e) {
        return morla_utils::err(std::string("the PDF could not be read: ") + e.what());
    }
    if (!(out.box.width() > 0) || !(out.box.height() > 0) || !std::isfinite(out.box.width()) ||
        !std::isfinite(out.box.height()))
        return morla_utils::err(std::string("the PDF page has no area"));
    return out;
}

// Copies objects of the other file under numbers of ours.
class Copier {
public:
    explicit Copier(DocumentImpl& d) : d_(d) {}

    void value(Obj o, QPDFObjectHandle h, int depth = 0) {
        if (h.isIndirect()) {
            o.ref(ref_of(h));
            return;
        }
        direct(o, h, depth);
    }

    // Writes every object reached so far, and those they reach.
    void drain(std::vector<detail::ObjectBytes>& out, bool readable) {
        for (std::size_t i = 0; i < queue_.size() && error_.empty(); ++i) {
            QPDFObjectHandle h = queue_[i].second;
            const Ref ref = queue_[i].first;
            std::string bytes;
            Writer w(bytes, readable);
            if (h.isStream()) {
                const std::shared_ptr<Buffer> data = h.getRawStreamData();
                const std::string_view body(reinterpret_cast<const char*>(data->getBuffer()),
                                            data->getSize());
                QPDFObjectHandle dict = h.getDict();
                w.stream(ref, body, [&](Dict& sd) {
                    for (const std::string& key : dict.getKeys()) {
                        if (key == "/Length") continue;
                        value(sd.key(std::string_view(key).substr(1)), dict.getKey(key), 1);
                    }
                });
            } else {
                w.indirect(ref, [&](Obj o) { direct(o, h, 0); });
            }
            out.push_back({ref, std::move(bytes)});
        }
    }

    const std::string& error() const { return error_; }

private:
    Ref ref_of(QPDFObjectHandle h) {
        const QPDFObjGen og = h.getObjGen();
        auto it = refs_.find(og);
        if (it != refs_.end()) return it->second;
        if (refs_.size() >= kMaxObjects && error_.empty()) error_ = "the PDF page uses too many objects";
        const Ref r = d_.alloc();
        refs_.emplace(og, r);
        queue_.emplace_back(r, h);
        return r;
    }

    void direct(Obj o, QPDFObjectHandle h, int depth) {
        if (depth > kMaxDepth) {
            if (error_.empty()) error_ = "the PDF page is nested too deeply";
            o.null();
            return;
        }
        if (h.isBool()) {
            o.boolean(h.getBoolValue());
        } else if (h.isInteger()) {
            o.integer(h.getIntValue());
        } else if (h.isReal()) {
            o.real(h.getNumericValue());
        } else if (h.isName()) {
            o.name(std::string_view(h.getName()).substr(1));
        } else if (h.isString()) {
            o.string(h.getStringValue());
        } else if (h.isArray()) {
            Array a = o.array();
            for (QPDFObjectHandle item : h.aitems()) value(a.item(), item, depth + 1);
        } else if (h.isDictionary()) {
            Dict dd = o.dict();
            for (const std::string& key : h.getKeys())
                value(dd.key(std::string_view(key).substr(1)), h.getKey(key), depth + 1);
        } else {
            o.null();
        }
    }

    DocumentImpl& d_;
    std::map<QPDFObjGen, Ref> refs_;
    std::vector<std::pair<Ref, QPDFObjectHandle>> queue_;
    std::string error_;
};

}  // namespace

morla_utils::Result<morla_utils::Arc<Image>, std::string> Image::from_pdf_page(morla_utils::Arc<Blob> pdf,
                                                                               uint32_t page) {
    if (!pdf) return morla_utils::err(std::string("no PDF data"));
    MORLA_TRY_ASSIGN(Opened opened, open_page(*pdf, page));
    const bool quarter = opened.box.rotate == 90 || opened.box.rotate == 270;
    const double w = quarter ? opened.box.height() : opened.box.width();
    const double h = quarter ? opened.box.width() : opened.box.height();
    auto impl = std::make_unique<Impl>();
    impl->kind = Impl::Kind::PdfPage;
    impl->width = static_cast<uint32_t>(std::min(std::ceil(w), 4.0e9));
    impl->height = static_cast<uint32_t>(std::min(std::ceil(h), 4.0e9));
    impl->page = page;
    impl->identity = morla_utils::hash128_with([&](morla_utils::Hasher& hs) {
        hs.write_variant(2);
        hs.write_hash(pdf->content_hash());
        hs.write_u32(page);
    });
    impl->pdf = std::move(pdf);
    return morla_utils::Arc<Image>::adopt(new Image(std::move(impl)));
}

namespace detail {

Job pdf_page_job(DocumentImpl& d, const ImageUsage& usage) {
    const Image::Impl& im = usage.image->impl();
    JobOutput out;
    auto fail = [&](std::string what) {
        out.objects.clear();
        out.errors.push_back({ErrorKind::ImageFailed, std::move(what), usage.location, {}, usage.image});
        return [out = std::move(out)]() mutable { return std::move(out); };
    };
    auto opened = open_page(*im.pdf, im.page);
    if (opened.is_err()) return fail(opened.error());
    Opened& o = opened.value();
    const PageBox& b = o.box;
    try {
        QPDFPageObjectHelper page(o.page);
        Pl_Buffer buffer("page contents");
        page.pipeContents(&buffer);
        std::unique_ptr<Buffer> contents(buffer.getBuffer());
        const std::string_view data(reinterpret_cast<const char*>(contents->getBuffer()),
                                    contents->getSize());

        // Page space: the crop box turned clockwise by the rotation, then
        // scaled onto the unit square.
        double a = 1, bb = 0, c = 0, dd = 1, e = 0, f = 0;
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
        const double m[6] = {
            a / w, bb / h, c / w, dd / h, (e - a * b.llx - c * b.lly) / w, (f - bb * b.llx - dd * b.lly) / h};

        Copier copier(d);
        StreamOptions so = d.stream_options();
        so.limits = &out.limits;
        QPDFObjectHandle resources = page.getAttribute("/Resources", false);
        QPDFObjectHandle group = o.page.getKey("/Group");
        std::string form = stream_object(usage.ref, data, StreamKind::Content, so, [&](Dict& s) {
            s.pair_name("Type", "XObject");
            s.pair_name("Subtype", "Form");
            {
                Array bbox = s.key("BBox").array();
                bbox.push_real(b.llx).push_real(b.lly).push_real(b.urx).push_real(b.ury);
            }
            {
                Array matrix = s.key("Matrix").array();
                for (double v : m) matrix.push_real(v);
            }
            if (!resources.isNull()) copier.value(s.key("Resources"), resources);
            if (group.isDictionary()) copier.value(s.key("Group"), group);
        });
        out.objects.push_back({usage.ref, std::move(form)});
        copier.drain(out.objects, d.settings.readable);
        if (!copier.error().empty()) return fail(copier.error());
    } catch (const std::exception& ex) {
        return fail(std::string("the PDF page could not be read: ") + ex.what());
    }
    return [out = std::move(out)]() mutable { return std::move(out); };
}

}  // namespace detail

}  // namespace platform_pdf
