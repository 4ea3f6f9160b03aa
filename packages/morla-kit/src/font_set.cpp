// Font slots and the font sets built from the embedded fonts and the system.
#include "morla_kit/fonts.hpp"
#include "morla_library/text/font/face.hpp"

namespace morla_kit::fonts {

namespace {

using morla_library::foundations::bytes::Bytes;
using morla_library::foundations::bytes::StaticBytes;

// The families built-in faces answer for besides their own: the default
// families they stand in for, and the names users write for faces that
// call themselves otherwise.
struct AnswersFor {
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

morla_utils::Arc<FontSet> build(bool system) {
    auto set = morla_utils::make_arc<FontSet>();
    for (const EmbeddedFont& file : embedded_fonts()) {
        const Bytes bytes(morla_utils::Arc<morla_library::foundations::bytes::BytesSource>::adopt(new StaticBytes(file.data)));
        const std::uint32_t count = morla_library::text::font::font_face_count(file.data);
        for (std::uint32_t i = 0; i < count; ++i) {
            auto data = FontData::make(bytes, i);
            if (!data) continue;
            const std::size_t index = set->size();
            const std::string family = data->info().family;
            set->push_loaded(std::move(*data));
            for (const AnswersFor& a : kAnswersFor)
                if (a.family == family) set->answer_for(index, a.answers_for);
        }
    }
    if (system) {
        for (ScanEntry& entry : scan_system_fonts()) set->push_lazy(std::move(entry));
    }
    return set;
}

}  // namespace

FontSlot::FontSlot(FontData loaded) {
    std::call_once(once_, [&] { value_ = std::move(loaded); });
}

FontSlot::FontSlot(std::filesystem::path path, std::uint32_t index) : path_(std::move(path)), index_(index) {}

const std::optional<FontData>& FontSlot::get() const {
    std::call_once(once_, [this] { value_ = load_font(path_, index_); });
    return value_;
}

std::optional<FontData> FontSet::font(std::size_t index) const {
    if (index >= slots_.size()) return std::nullopt;
    return slots_[index]->get();
}

void FontSet::push_loaded(FontData data) {
    book_.push(data.info());
    slots_.push_back(std::make_unique<FontSlot>(std::move(data)));
}

void FontSet::answer_for(std::size_t index, std::string_view family) { book_.answer_for(index, family); }

void FontSet::push_lazy(ScanEntry entry) {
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
    static const morla_utils::Arc<FontSet> set = load_fonts();
    return set;
}

}  // namespace morla_kit::fonts
