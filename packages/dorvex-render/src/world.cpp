// The conversion world.
#include "dorvex_render/world.hpp"

#include <chrono>
#include <string>

#include "morla_syntax/package.hpp"
#include "morla_syntax/stored_tree.hpp"
#include "morla_utils/panic.hpp"

namespace dorvex_render::world {

namespace path = morla_syntax::path;
using morla_library::foundations::bytes::BytesSource;
using morla_library::foundations::bytes::StaticBytes;
using morla_utils::CompactStr;
using morla_utils::err;

namespace {

// A source's text as bytes: the bytes keep the source alive.
class SourceBytes final : public BytesSource {
public:
    explicit SourceBytes(morla_syntax::Source source) noexcept : source_(std::move(source)) {}
    std::span<const std::uint8_t> as_slice() const noexcept override {
        const std::string_view text = morla_syntax::source::source_text(source_);
        return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
    }
    morla_utils::Hash128 type_id() const noexcept override {
        // The id is hashed once from a fixed string and shared by all instances, so it marks the
        // class and not the text that an instance holds.
        static const morla_utils::Hash128 id = morla_utils::hash128_with(
            [](morla_utils::Hasher& h) { h.write_str("dorvex_render::world::SourceBytes"); });
        return id;
    }

private:
    morla_syntax::Source source_;
};

Bytes static_bytes(std::string_view text) {
    return Bytes(morla_utils::Arc<BytesSource>::adopt(
        new StaticBytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()})));
}

// The built-in files other than templates, by id.
struct DataFile {
    PathId id;
    Bytes bytes;
};

// The two lists are kept apart because a template must answer both source() and file(), while a
// data file has only bytes.
struct Builtins {
    std::vector<Template> templates;
    std::vector<DataFile> data;
};

// A template's source from the tree the build stored, read back over its
// text; parsed here where there is none (or it does not fit the text).
morla_syntax::Source template_source(PathId id, const BuiltinFile& f) {
    // One Lines object serves both outcomes: decode reads its text, and it is moved away only once
    // decode has succeeded. After a failed decode it is still whole for the parse at the end.
    auto lines = morla_utils::make_arc<morla_syntax::Lines>(std::string(f.text));
    for (const StoredTemplateTree& t : stored_template_trees()) {
        if (t.path != f.path) continue;
        if (auto root = morla_syntax::stored_tree::decode(t.tree, lines->text()))
            return morla_syntax::source::source_of_tree(id, std::move(lines), std::move(*root));
        // The first entry with this path ends the search, whether or not its tree could be
        // decoded.
        break;
    }
    return morla_syntax::source::source_of_lines(id, std::move(lines));
}

const Builtins& builtins() {
    // Built on the first call and not changed afterwards. C++ runs the initialiser of a local
    // static once even when threads race to it, and since the vectors no longer grow, pointers and
    // spans into them stay valid.
    static const Builtins b = [] {
        Builtins out;
        for (const BuiltinFile& f : builtin_files()) {
            const PathId id = virtual_path(f.path);
            if (f.path.ends_with(".mrl")) {
                morla_syntax::Source source = template_source(id, f);
                // The bytes take their own copy of source here, because the next line moves source
                // into the template.
                Bytes bytes(morla_utils::make_arc<SourceBytes>(source));
                out.templates.push_back({id, std::move(source), std::move(bytes)});
            } else {
                out.data.push_back({id, static_bytes(f.text)});
            }
        }
        return out;
    }();
    return b;
}

// A hit points into the static table, so it outlives any one world. Null means that the id belongs
// to no template.
const Template* find_template(PathId id) {
    for (const Template& t : builtins().templates)
        if (t.id == id) return &t;
    return nullptr;
}

// 1900 divides by 100 but not by 400, so it is no leap year, while 2000 and 2024 are.
bool leap(std::int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month's range is checked first because the month indexes kDays. For 29 February 2023 last is
// 28 and the date fails; for 2024 last is 29 and it passes.
bool real_date(const FixedDate& d) {
    if (d.month < 1 || d.month > 12 || d.year < -9999 || d.year > 9999 || d.day < 1) return false;
    static constexpr std::uint8_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const unsigned last = d.month == 2 && leap(d.year) ? 29 : kDays[d.month - 1];
    return d.day <= last;
}

}  // namespace

std::span<const Template> templates() { return builtins().templates; }

// Puts the path under the project root and interns it, so that lookups can compare ids instead of
// text. Either failure panics, so pass only paths known to be well formed, such as "/main.mrl".
PathId virtual_path(std::string_view text) {
    auto vpath = path::vpath_new(text);
    if (vpath.is_err()) morla_utils::panic("static paths are valid");
    auto id = path::path_id_intern(path::RootedPath{path::PathRoot::project(), std::move(vpath).value()});
    if (id.is_err()) morla_utils::panic("static paths are valid");
    return id.value();
}

// The root decides the kind: one with a package gives Package and names the spec, any other gives
// NotFound with the path, its leading slash dropped.
FileError not_found(PathId id) {
    const path::RootedPath& rooted = path::path_id_resolve(id);
    if (rooted.root.package) {
        return FileError{
            FileError::Kind::Package,
            CompactStr("package not found (searched for " +
                       std::string(morla_syntax::package::package_spec_display(*rooted.root.package).view()) +
                       ")")};
    }
    if (!rooted.path.view().starts_with('/')) morla_utils::panic("path to start with slash");
    return FileError{FileError::Kind::NotFound, CompactStr(path::vpath_without_slash(rooted.path))};
}

// The clock is fixed only if a date is given and passes real_date and both conversions. Otherwise
// the system clock is used and no error is reported, so a date of 30 February falls back to the
// current time.
morla_kit::Now clock_for(const std::optional<FixedDate>& date) {
    if (date && real_date(*date)) {
        const auto midnight =
            morla_library::foundations::Datetime::from_ymd(date->year, date->month, date->day);
        if (midnight) {
            auto instant = morla_kit::fixed_now_from_datetime(*midnight);
            if (instant.is_ok()) return morla_kit::Now::fixed(instant.value());
        }
    }
    return morla_kit::Now::system();
}

// The fonts must not be null here: pending_ is not set by this constructor, and fonts() and
// font_set() turn to it when fonts_ is empty.
RenderWorld::RenderWorld(std::string_view text, std::vector<InputFile> inputs, const RenderSettings& settings,
                         morla_utils::Arc<morla_kit::fonts::FontSet> fonts)
    : inputs_(std::move(inputs)),
      main_(morla_syntax::source::source_new(virtual_path("/main.mrl"), std::string(text))),
      main_bytes_(morla_utils::make_arc<SourceBytes>(main_)),
      fonts_(std::move(fonts)),
      clock_(clock_for(settings.fixed_date)) {}

// Members are initialised in the order of their declaration, so main_ must be declared before
// main_bytes_, and building_ before pending_, which reads it.
RenderWorld::RenderWorld(std::string_view text, std::vector<InputFile> inputs, const RenderSettings& settings,
                         std::shared_future<void> building)
    : inputs_(std::move(inputs)),
      main_(morla_syntax::source::source_new(virtual_path("/main.mrl"), std::string(text))),
      main_bytes_(morla_utils::make_arc<SourceBytes>(main_)),
      building_(std::move(building)),
      pending_(std::in_place, building_),
      clock_(clock_for(settings.fixed_date)) {}

// The build reads nothing of the world, but it must not outlive the
// conversion that started it (nor run on past the program's end).
RenderWorld::~RenderWorld() {
    // Only the constructor that takes a future sets building_, and waiting on an invalid future is
    // undefined. Unlike get(), wait() does not rethrow what the build threw, which matters in a
    // destructor.
    if (building_.valid()) building_.wait();
}

// Where the build ran out of memory twice, the pending set's book is empty:
// text fails to lay out, rather than the program ending.
const morla_library::text::font::FontProvider* RenderWorld::fonts() const noexcept {
    if (fonts_) return fonts_.get();
    return &*pending_;
}

// A reference must be returned even when the pending set has nothing to give, so a static empty
// set stands in for null.
const morla_kit::fonts::FontSet& RenderWorld::font_set() const noexcept {
    static const morla_kit::fonts::FontSet none;
    const morla_kit::fonts::FontSet* set = fonts_ ? fonts_.get() : pending_->set();
    return set ? *set : none;
}

// An input file is known but is not offered as source, whatever its name, hence NotSource and not
// the error of not_found. The order matters: a template with the same id hides an input.
morla_utils::Result<morla_syntax::Source, FileError> RenderWorld::source(PathId id) const {
    if (id == main()) return main_;
    if (const Template* t = find_template(id)) return t->source;
    for (const InputFile& f : inputs_)
        if (f.id == id) return err(FileError{FileError::Kind::NotSource, {}});
    return err(not_found(id));
}

// The first match wins: the main text, then templates, built-in data and last the inputs, so an
// input cannot replace a built-in file of the same id.
morla_utils::Result<Bytes, FileError> RenderWorld::file(PathId id) const {
    if (id == main()) return main_bytes_;
    if (const Template* t = find_template(id)) return t->bytes;
    for (const DataFile& f : builtins().data)
        if (f.id == id) return f.bytes;
    for (const InputFile& f : inputs_)
        if (f.id == id) return f.bytes;
    return err(not_found(id));
}

std::optional<morla_library::foundations::Datetime> RenderWorld::today(
    std::optional<morla_library::foundations::Duration> offset) const {
    return morla_kit::today_from_now(clock_, offset);
}

}  // namespace dorvex_render::world
