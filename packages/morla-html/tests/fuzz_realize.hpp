#pragma once
// The body of the fuzz targets that realise a document for the HTML target:
// the input, made valid UTF-8, becomes a source through `compose`, is
// evaluated and realised and dumped under a step limit and the allocation
// budget. It must end with a tree or errors: a crash, a broken invariant or
// an "internal error" is a fault.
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
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/stack.hpp"
#include "no_files_world.hpp"
#include "platform_memo/memo.hpp"

namespace morla_html_test {

[[noreturn]] inline void fuzz_fault(const char* target, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", target, what.c_str());
    std::abort();
}

inline void fuzz_check(const char* target, const morla_library::diag::DiagnosticList& list) {
    for (const morla_library::diag::Diagnostic& d : list)
        if (d.message.to_string().starts_with("internal error")) fuzz_fault(target, d.message.to_string());
}

inline void fuzz_realize_html(const char* target, const std::uint8_t* data, std::size_t size,
                              std::string (*compose)(const std::string&)) {
    namespace lib = morla_library;
    static const bool set_up = [] {
        fuzz_budget::g_budget = std::size_t(1) << 30;
        return true;
    }();
    (void)set_up;
    const std::string text =
        compose(fuzz_support::valid_text(std::string_view(reinterpret_cast<const char*>(data), size)));
    morla_utils::run_with_main_stack([&] {
        try {
            const test_world::NoFiles world;
            auto id = morla_syntax::path::path_id_intern(morla_syntax::path::RootedPath{
                morla_syntax::path::PathRoot::project(), morla_syntax::path::vpath_new("/main.mrl").value()});
            const morla_syntax::Source source = morla_syntax::source::source_new(id.value(), text);
            lib::diag::Sink sink;
            const morla_eval::vm::StepLimit limit(50'000);
            auto shown = morla::html_document_debug(world, source, sink);
            fuzz_check(target, lib::diag::sink_into_warnings(std::move(sink)));
            if (shown.is_err()) fuzz_check(target, shown.error());
        } catch (const std::bad_alloc&) {
        } catch (const lib::foundations::ValueLimitError&) {
        } catch (const morla_utils::InternalError& e) {
            fuzz_fault(target, "internal error: " + e.message());
        }
    });
    platform_memo::evict(0);
}

}  // namespace morla_html_test
