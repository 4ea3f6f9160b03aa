#pragma once
// What the whole-compile tests share: the test world and a compile of one
// source text.
#include <string>

#include <gtest/gtest.h>

#include "font_world.hpp"
#include "morla/document.hpp"
#include "morla_layout/pages/document.hpp"

namespace compile_test {

namespace lib = morla_library;
namespace diag = lib::diag;

using morla_test::FontWorld;

struct Compiled {
    morla_utils::Result<morla_layout::pages::PagedDocument, diag::DiagnosticList> doc;
    diag::DiagnosticList warnings;
};

inline Compiled compile_source(const std::string& text) {
    const FontWorld world;
    const morla_syntax::Source source = morla_test::main_source(text);
    diag::Sink sink;
    auto doc = morla::compile_document(world, source, sink);
    return Compiled{std::move(doc), diag::sink_into_warnings(std::move(sink))};
}

}  // namespace compile_test
