// mrl-memo-keys FILE [OUT.pdf]
//
// Compiles FILE (and exports it, when OUT is given) on one thread and prints
// the digest of every memo cache's keys. Run in separate processes, the same
// file must give the same lines: a key that takes in an address differs
// between runs. One thread, so that which keys get made does not depend on
// how work was shared out.
#include <iostream>
#include <optional>
#include <string_view>

#include "morla/document.hpp"
#include "morla_layout/parallel.hpp"
#include "morla_pdf/export.hpp"
#include "mrl_tools/diagnostics.hpp"
#include "mrl_tools/file_world.hpp"
#include "mrl_tools/main_file.hpp"
#include "platform_memo/memo.hpp"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: mrl-memo-keys FILE [OUT.pdf]\n";
        return 2;
    }
    morla_layout::set_layout_threads(1);
    const std::optional<mrl_tools::MainFile> opened = mrl_tools::open_main_file(argv[1]);
    if (!opened) return 1;
    morla_library::diag::Sink sink;
    auto document = morla::compile_document(*opened->world, opened->source, sink);
    if (document.is_err()) {
        for (const auto& d : document.error()) mrl_tools::print_diagnostic(*opened->world, d);
        return 1;
    }
    if (argc == 3 && morla_pdf::write_pdf_file(document.value(), argv[2], morla_pdf::PdfOptions()).is_err())
        return 1;
    std::cout << platform_memo::key_digest();
    return 0;
}
