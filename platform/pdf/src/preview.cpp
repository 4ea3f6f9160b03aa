// Previews drawn through the previews' module (preview_module.hpp), loaded
// at the first file opened; the PNG is written here.
#include "platform_pdf/preview.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

#include <dlfcn.h>
#include <zlib.h>

#include "morla_utils/module.hpp"
#include "page_survey.hpp"
#include "platform_pdf/png.hpp"
#include "preview_module.hpp"
#include "profiles.hpp"

namespace platform_pdf::preview {

namespace module {

namespace {

constexpr std::string_view kWhat = "previews";

std::optional<std::vector<std::string>>& chosen_folders() {
    static std::optional<std::vector<std::string>> folders;
    return folders;
}

// The loader words its errors for readers ("… cannot be read: …"); a
// preview is drawn.
std::string drawn(std::string error) {
    const std::string read = std::string(kWhat) + " cannot be read: ";
    if (error.compare(0, read.size(), read) == 0) error.replace(0, read.size(), "previews cannot be drawn: ");
    return error;
}

}  // namespace

Module load_from(const std::vector<std::string>& folders) {
    Module m;
    const morla_utils::module::Opened opened = morla_utils::module::open_first(folders, kFileName, kWhat);
    if (!opened.handle) {
        m.error = drawn(opened.error);
        return m;
    }
    void* lib = opened.handle;
    const auto version = reinterpret_cast<PdfPreviewVersionFn>(dlsym(lib, "platform_pdf_preview_version"));
    m.open = reinterpret_cast<PdfPreviewOpenFn>(dlsym(lib, "platform_pdf_preview_open"));
    m.render = reinterpret_cast<PdfPreviewRenderFn>(dlsym(lib, "platform_pdf_preview_render"));
    m.page_count = reinterpret_cast<PdfPreviewPageCountFn>(dlsym(lib, "platform_pdf_preview_page_count"));
    m.page_box = reinterpret_cast<PdfPreviewPageBoxFn>(dlsym(lib, "platform_pdf_preview_page_box"));
    m.release = reinterpret_cast<PdfPreviewReleaseFn>(dlsym(lib, "platform_pdf_preview_release"));
    m.close = reinterpret_cast<PdfPreviewCloseFn>(dlsym(lib, "platform_pdf_preview_close"));
    if (!version || version() != PDF_PREVIEW_MODULE_VERSION || !m.open || !m.render || !m.page_count ||
        !m.page_box || !m.release || !m.close) {
        dlclose(lib);
        m = Module{};
        m.error = drawn(morla_utils::module::other_version(kWhat, opened.path));
    }
    return m;
}

void use_folders(std::vector<std::string> folders) { chosen_folders() = std::move(folders); }

const Module& get() {
    // Never a folder named by the environment or a document: only our own.
    static const Module loaded = load_from(chosen_folders().value_or(
        std::vector<std::string>{morla_utils::module::executable_folder(), DORVEX_MODULE_DIR}));
    return loaded;
}

}  // namespace module

class Document {
public:
    explicit Document(void* handle) : handle(handle) {}
    Document(void* handle, std::vector<uint8_t> own, const uint8_t* data, std::size_t size)
        : handle(handle), own(std::move(own)), data_(data), size_(size) {}
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    ~Document() {
        module::get().close(handle);
        if (plain_) module::get().close(plain_);
    }

    void* const handle;
    // The bytes the renderer reads in place when they are the document's
    // own copy; closed before they go.
    const std::vector<uint8_t> own;
    std::mutex mutex;

    // Under the mutex: the page's survey (none for a file drawn as it is).
    PageSurvey survey(std::size_t index) {
        if (own.empty()) return {};
        if (index >= surveys_.size()) surveys_.resize(index + 1);
        if (!surveys_[index]) {
            const std::string_view copy(reinterpret_cast<const char*>(own.data()), own.size());
            surveys_[index] = survey_page(copy, index);
        }
        return *surveys_[index];
    }

    // Under the mutex: the handle that draws page `index` as the file
    // does. The copy's fonts have boxes narrowed to their glyphs, which the
    // renderer sizes glyphs by; a page whose text may be turned is drawn
    // from the file itself, opened for it.
    void* drawing(const PageSurvey& survey) {
        if (own.empty() || survey.upright) return handle;
        if (!plain_ && !plain_tried_) {
            plain_tried_ = true;
            plain_ = module::get().open(data_, size_);
        }
        // Opened once before, it opens again; should it not, the copy is
        // the next best.
        return plain_ ? plain_ : handle;
    }

private:
    const uint8_t* const data_ = nullptr;
    const std::size_t size_ = 0;
    void* plain_ = nullptr;
    bool plain_tried_ = false;
    std::vector<std::optional<PageSurvey>> surveys_;
};

const std::string& unavailable_reason() { return module::get().error; }

std::shared_ptr<Document> open(const uint8_t* data, std::size_t size) {
    const module::Module& m = module::get();
    if (!m.open) return nullptr;
    void* handle = m.open(data, size);
    if (!handle) return nullptr;
    return std::make_shared<Document>(handle);
}

std::shared_ptr<Document> open_own(const uint8_t* data, std::size_t size) {
    std::optional<std::vector<uint8_t>> copy = copy_for_drawing(data, size);
    if (!copy) return open(data, size);
    const module::Module& m = module::get();
    if (!m.open) return nullptr;
    void* handle = m.open(copy->data(), copy->size());
    if (!handle) return nullptr;
    return std::make_shared<Document>(handle, std::move(*copy), data, size);
}

namespace {

// The decimal number at `pos` (at most 18 digits), `pos` moved past it.
bool number(std::string_view s, std::size_t& pos, std::size_t& out) {
    const std::size_t from = pos;
    out = 0;
    while (pos < s.size() && pos - from < 18 && s[pos] >= '0' && s[pos] <= '9')
        out = out * 10 + static_cast<std::size_t>(s[pos++] - '0');
    return pos > from;
}

// The writer's files end with one cross-reference table of 20-byte
// entries, the trailer, `startxref` and the table's offset.
struct CrossReference {
    std::string_view file;
    std::size_t at = 0;     // where the table starts
    std::size_t table = 0;  // its first entry
    std::size_t count = 0;
    std::size_t mark = 0;  // the line break before `startxref`

    static std::optional<CrossReference> of(std::string_view file) {
        CrossReference x{file};
        x.mark = file.rfind("\nstartxref\n");
        if (x.mark == std::string_view::npos || file.size() - x.mark > 64) return std::nullopt;
        std::size_t pos = x.mark + 11;
        if (!number(file, pos, x.at)) return std::nullopt;
        constexpr std::string_view head = "xref\n0 ";
        if (x.at >= x.mark || file.substr(x.at, head.size()) != head) return std::nullopt;
        pos = x.at + head.size();
        if (!number(file, pos, x.count) || pos >= file.size() || file[pos] != '\n') return std::nullopt;
        x.table = pos + 1;
        if (x.count == 0 || x.table > x.mark || x.count > (x.mark - x.table) / 20) return std::nullopt;
        return x;
    }

    // Object `num`'s offset, when the table has it in use.
    std::optional<std::size_t> offset(std::size_t num) const {
        if (num == 0 || num >= count) return std::nullopt;
        const std::string_view entry = file.substr(table + num * 20, 20);
        if (entry.substr(10, 10) != " 00000 n\r\n") return std::nullopt;
        std::size_t pos = 0, offset = 0;
        if (!number(entry, pos, offset) || pos != 10 || offset >= at) return std::nullopt;
        return offset;
    }

    // The table and the trailer as a cross-reference stream, object
    // `count`, written where the table was, then `startxref`: poppler
    // reads a table's every entry through its lexer, some 3,600
    // instructions each (an 800-page file's first preview spent 185 M of
    // its 299 M there), and a stream's in a few dozen.
    // Objects `moved` (number, new offset) are read from where they now
    // lie, and the stream itself, from `stream_at`.
    std::optional<std::string> as_stream(const std::vector<std::pair<std::size_t, std::size_t>>& moved,
                                         std::size_t stream_at) const {
        constexpr std::string_view free_head = "0000000000 65535 f\r\n";
        if (file.substr(table, 20) != free_head) return std::nullopt;
        constexpr std::size_t kEntry = 11;  // type, offset, generation: /W [1 8 2]
        std::string entries((count + 1) * kEntry, '\0');
        entries[kEntry - 2] = entries[kEntry - 1] = '\xFF';
        auto put = [&](std::size_t num, std::size_t offset) {
            char* e = entries.data() + num * kEntry;
            e[0] = 1;
            for (int k = 0; k < 8; ++k) e[1 + k] = static_cast<char>(offset >> (56 - 8 * k));
        };
        for (std::size_t num = 1; num < count; ++num) {
            const std::optional<std::size_t> offset = this->offset(num);
            if (!offset) return std::nullopt;
            put(num, *offset);
        }
        for (const auto& [num, offset] : moved) put(num, offset);
        put(count, stream_at);
        // `trailer\n<</Size N…>>`, its entries after the size kept.
        const std::string_view trailer = "trailer\n<</Size ";
        std::size_t pos = table + count * 20, size = 0;
        if (file.substr(pos, trailer.size()) != trailer) return std::nullopt;
        pos += trailer.size();
        if (!number(file, pos, size) || size != count || pos + 2 > mark || file.substr(mark - 2, 2) != ">>")
            return std::nullopt;
        const std::string_view rest = file.substr(pos, mark - 2 - pos);
        std::string out = std::to_string(count) + " 0 obj\n<</Type /XRef/W [1 8 2]/Size " +
                          std::to_string(count + 1) + std::string(rest) + "/Length " +
                          std::to_string(entries.size()) + ">>\nstream\n";
        out += entries;
        out += "\nendstream\nendobj\nstartxref\n" + std::to_string(stream_at) + "\n%%EOF\n";
        return out;
    }
};

// Whether object `num` is one of the writer's profile streams: 1 for its
// grey one, 3 for its sRGB one, 0 otherwise.
int own_profile(const CrossReference& x, std::size_t num) {
    const std::optional<std::size_t> at = x.offset(num);
    if (!at) return 0;
    std::size_t pos = *at, seen = 0;
    if (!number(x.file, pos, seen) || seen != num) return 0;
    for (const int components : {1, 3}) {
        const std::string head = std::string(" 0 obj\n<</N ") + (components == 1 ? "1" : "3") +
                                 "/Alternate /Device" + (components == 1 ? "Gray" : "RGB") +
                                 "/Filter /FlateDecode/Length ";
        if (x.file.substr(pos, head.size()) != head) continue;
        std::size_t body = pos + head.size(), length = 0;
        if (!number(x.file, body, length)) return 0;
        constexpr std::string_view open_stream = ">>\nstream\n";
        if (x.file.substr(body, open_stream.size()) != open_stream) return 0;
        body += open_stream.size();
        if (length > x.at - std::min(x.at, body)) return 0;
        const std::string& profile = components == 1 ? detail::gray_profile() : detail::srgb_profile();
        std::vector<Bytef> plain(profile.size() + 1);
        uLongf plain_size = static_cast<uLongf>(plain.size());
        if (uncompress(plain.data(), &plain_size, reinterpret_cast<const Bytef*>(x.file.data() + body),
                       static_cast<uLong>(length)) != Z_OK ||
            plain_size != profile.size() || std::memcmp(plain.data(), profile.data(), profile.size()) != 0)
            return 0;
        return components;
    }
    return 0;
}

std::uint32_t be16(std::string_view s, std::size_t at) {
    return std::uint32_t{static_cast<std::uint8_t>(s[at])} << 8 | static_cast<std::uint8_t>(s[at + 1]);
}

std::uint32_t be32(std::string_view s, std::size_t at) { return be16(s, at) << 16 | be16(s, at + 2); }

std::int32_t signed16(std::string_view s, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(be16(s, at)));
}

// A TrueType program with its head table's horizontal extent drawn in to
// its glyphs' own: none when nothing changes, or it is not laid out as a
// TrueType program. The renderer sizes each font's glyph cache from that
// box: the whole family's, which a subset keeps, left room for 16 glyphs
// of a page's text, and three glyphs in four were rasterised again (a
// third of a page of text's draw). Whether it places a font's glyphs at
// fractions of a pixel depends on the box's height, which for upright
// text (survey_page's) is the vertical extent's alone: that stays.
std::optional<std::string> with_glyphs_extent(std::string_view font) {
    if (font.size() < 12) return std::nullopt;
    const std::size_t tables = be16(font, 4);
    if (12 + 16 * tables > font.size()) return std::nullopt;
    std::string_view head, loca, glyf, maxp;
    std::size_t head_at = 0;
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t record = 12 + 16 * i;
        const std::string_view tag = font.substr(record, 4);
        const std::size_t offset = be32(font, record + 8), length = be32(font, record + 12);
        if (offset > font.size() || length > font.size() - offset) return std::nullopt;
        const std::string_view table = font.substr(offset, length);
        if (tag == "head") head = table, head_at = offset;
        if (tag == "loca") loca = table;
        if (tag == "glyf") glyf = table;
        if (tag == "maxp") maxp = table;
    }
    if (head.size() < 54 || maxp.size() < 6 || glyf.empty()) return std::nullopt;
    const std::size_t glyphs = be16(maxp, 4);
    const bool long_offsets = be16(head, 50) != 0;
    if (loca.size() < (glyphs + 1) * (long_offsets ? 4 : 2)) return std::nullopt;
    auto offset = [&](std::size_t g) -> std::size_t {
        return long_offsets ? be32(loca, 4 * g) : std::size_t{be16(loca, 2 * g)} * 2;
    };
    std::int32_t x_min = INT32_MAX, x_max = INT32_MIN;
    for (std::size_t g = 0; g < glyphs; ++g) {
        const std::size_t from = offset(g), to = offset(g + 1);
        if (to < from || to > glyf.size()) return std::nullopt;
        if (to == from) continue;  // no outline
        if (to - from < 10) return std::nullopt;
        x_min = std::min(x_min, signed16(glyf, from + 2));
        x_max = std::max(x_max, signed16(glyf, from + 6));
    }
    const std::int32_t head_min = signed16(head, 36), head_max = signed16(head, 40);
    // Past 20,000 units the renderer reads the box at another scale.
    if (x_min > x_max || x_min < head_min || x_max > head_max || head_max > 20000 ||
        (x_min == head_min && x_max == head_max))
        return std::nullopt;
    std::string out(font);
    for (const auto& [at, v] : {std::pair{head_at + 36, x_min}, std::pair{head_at + 40, x_max}}) {
        out[at] = static_cast<char>(static_cast<std::uint16_t>(v) >> 8);
        out[at + 1] = static_cast<char>(v & 0xFF);
    }
    return out;
}

// The writer's TrueType program object `num`
// (`N 0 obj\n<</Length1 L/Filter /FlateDecode/Length C>>\nstream\n…`)
// written again, unpacked, with its glyphs' extent; none when it is not
// as the writer writes it or keeps its extent.
std::optional<std::string> font_object_with_glyphs_extent(const CrossReference& x, std::size_t num) {
    const std::optional<std::size_t> at = x.offset(num);
    if (!at) return std::nullopt;
    std::size_t pos = *at, seen = 0, plain_size = 0, length = 0;
    if (!number(x.file, pos, seen) || seen != num) return std::nullopt;
    constexpr std::string_view head = " 0 obj\n<</Length1 ";
    if (x.file.substr(pos, head.size()) != head) return std::nullopt;
    pos += head.size();
    if (!number(x.file, pos, plain_size)) return std::nullopt;
    constexpr std::string_view filter = "/Filter /FlateDecode/Length ";
    if (x.file.substr(pos, filter.size()) != filter) return std::nullopt;
    pos += filter.size();
    if (!number(x.file, pos, length)) return std::nullopt;
    constexpr std::string_view open_stream = ">>\nstream\n";
    if (x.file.substr(pos, open_stream.size()) != open_stream) return std::nullopt;
    pos += open_stream.size();
    if (length > x.at - std::min(x.at, pos) || plain_size == 0 || plain_size > DRAWING_COPY_LIMIT)
        return std::nullopt;
    std::string plain(plain_size, '\0');
    uLongf unpacked = static_cast<uLongf>(plain.size());
    if (uncompress(reinterpret_cast<Bytef*>(plain.data()), &unpacked,
                   reinterpret_cast<const Bytef*>(x.file.data() + pos), static_cast<uLong>(length)) != Z_OK ||
        unpacked != plain_size)
        return std::nullopt;
    const std::optional<std::string> font = with_glyphs_extent(plain);
    if (!font) return std::nullopt;
    const std::string size = std::to_string(font->size());
    return std::to_string(num) + " 0 obj\n<</Length1 " + size + "/Length " + size + ">>\nstream\n" + *font +
           "\nendstream\nendobj\n";
}

}  // namespace

std::optional<std::vector<uint8_t>> copy_for_drawing(const uint8_t* data, std::size_t size) {
    if (size > DRAWING_COPY_LIMIT) return std::nullopt;
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const std::optional<CrossReference> x = CrossReference::of(file);
    if (!x) return std::nullopt;
    const std::string_view objects = file.substr(0, x->at);
    // The TrueType programs written again after the objects, where the
    // table was, the table after them.
    std::vector<std::pair<std::size_t, std::size_t>> moved;
    std::string fonts;
    constexpr std::string_view program = "/FontFile2 ";
    for (std::size_t at = objects.find(program); at != std::string_view::npos;
         at = objects.find(program, at + 1)) {
        std::size_t pos = at + program.size(), num = 0;
        if (!number(objects, pos, num) || objects.substr(pos, 4) != " 0 R") continue;
        if (std::any_of(moved.begin(), moved.end(), [&](const auto& m) { return m.first == num; })) continue;
        const std::optional<std::string> font = font_object_with_glyphs_extent(*x, num);
        if (!font || fonts.size() + font->size() > DRAWING_COPY_LIMIT) continue;
        moved.emplace_back(num, x->at + fonts.size());
        fonts += *font;
    }
    const std::optional<std::string> stream = x->as_stream(moved, x->at + fonts.size());
    if (!stream) return std::nullopt;
    std::vector<uint8_t> copy;
    copy.reserve(x->at + fonts.size() + stream->size());
    copy.assign(data, data + x->at);
    copy.insert(copy.end(), fonts.begin(), fonts.end());
    copy.insert(copy.end(), stream->begin(), stream->end());
    // Each space is an object of its own: `N 0 obj\n[/ICCBased M 0 R]\nendobj`.
    constexpr std::string_view space = "[/ICCBased ";
    constexpr std::string_view opened = " 0 obj\n";
    for (std::size_t at = objects.find(space); at != std::string_view::npos;
         at = objects.find(space, at + 1)) {
        if (at < opened.size() || objects.substr(at - opened.size(), opened.size()) != opened) continue;
        std::size_t pos = at + space.size(), num = 0;
        constexpr std::string_view closed = " 0 R]\nendobj";
        if (!number(objects, pos, num) || objects.substr(pos, closed.size()) != closed) continue;
        const int components = own_profile(*x, num);
        if (components == 0) continue;
        // `[/ICCBased M 0 R]` is longer than either name.
        std::string name = components == 1 ? "/DeviceGray" : "/DeviceRGB";
        name.resize(pos + 5 - at, ' ');
        std::memcpy(copy.data() + at, name.data(), name.size());
    }
    return copy;
}

std::size_t page_count(Document& document) {
    std::lock_guard<std::mutex> lock(document.mutex);
    return module::get().page_count(document.handle);
}

std::optional<reader::PageInfo> page(Document& document, std::size_t index) {
    std::lock_guard<std::mutex> lock(document.mutex);
    PdfPreviewPageBox box;
    if (!module::get().page_box(document.handle, index, &box)) return std::nullopt;
    reader::PageInfo out;
    std::copy(box.media, box.media + 4, out.media);
    std::copy(box.crop, box.crop + 4, out.crop);
    out.rotate = box.rotate;
    return out;
}

namespace {

// A drawn page, released by the module that made it.
struct Image {
    void* handle = nullptr;
    PdfPreviewPixels pixels{};
    Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image() {
        if (handle) module::get().release(handle);
    }
};

}  // namespace

morla_utils::Result<std::vector<uint8_t>, std::string> render_png(Document& document, std::size_t index,
                                                                  double scale, uint32_t width,
                                                                  uint32_t height) {
    Image image;
    bool grey = false;
    {
        std::lock_guard<std::mutex> lock(document.mutex);
        const PageSurvey survey = document.survey(index);
        grey = survey.grey;
        void* drawing = document.drawing(survey);
        if (drawing)
            image.handle =
                module::get().render(drawing, index, scale, width, height, grey ? 1 : 0, &image.pixels);
    }
    const png::PixelOrder order = grey ? png::PixelOrder::Grey : png::PixelOrder::Rgb;
    // The renderer's image may be a pixel short of the asked size (or missing
    // for a page it cannot read): what it lacks stays white.
    if (!image.handle || !image.pixels.data)
        return png::encode_rgba(nullptr, 0, 0, 0, width, height, png::PixelOrder::Rgb);
    return png::encode_rgba(image.pixels.data, image.pixels.stride, image.pixels.width, image.pixels.height,
                            width, height, order);
}

}  // namespace platform_pdf::preview
