// Reading other PDF files through the reader's module (reader_module.hpp),
// loaded on the first file opened. Built as C++17 (see the header).
#include "platform_pdf/reader.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

#include <dlfcn.h>
#include <unistd.h>

#include "morla_utils/module.hpp"
#include "reader_module.hpp"

namespace platform_pdf::reader {

namespace module {

namespace {

// A static inside a function is made on first use, so a call from another file's static
// initializer still finds it built. Empty means that nobody chose folders, which differs from a
// chosen list with no folders in it.
std::optional<std::vector<std::string>>& chosen_folders() {
    static std::optional<std::vector<std::string>> folders;
    return folders;
}

}  // namespace

// The result is all or nothing: either every function pointer is set and error is empty, or every
// pointer is null and error holds the reason. Callers rely on this and test a single pointer.
Module load_from(const std::vector<std::string>& folders) {
    Module m;
    const morla_utils::module::Opened opened =
        morla_utils::module::open_first(folders, kFileName, "PDF images");
    if (!opened.handle) {
        m.error = opened.error;
        return m;
    }
    void* lib = opened.handle;
    const auto version = reinterpret_cast<PdfReaderVersionFn>(dlsym(lib, "platform_pdf_reader_version"));
    m.open = reinterpret_cast<PdfReaderOpenFn>(dlsym(lib, "platform_pdf_reader_open"));
    m.page = reinterpret_cast<PdfReaderPageFn>(dlsym(lib, "platform_pdf_reader_page"));
    m.copy_page = reinterpret_cast<PdfReaderCopyPageFn>(dlsym(lib, "platform_pdf_reader_copy_page"));
    m.close = reinterpret_cast<PdfReaderCloseFn>(dlsym(lib, "platform_pdf_reader_close"));
    // The null test on version comes first, as the next operand calls it. A module with the right
    // number but a missing symbol is refused too.
    if (!version || version() != PDF_READER_MODULE_VERSION || !m.open || !m.page || !m.copy_page ||
        !m.close) {
        dlclose(lib);
        // After dlclose the pointers found above may lead into unmapped code, so all of them are
        // dropped before the error is set.
        m = Module{};
        m.error = morla_utils::module::other_version("PDF images", opened.path);
    }
    return m;
}

// Works only before the first get(), which reads the choice once and keeps its module for the life
// of the process.
void use_folders(std::vector<std::string> folders) { chosen_folders() = std::move(folders); }

const Module& get() {
    // Never a folder named by the environment or a document: only our own.
    static const Module loaded = load_from(chosen_folders().value_or(
        std::vector<std::string>{morla_utils::module::executable_folder(), DORVEX_MODULE_DIR}));
    return loaded;
}

}  // namespace module

// Sole owner of a module handle, closed when the last shared_ptr to it goes. A copy would close
// the same handle twice, hence the deleted copies. One is made only after a successful open, so
// close is never null in the destructor.
class Document {
public:
    explicit Document(void* handle) : handle(handle) {}
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    ~Document() { module::get().close(handle); }

    void* const handle;
    // Held by copy_page around its call into the module, so that two threads never copy from one
    // document at once.
    std::mutex mutex;
};

const std::string& unavailable_reason() { return module::get().error; }

Opened open(const uint8_t* data, std::size_t size, const OpenOptions& options) {
    Opened out;
    const module::Module& m = module::get();
    // load_from sets all the pointers or none, so this one test covers page, copy_page and close
    // as well.
    if (!m.open) {
        out.status = OpenStatus::Unavailable;
        return out;
    }
    PdfReaderOpened raw{};
    m.open(data, size, options.password.c_str(), options.recover ? 1 : 0, &raw);
    if (raw.status != PDF_READER_OK || !raw.document) {
        out.status = raw.status == PDF_READER_ENCRYPTED ? OpenStatus::Encrypted : OpenStatus::Invalid;
        return out;
    }
    // The handle gets its owner before the page list is allocated: if resize throws, the document
    // is still closed. No lock is needed for the page calls below, as no other thread can reach
    // the document yet.
    auto doc = std::make_shared<Document>(raw.document);
    out.pages.resize(raw.page_count);
    for (std::size_t i = 0; i < raw.page_count; ++i) {
        PdfReaderPage page{};
        m.page(doc->handle, i, &page);
        PageInfo& info = out.pages[i];
        std::copy(page.media, page.media + 4, info.media);
        std::copy(page.crop, page.crop + 4, info.crop);
        info.rotate = page.rotate;
    }
    out.optional_content = raw.optional_content != 0;
    out.encrypted = raw.encrypted != 0;
    out.version = raw.version;
    out.status = OpenStatus::Ok;
    out.document = std::move(doc);
    return out;
}

namespace {

// The closure is copy_page's local string. Successive pieces are joined in the order they arrive,
// and their length is given, so zero bytes inside them survive.
void append_to(void* closure, const char* data, std::size_t size) {
    static_cast<std::string*>(closure)->append(data, size);
}

// Reads the module's encoding of a page copy (reader_module.cpp's Encoder).
class Decoder {
public:
    explicit Decoder(const std::string& bytes) : at_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    bool page(PageCopy& out) {
        uint64_t count = 0;
        // A count is checked against the bytes left before anything is allocated. Each object
        // takes at least ten bytes (a kind, a stream flag, an eight-byte length), so a count of a
        // million with 40 bytes left is refused here instead of reaching resize.
        if (!text(out.error) || !text(out.contents) || !value(out.resources, 0) || !value(out.group, 0) ||
            !size(count) || count > left())
            return false;
        out.objects.resize(count);
        for (Indirect& o : out.objects) {
            uint8_t stream = 0;
            if (!value(o.value, 0) || !byte(stream) || !text(o.data)) return false;
            o.stream = stream != 0;
        }
        // Leftover bytes mean that the two sides disagree on the layout, so they fail the whole
        // answer.
        return at_ == end_;
    }

private:
    // Far past the writer's own limit: only a damaged answer goes deeper.
    static constexpr int kMaxDepth = 1024;

    std::size_t left() const { return static_cast<std::size_t>(end_ - at_); }
    // Copies with memcpy because numbers lie unaligned in the stream; they are in the machine's
    // own byte order. On failure the position does not move.
    bool raw(void* out, std::size_t n) {
        if (n > left()) return false;
        std::memcpy(out, at_, n);
        at_ += n;
        return true;
    }
    bool byte(uint8_t& b) { return raw(&b, 1); }
    bool size(uint64_t& n) { return raw(&n, sizeof n); }
    // An eight-byte length, then that many bytes: "abc" takes 11. The length is compared while
    // still 64 bits wide, before it is narrowed.
    bool text(std::string& s) {
        uint64_t n = 0;
        if (!size(n) || n > left()) return false;
        s.assign(at_, static_cast<std::size_t>(n));
        at_ += n;
        return true;
    }
    // Recursive: a kind byte, then what that kind needs. Page-level values start at depth 0 and
    // each array or dictionary adds one, so depth 1024 is read and 1025 refused, which bounds the
    // stack.
    bool value(Object& o, int depth) {
        using K = Object::Kind;
        uint8_t kind = 0;
        // The kind is checked as a plain number before the cast, so the switch never sees one past
        // Ref.
        if (depth > kMaxDepth || !byte(kind) || kind > static_cast<uint8_t>(K::Ref)) return false;
        o.kind = static_cast<K>(kind);
        uint64_t n = 0;
        switch (o.kind) {
            case K::Null:
                return true;
            case K::Bool: {
                uint8_t b = 0;
                if (!byte(b)) return false;
                o.boolean = b != 0;
                return true;
            }
            case K::Int:
                return raw(&o.integer, sizeof o.integer);
            case K::Real:
                return raw(&o.real, sizeof o.real);
            case K::Name:
            case K::String:
                return text(o.text);
            case K::Array:
                if (!size(n) || n > left()) return false;
                o.items.resize(n);
                for (Object& item : o.items)
                    if (!value(item, depth + 1)) return false;
                return true;
            case K::Dict:
                if (!size(n) || n > left()) return false;
                o.entries.resize(n);
                // A key is bare text without a kind byte; only the item after it is a full value.
                for (auto& [key, item] : o.entries)
                    if (!text(key) || !value(item, depth + 1)) return false;
                return true;
            case K::Ref:
                if (!size(n)) return false;
                o.ref = static_cast<std::size_t>(n);
                return true;
        }
        return false;
    }

    const char* at_;
    const char* end_;
};

}  // namespace

// Failures come back in error, not as exceptions of its own. The module's own message travels
// inside the encoding, so an answer that decodes well can still carry an error.
PageCopy copy_page(const Opened& opened, std::size_t index, std::size_t max_objects, int max_depth) {
    PageCopy out;
    // A failed open leaves no document and no pages, and is caught here. With 3 pages, indexes 0
    // to 2 pass.
    if (!opened.document || index >= opened.pages.size()) {
        out.error = "the PDF has no such page";
        return out;
    }
    std::string encoded;
    {
        // Locked for the module's call only; decoding works on the local string, so another thread
        // can copy its page meanwhile.
        std::lock_guard<std::mutex> lock(opened.document->mutex);
        module::get().copy_page(opened.document->handle, index, max_objects, max_depth, &append_to, &encoded);
    }
    if (!Decoder(encoded).page(out)) {
        // Decoding may have stopped halfway, so the fields already filled are cleared and the
        // caller gets the error alone.
        out = PageCopy{};
        out.error = "the PDF page could not be read: the reader's answer is damaged";
    }
    return out;
}

}  // namespace platform_pdf::reader
