// The system scan's cache of infos: it answers as a fresh scan would, reads
// again only what changed, and survives damaged files and racing writers.
#include "scan_cache.hpp"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "morla_kit/fonts.hpp"
#include "same_entries.hpp"
#include "sfnt_builder.hpp"

namespace {

using namespace morla_kit::fonts;
using morla_kit::fonts::detail::CacheStats;
using morla_kit::fonts::detail::FaceRef;
using morla_kit::fonts::detail::scan_with_cache;
namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        char name[] = "/tmp/morla-kit-cache-test-XXXXXX";
        path_ = mkdtemp(name);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void write_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

sfnt_test::Bytes named(std::u16string family) {
    sfnt_test::TestFont f;
    f.family = family;
    f.full = family;
    f.postscript = family;
    return sfnt_test::build(f);
}

// A folder of faces of every kind the scan meets: built-in files (a
// variable face with axes, a math face, a static one), a collection whose
// middle face gives no info, a file that is no font and one that is gone.
struct Fonts {
    TempDir dir;
    std::vector<FaceRef> faces;

    Fonts() {
        for (const EmbeddedFont& font : embedded_fonts()) {
            const std::string_view name = font.file_name;
            if (name == "SourceSans3.ttf" || name == "STIXMath-Regular.otf" ||
                name == "JetBrainsMono-Bold.ttf") {
                write_file(dir.path() / std::string(name), font.data);
                faces.emplace_back(dir.path() / std::string(name), 0);
            }
        }
        sfnt_test::TestFont a, unnamed, c;
        a.family = u"Coll A";
        unnamed.family.reset();
        unnamed.postscript.reset();
        c.family = u"Coll C";
        write_file(dir.path() / "three.ttc",
                   sfnt_test::font_file({sfnt_test::font_tables(a), sfnt_test::font_tables(unnamed),
                                         sfnt_test::font_tables(c)}));
        for (std::uint32_t i = 0; i < 3; ++i) faces.emplace_back(dir.path() / "three.ttc", i);
        write_file(dir.path() / "plain.ttf", named(u"Plain Sans"));
        faces.emplace_back(dir.path() / "plain.ttf", 0);
        const std::uint8_t junk[] = {'h', 'e', 'l', 'l', 'o'};
        write_file(dir.path() / "notafont.ttf", junk);
        faces.emplace_back(dir.path() / "notafont.ttf", 0);
        faces.emplace_back(dir.path() / "gone.ttf", 0);
    }
};

// What the scan gives without a cache.
std::vector<ScanEntry> fresh(std::span<const FaceRef> faces) {
    const auto infos = morla_kit::fonts::detail::read_face_infos(faces);
    std::vector<ScanEntry> out;
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (infos[i]) out.push_back(ScanEntry{faces[i].first.native(), faces[i].second, *infos[i]});
    return out;
}

TEST(FontInfoCache, RoundTripGivesTheFreshScan) {
    Fonts fonts;
    TempDir cache;
    const fs::path file = cache.path() / "sub" / "font-infos.bin";
    const auto want = fresh(fonts.faces);
    ASSERT_EQ(want.size(), 6u);
    bool axes = false, math = false;
    for (const ScanEntry& e : want) {
        axes = axes || !e.info.axes.empty();
        math = math || e.info.flags.math();
    }
    EXPECT_TRUE(axes && math);

    CacheStats cold, warm;
    expect_same_entries(scan_with_cache(fonts.faces, file, &cold), want);
    EXPECT_EQ(cold.read, fonts.faces.size());
    EXPECT_EQ(cold.reused, 0u);
    EXPECT_TRUE(cold.written);
    const std::string written = read_all(file);

    expect_same_entries(scan_with_cache(fonts.faces, file, &warm), want);
    // Only the file that is gone, which has nothing to key it by, is tried again.
    EXPECT_EQ(warm.read, 1u);
    EXPECT_EQ(warm.reused, fonts.faces.size() - 1);
    EXPECT_FALSE(warm.written);
    EXPECT_EQ(read_all(file), written);
    // Nothing but the cache is left in its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST(FontInfoCache, ChangedFontsAreReadAgainAndOnlyThey) {
    Fonts fonts;
    TempDir cache;
    const fs::path file = cache.path() / "font-infos.bin";
    CacheStats s;
    scan_with_cache(fonts.faces, file, &s);
    const std::size_t n = fonts.faces.size();

    // A new modification time: the collection's three faces are read again.
    const fs::path ttc = fonts.dir.path() / "three.ttc";
    fs::last_write_time(ttc, fs::last_write_time(ttc) + std::chrono::seconds(5));
    expect_same_entries(scan_with_cache(fonts.faces, file, &s), fresh(fonts.faces));
    EXPECT_EQ(s.read, 3u + 1);
    EXPECT_EQ(s.reused, n - 4);
    EXPECT_TRUE(s.written);

    // Other contents under the same time but another size give the new info.
    const fs::path plain = fonts.dir.path() / "plain.ttf";
    const auto when = fs::last_write_time(plain);
    write_file(plain, named(u"Renamed Sans Longer"));
    fs::last_write_time(plain, when);
    auto got = scan_with_cache(fonts.faces, file, &s);
    EXPECT_EQ(s.read, 1u + 1);
    EXPECT_TRUE(s.written);
    expect_same_entries(got, fresh(fonts.faces));
    EXPECT_TRUE(std::any_of(got.begin(), got.end(),
                            [](const ScanEntry& e) { return e.info.family == "Renamed Sans Longer"; }));

    // A font no longer listed is dropped from the file; a new one is read alone.
    std::vector<FaceRef> fewer(fonts.faces.begin() + 1, fonts.faces.end());
    scan_with_cache(fewer, file, &s);
    EXPECT_EQ(s.read, 1u);
    EXPECT_EQ(s.reused, n - 2);
    EXPECT_TRUE(s.written);
    scan_with_cache(fewer, file, &s);
    EXPECT_FALSE(s.written);
    write_file(fonts.dir.path() / "new.ttf", named(u"New Face"));
    fewer.emplace_back(fonts.dir.path() / "new.ttf", 0);
    expect_same_entries(scan_with_cache(fewer, file, &s), fresh(fewer));
    EXPECT_EQ(s.read, 1u + 1);
    EXPECT_EQ(s.reused, n - 2);
    EXPECT_TRUE(s.written);
}

// Any file that is not exactly what the program wrote is ignored whole: the
// fonts are read as without a cache, and the file is written anew.
TEST(FontInfoCache, DamagedForeignOrOversizedFilesFallBack) {
    Fonts fonts;
    TempDir cache;
    const fs::path file = cache.path() / "font-infos.bin";
    const auto want = fresh(fonts.faces);
    scan_with_cache(fonts.faces, file);
    const std::string good = read_all(file);
    ASSERT_GT(good.size(), 100u);
    const auto flip = [&](std::size_t at) {
        std::string s = good;
        s[at] = char(s[at] ^ 0x40);
        return s;
    };
    const std::map<std::string, std::function<void()>> cases = {
        {"empty", [&] { std::ofstream(file, std::ios::trunc); }},
        {"magic only", [&] { std::ofstream(file, std::ios::trunc) << good.substr(0, 7); }},
        {"header only", [&] { std::ofstream(file, std::ios::trunc) << good.substr(0, 40); }},
        {"half", [&] { std::ofstream(file, std::ios::trunc) << good.substr(0, good.size() / 2); }},
        {"last byte cut", [&] { std::ofstream(file, std::ios::trunc) << good.substr(0, good.size() - 1); }},
        {"byte added", [&] { std::ofstream(file, std::ios::trunc) << good << 'x'; }},
        {"garbage", [&] { std::ofstream(file, std::ios::trunc) << std::string(good.size(), '\x7f'); }},
        {"other format", [&] { std::ofstream(file, std::ios::trunc) << flip(8); }},
        {"other reader", [&] { std::ofstream(file, std::ios::trunc) << flip(16); }},
        {"payload flipped", [&] { std::ofstream(file, std::ios::trunc) << flip(good.size() - 3); }},
        {"checksum flipped", [&] { std::ofstream(file, std::ios::trunc) << flip(33); }},
        {"a folder",
         [&] {
             fs::remove(file);
             fs::create_directory(file);
         }},
        {"a pipe",
         [&] {
             fs::remove(file);
             ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
         }},
        {"oversized",
         [&] {
             std::ofstream(file, std::ios::trunc) << good;
             fs::resize_file(file, morla_kit::fonts::detail::kMaxFontInfoCache + 1);
         }},
    };
    for (const auto& [name, damage] : cases) {
        SCOPED_TRACE(name);
        damage();
        CacheStats s;
        expect_same_entries(scan_with_cache(fonts.faces, file, &s), want);
        EXPECT_EQ(s.reused, 0u);
        EXPECT_EQ(s.read, fonts.faces.size());
        if (!fs::is_regular_file(file)) {
            EXPECT_FALSE(s.written);
            fs::remove(file);
            continue;
        }
        EXPECT_TRUE(s.written);
        EXPECT_EQ(read_all(file), good);
    }
}

TEST(FontInfoCache, UnwritableFolderScansAsWithout) {
    Fonts fonts;
    TempDir cache;
    std::ofstream(cache.path() / "plainfile") << "x";
    const fs::path file = cache.path() / "plainfile" / "dorvex" / "font-infos.bin";
    for (int i = 0; i < 2; ++i) {
        CacheStats s;
        expect_same_entries(scan_with_cache(fonts.faces, file, &s), fresh(fonts.faces));
        EXPECT_EQ(s.read, fonts.faces.size());
        EXPECT_FALSE(s.written);
    }
}

// Writers racing over one file each answer rightly, and what is left is one
// of them whole.
TEST(FontInfoCache, ConcurrentWritersLeaveAValidFile) {
    Fonts fonts;
    TempDir cache;
    const fs::path file = cache.path() / "font-infos.bin";
    const std::vector<FaceRef> all = fonts.faces;
    const std::vector<FaceRef> some(fonts.faces.begin() + 2, fonts.faces.end() - 1);
    const auto want_all = fresh(all), want_some = fresh(some);
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                const bool odd = (t + i) % 2 == 1;
                const auto got = scan_with_cache(odd ? some : all, file);
                expect_same_entries(got, odd ? want_some : want_all);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    CacheStats s;
    scan_with_cache(all, file, &s);
    scan_with_cache(all, file, &s);
    EXPECT_FALSE(s.written);
    EXPECT_EQ(s.reused, all.size() - 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(cache.path()), fs::directory_iterator()), 1);
}

// Sets an environment variable for a scope, restoring it after.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* v = getenv(name)) before_ = v;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvVar() {
        if (before_) {
            setenv(name_, before_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> before_;
};

TEST(FontInfoCache, FileInTheUsersCacheFolder) {
    struct Case {
        const char* xdg;
        const char* home;
        std::optional<fs::path> want;
    };
    const Case cases[] = {
        {"/x/cache", "/home/u", fs::path("/x/cache/dorvex/font-infos.bin")},
        {nullptr, "/home/u", fs::path("/home/u/.cache/dorvex/font-infos.bin")},
        {"relative", "/home/u", fs::path("/home/u/.cache/dorvex/font-infos.bin")},
        {"", "/home/u", fs::path("/home/u/.cache/dorvex/font-infos.bin")},
        {nullptr, "relative", std::nullopt},
        {nullptr, nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        const EnvVar xdg("XDG_CACHE_HOME", c.xdg), home("HOME", c.home);
        EXPECT_EQ(morla_kit::fonts::detail::font_info_cache_file(), c.want) << (c.xdg ? c.xdg : "-");
    }
}

// The system scan through the cache, cold and warm, gives what it gives
// without one (whatever fonts this machine has).
TEST(FontInfoCache, SystemScanSameWithAndWithoutCache) {
    TempDir cache;
    std::vector<ScanEntry> without, cold, warm;
    {
        // A cache folder that cannot be made: the scan reads every face.
        // HOME stays, as fontconfig finds the user's own fonts through it.
        std::ofstream(cache.path() / "plainfile") << "x";
        const EnvVar xdg("XDG_CACHE_HOME", (cache.path() / "plainfile").c_str());
        without = scan_system_fonts();
    }
    const EnvVar xdg("XDG_CACHE_HOME", cache.path().c_str());
    cold = scan_system_fonts();
    EXPECT_TRUE(fs::exists(cache.path() / "dorvex" / "font-infos.bin"));
    warm = scan_system_fonts();
    expect_same_entries(cold, without);
    expect_same_entries(warm, without);
}

}  // namespace
