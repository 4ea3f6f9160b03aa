// The PDF reader's module: other PDF files opened and their pages copied
// with qpdf. Built as a module of its own (see reader_module.hpp), as
// C++17: qpdf's headers compile only so with clang 14 and libstdc++ 12.
#define POINTERHOLDER_TRANSITION 4
#include "reader_module.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <map>
#include <memory>

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "platform_pdf/reader.hpp"

namespace platform_pdf::reader {
namespace {

// Opens a PDF held in memory with qpdf, notes the boxes and rotation of its pages, and later
// copies single pages out as bytes sent to a sink. An opened document is a File on the heap: open
// hands it out as an untyped pointer, page and copy_page cast it back, and close deletes it. A
// copy runs in stages: copy_file_page fills a PageCopy, using a Copier that turns indirect objects
// into numbered references, and an Encoder then writes it out. Failure to open shows as a status,
// failure to copy as the error text inside the copy.
struct File {
    QPDF pdf;
    std::vector<PdfReaderPage> pages;
};

void read_rect(QPDFObjectHandle box, double out[4]) {
    // Anything but a rectangle leaves out as it was, so the caller's earlier values stand as the
    // default.
    if (!box.isRectangle()) return;
    const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
    // A rectangle may name any two opposite corners: [612 792 0 0] comes out as 0, 0, 612, 792.
    out[0] = std::min(r.llx, r.urx);
    out[1] = std::min(r.lly, r.ury);
    out[2] = std::max(r.llx, r.urx);
    out[3] = std::max(r.lly, r.ury);
}

// "1.7" in tenths; 0 when it is no version.
int version_tenths(const std::string& text) {
    // The size test comes first so that the three characters can be read. The casts are needed
    // because isdigit is undefined for negative char values.
    if (text.size() < 3 || !std::isdigit(static_cast<unsigned char>(text[0])) || text[1] != '.' ||
        !std::isdigit(static_cast<unsigned char>(text[2])))
        return 0;
    // "1.7" gives 1 * 10 + 7 = 17. Characters after the third are not looked at.
    return (text[0] - '0') * 10 + (text[2] - '0');
}

// The version the file claims: its header's, or the catalogue's when that
// is later.
int file_version(QPDF& q) {
    int version = version_tenths(q.getPDFVersion());
    QPDFObjectHandle named = q.getRoot().getKey("/Version");
    // qpdf's names keep their leading slash, hence substr. A header of 1.4 with /Version /1.7
    // gives 17; a name that is no version counts as 0 and so loses to the header.
    if (named.isName()) version = std::max(version, version_tenths(named.getName().substr(1)));
    return version;
}

// Takes the message by value because it is lowercased in place before the search.
bool mentions_encryption(std::string message) {
    std::transform(message.begin(), message.end(), message.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return message.find("encrypt") != std::string::npos;
}

// Expects out to be preset to PDF_READER_INVALID with a null document: the early returns rely on
// that, and the status turns to OK only at the end.
void open_file(const uint8_t* data, std::size_t size, const char* password, bool recover,
               PdfReaderOpened& out) {
    // Held by a unique_ptr so that each early return frees the document; release passes it to the
    // caller on success.
    auto doc = std::make_unique<File>();
    QPDF& q = doc->pdf;
    q.setSuppressWarnings(true);
    q.setAttemptRecovery(recover);
    try {
        q.processMemoryFile("image.pdf", reinterpret_cast<const char*>(data), size, password);
    } catch (const QPDFExc& e) {
        // A wrong password has an error code of its own. The code for unsupported features covers
        // more than encryption, so there the message decides.
        const bool encrypted = e.getErrorCode() == qpdf_e_password ||
                               (e.getErrorCode() == qpdf_e_unsupported && mentions_encryption(e.what()));
        out.status = encrypted ? PDF_READER_ENCRYPTED : PDF_READER_INVALID;
        return;
    } catch (const std::exception&) {
        return;
    }
    try {
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(q).getAllPages();
        doc->pages.reserve(pages.size());
        for (QPDFPageObjectHelper& page : pages) {
            PdfReaderPage info{};
            read_rect(page.getMediaBox(), info.media);
            // The crop box starts as the media box, which stays when read_rect finds no rectangle.
            std::copy(info.media, info.media + 4, info.crop);
            read_rect(page.getCropBox(), info.crop);
            // getAttribute also finds a value inherited from the page tree. The false asks for it
            // as it is, without a private copy for the page.
            QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
            if (rotate.isInteger()) {
                // A turn by no multiple of a quarter is drawn as none by
                // viewers and by our renderer: the page is sized as drawn.
                const long long r = rotate.getIntValue() % 360;
                // The remainder keeps the sign of its dividend: -90 stays -90 and becomes 270, 450
                // becomes 90, and 45 becomes 0.
                info.rotate = r % 90 != 0 ? 0 : static_cast<int>(r < 0 ? r + 360 : r);
            }
            doc->pages.push_back(info);
        }
        out.optional_content = q.getRoot().hasKey("/OCProperties");
        out.version = file_version(q);
        out.encrypted = q.isEncrypted();
    } catch (const std::exception&) {
        return;
    }
    out.status = PDF_READER_OK;
    out.page_count = doc->pages.size();
    out.document = doc.release();
}

// Copies a graph of PDF objects into a PageCopy. Call value for the roots first, then drain once.
// An object's place in queue_ is also its place in out_.objects and the number its references
// carry, and since a known object is not queued again, cycles come to an end.
class Copier {
public:
    Copier(PageCopy& out, std::size_t max_objects, int max_depth)
        : out_(out), max_objects_(max_objects), max_depth_(max_depth) {}

    // An indirect object is queued and not followed here, so recursion, and with it depth, stays
    // within one object.
    Object value(QPDFObjectHandle h, int depth) {
        if (h.isIndirect()) {
            Object o;
            o.kind = Object::Kind::Ref;
            o.ref = ref_of(h);
            return o;
        }
        return direct(h, depth);
    }

    // Copies every object reached so far, and those they reach.
    void drain() {
        // Copying an object can queue more, so the size is read anew on each pass and an index is
        // used where an iterator would be invalidated.
        for (std::size_t i = 0; i < queue_.size() && out_.error.empty(); ++i) {
            QPDFObjectHandle h = queue_[i];
            // Built apart from out_.objects, because value and direct can append to that vector
            // and move its elements; the finished object is moved into its slot at the end.
            Indirect ind;
            if (h.isStream()) {
                ind.stream = true;
                // The raw data is still encoded by the stream's filters, which fits the dictionary
                // copied with it.
                const std::shared_ptr<Buffer> data = h.getRawStreamData();
                ind.data.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
                QPDFObjectHandle dict = h.getDict();
                ind.value.kind = Object::Kind::Dict;
                for (const std::string& key : dict.getKeys()) {
                    // The copied data carries its own size.
                    if (key == "/Length") continue;
                    ind.value.entries.emplace_back(key.substr(1), value(dict.getKey(key), 1));
                }
            } else {
                // direct, not value: h is indirect, and value would return a mere reference to
                // itself.
                ind.value = direct(h, 0);
            }
            out_.objects[i] = std::move(ind);
        }
    }

private:
    std::size_t ref_of(QPDFObjectHandle h) {
        const QPDFObjGen og = h.getObjGen();
        auto it = refs_.find(og);
        if (it != refs_.end()) return it->second;
        // Past the limit the object is still registered, so the index returned is valid; the error
        // makes drain stop before its next object. An earlier error is kept.
        if (refs_.size() >= max_objects_ && out_.error.empty())
            out_.error = "the PDF page uses too many objects";
        const std::size_t index = queue_.size();
        refs_.emplace(og, index);
        queue_.push_back(h);
        out_.objects.emplace_back();
        return index;
    }

    Object direct(QPDFObjectHandle h, int depth) {
        Object o;
        // Values at max_depth_ are still read; one level further gives a default Object and the
        // error.
        if (depth > max_depth_) {
            if (out_.error.empty()) out_.error = "the PDF page is nested too deeply";
            return o;
        }
        if (h.isBool()) {
            o.kind = Object::Kind::Bool;
            o.boolean = h.getBoolValue();
        } else if (h.isInteger()) {
            o.kind = Object::Kind::Int;
            o.integer = h.getIntValue();
        } else if (h.isReal()) {
            o.kind = Object::Kind::Real;
            o.real = h.getNumericValue();
        } else if (h.isName()) {
            o.kind = Object::Kind::Name;
            o.text = h.getName().substr(1);
        } else if (h.isString()) {
            o.kind = Object::Kind::String;
            o.text = h.getStringValue();
        } else if (h.isArray()) {
            o.kind = Object::Kind::Array;
            for (QPDFObjectHandle item : h.aitems()) o.items.push_back(value(item, depth + 1));
        } else if (h.isDictionary()) {
            o.kind = Object::Kind::Dict;
            for (const std::string& key : h.getKeys())
                o.entries.emplace_back(key.substr(1), value(h.getKey(key), depth + 1));
        }
        return o;
    }

    PageCopy& out_;
    std::size_t max_objects_;
    int max_depth_;
    // Index of each object met so far, by object and generation number.
    std::map<QPDFObjGen, std::size_t> refs_;
    std::vector<QPDFObjectHandle> queue_;
};

PageCopy copy_file_page(File& doc, std::size_t index, std::size_t max_objects, int max_depth) {
    PageCopy out;
    try {
        // at throws for an index out of range, which the handler below turns into an error text.
        QPDFPageObjectHelper page = QPDFPageDocumentHelper(doc.pdf).getAllPages().at(index);
        Pl_Buffer buffer("page contents");
        // A page's contents may be several streams; they are joined here into one run of bytes.
        page.pipeContents(&buffer);
        // getBuffer hands over ownership of the Buffer.
        std::unique_ptr<Buffer> contents(buffer.getBuffer());
        out.contents.assign(reinterpret_cast<const char*>(contents->getBuffer()), contents->getSize());
        Copier copier(out, max_objects, max_depth);
        QPDFObjectHandle resources = page.getAttribute("/Resources", false);
        // Resources and group share one Copier, so an object used by both is copied once. Both
        // must be taken before drain, which follows what they queued.
        if (!resources.isNull()) out.resources = copier.value(resources, 0);
        QPDFObjectHandle group = page.getObjectHandle().getKey("/Group");
        if (group.isDictionary()) out.group = copier.value(group, 0);
        copier.drain();
    } catch (const std::exception& e) {
        // What was copied before the failure stays in out, so error must be looked at before the
        // rest.
        out.error = std::string("the PDF page could not be read: ") + e.what();
    }
    return out;
}

// The page copy as reader.cpp's decoder reads it: sizes and numbers in the
// machine's own order (both sides are one process), strings as their size
// then their bytes, each value as its kind then its payload.
class Encoder {
public:
    Encoder(PdfReaderSink sink, void* closure) : sink_(sink), closure_(closure) {}
    ~Encoder() { flush(); }

    // The order of these writes is the format. Objects go out in index order, so a reference's
    // number is a position in this list.
    void page(const PageCopy& c) {
        text(c.error);
        text(c.contents);
        value(c.resources);
        value(c.group);
        size(c.objects.size());
        for (const Indirect& o : c.objects) {
            value(o.value);
            byte(o.stream ? 1 : 0);
            text(o.data);
        }
    }

private:
    void raw(const void* data, std::size_t n) {
        // A large piece skips the buffer, but what is waiting there must go first to keep the
        // bytes in order.
        if (n >= kChunk) {
            flush();
            sink_(closure_, static_cast<const char*>(data), n);
            return;
        }
        buffer_.append(static_cast<const char*>(data), n);
        if (buffer_.size() >= kChunk) flush();
    }
    void flush() {
        if (!buffer_.empty()) sink_(closure_, buffer_.data(), buffer_.size());
        buffer_.clear();
    }
    void byte(uint8_t b) { raw(&b, 1); }
    void size(uint64_t n) { raw(&n, sizeof n); }
    // "abc" takes eleven bytes, eight for the size and three for the text; an empty string is its
    // size alone.
    void text(const std::string& s) {
        size(s.size());
        raw(s.data(), s.size());
    }
    // The number of the kind itself is sent, so reordering Object::Kind changes the format.
    void value(const Object& o) {
        using K = Object::Kind;
        byte(static_cast<uint8_t>(o.kind));
        switch (o.kind) {
            case K::Null:
                break;
            case K::Bool:
                byte(o.boolean ? 1 : 0);
                break;
            case K::Int:
                raw(&o.integer, sizeof o.integer);
                break;
            case K::Real:
                raw(&o.real, sizeof o.real);
                break;
            case K::Name:
            case K::String:
                text(o.text);
                break;
            case K::Array:
                size(o.items.size());
                for (const Object& item : o.items) value(item);
                break;
            case K::Dict:
                size(o.entries.size());
                for (const auto& [key, item] : o.entries) {
                    text(key);
                    value(item);
                }
                break;
            case K::Ref:
                size(o.ref);
                break;
        }
    }

    static constexpr std::size_t kChunk = 64 * 1024;
    PdfReaderSink sink_;
    void* closure_;
    std::string buffer_;
};

}  // namespace
}  // namespace platform_pdf::reader

extern "C" {

__attribute__((visibility("default"))) int platform_pdf_reader_version(void) {
    return PDF_READER_MODULE_VERSION;
}

__attribute__((visibility("default"))) void platform_pdf_reader_open(const uint8_t* data, size_t size,
                                                                     const char* password, int recover,
                                                                     PdfReaderOpened* out) {
    *out = PdfReaderOpened{PDF_READER_INVALID, nullptr, 0, 0, 0, 0};
    // open_file handles what qpdf throws; this catches the rest, such as a failed allocation of
    // the File, so that no exception crosses the C interface.
    try {
        platform_pdf::reader::open_file(data, size, password, recover != 0, *out);
    } catch (...) {
        *out = PdfReaderOpened{PDF_READER_INVALID, nullptr, 0, 0, 0, 0};
    }
}

__attribute__((visibility("default"))) void platform_pdf_reader_page(void* document, size_t index,
                                                                     PdfReaderPage* out) {
    *out = static_cast<platform_pdf::reader::File*>(document)->pages[index];
}

__attribute__((visibility("default"))) void platform_pdf_reader_copy_page(void* document, size_t index,
                                                                          size_t max_objects, int max_depth,
                                                                          PdfReaderSink out, void* closure) {
    using namespace platform_pdf::reader;
    PageCopy copy;
    try {
        copy = copy_file_page(*static_cast<File*>(document), index, max_objects, max_depth);
    } catch (const std::exception& e) {
        copy = PageCopy{};
        copy.error = std::string("the PDF page could not be read: ") + e.what();
    }
    try {
        // The encoder is a temporary: its destructor sends the last buffered bytes before this
        // statement ends.
        Encoder(out, closure).page(copy);
    } catch (...) {
        // What was sent is cut short: the decoder refuses it.
    }
}

__attribute__((visibility("default"))) void platform_pdf_reader_close(void* document) {
    delete static_cast<platform_pdf::reader::File*>(document);
}
}
