// Equations as MathML: any text, made valid UTF-8, is set as the body of an
// inline and of a block equation, realised for the HTML target and dumped,
// with a step limit and an allocation budget. It must end with a tree or
// errors: a crash, a broken invariant or an "internal error" is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "morla/html_document.hpp"
#include "morla_eval/vm.hpp"
#include "morla_library/diag.hpp"
#include "morla_library/foundations/value.hpp"
#include "morla_library/world.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/stack.hpp"
#include "platform_memo/memo.hpp"

namespace {

namespace lib = morla_library;

constexpr std::uint64_t kSteps = 50'000;

class NoFiles final : public lib::world::World {
public:
    morla_utils::Result<morla_syntax::Source, lib::world::FileError> source(
        morla_syntax::path::PathId) const override {
        return morla_utils::err(lib::world::FileError{lib::world::FileError::Kind::NotSource, {}});
    }
    morla_utils::Result<lib::foundations::bytes::Bytes, lib::world::FileError> file(
        morla_syntax::path::PathId) const override {
        return morla_utils::err(lib::world::FileError{lib::world::FileError::Kind::NotFound, {}});
    }
    std::optional<lib::foundations::Datetime> today(
        std::optional<lib::foundations::Duration>) const override {
        return std::nullopt;
    }
};

void fault(const std::string& what) {
    std::fprintf(stderr, "mathml: %s\n", what.c_str());
    std::abort();
}

void check(const lib::diag::DiagnosticList& list) {
    for (const lib::diag::Diagnostic& d : list)
        if (d.message.to_string().starts_with("internal error")) fault(d.message.to_string());
}

void realize(const std::string& text) {
    const NoFiles world;
    auto id = morla_syntax::path::path_id_intern(morla_syntax::path::RootedPath{
        morla_syntax::path::PathRoot::project(), morla_syntax::path::vpath_new("/main.mrl").value()});
    const morla_syntax::Source source =
        morla_syntax::source::source_new(id.value(), "$" + text + "$\n\n$ " + text + " $");
    lib::diag::Sink sink;
    const morla_eval::vm::StepLimit limit(kSteps);
    auto shown = morla::html_document_debug(world, source, sink);
    check(lib::diag::sink_into_warnings(std::move(sink)));
    if (shown.is_err()) check(shown.error());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool set_up = [] {
        fuzz_budget::g_budget = std::size_t(1) << 30;
        return true;
    }();
    (void)set_up;
    const std::string text =
        fuzz_support::valid_text(std::string_view(reinterpret_cast<const char*>(data), size));
    morla_utils::run_with_main_stack([&] {
        try {
            realize(text);
        } catch (const std::bad_alloc&) {
        } catch (const morla_library::foundations::ValueLimitError&) {
        } catch (const morla_utils::InternalError& e) {
            fault("internal error: " + e.message());
        }
    });
    platform_memo::evict(0);
    return 0;
}
