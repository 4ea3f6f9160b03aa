#pragma once
// The state of one document being written, and of its surfaces. Object
// numbers are handed out in the order of the calls that need them; objects
// are kept by number and written in that order, so that equal calls give
// equal files.
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "font_impl.hpp"
#include "image_impl.hpp"
#include "platform_pdf/document.hpp"
#include "platform_pdf/object.hpp"
#include "stream.hpp"

namespace platform_pdf {

namespace detail {

struct ObjectBytes {
    Ref ref;
    std::string bytes;
    std::optional<SharedBody> body = std::nullopt;  // data that belongs inside `bytes`
};

// Work left for `finish` (subsetting, compressing); run on worker threads,
// its output placed by object number.
struct JobOutput {
    std::vector<ObjectBytes> objects;
    std::vector<Error> errors;
    Limits limits;
};
using Job = std::function<JobOutput()>;

// The named resources of one content stream, in order of first use.
class Resources {
public:
    enum Category : uint8_t { Font, XObject, ExtGState, Pattern, ColorSpace, Shading, kCount };

    // The name under which `ref` is used, made on first use.
    const std::string& name(Category c, Ref ref);
    bool empty() const;
    void write(Obj slot) const;

private:
    struct Entry {
        std::string name;
        Ref ref;
    };
    std::vector<Entry> entries_[kCount];
    std::unordered_map<int32_t, uint32_t> index_[kCount];
};

enum class GlyphText : uint8_t { Unset, Text, Empty };

struct FontUsage {
    morla_utils::Arc<Font> font;
    const Font::Impl* f = nullptr;
    Ref ref;  // the Type0 font (embedded outlines)
    std::vector<uint8_t> used;
    std::vector<GlyphText> text_state;
    std::vector<std::string> texts;
    // Outline fonts, per glyph: 0, or once the glyph stands for a text of
    // one byte and its code's two bytes go into a literal string as they
    // are, kPlainCode with that byte (bits 16 to 23) and the code's two
    // bytes in the order they are written, as they lie in memory (bits 0
    // to 15: copied into the string at once). Both stay as they are once
    // set.
    static constexpr uint32_t kPlainCode = 1u << 24;
    std::vector<uint32_t> plain_codes;
    // TrueType: a glyph drawn for a second text (a space for U+00A0, say)
    // gets a code of its own past the glyph ids, mapped to the same glyph
    // and to that text, so that no ActualText span is needed. Codes are
    // the glyph count plus the index here.
    std::vector<std::pair<uint16_t, std::string>> aliases;
    std::map<std::pair<uint16_t, std::string>, uint16_t> alias_codes;

    // Type 3 fonts of at most 255 glyphs each, codes in order of first use
    // from 1. Code 0 is a blank glyph half an em wide that no text uses:
    // text extractors guess a Type 3 font's scale from its first glyph's
    // width, and a wide emoji there made them take its words for much
    // larger text, set apart from their lines.
    static constexpr std::size_t kType3Glyphs = 255;
    static constexpr uint32_t type3_code(std::size_t index) { return static_cast<uint32_t>(index + 1); }
    struct Chunk {
        Ref ref;
        std::vector<uint16_t> glyphs;
    };
    std::vector<Chunk> chunks;
    std::vector<uint32_t> slot;  // per glyph: 0 unassigned, else chunk * 255 + index + 1
};

struct ImageUsage {
    morla_utils::Arc<Image> image;
    Ref ref;
    std::optional<uint64_t> location;
};

// The largest side of a page box in default user space units, and the
// largest unit readers take, in points; larger pages are written in units
// of several points each (`UserUnit`, PDF 1.6).
inline constexpr float kMaxPageSide = 14400.0f;
inline constexpr float kMaxUserUnit = 75000.0f;
inline constexpr float kMinPageSide = 3.0f;

struct PageRecord {
    Ref ref;
    Ref contents;
    PageSettings settings;  // in points, y down
    float unit = 1;         // points per default user space unit
    // A rectangle of the page's points as a box of default user space.
    Rect to_default(const Rect& r) const {
        return {std::min(r.x0, r.x1) / unit, (settings.height - std::max(r.y0, r.y1)) / unit,
                std::max(r.x0, r.x1) / unit, (settings.height - std::min(r.y0, r.y1)) / unit};
    }
    std::string resources;  // the resource dictionary, as syntax
    std::vector<LinkAnnotation> links;
    int32_t mcids = 0;  // marked-content identifiers handed out
    bool finished = false;
};

}  // namespace detail

struct DocumentImpl {
    Settings settings;
    Limits limits;
    std::vector<std::string> objects;  // by object number - 1
    // Stream data an object's bytes leave out, by object number - 1.
    std::unordered_map<std::size_t, detail::SharedBody> bodies;
    std::vector<detail::Job> jobs;
    // Pages' operators waiting in `jobs`, and the errors of jobs run before
    // `finish`: pending pages are compressed once they hold this much, so
    // that a long document never holds all its operators uncompressed.
    std::size_t pending_job_bytes = 0;
    static constexpr std::size_t kPendingJobBytes = std::size_t(4) << 20;
    std::vector<Error> job_errors;
    std::vector<Error> errors;
    std::vector<detail::PageRecord> pages;
    std::vector<detail::FontUsage> fonts;
    std::unordered_map<morla_utils::Hash128, uint32_t> font_index;
    // The font looked up last and its usage: runs mostly follow runs in
    // their font. (Its usage holds it, so no other font takes its address.)
    const Font* last_usage_font = nullptr;
    uint32_t last_usage_index = 0;
    std::vector<detail::ImageUsage> images;
    std::unordered_map<morla_utils::Hash128, uint32_t> image_index;
    // Objects written once and shared: graphics states, colour spaces,
    // shadings, patterns, masks; keyed by the hash of what they say.
    std::unordered_map<morla_utils::Hash128, Ref> shared;
    std::vector<Ref> stream_forms;  // by content-stream id
    std::map<std::string, Destination> destinations;
    std::vector<EmbeddedFile> files;
    std::set<std::string> file_names;
    std::vector<OutlineEntry> outline;
    std::optional<Metadata> metadata;
    std::optional<TagTree> tag_tree;
    bool finished = false;

    explicit DocumentImpl(Settings s);

    Ref alloc() {
        objects.emplace_back();
        return Ref{static_cast<int32_t>(objects.size())};
    }
    void put(Ref r, std::string bytes) { objects[static_cast<std::size_t>(r.num - 1)] = std::move(bytes); }
    void put(detail::ObjectBytes obj) {
        if (obj.body) bodies[static_cast<std::size_t>(obj.ref.num - 1)] = std::move(*obj.body);
        put(obj.ref, std::move(obj.bytes));
    }
    detail::StreamOptions stream_options() {
        return {settings.readable, settings.compression_level, &limits};
    }
    // A stream object written now.
    template <class F>
    void put_stream(Ref r, std::string_view data, detail::StreamKind kind, F&& extra,
                    std::string_view flate_parms = {}) {
        put(r, detail::stream_object(r, data, kind, stream_options(), extra, flate_parms));
    }
    // A direct object written now: into a buffer kept for its room, then
    // copied at its size (grown from nothing, it would be copied as it
    // grew and keep the room it grew into). An object written while
    // another is gets a buffer of its own.
    template <class F>
    void put_object(Ref r, F&& body) {
        if (object_scratch_busy) {
            std::string out;
            Writer w(out, settings.readable, &limits);
            w.indirect(r, body);
            put(r, std::move(out));
            return;
        }
        object_scratch_busy = true;
        object_scratch.clear();
        Writer w(object_scratch, settings.readable, &limits);
        w.indirect(r, body);
        object_scratch_busy = false;
        put(r, std::string(object_scratch));
    }
    std::string object_scratch;
    bool object_scratch_busy = false;

    detail::FontUsage& font_usage(const morla_utils::Arc<Font>& font);
    detail::ImageUsage& image_usage(const morla_utils::Arc<Image>& image, std::optional<uint64_t> location);

    // ICC-based colour spaces (device-independent colour).
    Ref srgb_space();
    Ref gray_space();

    // Conformance (standards.cpp): the PDF/A-2b request, and a broken rule
    // of the standards requested, at the caller's location.
    bool pdfa2b() const { return settings.pdfa == kPdfA2b; }
    bool conforming() const { return settings.pdfa.has_value() || settings.ua1; }
    static constexpr uint8_t kPdfA2b = 3;
    void violation(ValidationKind kind, bool pdfa, bool ua, std::optional<uint64_t> location,
                   std::string text, std::vector<std::string> hints = {}, uint8_t sub_kind = 0);
    // Glyphs drawn without the text they show, once for each location.
    void missing_text(std::optional<uint64_t> location);
    std::set<std::optional<uint64_t>> missing_text_at;
    // Text drawn with a font's empty box (its glyph 0) under PDF/A: no font
    // could show it. Once for each text, location and font.
    void text_not_shown(std::optional<uint64_t> location, std::string_view text, const Font::Impl& font);
    std::set<std::tuple<std::optional<uint64_t>, std::string, std::string>> text_not_shown_at;
    // Spot colorants by name ("\x01all", "\x01none" for the two special
    // ones) with the fallback first met, and those met with another.
    std::map<std::string, morla_utils::Hash128> spot_fallbacks;
    std::set<std::string> spot_conflicts;
    bool header_footer = false;  // artifacts of those subtypes were written
    int max_q_depth = 0;         // the deepest q nesting of any content stream
    // The operators of the page finished last: pages of a document run
    // alike, so the next one starts with that much room rather than
    // growing into it copy by copy.
    std::size_t last_page_bytes = 0;
    bool device_cmyk = false;  // a device CMYK colour was written
    Ref srgb_profile_stream;   // the sRGB profile, once a colour space uses it
};

// Fonts and images at the end: one job each, writing their objects under
// numbers handed out now.
namespace detail {
Job font_job(DocumentImpl& d, const FontUsage& usage);
Job image_job(DocumentImpl& d, const ImageUsage& usage);
// A page of another PDF file as a form: its objects are copied (and their
// numbers allocated) at once, in the order they are reached.
Job pdf_page_job(DocumentImpl& d, const ImageUsage& usage);
}  // namespace detail

struct SurfaceImpl;

}  // namespace platform_pdf
