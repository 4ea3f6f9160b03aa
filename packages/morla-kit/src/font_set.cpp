// Font slots and the font sets built from the embedded fonts and the system.
#include <bit>
#include <future>
#include <mutex>
#include <system_error>

#include "embedded_faces.hpp"
#include "morla_kit/fonts.hpp"
#include "morla_library/text/font/face.hpp"
#include "platform_pdf/font.hpp"

namespace morla_kit::fonts {

namespace {

using morla_library::foundations::bytes::Bytes;
using morla_library::foundations::bytes::StaticBytes;

// The families built-in faces answer for besides their own: the default
// families they stand in for, and the names users write for faces that
// call themselves otherwise.
struct AnswersFor {
    // Compared for exact equality with the family recorded for a built-in face; each face of that
    // family gets the answer.
    std::string_view family;
    std::string_view answers_for;
};
constexpr AnswersFor kAnswersFor[] = {
    {"Linux Libertine O", "Libertinus Serif"},
    {"Latin Modern Math", "New Computer Modern Math"},
    {"STIX Math", "STIX Two Math"},
    {"SourceSans3VF", "Source Sans 3"},
    {"Noto Sans Symbols2", "Noto Sans Symbols 2"},
};

// One Bytes a built-in file, shared by its faces and every set, with the
// hash the build read of it; the PDF writer is told what the build read
// too. Both spare a conversion reading megabytes before its first page.
const std::vector<Bytes>& embedded_bytes() {
    // A function-local static is initialised once even under concurrent first calls, so the PDF
    // writer is also told only once.
    static const std::vector<Bytes> all = [] {
        const std::span<const EmbeddedFont> files = embedded_fonts();
        const std::span<const detail::EmbeddedFileFacts> facts = detail::embedded_file_facts();
        std::vector<Bytes> out;
        std::vector<platform_pdf::ProgramFontData> pdf;
        out.reserve(files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            // The file list and the facts are matched by position, so both must keep the same
            // order and length. `adopt` takes over the new object, which refers to the program's
            // own bytes.
            out.emplace_back(morla_utils::Arc<morla_library::foundations::bytes::BytesSource>::adopt(
                new StaticBytes(files[i].data, facts[i].content_hash)));
            pdf.push_back({files[i].data, facts[i].pdf_hash, facts[i].sound_faces});
        }
        platform_pdf::remember_program_font_data(pdf);
        return out;
    }();
    return all;
}

// Built-in faces must go in before the system's: PendingFullSet answers from the built-in set
// alone on the strength of that order.
morla_utils::Arc<FontSet> build(bool system) {
    auto set = morla_utils::make_arc<FontSet>();
    const std::vector<Bytes>& files = embedded_bytes();
    for (const detail::EmbeddedFace& face : detail::embedded_faces()) {
        // The size before the push is the index the new face is about to get, which is what
        // `answer_for` needs.
        const std::size_t index = set->size();
        set->push_static(files[face.file], face.index, detail::embedded_face_info(face));
        for (const AnswersFor& a : kAnswersFor)
            if (a.family == face.family) set->answer_for(index, a.answers_for);
    }
    if (system) {
        for (ScanEntry& entry : scan_system_fonts()) set->push_lazy(std::move(entry));
    }
    return set;
}

}  // namespace

namespace detail {

FontInfo embedded_face_info(const EmbeddedFace& face) {
    using namespace morla_library::text::font;
    FontInfo info;
    info.family = std::string(face.family);
    info.variant = FontVariant{static_cast<FontStyle>(face.style), FontWeight::from_number(face.weight),
                               FontStretch::from_per_mille(face.stretch)};
    info.flags.bits = face.flags;
    for (std::uint32_t i = 0; i < face.axis_count; ++i) {
        // Axis i starts at word 4 * i. The tag is unpacked from its highest byte down, so
        // 0x77676874 becomes "wght"; the other three words are float bit patterns, reinterpreted
        // and not converted.
        const std::uint32_t* a = face.axes + std::size_t(i) * 4;
        info.axes.push_back(FontAxis{{char(a[0] >> 24), char(a[0] >> 16), char(a[0] >> 8), char(a[0])},
                                     std::bit_cast<float>(a[1]),
                                     std::bit_cast<float>(a[2]),
                                     std::bit_cast<float>(a[3])});
    }
    info.coverage = Coverage::from_runs(std::vector<std::uint32_t>(face.runs, face.runs + face.run_count));
    return info;
}

}  // namespace detail

FontSlot::FontSlot(FontData loaded) {
    // Uses up the flag at construction, so that no later `get` can try to load from the empty
    // path.
    std::call_once(once_, [&] { value_ = std::move(loaded); });
    ready_.store(true, std::memory_order_release);
}

FontSlot::FontSlot(std::string path, std::uint32_t index) : path_(std::move(path)), index_(index) {}

FontSlot::FontSlot(Bytes bytes, std::uint32_t index, FontInfo info)
    : index_(index), static_bytes_(std::move(bytes)), static_info_(std::move(info)) {}

const std::optional<FontData>& FontSlot::get() const {
    // Pairs with the release stores: a thread that sees true here also sees the finished `value_`,
    // which no longer changes after that.
    if (ready_.load(std::memory_order_acquire)) return value_;
    std::call_once(once_, [this] {
        // The presence of the info tells a built-in face from a system one. It is moved out and
        // then dropped, which is sound because one caller alone runs this block.
        if (static_info_) {
            value_ = FontData::make(*static_bytes_, index_, std::move(*static_info_));
            static_info_.reset();
        } else {
            // A failed load leaves `value_` empty but still marks the slot ready below, so an
            // unreadable file is tried once and not on each request.
            value_ = load_font(path_, index_);
        }
        ready_.store(true, std::memory_order_release);
    });
    return value_;
}

std::optional<FontData> FontSet::font(std::size_t index) const {
    // An index past the end gives nothing, as does a face that could not be loaded.
    if (index >= slots_.size()) return std::nullopt;
    return slots_[index]->get();
}

void FontSet::push_loaded(FontData data) {
    // The book entry is made before `data` is moved into its slot. Each push adds one entry to the
    // book and one slot, which keeps their indices equal.
    book_.push(data.info());
    slots_.push_back(std::make_unique<FontSlot>(std::move(data)));
}

void FontSet::push_static(Bytes bytes, std::uint32_t index, FontInfo info) {
    // The book is given the info first, because the slot then takes it by move for parsing later.
    book_.push(info);
    slots_.push_back(std::make_unique<FontSlot>(std::move(bytes), index, std::move(info)));
}

void FontSet::answer_for(std::size_t index, std::string_view family) { book_.answer_for(index, family); }

void FontSet::push_lazy(ScanEntry entry) {
    // Only the info goes to the book; the file itself stays unread until the slot's first `get`.
    book_.push(std::move(entry.info));
    slots_.push_back(std::make_unique<FontSlot>(std::move(entry.path), entry.index));
}

morla_utils::Arc<FontSet> load_embedded_fonts() { return build(false); }
morla_utils::Arc<FontSet> load_fonts() { return build(true); }

const morla_utils::Arc<FontSet>& embedded_font_set() {
    static const morla_utils::Arc<FontSet> set = load_embedded_fonts();
    return set;
}

const morla_utils::Arc<FontSet>& full_font_set() {
    // If the build throws, the static stays uninitialised and the next call builds again. Calls
    // made during a build wait for it.
    static const morla_utils::Arc<FontSet> set = load_fonts();
    return set;
}

std::shared_future<void> full_font_set_async() {
    static std::mutex mutex;
    static std::shared_future<void> started;
    // Guards `started`, so that two callers cannot each start a thread.
    const std::lock_guard<std::mutex> lock(mutex);
    if (started.valid()) return started;
    try {
        // The async policy demands a thread of its own; without it the work could be deferred
        // until someone waits. Exceptions are swallowed inside, so the future only signals the end
        // and says nothing of success.
        started = std::async(std::launch::async, [] {
                      try {
                          (void)full_font_set();
                      } catch (...) {
                          // Left to the caller's own full_font_set(), which tries again.
                      }
                  }).share();
    } catch (const std::system_error&) {
        // No thread to be had: the caller builds the set itself.
        std::promise<void> now;
        // Hands back a future that is ready at once. `started` stays invalid, so a later call
        // tries for a thread again.
        now.set_value();
        return now.get_future().share();
    }
    return started;
}

const FontSet* PendingFullSet::set() const noexcept {
    // Needs a valid future. After the wait, `full_font_set` returns the finished set, or builds it
    // on this thread if the background build failed or never started.
    building_.wait();
    try {
        return full_font_set().get();
    } catch (...) {
        // This function is noexcept, so an exception leaving it would end the process; callers get
        // null instead.
        return nullptr;
    }
}

const FontBook& PendingFullSet::book() const noexcept {
    // Static because `book` returns a reference, which must outlive the call when there is no set.
    static const FontBook kEmpty;
    const FontSet* full = set();
    return full ? full->book() : kEmpty;
}

std::optional<FontData> PendingFullSet::font(std::size_t index) const {
    const FontSet* full = set();
    return full ? full->font(index) : std::nullopt;
}

bool PendingFullSet::knows_family(std::string_view family) const {
    // A hit avoids waiting for the system scan. A miss proves nothing yet, as a system face may
    // have the family, so the full book decides.
    if (embedded_font_set()->book().knows_family(family)) return true;
    return book().knows_family(family);
}

}  // namespace morla_kit::fonts
