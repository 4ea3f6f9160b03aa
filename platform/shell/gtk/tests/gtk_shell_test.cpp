// The GTK shell under a virtual display: the stub page through the bridge,
// events, the policy, schemes, closes and threads. Each case runs in its own
// process (CTest names them desktop.*), with a watchdog that ends a stuck run.
#include "platform_shell_gtk/gtk_shell.hpp"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <variant>

#include <cairo.h>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <link.h>
#include <nlohmann/json.hpp>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include "platform_shell_page/page_files.hpp"

namespace {

using namespace platform_shell;
using platform_shell_gtk::GtkShell;
using Json = nlohmann::json;

// An exit code that is not the 0 the cases expect, so a stuck run also fails the check on the code
// that run() returned.
constexpr int kStuck = 99;

// Gives null when the shell can't be made, with the reason recorded as a failure. ASSERT can't be
// used here because the function returns a value, so each caller checks the pointer with
// ASSERT_TRUE before using it.
std::unique_ptr<GtkShell> make_shell() {
    auto made = GtkShell::create();
    if (made.is_err()) ADD_FAILURE() << made.error().message;
    return made.is_ok() ? std::move(made).value() : nullptr;
}

// Runs the shell with `setup`, ended with kStuck after 20 s.
int run(GtkShell& shell, std::function<void()> setup, RunEventHandler on_run = {}) {
    // The 20 s count from here, before the loop starts, so they include making the windows and
    // loading the page. The callback gets a plain pointer to the shell, which must still exist
    // when the timer fires.
    g_timeout_add_seconds(
        20,
        [](gpointer s) {
            ADD_FAILURE() << "the run got stuck";
            static_cast<GtkShell*>(s)->exit(kStuck);
            return G_SOURCE_REMOVE;
        },
        &shell);
    // An ASSERT that fails in `setup` returns from `setup` alone. The wrapper still answers ok, so
    // the loop starts anyway, and the run then lasts until something calls exit or the watchdog
    // does.
    return shell.run(
        [setup = std::move(setup)]() -> morla_utils::Result<void, std::string> {
            setup();
            return morla_utils::ok;
        },
        std::move(on_run));
}

// The window most cases open. Cases that need a second window copy it and change the label, since
// windows are addressed by label. The geometry case relies on the width of 480 being below the 600
// it later asks for.
WindowDescription home() {
    WindowDescription d;
    d.label = "home";
    d.title = "Dorvex";
    d.width = 480;
    d.height = 320;
    return d;
}

// Runs `script` in the page of `label` (main thread), ignoring its value.
void eval(GtkShell& shell, const std::string& label, std::string script) {
    // The added `null` becomes the script's value, so a promise or an object left by the last
    // expression needn't be turned into JSON. The newline before it keeps it out of a line comment
    // that ends the script.
    shell.evaluate(label, std::move(script) + ";\nnull", [](ShellResult<std::string> r) {
        if (r.is_err()) ADD_FAILURE() << r.error().message;
    });
}

// Channels from 0 to 255, kept as int so that EXPECT_NEAR compares plain numbers.
struct Pixel {
    int r, g, b;
};

// The pixel near the bottom right corner (page background) of a PNG.
Pixel corner_pixel(const std::vector<std::uint8_t>& png) {
    // The read position in the PNG bytes. Cairo asks for the data in pieces, so the position has
    // to last from one callback to the next.
    struct Reader {
        const std::vector<std::uint8_t>* bytes;
        std::size_t at = 0;
    } reader{&png};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
            auto* r = static_cast<Reader*>(closure);
            // Reading exactly to the end is allowed: with 100 bytes and `at` 92, a request for 8
            // gives 100 > 100, which is false, and is served, while one for 9 is an error.
            if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
            std::copy_n(r->bytes->data() + r->at, length, data);
            r->at += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &reader);
    // Cairo requires a flush before the pixel memory is read directly.
    cairo_surface_flush(s);
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    // Five pixels in from the right and bottom edges. In a 480 by 320 image that is row 315 and
    // column 475, so byte 1900 of that row. Rows are stepped by the stride, since cairo may pad
    // them beyond four bytes a pixel.
    const unsigned char* p =
        cairo_image_surface_get_data(s) + (h - 5) * cairo_image_surface_get_stride(s) + (w - 5) * 4;
    // The bytes in memory run blue, green, red, alpha. The light background is stored as f7 fd ff
    // ff, so p[2], p[1], p[0] give ff, fd, f7. The alpha byte is left out.
    Pixel px{p[2], p[1], p[0]};  // ARGB32, little-endian
    cairo_surface_destroy(s);
    return px;
}

// Keeps the picture for a person to look at; no case reads it back. An earlier file of the same
// name is overwritten, and binary mode keeps the bytes as they are.
void save_shot(const std::string& name, const std::vector<std::uint8_t>& png) {
    std::filesystem::create_directories(DORVEX_SHOTS);
    std::ofstream(std::string(DORVEX_SHOTS) + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// Polls `script` in the page until it answers `want` (JSON text), then calls `then`.
void when_page_says(GtkShell& shell, std::string label, std::string script, std::string want,
                    std::function<void()> then) {
    // What one poll needs between ticks. `then` doubles as the state: while it is set, the poll is
    // still waiting for the answer.
    struct Poll {
        GtkShell* shell;
        std::string label, script, want;
        std::function<void()> then;
    };
    // On the heap because the timer and the answers still on their way all hold this pointer after
    // the function has returned. An answer can arrive after the timer's last tick and still reads
    // it.
    auto* poll = new Poll{&shell, std::move(label), std::move(script), std::move(want), std::move(then)};
    g_timeout_add(
        20,
        [](gpointer data) {
            auto* p = static_cast<Poll*>(data);
            p->shell->evaluate(p->label, p->script, [p](ShellResult<std::string> r) {
                // A failed evaluation counts as not yet, so polling can begin while the page is
                // still loading. The comparison is on JSON text: a page string Dark has to be
                // asked for with its quotes.
                if (r.is_ok() && *r == p->want && p->then) {
                    // Evaluations overlap when an answer takes longer than a tick. `then` is taken
                    // out and cleared before it runs, so a second matching answer finds it empty
                    // and the continuation runs once.
                    auto then = std::move(p->then);
                    p->then = nullptr;
                    then();
                }
            });
            // Answers come back later, so a match is usually noticed at the following tick, which
            // sends one more evaluation before it removes the timer.
            return p->then ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        },
        poll);
}

TEST(page_files, policy) {
    // No shell is needed: serve_page answers a URI directly. The second URI names no file and
    // carries a query, and it still has to get a document with a policy of its own.
    auto first = platform_shell_page::serve_page("dorvex-app://localhost/");
    auto second = platform_shell_page::serve_page("dorvex-app://localhost/settings?x=1");
    // Compares the name exactly and gives an empty string when the header is missing, which the
    // ASSERT on `policy` below turns into a clear failure.
    auto header = [](const SchemeResponse& r, const std::string& key) {
        for (const auto& [k, v] : r.headers)
            if (k == key) return v;
        return std::string();
    };
    auto policy = header(first, "Content-Security-Policy");
    ASSERT_FALSE(policy.empty());
    EXPECT_NE(policy, header(second, "Content-Security-Policy")) << "each load has its own nonce";
    // Searching backwards from position 0 can match at the start only, so this checks that the
    // policy begins with the fixed part.
    EXPECT_EQ(policy.rfind(std::string(platform_shell_page::kPagePolicy), 0), 0u);
    // The nonce of style-src is the one in the document's style element.
    auto at = policy.find("'nonce-");
    ASSERT_NE(at, std::string::npos);
    // The marker 'nonce- is 7 characters long. If it stands at 10 and the nonce is abc, the value
    // starts at 17 and the closing quote is at 20, so the length is 20 - 10 - 7 = 3.
    auto nonce = policy.substr(at + 7, policy.find('\'', at + 7) - at - 7);
    std::string body(first.body.begin(), first.body.end());
    EXPECT_NE(body.find("<style nonce=\"" + nonce + "\">"), std::string::npos);
    EXPECT_EQ(body.find(platform_shell_page::kStyleNoncePlaceholder), std::string::npos);
    // script-src: the origin and the script's hash, 53 characters.
    auto script = policy.substr(policy.find("script-src "));
    // `script` runs to the end of the policy, so equality also shows that script-src is the last
    // directive and that no further source was added to it.
    EXPECT_EQ(script,
              "script-src dorvex-app://localhost " + std::string(platform_shell_page::page_script_hash()));
    // The opening quote and sha256- make 8 characters, the base64 of a 32-byte digest makes 44 and
    // the closing quote 1, which gives 53.
    EXPECT_EQ(platform_shell_page::page_script_hash().size(), 53u);
    // The hash made at build time is the one of the bytes served.
    auto plain = platform_shell_page::find_page_file("/assets/main.js");
    ASSERT_TRUE(plain);
    guint8 digest[32];
    // Both input and output: the room in `digest` going in, the number of bytes written coming
    // out. That second value is what gets encoded below.
    gsize length = sizeof digest;
    GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(sum, reinterpret_cast<const guchar*>(plain->data()),
                      static_cast<gssize>(plain->size()));
    g_checksum_get_digest(sum, digest, &length);
    g_checksum_free(sum);
    gchar* b64 = g_base64_encode(digest, length);
    EXPECT_EQ(platform_shell_page::page_script_hash(), "'sha256-" + std::string(b64) + "'");
    g_free(b64);
}

TEST(page_files, lookup) {
    auto script = platform_shell_page::serve_page("dorvex-app://localhost/assets/main.js");
    EXPECT_EQ(script.status, 200);
    ASSERT_EQ(script.headers.size(), 1u) << "the script carries no policy";
    EXPECT_EQ(script.headers[0].second, "text/javascript; charset=utf-8");
    // A bare origin, another page name, a missing asset and a path that climbs out of the folder
    // all get the HTML document and its policy. The checks use positions, so the order of the
    // headers matters: content type first, policy second.
    for (const char* uri :
         {"dorvex-app://localhost", "dorvex-app://localhost/index.html",
          "dorvex-app://localhost/assets/missing.js", "dorvex-app://localhost/../../etc/passwd"}) {
        auto r = platform_shell_page::serve_page(uri);
        EXPECT_EQ(r.headers[0].second, "text/html; charset=utf-8") << uri;
        EXPECT_EQ(r.headers[1].first, "Content-Security-Policy") << uri;
    }
    EXPECT_TRUE(platform_shell_page::is_app_uri("dorvex-app://localhost/x"));
    // The scheme is matched without regard to case. The next check makes sure the host is compared
    // whole, as a mere prefix test would accept a longer host that begins with localhost.
    EXPECT_TRUE(platform_shell_page::is_app_uri("DORVEX-APP://localhost"));
    EXPECT_FALSE(platform_shell_page::is_app_uri("dorvex-app://localhost.evil/"));
    EXPECT_FALSE(platform_shell_page::is_app_uri("file:///etc/passwd"));
}

TEST(page_files, dropped_uri_list) {
    // Five lines, two of which give paths: the first, with %20 decoded to a space, and the last,
    // which has no line end after it. The comment, the http address and the path holding %00 are
    // left out without spoiling the others.
    auto paths = platform_shell_gtk::paths_of_uri_list(
        "file:///tmp/a%20b.md\r\n# a comment\r\nhttp://example.com/x.md\r\nfile:///tmp/%FF%00x.md\r\n"
        "file:///tmp/c.txt");
    EXPECT_EQ(paths, (std::vector<std::filesystem::path>{"/tmp/a b.md", "/tmp/c.txt"}))
        << "a NUL can't be in a path; another scheme is no file";
    // A byte that is not UTF-8 is still valid in a Linux file name, so it is kept raw. This shows
    // that the similar line above was dropped for its %00 and not for its %FF.
    EXPECT_EQ(platform_shell_gtk::paths_of_uri_list("file:///tmp/%FF.md"),
              (std::vector<std::filesystem::path>{"/tmp/\xff.md"}));
    EXPECT_TRUE(platform_shell_gtk::paths_of_uri_list("").empty());
}

TEST(fonts, system_ui_config_cases) {
    using platform_shell_gtk::system_ui_font_config;
    // The arguments are the configuration file to include, the family named first after
    // configuration and the family matched. An empty result means that no configuration of our own
    // is needed or possible.
    EXPECT_FALSE(system_ui_font_config("", "Cantarell", "Noto Sans")) << "no configuration to include";
    EXPECT_FALSE(system_ui_font_config("/etc/fonts/fonts.conf", "system-ui", "DejaVu Sans"))
        << "fontconfig doesn't know system-ui: matching it names no system font";
    // The two names differ only in case, so family names are compared without regard to it, as
    // fontconfig itself does.
    EXPECT_FALSE(system_ui_font_config("/etc/fonts/fonts.conf", "cantarell", "Cantarell"))
        << "WebKit takes the match already";
    EXPECT_FALSE(system_ui_font_config("/etc/fonts/fonts.conf", "Cantarell", ""));
    // Paths and family names go into XML text, so the ampersand and angle brackets have to come
    // out as entities; otherwise the file would not parse.
    auto text = system_ui_font_config("/a&b/fonts.conf", "Cantarell", "Noto <Sans> & Co");
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("<include ignore_missing=\"no\">/a&amp;b/fonts.conf</include>"), std::string::npos)
        << *text;
    EXPECT_NE(text->find("binding=\"strong\"><string>Noto &lt;Sans&gt; &amp; Co</string>"), std::string::npos)
        << *text;
}

// Takes a null pattern, as FcFontMatch can give one, and answers with an empty string. Fontconfig
// keeps ownership of the text, so it is copied into the result before the caller destroys the
// pattern.
std::string family_of(FcPattern* p) {
    FcChar8* family = nullptr;
    return p && FcPatternGetString(p, FC_FAMILY, 0, &family) == FcResultMatch
               ? reinterpret_cast<char*>(family)
               : "";
}

// A request for `family` as configured: the caller's to destroy.
FcPattern* configured(FcConfig* config, const char* family, int weight = FC_WEIGHT_REGULAR,
                      int slant = FC_SLANT_ROMAN) {
    // The order matters: the request is filled in first, then the rules of the configuration edit
    // it, then the defaults fill what is left. FcFontMatch expects both substitutions to have been
    // done. A null `config` means the current one.
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(p, FC_WEIGHT, weight);
    FcPatternAddInteger(p, FC_SLANT, slant);
    FcConfigSubstitute(config, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    return p;
}

// The family first named after configuration, and the one matched.
std::pair<std::string, std::string> resolve(FcConfig* config, const char* family,
                                            int weight = FC_WEIGHT_REGULAR, int slant = FC_SLANT_ROMAN) {
    // The substitution edits the family list of `p` itself, so reading `p` gives the name the
    // rules put first, installed or not. If they put Cantarell first and only Noto Sans is
    // installed, the result can be the pair Cantarell, Noto Sans.
    FcPattern* p = configured(config, family, weight, slant);
    FcResult r;
    FcPattern* m = FcFontMatch(config, p, &r);
    std::pair<std::string, std::string> out{family_of(p), family_of(m)};
    if (m) FcPatternDestroy(m);
    FcPatternDestroy(p);
    return out;
}

// How many families a request for `family` names after configuration.
int families_of(FcConfig* config, const char* family) {
    FcPattern* p = configured(config, family);
    // The loop stops at the first index that holds no value, and with indexes counted from 0 that
    // index is the number of families.
    int n = 0;
    FcValue v;
    while (FcPatternGet(p, FC_FAMILY, n, &v) == FcResultMatch) ++n;
    FcPatternDestroy(p);
    return n;
}

// The file of the font matched for `family`.
std::string file_of(FcConfig* config, const char* family, int weight) {
    // The file tells apart styles that share a family name, such as a regular and a bold cut,
    // which the family alone would not.
    FcPattern* p = configured(config, family, weight);
    FcResult r;
    FcPattern* m = FcFontMatch(config, p, &r);
    FcChar8* file = nullptr;
    std::string out =
        m && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch ? reinterpret_cast<char*>(file) : "";
    if (m) FcPatternDestroy(m);
    FcPatternDestroy(p);
    return out;
}

// The configuration the shell gives the web processes: system-ui resolves
// at the first family WebKit tries, to the font it matched before, and names
// no other family for WebKit to go through; every other name matches as it
// did.
TEST(fonts, system_ui_config_keeps_matches) {
    ASSERT_TRUE(FcInit());
    auto [first, matched] = resolve(nullptr, "system-ui");
    // With null, fontconfig gives the path of its default configuration file. The string is the
    // caller's, hence the FcStrFree below.
    FcChar8* base = FcConfigFilename(nullptr);
    auto text =
        platform_shell_gtk::system_ui_font_config(base ? reinterpret_cast<char*>(base) : "", first, matched);
    FcStrFree(base);
    if (!text) GTEST_SKIP() << "this system's fontconfig takes system-ui as it is";
    // A separate configuration that is not made the current one, so the helpers can ask `ours` and
    // the system's, passed as null, side by side in one process.
    FcConfig* ours = FcConfigCreate();
    ASSERT_TRUE(
        FcConfigParseAndLoadFromMemory(ours, reinterpret_cast<const FcChar8*>(text->c_str()), FcTrue));
    // Parsing only records the font folders. Without this step the configuration would hold no
    // fonts to match against.
    ASSERT_TRUE(FcConfigBuildFonts(ours));
    EXPECT_EQ(resolve(ours, "system-ui"), std::make_pair(matched, matched));
    EXPECT_EQ(families_of(ours, "system-ui"), 1);
    // The same family could still resolve to another cut, so the font files are compared at seven
    // weights from thin to black.
    for (int weight : {FC_WEIGHT_THIN, FC_WEIGHT_REGULAR, FC_WEIGHT_MEDIUM, FC_WEIGHT_DEMIBOLD,
                       FC_WEIGHT_BOLD, FC_WEIGHT_EXTRABOLD, FC_WEIGHT_BLACK})
        EXPECT_EQ(file_of(ours, "system-ui", weight), file_of(nullptr, "system-ui", weight)) << weight;
    // The family the rest of the stack ended on before.
    EXPECT_EQ(matched, resolve(nullptr, "sans-serif").second);
    // Generic names, names from other systems that may not be installed, and real families. Both
    // the family named first and the one matched must be unchanged, in regular and in bold italic,
    // and the length of the family list too.
    for (const char* name : {"sans-serif", "serif", "monospace", "Segoe UI", "Consolas", "-apple-system",
                             "ui-monospace", "Cantarell", "Noto Sans", "DejaVu Sans"}) {
        EXPECT_EQ(resolve(ours, name), resolve(nullptr, name)) << name;
        EXPECT_EQ(resolve(ours, name, FC_WEIGHT_BOLD, FC_SLANT_ITALIC),
                  resolve(nullptr, name, FC_WEIGHT_BOLD, FC_SLANT_ITALIC))
            << name;
        EXPECT_EQ(families_of(ours, name), families_of(nullptr, name)) << name;
    }
    FcConfigDestroy(ours);
}

// GtkShell::create hands that configuration to the web processes through
// FONTCONFIG_FILE, in the user's cache folder.
TEST(fonts, web_processes_get_the_config) {
    // The process id keeps runs at the same time out of each other's folder.
    std::string cache =
        (std::filesystem::temp_directory_path() / ("shell-fonts-" + std::to_string(getpid()))).string();
    // Both variables are settled before the shell is created. FONTCONFIG_FILE is cleared so that
    // fontconfig starts from the system's configuration here, and so that a value found afterwards
    // can only have been set since.
    g_setenv("XDG_CACHE_HOME", cache.c_str(), TRUE);
    g_unsetenv("FONTCONFIG_FILE");
    ASSERT_TRUE(FcInit());
    // The same conditions as in system_ui_config_cases, worked out from the system's fonts before
    // create can change the environment: a configuration is needed when the family named first is
    // neither the one matched nor system-ui itself.
    bool needed = resolve(nullptr, "system-ui").first != resolve(nullptr, "system-ui").second &&
                  resolve(nullptr, "system-ui").first != "system-ui";
    auto shell = make_shell();
    ASSERT_TRUE(shell);
    const char* file = g_getenv("FONTCONFIG_FILE");
    if (!needed) {
        EXPECT_EQ(file, nullptr);
    } else {
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(std::filesystem::path(file),
                  std::filesystem::path(cache) / "com.dorvex.app" / "fonts.conf");
        EXPECT_TRUE(std::filesystem::is_regular_file(file));
    }
    std::filesystem::remove_all(cache);
}

// The path this process loaded the library `soname` from, or "".
std::string loaded_from(const char* soname) {
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so asking doesn't
    // load it. The handle still counts as a reference, which dlclose gives back.
    void* handle = dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) return {};
    link_map* map = nullptr;
    // The name belongs to the loader's link map, so it is copied into `path` before the handle is
    // closed.
    std::string path = dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map ? map->l_name : "";
    dlclose(handle);
    return path;
}

// WebKit's processes get its speech voice preloaded, the file this process
// loaded; a choice in the environment wins.
TEST(environment, web_processes_preload_the_voice) {
    const std::string voice = loaded_from("libflite_cmu_time_awb.so.1");
    // Cleared so that the first shell finds no choice made by the user. The block below ends that
    // shell before the second part sets one.
    g_unsetenv("LD_PRELOAD");
    {
        auto shell = make_shell();
        ASSERT_TRUE(shell);
        const char* preload = g_getenv("LD_PRELOAD");
        if (voice.empty()) {
            EXPECT_EQ(preload, nullptr) << "WebKit without the voice: nothing to preload";
        } else {
            ASSERT_NE(preload, nullptr);
            // A library name ending in .so.1 is commonly a link to the versioned file, so both
            // paths are resolved before they are compared.
            EXPECT_EQ(std::filesystem::canonical(preload), std::filesystem::canonical(voice));
        }
    }
    // Stands for a user's own choice. The C library is loaded in every such process already, so
    // naming it adds nothing new.
    g_setenv("LD_PRELOAD", "libc.so.6", TRUE);
    {
        auto shell = make_shell();
        ASSERT_TRUE(shell);
        EXPECT_STREQ(g_getenv("LD_PRELOAD"), "libc.so.6");
    }
    g_unsetenv("LD_PRELOAD");
}

// A folder of its own for the session-bus cases, as XDG_RUNTIME_DIR and PATH.
std::filesystem::path bare_folder(const char* name) {
    // The folder starts empty, so as XDG_RUNTIME_DIR it holds no bus socket and as PATH it offers
    // no dbus-launch. Call this before make_shell, which looks at the environment. Afterwards the
    // process finds no program by its bare name.
    auto dir = std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    g_unsetenv("DBUS_SESSION_BUS_ADDRESS");
    g_setenv("XDG_RUNTIME_DIR", dir.c_str(), TRUE);
    g_setenv("PATH", dir.c_str(), TRUE);
    return dir;
}

// Where no session bus can be had, GIO is told so before anything asks for
// one, and fails at once instead of spawning dbus-launch.
TEST(session, no_bus_to_be_had) {
    auto dir = bare_folder("shell-no-bus");
    auto shell = make_shell();
    ASSERT_TRUE(shell);
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    EXPECT_EQ(bus, nullptr);
    ASSERT_NE(error, nullptr);
    // The kind of error matters as well as the failure: an address that GIO can't use is reported
    // as an invalid argument. Had GIO tried to start a bus itself, its message would speak of
    // dbus-launch, which the next check rules out.
    EXPECT_TRUE(g_error_matches(error, G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT)) << error->message;
    EXPECT_EQ(std::string(error->message).find("dbus-launch"), std::string::npos) << error->message;
    g_clear_error(&error);
    std::filesystem::remove_all(dir);
}

// Where one could be started, or the user named one, it is left to GIO.
TEST(session, bus_that_may_start) {
    auto dir = bare_folder("shell-bus");
    // It is enough that an executable of this name can be found on PATH. The case never asks for a
    // bus; it checks only that create left the address unset.
    std::ofstream(dir / "dbus-launch") << "#!/bin/sh\nexit 1\n";
    std::filesystem::permissions(dir / "dbus-launch", std::filesystem::perms::owner_all);
    auto shell = make_shell();
    ASSERT_TRUE(shell);
    EXPECT_EQ(g_getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
    std::filesystem::remove_all(dir);
}

// The page asks `intake_current`, answered from another thread, and shows it.
TEST(window, bridge_round_trip) {
    auto shell = make_shell();
    ASSERT_TRUE(shell);
    // Declared outside the run because the threads may outlast the handler that started them. They
    // are joined after the run, since destroying a thread that can still be joined ends the
    // process.
    std::vector<std::thread> repliers;
    std::string asked_by;
    shell->set_invoke_handler([&](Invocation i, Reply reply) {
        if (i.command != "intake_current") return;
        asked_by = i.window;
        // The reply is moved into the thread, so the handler returns with the question still open.
        // The lambda is mutable because a captured reply would otherwise be const.
        repliers.emplace_back(
            [reply = std::move(reply)]() mutable { (void)reply.resolve(R"({"label":"Intake · 3 files"})"); });
    });
    int code = run(*shell, [&] {
        ASSERT_TRUE(shell->create_window(home()).is_ok());
        // dump() adds the quotes and keeps the UTF-8 as it is, which is the form the page's answer
        // has. The snapshot waits for this text, so the picture is taken after the answer was
        // shown.
        when_page_says(*shell, "home", "document.getElementById('intake').textContent",
                       Json("Intake · 3 files").dump(), [&] {
                           shell->snapshot_png("home", [&](ShellResult<std::vector<std::uint8_t>> png) {
                               ASSERT_TRUE(png.is_ok()) << png.error().message;
                               save_shot("home-light.png", *png);
                               Pixel p = corner_pixel(*png);
                               EXPECT_NEAR(p.r, 0xff, 2);
                               EXPECT_NEAR(p.g, 0xfd, 2);
                               EXPECT_NEAR(p.b, 0xf7, 2);
                               shell->exit(0);
                           });
                       });
    });
    for (auto& t : repliers) t.join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(asked_by, "home");
}

// An event the page listens to reaches its receiver; one it doesn't, doesn't.
TEST(window, event_reaches_page) {
    auto shell = make_shell();
    ASSERT_TRUE(shell);
    std::vector<std::string> echoed;
    shell->set_invoke_handler([&](Invocation i, Reply reply) {
        if (i.command == "intake_current") {
            (void)reply.resolve("{}");
            // Listening is asynchronous, so the page reports back once it is registered and the
            // events are sent only then. The ping comes back as `echo`, which ends the run.
            eval(*shell, i.window,
                 "window.__dorvex.listen('test:ping', p => window.__dorvex.invoke('echo', p))"
                 ".then(() => window.__dorvex.invoke('listening'))");
        } else if (i.command == "listening") {
            (void)reply.resolve("null");
            // Sending succeeds even when the page has no listener for the name. It goes out before
            // the ping, so a wrong delivery would have a chance to show up as an extra echo.
            EXPECT_TRUE(shell->emit("home", "test:unheard", R"({"n":0})").is_ok());
            // Joined inside the handler, so the loop can't turn in the meantime: emit from another
            // thread must return without waiting for the main thread, or this would hang.
            std::thread([&] {
                EXPECT_TRUE(shell->emit("home", "test:ping", R"({"n":1,"s":"é\u2028"})").is_ok());
            }).join();
        } else if (i.command == "echo") {
            (void)reply.resolve("null");
            echoed.push_back(i.args_json);
            shell->exit(0);
        }
    });
    int code = run(*shell, [&] { ASSERT_TRUE(shell->create_window(home()).is_ok()); });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(echoed.size(), 1u);
    EXPECT_EQ(Json::parse(echoed[0]), Json::parse(R"({"n":1,"s":"é\u2028"})"));
    // The run has ended and its window is gone, so there is nobody left to send to.
    EXPECT_TRUE(shell->emit("home", "test:ping", "1").is_err());
}

// Navigations away from the app are refused and the page stays; an unlisted
// shell operation is refused; a window outside the list may use none.
TEST(window, navigation_refused) {
    auto shell = make_shell();
    ASSERT_TRUE(shell);
    int loads = 0;
    std::map<std::string, std::string> answers;
    // The second window is asked once its page has loaded and the first
    // has reported, whichever comes last.
    bool other_loaded = false, reported = false;
    // Called from both places that set a flag, and does nothing until both are set. Whichever
    // comes second asks the question, so it is sent once.
    auto ask_other = [&] {
        if (!other_loaded || !reported) return;
        eval(*shell, "other",
             "window.__dorvex.invoke('shell:platform').then(v => 'ok', e => 'refused')"
             ".then(v => window.__dorvex.invoke('other', {v}))");
    };
    shell->set_invoke_handler([&](Invocation i, Reply reply) {
        (void)reply.resolve("null");
        if (i.command == "intake_current") {
            // The page asks `intake_current` each time it loads, so a navigation that reloaded it
            // would raise this count above one for each window.
            ++loads;
            if (i.window != "home") {
                other_loaded = true;
                ask_other();
                return;
            }
            // Three ways out are tried at 0, 50 and 100 ms. The report waits until 400 ms so that
            // they have had time to take effect, then reads the address and tries three shell
            // operations, noting for each whether it was answered or refused.
            eval(*shell, "home",
                 "location.href = 'file:///etc/passwd';"
                 "setTimeout(() => { location.href = 'http://example.com/'; }, 50);"
                 "setTimeout(() => { window.open('http://example.com/'); }, 100);"
                 "setTimeout(async () => {"
                 "  const out = {href: location.href};"
                 "  for (const op of ['shell:platform', 'shell:exit', 'shell:set_title'])"
                 "    out[op] = await window.__dorvex.invoke(op).then(v => 'ok ' + v, e => 'refused');"
                 "  window.__dorvex.invoke('report', out);"
                 "}, 400);");
        } else if (i.command == "report") {
            auto r = Json::parse(i.args_json);
            answers = r.get<std::map<std::string, std::string>>();
            reported = true;
            ask_other();
        } else if (i.command == "other") {
            answers["other"] = Json::parse(i.args_json)["v"];
            shell->exit(0);
        }
    });
    int code = run(*shell, [&] {
        ASSERT_TRUE(shell->create_window(home()).is_ok());
        auto other = home();
        other.label = "other";
        ASSERT_TRUE(shell->create_window(other).is_ok());
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(loads, 2) << "the page loaded once in each window";
    // Still the address the window was opened with, its label in the query, after the attempts to
    // leave.
    EXPECT_EQ(answers["href"], "dorvex-app://localhost/?window=home");
    EXPECT_EQ(answers["shell:platform"], "ok linux");
    EXPECT_EQ(answers["shell:exit"], "refused");
    EXPECT_EQ(answers["shell:set_title"], "refused");
    EXPECT_EQ(answers["other"], "refused");
}

// The sides differ, 3 by 2, so that a swapped width and height would show in the answer. Nothing
// is drawn, as only the size is checked.
std::vector<std::uint8_t> tiny_png() {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3, 2);
    std::vector<std::uint8_t> png;
    cairo_surface_write_to_png_stream(
        s,
        [](void* closure, const unsigned char* bytes, unsigned int length) {
            // Cairo hands over the encoded bytes in several pieces, so each is added to the end.
            auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
            out->insert(out->end(), bytes, bytes + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(s);
    return png;
}

// The preview scheme answers an image from another thread.
TEST(window, preview_scheme) {
    auto shell = make_shell();
    ASSERT_TRUE(shell);
    std::vector<std::thread> responders;
    std::optional<SchemeRequest> asked;
    ASSERT_TRUE(shell
                    ->register_scheme(
                        "dorvex",
                        [&](SchemeRequest r, Responder responder) {
                            asked = r;
                            // The responder moves to its own thread, so the request stays open
                            // after the handler has returned. The threads are joined once the run
                            // is over.
                            responders.emplace_back([responder = std::move(responder)]() mutable {
                                (void)responder.respond({200, {{"Content-Type", "image/png"}}, tiny_png()});
                            });
                        })
                    .is_ok());
    // A name can be registered once, and the scheme the app's own page is served from is taken
    // from the start. Both are refused, and the first handler stays in use, as the image below
    // shows.
    EXPECT_TRUE(shell->register_scheme("dorvex", {}).is_err());
    EXPECT_TRUE(shell->register_scheme("dorvex-app", {}).is_err());
    std::string size;
    shell->set_invoke_handler([&](Invocation i, Reply reply) {
        (void)reply.resolve("null");
        if (i.command == "intake_current") {
            // Either outcome is reported under the same command, so an image that fails to load
            // ends the run with the text error instead of leaving it to the watchdog.
            eval(*shell, "home",
                 "const img = new Image();"
                 "img.onload = () => window.__dorvex.invoke('img', img.naturalWidth + 'x' + "
                 "img.naturalHeight);"
                 "img.onerror = () => window.__dorvex.invoke('img', 'error');"
                 "img.src = 'dorvex://localhost/preview/1.png';");
        } else if (i.command == "img") {
            size = Json::parse(i.args_json);
            shell->exit(0);
        }
    });
    int code = run(*shell, [&] { ASSERT_TRUE(shell->create_window(home()).is_ok()); });
    for (auto& t : responders) t.join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(size, "3x2");
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->uri, "dorvex://localhost/preview/1.png");
    EXPECT_EQ(asked->window, "home");
}

// A close the handler holds back leaves the window; the next one closes it,
// and the last window's end ends the run with 0.
TEST(window, close_held_back) {
    auto shell = make_shell();
    ASSERT_TRUE(shell);
    std::vector<std::string> seen;
    int requests = 0;
    shell->set_window_event_handler([&](WindowEvent& e) {
        if (e.kind == WindowEventKind::CloseRequested) {
            seen.push_back("close-requested");
            // The count goes up first, so request 1 is held back and request 2 goes through.
            if (++requests == 1) e.prevent_close();
        } else if (e.kind == WindowEventKind::Destroyed) {
            seen.push_back("destroyed " + e.label);
        }
    });
    std::thread closer;
    std::vector<std::string> run_events;
    shell->set_invoke_handler([&](Invocation i, Reply reply) {
        (void)reply.resolve("null");
        if (i.command != "intake_current") return;
        // Ok means that the request was made, not that the window closed: the handler held it
        // back, so the window must still be there.
        EXPECT_TRUE(shell->close("home").is_ok());
        EXPECT_TRUE(shell->has_window("home"));
        // The page asks to close its own window: released this time.
        closer = std::thread([&] {
            // The window may be gone before the script's own answer comes
            // back: only the close is checked.
            (void)shell->run_on_main([&] {
                // Posted to the main thread, where scripts are run. No continuation checks the
                // answer, and nothing here calls exit: the run ends because its last window
                // closes.
                shell->evaluate("home", "window.__dorvex.invoke('shell:close');\nnull",
                                [](ShellResult<std::string>) {});
            });
        });
    });
    int code = run(
        *shell, [&] { ASSERT_TRUE(shell->create_window(home()).is_ok()); },
        [&](RunEvent& e) {
            run_events.push_back(e.kind == RunEventKind::ExitRequested ? "exit-requested" : "exit");
        });
    closer.join();
    EXPECT_EQ(code, 0);
    // Both requests are heard, and the end of the window is reported once, after the request that
    // was let through.
    EXPECT_EQ(seen, (std::vector<std::string>{"close-requested", "close-requested", "destroyed home"}));
    EXPECT_EQ(run_events, (std::vector<std::string>{"exit-requested", "exit"}));
    EXPECT_FALSE(shell->has_window("home"));
    EXPECT_TRUE(shell->close("home").is_err());
}

// Tasks from several threads keep each thread's order; waited operations
// from other threads answer.
TEST(window, run_on_main_from_threads) {
    auto shell = make_shell();
    ASSERT_TRUE(shell);
    constexpr int kThreads = 4, kTasks = 500;
    std::map<int, std::vector<int>> order;
    std::vector<std::thread> posters;
    std::atomic<int> done{0};
    std::string title;
    int code = run(*shell, [&] {
        auto d = home();
        d.page = "/";
        ASSERT_TRUE(shell->create_window(d).is_ok());
        EXPECT_TRUE(shell->is_main_thread());
        // Started from the setup once the window exists, because the threads set and read its
        // title.
        for (int t = 0; t < kThreads; ++t)
            posters.emplace_back([&, t] {
                EXPECT_FALSE(shell->is_main_thread());
                // The tasks run on the main thread, so the map they share needs no lock. The
                // thread's number and the counter are copied into each task, as both change or
                // vanish before it runs.
                for (int i = 0; i < kTasks; ++i)
                    ASSERT_TRUE(shell->run_on_main([&, t, i] { order[t].push_back(i); }).is_ok());
                // This waits for the main thread. The threads all set the same title, so whichever
                // comes last, the text read back is the same.
                ASSERT_TRUE(shell->set_title("home", "a.md — Dorvex").is_ok());
                auto got = shell->title("home");
                ASSERT_TRUE(got.is_ok());
                // The increment is atomic, so exactly one thread sees the count reach 4. It alone
                // writes `title` and ends the run, when the others have posted their tasks too.
                if (++done == kThreads) {
                    title = *got;
                    shell->exit(0);
                }
            });
    });
    for (auto& t : posters) t.join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(title, "a.md — Dorvex");
    for (int t = 0; t < kThreads; ++t) {
        // The size shows a lost or repeated task, the order a misplaced one: 500 entries in rising
        // order are what each thread posted.
        ASSERT_EQ(order[t].size(), std::size_t(kTasks));
        EXPECT_TRUE(std::is_sorted(order[t].begin(), order[t].end()));
    }
    EXPECT_TRUE(shell->run_on_main([] {}).is_err()) << "the loop has ended";
    EXPECT_TRUE(shell->set_title("home", "x").is_err());
}

// GTK preferring dark: the page's background is the dark one.
TEST(window, dark_background) {
    // Set before the shell is made, so that GTK starts with the dark theme.
    g_setenv("GTK_THEME", "Adwaita:dark", TRUE);
    auto shell = make_shell();
    ASSERT_TRUE(shell);
    shell->set_invoke_handler([&](Invocation i, Reply reply) {
        (void)reply.resolve(R"({"label":"Dark"})");
        // Answered at once in the handler, unlike bridge_round_trip. The poll waits until the page
        // shows the label, so that the snapshot isn't taken of a page still being filled.
        when_page_says(*shell, i.window, "document.getElementById('intake').textContent", "\"Dark\"", [&] {
            shell->snapshot_png("home", [&](ShellResult<std::vector<std::uint8_t>> png) {
                ASSERT_TRUE(png.is_ok()) << png.error().message;
                save_shot("home-dark.png", *png);
                Pixel p = corner_pixel(*png);
                EXPECT_NEAR(p.r, 0x2a, 2);
                EXPECT_NEAR(p.g, 0x19, 2);
                EXPECT_NEAR(p.b, 0x12, 2);
                shell->exit(0);
            });
        });
    });
    EXPECT_EQ(run(*shell, [&] { ASSERT_TRUE(shell->create_window(home()).is_ok()); }), 0);
}

// Ctrl+, reaches only the window it was pressed in; a new menu replaces
// the old in every window.
TEST(window, menu_accelerator) {
    auto shell = make_shell();
    ASSERT_TRUE(shell);
    std::vector<MenuEvent> events;
    shell->set_menu_event_handler([&](const MenuEvent& e) { events.push_back(e); });
    // One submenu with two items. Only the settings item has an id and an accelerator, so it is
    // the one the events are expected to name. The two calls differ in their labels alone.
    auto menu = [](const char* file, const char* settings) {
        MenuItem item{MenuItemKind::Item, "settings", settings, "CmdOrCtrl+,", true, {}};
        MenuItem close{MenuItemKind::CloseWindow, "", "Close", std::nullopt, true, {}};
        return Menu{{MenuItem{MenuItemKind::Submenu, "", file, std::nullopt, true, {item, close}}}};
    };
    int code = run(*shell, [&] {
        // Set before there is a window, so windows made later must take it over. The second
        // set_menu comes with two windows open and has to reach both.
        ASSERT_TRUE(shell->set_menu(menu("File", "Settings…")).is_ok());
        ASSERT_TRUE(shell->create_window(home()).is_ok());
        auto job = home();
        job.label = "job-1";
        ASSERT_TRUE(shell->create_window(job).is_ok());
        EXPECT_TRUE(shell->press_accelerator("job-1", "CmdOrCtrl+,").is_ok());
        ASSERT_TRUE(shell->set_menu(menu("Archivo", "Ajustes…")).is_ok());
        // On Linux CmdOrCtrl means Ctrl, so both spellings find the same item. The next press has
        // no item behind it and must be an error.
        EXPECT_TRUE(shell->press_accelerator("home", "Ctrl+,").is_ok());
        EXPECT_TRUE(shell->press_accelerator("home", "Ctrl+K").is_err());
        shell->exit(0);
    });
    EXPECT_EQ(code, 0);
    // Two presses and two windows: an accelerator that reached both windows would give more events
    // than this.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].id, "settings");
    EXPECT_EQ(events[0].window, "job-1");
    EXPECT_EQ(events[1].window, "home");
}

}  // namespace

namespace {

// A later start hands its files over to the running one, which hears it.
TEST(window, second_start) {
    auto shell = make_shell();
    ASSERT_TRUE(shell);
    auto socket = std::filesystem::temp_directory_path() / ("dvx-second-" + std::to_string(::getpid()));
    // Both starts are played by one process: the first claim of the socket gets the listener, a
    // later one finds it taken and hands its arguments over.
    auto first = claim_instance(socket, {{"dorvex"}, "/"});
    ASSERT_TRUE(first.is_ok()) << first.error().message;
    ASSERT_TRUE(std::holds_alternative<InstanceListener>(*first));
    shell->accept_second_starts(std::move(std::get<InstanceListener>(*first)));
    std::optional<SecondInstance> heard;
    shell->set_second_instance_handler([&](const SecondInstance& s) {
        heard = s;
        shell->exit(0);
    });
    std::thread later;
    bool handed = false;
    int code = run(*shell, [&] {
        // On a thread of its own, so that the main loop stays free to take what the second start
        // sends. `handed` is read only after the join.
        later = std::thread([&] {
            auto second = claim_instance(socket, {{"dorvex", "b.md"}, "/work"});
            handed = second.is_ok() && std::holds_alternative<HandedOver>(*second);
        });
    });
    later.join();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(handed);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->args, (std::vector<std::string>{"dorvex", "b.md"}));
    EXPECT_EQ(heard->cwd, "/work");
}

}  // namespace

namespace {

// A page whose process ended can't answer the close it was held for: the
// window closes anyway.
TEST(window, close_of_ended_page) {
    auto shell = make_shell();
    ASSERT_TRUE(shell);
    int requests = 0;
    shell->set_window_event_handler([&](WindowEvent& e) {
        if (e.kind == WindowEventKind::CloseRequested) {
            ++requests;
            // Each request is held back here, so the window can't close because the handler let
            // it. What closes it is that its page has ended.
            e.prevent_close();
        }
    });
    shell->set_invoke_handler([&](Invocation i, Reply reply) {
        (void)reply.resolve("null");
        if (i.command != "intake_current") return;
        EXPECT_TRUE(shell->close("home").is_ok());
        EXPECT_TRUE(shell->has_window("home")) << "held back while the page lives";
        // The second close is posted, not called directly, so it runs in a later turn of the loop,
        // after the page was ended.
        EXPECT_TRUE(shell->terminate_page("home").is_ok());
        (void)shell->run_on_main([&] { EXPECT_TRUE(shell->close("home").is_ok()); });
    });
    int code = run(*shell, [&] { ASSERT_TRUE(shell->create_window(home()).is_ok()); });
    EXPECT_EQ(code, 0);
    // The handler is still asked the second time; its answer just no longer keeps the window.
    EXPECT_EQ(requests, 2);
    EXPECT_FALSE(shell->has_window("home"));
}

// Large arguments and answers cross the bridge whole; the page measures a
// round trip.
TEST(window, bridge_large_and_fast) {
    auto shell = make_shell();
    ASSERT_TRUE(shell);
    std::size_t got = 0;
    // Starts below zero, so a run that never measured anything fails the lower bound at the end.
    double per_trip_ms = -1;
    shell->set_invoke_handler([&](Invocation i, Reply reply) {
        if (i.command == "intake_current") {
            (void)reply.resolve("{}");
            // Sends 1 << 20 = 1,048,576 characters and gets them back, then waits for 200 pings
            // one after another and divides the time by 200, so the figure is the mean of whole
            // round trips.
            eval(*shell, "home",
                 "(async () => {"
                 "  const big = 'x'.repeat(1 << 20);"
                 "  const back = await window.__dorvex.invoke('echo', {big});"
                 "  const t0 = performance.now();"
                 "  for (let n = 0; n < 200; ++n) await window.__dorvex.invoke('ping', n);"
                 "  const ms = (performance.now() - t0) / 200;"
                 "  window.__dorvex.invoke('done', {len: back.big.length, ms});"
                 "})()");
        } else if (i.command == "echo") {
            (void)reply.resolve(i.args_json);
        } else if (i.command == "ping") {
            (void)reply.resolve(i.args_json);
        } else if (i.command == "done") {
            (void)reply.resolve("null");
            auto r = Json::parse(i.args_json);
            got = r["len"].get<std::size_t>();
            per_trip_ms = r["ms"].get<double>();
            shell->exit(0);
        }
    });
    int code = run(*shell, [&] { ASSERT_TRUE(shell->create_window(home()).is_ok()); });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(got, std::size_t{1} << 20);
    std::printf("bridge round trip: %.3f ms\n", per_trip_ms);
    EXPECT_GE(per_trip_ms, 0);
    EXPECT_LT(per_trip_ms, 20) << "a round trip is far slower than it should be";
}

}  // namespace

namespace {

// Geometry in physical pixels, the monitor it is on, and a resize's event.
TEST(window, geometry_and_monitor) {
    auto shell = make_shell();
    ASSERT_TRUE(shell);
    std::optional<Rect> resized;
    shell->set_window_event_handler([&](WindowEvent& e) {
        // A window also reports its first size, 480 wide here, so smaller widths are passed over.
        // Only the first match is kept, and it ends the run.
        if (e.kind == WindowEventKind::Resized && e.geometry.size.width >= 600 && !resized) {
            resized = e.geometry;
            shell->exit(0);
        }
    });
    std::optional<Monitor> monitor;
    int code = run(*shell, [&] {
        ASSERT_TRUE(shell->create_window(home()).is_ok());
        auto m = shell->current_monitor("home");
        ASSERT_TRUE(m.is_ok());
        monitor = *m;
        auto g = shell->outer_geometry("home");
        ASSERT_TRUE(g.is_ok());
        // A lower bound, since the outer geometry may include a frame around the 480 asked for.
        EXPECT_GE(g->size.width, 480u);
        EXPECT_TRUE(shell->set_size("home", {600, 400}).is_ok());
        EXPECT_TRUE(shell->set_size("nobody", {600, 400}).is_err());
    });
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(monitor);
    // The size of the virtual display the cases run under. Its scale is 1, so the 600 by 400 asked
    // for is also the size in physical pixels.
    EXPECT_EQ(monitor->area.size.width, 1280u);
    EXPECT_EQ(monitor->area.size.height, 1024u);
    EXPECT_EQ(monitor->scale_factor, 1.0);
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->size.height, 400u);
}

}  // namespace

namespace {

// Text goes to the clipboard and comes back, waited for off the main thread.
TEST(window, clipboard_text) {
    auto shell = make_shell();
    ASSERT_TRUE(shell);
    std::thread user;
    std::optional<std::string> read;
    bool refused_on_main = false;
    int code = run(*shell, [&] {
        ASSERT_TRUE(shell->create_window(home()).is_ok());
        // The setup runs on the main thread, which has to keep turning for the clipboard's answer
        // to arrive, so a read that waits is refused there.
        refused_on_main = shell->read_clipboard_text().is_err();
        user = std::thread([&] {
            EXPECT_TRUE(shell->write_clipboard_text("Año · ✓").is_ok());
            auto got = shell->read_clipboard_text();
            // EXPECT and a plain `if`, not ASSERT, so that the thread still reaches exit when the
            // read fails and the run doesn't wait for the watchdog.
            EXPECT_TRUE(got.is_ok());
            if (got.is_ok()) read = *got;
            shell->exit(0);
        });
    });
    user.join();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(refused_on_main) << "the main thread can't wait for the clipboard";
    EXPECT_EQ(read, "Año · ✓");
}

}  // namespace

namespace {

// A PNG of one colour, drawn with cairo.
std::vector<std::uint8_t> square_png(int width, int height) {
    // Takes any two sides despite its name: the icon case also draws a strip of 20000 by 3.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgba(cr, 0.8, 0.3, 0.1, 1.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::vector<std::uint8_t> png;
    cairo_surface_write_to_png_stream(
        s,
        [](void* closure, const unsigned char* data, unsigned int length) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
            out->insert(out->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(s);
    return png;
}

std::vector<int> default_icon_sides() {
    std::vector<int> sides;
    // The list's cells belong to the caller and the pictures to GTK, so g_list_free below frees
    // the cells alone.
    GList* list = gtk_window_get_default_icon_list();
    for (GList* at = list; at; at = at->next) {
        auto* pixbuf = static_cast<GdkPixbuf*>(at->data);
        EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf));
        sides.push_back(gdk_pixbuf_get_width(pixbuf));
    }
    g_list_free(list);
    return sides;
}

// The web view's version is the one of the WebKitGTK library in use.
TEST(shell, web_view_version) {
    auto shell = make_shell();
    ASSERT_TRUE(shell);
    // These functions ask the library loaded at run time, which can be newer than the headers the
    // test was built with.
    const std::string want = std::to_string(webkit_get_major_version()) + "." +
                             std::to_string(webkit_get_minor_version()) + "." +
                             std::to_string(webkit_get_micro_version());
    EXPECT_EQ(shell->web_view_version(), want);
    EXPECT_GE(webkit_get_major_version(), 2u);
}

// The icon's sizes become every window's default icon list; bytes that are
// no PNG, or a broken one, fail and leave the list as it was.
TEST(window, default_icon) {
    auto shell = make_shell();
    ASSERT_TRUE(shell);
    const std::vector<int> sides = {16, 24, 32, 48, 64, 128, 256};
    EXPECT_TRUE(default_icon_sides().empty());
    // The first 60 bytes of a real PNG: the 8-byte signature and the 25-byte header chunk are
    // whole, the picture data is not. A check of the signature alone would let it through;
    // decoding has to fail.
    std::vector<std::uint8_t> broken = square_png(512, 512);
    broken.resize(60);
    const std::vector<std::uint8_t> text = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    for (const auto& bad : {text, broken}) {
        auto refused = shell->set_default_icon(bad);
        ASSERT_TRUE(refused.is_err());
        EXPECT_FALSE(refused.error().message.empty());
        EXPECT_TRUE(default_icon_sides().empty());
    }
    ASSERT_TRUE(shell->set_default_icon(square_png(512, 512)).is_ok());
    EXPECT_EQ(default_icon_sides(), sides);
    // A long thin image is decoded at a bounded size and still gives every side.
    auto thin = platform_shell_gtk::set_default_icon_from_png(square_png(20000, 3));
    ASSERT_TRUE(thin.is_ok()) << thin.error().message;
    EXPECT_EQ(*thin, sides);
    // The same refusal as above, now with a list in place: the earlier icons must survive it.
    EXPECT_TRUE(shell->set_default_icon(text).is_err());
    EXPECT_EQ(default_icon_sides(), sides);
}

}  // namespace
