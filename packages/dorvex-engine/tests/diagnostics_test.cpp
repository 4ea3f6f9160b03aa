/*
 * Checks the text block that diagnostics_text builds from a set of facts, an optional crash
 * record, an optional home folder and a language. The table cases start from good() or
 * good_crash(), change a field or the whole record, and read one value back through line(). A
 * value that does not fit its allowed shape is replaced by a marker while the rest of the block
 * stays, and a missing value reads as unknown or none. The home folder is replaced by a tilde
 * after those checks.
 */
#include "dorvex_engine/diagnostics.hpp"

#include <string>

#include <gtest/gtest.h>

namespace dorvex_engine {
namespace {

using dorvex_core::i18n::Lang;

DiagnosticsFacts good() {
    // The values fill the fields by position, so they depend on the order in which
    // DiagnosticsFacts declares them. The "none" after the kinds is right_click, which prints as
    // "not available".
    return {"Dorvex", "1.8.3",         "linux", "Debian 12", "x86_64", {"markdown", "html"},
            "none",   "131.0.2903.86", "en-US"};
}

crash::CrashRecord good_crash() {
    // Every field here passes its check, so a marker in a test's output comes from the one change
    // that test made.
    return {"1.8.3", "2025-03-01T09:30:12Z", "engine/src/crash.cpp:150:25", "main"};
}

// The value of the line that starts with the label.
std::string line(const std::string& block, const std::string& label) {
    // The newline in front ties the match to the start of a line, so a label inside a value is not
    // found. The title has no newline before it and cannot be found either.
    const std::size_t at = block.find("\n" + label + ": ");
    if (at == std::string::npos) return "<no line>";
    // The 3 stands for the newline, the colon and the space: for "OS" found at p the value starts
    // at p + 5. An empty value gives "", which stays apart from "<no line>".
    const std::size_t from = at + label.size() + 3;
    return block.substr(from, block.find('\n', from) - from);
}

TEST(Diagnostics, AWholeBlockInEnglish) {
    // The whole text is compared, so the order of the lines, the separators and the final newline
    // are fixed here, and the other cases need to look at single lines only.
    EXPECT_EQ(
        diagnostics_text(good(), good_crash(), std::nullopt, Lang::En),
        "Dorvex diagnostics\n"
        "Product: Dorvex\n"
        "Version: 1.8.3\n"
        "OS: linux Debian 12\n"
        "Architecture: x86_64\n"
        "WebView: 131.0.2903.86\n"
        "Locale: en-US\n"
        "Enabled kinds: markdown, html\n"
        "Right-click: not available\n"
        "Last crash: engine/src/crash.cpp:150:25 on thread main, 2025-03-01T09:30:12Z (version 1.8.3)\n");
}

TEST(Diagnostics, FactsFromTheSystemsSeam) {
    SystemFacts system;
    system.os = "linux";
    system.os_version = "6.1.0-18-amd64";
    system.arch = "x86_64";
    system.locale = "es-MX";
    system.home = "/home/ana";
    // SystemFacts is given no web view version here, which is why that line reads "unknown". The
    // home folder is not part of the facts; it is passed to diagnostics_text on its own.
    const DiagnosticsFacts facts = diagnostics_facts(system);
    EXPECT_EQ(diagnostics_text(facts, std::nullopt, system.home, Lang::En),
              "Dorvex diagnostics\n"
              "Product: Dorvex\n"
              "Version: 1.8.3\n"
              "OS: linux 6.1.0-18-amd64\n"
              "Architecture: x86_64\n"
              "WebView: unknown\n"
              "Locale: es-MX\n"
              "Enabled kinds: markdown, text, code, table, image, pdf, lyrics, notebook, ebook\n"
              "Right-click: not available\n"
              "Last crash: none\n");
    // A locale the system could not tell reads "unknown", while one it told in a bad shape is
    // withheld; the two must not be mixed up.
    system.locale.reset();
    EXPECT_EQ(line(diagnostics_text(diagnostics_facts(system), std::nullopt, std::nullopt, Lang::En), "Locale"),
              "unknown");
}

TEST(Diagnostics, OnlyAllowListedShapesGetThrough) {
    // The lambdas capture nothing, so they convert to plain function pointers. The checks are
    // sensitive to case: "linux" and "macos" pass, "Linux" does not. OS name and version are
    // checked apart, so one can be withheld while the other shows.
    const struct {
        void (*change)(DiagnosticsFacts&);
        const char* label;
        const char* shown;
    } cases[] = {
        {[](DiagnosticsFacts& f) { f.product = "dorvex"; }, "Product", "(withheld)"},
        {[](DiagnosticsFacts& f) { f.version = "1.8.3 /home/ana"; }, "Version", "(withheld)"},
        {[](DiagnosticsFacts& f) { f.os = "Linux"; }, "OS", "(withheld) Debian 12"},
        {[](DiagnosticsFacts& f) { f.os = "macos"; }, "OS", "macos Debian 12"},
        {[](DiagnosticsFacts& f) { f.os_version = std::string(41, 'a'); }, "OS", "linux (withheld)"},
        {[](DiagnosticsFacts& f) { f.os_version = "12/home"; }, "OS", "linux (withheld)"},
        {[](DiagnosticsFacts& f) { f.arch = "X86_64"; }, "Architecture", "(withheld)"},
        {[](DiagnosticsFacts& f) { f.arch = "aarch64"; }, "Architecture", "aarch64"},
        {[](DiagnosticsFacts& f) {
             // Kinds are checked one by one, so the unknown name in the middle is replaced and its
             // neighbours survive in their order.
             f.kinds = {"markdown", "mark-down", "csv"};
         },
         "Enabled kinds", "markdown, (withheld), csv"},
        {[](DiagnosticsFacts& f) { f.kinds = {}; }, "Enabled kinds", ""},
        {[](DiagnosticsFacts& f) { f.webview = "131.0 beta"; }, "WebView", "(withheld)"},
        {[](DiagnosticsFacts& f) { f.webview.reset(); }, "WebView", "unknown"},
        {[](DiagnosticsFacts& f) { f.locale = "en_US.UTF-8"; }, "Locale", "(withheld)"},
        {[](DiagnosticsFacts& f) { f.locale = "caf\xC3\xA9"; }, "Locale", "(withheld)"},
        {[](DiagnosticsFacts& f) { f.right_click = "on (Registry)"; }, "Right-click", "on (Registry)"},
        {[](DiagnosticsFacts& f) { f.right_click = "ask"; }, "Right-click", "not asked yet"},
        {[](DiagnosticsFacts& f) { f.right_click = "on(Registry)"; }, "Right-click", "(withheld)"},
        {[](DiagnosticsFacts& f) { f.right_click = "on (registry)"; }, "Right-click", "(withheld)"},
        {[](DiagnosticsFacts& f) { f.right_click = "on "; }, "Right-click", "(withheld)"},
        {[](DiagnosticsFacts& f) { f.right_click = ""; }, "Right-click", "(withheld)"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so that no change carries over into the next.
        DiagnosticsFacts f = good();
        c.change(f);
        EXPECT_EQ(line(diagnostics_text(f, std::nullopt, std::nullopt, Lang::En), c.label), c.shown)
            << c.label;
    }
}

TEST(Diagnostics, CrashRecordFieldsAreCheckedOneByOne) {
    // A location is withheld for a line number of seven digits, a ".." part, a leading slash, a
    // drive letter, a plus sign, the .rs ending or a missing column. In each case the other fields
    // still print, and an empty record gives four markers.
    const struct {
        void (*change)(crash::CrashRecord&);
        const char* shown;
    } cases[] = {
        {[](crash::CrashRecord& r) { r.time = "2025-03-01T09:30:12"; },
         "engine/src/crash.cpp:150:25 on thread main, (withheld) (version 1.8.3)"},
        {[](crash::CrashRecord& r) { r.location = "engine/src/crash.cpp:1500000:25"; },
         "(withheld) on thread main, 2025-03-01T09:30:12Z (version 1.8.3)"},
        {[](crash::CrashRecord& r) { r.location = "engine/../crash.cpp:1:2"; },
         "(withheld) on thread main, 2025-03-01T09:30:12Z (version 1.8.3)"},
        {[](crash::CrashRecord& r) { r.location = "/home/ana/crash.cpp:1:2"; },
         "(withheld) on thread main, 2025-03-01T09:30:12Z (version 1.8.3)"},
        {[](crash::CrashRecord& r) { r.location = "C:/src/crash.cpp:1:2"; },
         "(withheld) on thread main, 2025-03-01T09:30:12Z (version 1.8.3)"},
        {[](crash::CrashRecord& r) { r.location = "pkg+1/crash.cpp:1:2"; },
         "(withheld) on thread main, 2025-03-01T09:30:12Z (version 1.8.3)"},
        {[](crash::CrashRecord& r) { r.location = "src/crash.rs:1:2"; },
         "(withheld) on thread main, 2025-03-01T09:30:12Z (version 1.8.3)"},
        {[](crash::CrashRecord& r) { r.location = "src/crash.cpp:12"; },
         "(withheld) on thread main, 2025-03-01T09:30:12Z (version 1.8.3)"},
        {[](crash::CrashRecord& r) { r.thread = "dorvex-render-1"; },
         "engine/src/crash.cpp:150:25 on thread dorvex-render-1, 2025-03-01T09:30:12Z (version 1.8.3)"},
        {[](crash::CrashRecord& r) { r = {}; },
         "(withheld) on thread (withheld), (withheld) (version (withheld))"},
    };
    for (const auto& c : cases) {
        crash::CrashRecord r = good_crash();
        c.change(r);
        EXPECT_EQ(line(diagnostics_text(good(), r, std::nullopt, Lang::En), "Last crash"), c.shown);
    }
    // No record at all reads "none", unlike the empty record above, which still reports a crash.
    EXPECT_EQ(line(diagnostics_text(good(), std::nullopt, std::nullopt, Lang::En), "Last crash"), "none");
}

TEST(Diagnostics, TheProfileFolderBecomesATilde) {
    DiagnosticsFacts f = good();
    f.os_version = "C:\\Users\\someone";  // withheld by its check already; the guard is for what slips by
    crash::CrashRecord r = good_crash();
    r.thread = "x";
    std::string block = diagnostics_text(f, r, std::filesystem::path("C:\\Users\\someone"), Lang::En);
    EXPECT_EQ(block.find("someone"), std::string::npos);

    // What a check would let by: a folder whose text is an allowed value.
    f = good();
    // The architecture passes its check and is then replaced because it equals the folder's text.
    // In the other order the tilde itself would have to pass the check.
    EXPECT_EQ(
        line(diagnostics_text(f, std::nullopt, std::filesystem::path("x86_64"), Lang::En), "Architecture"),
        "~");
    // The folder is compared as it stands: with its backslash dropped, x8\6 would be x86, the
    // start of x86_64, yet the value is left whole.
    EXPECT_EQ(
        line(diagnostics_text(f, std::nullopt, std::filesystem::path("x8\\6"), Lang::En), "Architecture"),
        "x86_64");
    // "en" begins "en-US", but the result is not "~-US": a short folder text must not eat part of
    // a longer value.
    EXPECT_EQ(line(diagnostics_text(f, std::nullopt, std::filesystem::path("en"), Lang::En), "Locale"),
              "en-US");
}

TEST(Diagnostics, Spanish) {
    DiagnosticsFacts f = good();
    f.product = "Other";
    f.webview.reset();
    const std::string block = diagnostics_text(f, std::nullopt, std::nullopt, Lang::Es);
    // The title does not come from the product field: "Other" is withheld on its own line while
    // the title still says Dorvex. The labels are translated too, so line() needs the Spanish
    // ones.
    EXPECT_TRUE(block.starts_with("Diagn\xC3\xB3stico de Dorvex\n"));
    EXPECT_EQ(line(block, "Producto"), "(omitido)");
    EXPECT_EQ(line(block, "WebView"), "desconocido");
    EXPECT_EQ(line(block, "Clic derecho"), "no disponible");
}

}  // namespace
}  // namespace dorvex_engine
