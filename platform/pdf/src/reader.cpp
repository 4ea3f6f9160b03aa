// The qpdf side of reading other PDF files. Built as C++17 (see the header).
#define POINTERHOLDER_TRANSITION 4
#include "platform_pdf/reader.hpp"

#include <algorithm>
#include <cctype>
#include <exception>
#include <map>
#include <mutex>

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace platform_pdf::reader {

class Document {
public:
    QPDF pdf;
    std::mutex mutex;
};

namespace {

void read_rect(QPDFObjectHandle box, double out[4]) {
    if (!box.isRectangle()) return;
    const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
    out[0] = std::min(r.llx, r.urx);
    out[1] = std::min(r.lly, r.ury);
    out[2] = std::max(r.llx, r.urx);
    out[3] = std::max(r.lly, r.ury);
}

bool mentions_encryption(std::string message) {
    std::transform(message.begin(), message.end(), message.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return message.find("encrypt") != std::string::npos;
}

}  // namespace

Opened open(const uint8_t* data, std::size_t size, const OpenOptions& options) {
    Opened out;
    auto doc = std::make_shared<Document>();
    QPDF& q = doc->pdf;
    q.setSuppressWarnings(true);
    q.setAttemptRecovery(options.recover);
    try {
        q.processMemoryFile("image.pdf", reinterpret_cast<const char*>(data), size, options.password.c_str());
    } catch (const QPDFExc& e) {
        const bool encrypted = e.getErrorCode() == qpdf_e_password ||
                               (e.getErrorCode() == qpdf_e_unsupported && mentions_encryption(e.what()));
        out.status = encrypted ? OpenStatus::Encrypted : OpenStatus::Invalid;
        return out;
    } catch (const std::exception&) {
        return out;
    }
    try {
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(q).getAllPages();
        out.pages.reserve(pages.size());
        for (QPDFPageObjectHelper& page : pages) {
            PageInfo info;
            read_rect(page.getMediaBox(), info.media);
            std::copy(info.media, info.media + 4, info.crop);
            read_rect(page.getCropBox(), info.crop);
            QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
            if (rotate.isInteger()) {
                const long long r = rotate.getIntValue() % 360;
                info.rotate = static_cast<int>(r < 0 ? r + 360 : r) / 90 * 90;
            }
            out.pages.push_back(info);
        }
        out.optional_content = q.getRoot().hasKey("/OCProperties");
        out.encrypted = q.isEncrypted();
    } catch (const std::exception&) {
        out.pages.clear();
        return out;
    }
    out.status = OpenStatus::Ok;
    out.document = std::move(doc);
    return out;
}

namespace {

class Copier {
public:
    Copier(PageCopy& out, std::size_t max_objects, int max_depth)
        : out_(out), max_objects_(max_objects), max_depth_(max_depth) {}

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
        for (std::size_t i = 0; i < queue_.size() && out_.error.empty(); ++i) {
            QPDFObjectHandle h = queue_[i];
            Indirect ind;
            if (h.isStream()) {
                ind.stream = true;
                const std::shared_ptr<Buffer> data = h.getRawStreamData();
                ind.data.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
                QPDFObjectHandle dict = h.getDict();
                ind.value.kind = Object::Kind::Dict;
                for (const std::string& key : dict.getKeys()) {
                    if (key == "/Length") continue;
                    ind.value.entries.emplace_back(key.substr(1), value(dict.getKey(key), 1));
                }
            } else {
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
    std::map<QPDFObjGen, std::size_t> refs_;
    std::vector<QPDFObjectHandle> queue_;
};

}  // namespace

PageCopy copy_page(const Opened& opened, std::size_t index, std::size_t max_objects, int max_depth) {
    PageCopy out;
    if (!opened.document || index >= opened.pages.size()) {
        out.error = "the PDF has no such page";
        return out;
    }
    std::lock_guard<std::mutex> lock(opened.document->mutex);
    try {
        QPDFPageObjectHelper page = QPDFPageDocumentHelper(opened.document->pdf).getAllPages().at(index);
        Pl_Buffer buffer("page contents");
        page.pipeContents(&buffer);
        std::unique_ptr<Buffer> contents(buffer.getBuffer());
        out.contents.assign(reinterpret_cast<const char*>(contents->getBuffer()), contents->getSize());
        Copier copier(out, max_objects, max_depth);
        QPDFObjectHandle resources = page.getAttribute("/Resources", false);
        if (!resources.isNull()) out.resources = copier.value(resources, 0);
        QPDFObjectHandle group = page.getObjectHandle().getKey("/Group");
        if (group.isDictionary()) out.group = copier.value(group, 0);
        copier.drain();
    } catch (const std::exception& e) {
        out.error = std::string("the PDF page could not be read: ") + e.what();
    }
    return out;
}

}  // namespace platform_pdf::reader
