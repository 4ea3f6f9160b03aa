// The system scan's warm start: a run whose fontconfig configuration, font
// folders and faces are as the last listing found them takes that listing
// from the cache without starting fontconfig; any change scans again.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "morla_kit/fonts.hpp"
#include "morla_utils/hash.hpp"
#include "same_entries.hpp"
#include "scan_cache.hpp"

namespace {

using namespace morla_kit::fonts;
using morla_kit::fonts::detail::fontconfig_listings;
namespace fs = std::filesystem;

std::span<const std::uint8_t> embedded(std::string_view name) {
    for (const EmbeddedFont& font : embedded_fonts())
        if (font.file_name == name) return font.data;
    ADD_FAILURE() << "no built-in " << name;
    return {};
}

void write_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}
std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets every path under `root` (and root) to have been modified `ago`.
void backdate(const fs::path& root, std::chrono::seconds ago) {
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= ago.count();
    times[1] = times[0];
    std::vector<fs::path> paths{root};
    for (const auto& e : fs::recursive_directory_iterator(root)) paths.push_back(e.path());
    for (const fs::path& p : paths) ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0) << p;
}
void set_mtime(const fs::path& path, std::chrono::seconds ago) {
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= ago.count();
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Sets an environment variable for a scope, restoring it after.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) { set(value); }
    EnvVar(const EnvVar&) = delete;
    ~EnvVar() { set(before_ ? before_->c_str() : nullptr); }
    void set(const char* value) {
        if (!read_) {
            if (const char* v = getenv(name_)) before_ = v;
            read_ = true;
        }
        if (value) {
            setenv(name_, value, 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    bool read_ = false;
    std::optional<std::string> before_;
};

// A system of its own: a configuration file naming a font folder (with a
// subfolder) and an include that is missing, the user's folders, and the
// variables fontconfig reads pointing at them. Everything dates from an
// hour ago, as an installed system does.
class System {
public:
    System()
        : root_(make_root()),
          file_("FONTCONFIG_FILE", (root_ / "fonts.conf").c_str()),
          path_("FONTCONFIG_PATH", nullptr),
          sysroot_("FONTCONFIG_SYSROOT", nullptr),
          home_("HOME", (root_ / "home").c_str()),
          config_("XDG_CONFIG_HOME", nullptr),
          data_("XDG_DATA_HOME", nullptr),
          cache_("XDG_CACHE_HOME", (root_ / "cache").c_str()) {
        fs::create_directories(root_ / "fonts" / "sub");
        fs::create_directories(root_ / "home");
        write_file(root_ / "fonts" / "JetBrainsMono-Bold.ttf", embedded("JetBrainsMono-Bold.ttf"));
        write_file(root_ / "fonts" / "sub" / "SourceSans3.ttf", embedded("SourceSans3.ttf"));
        write_text(root_ / "fonts.conf",
                   "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" + (root_ / "fonts").native() +
                       "</dir>\n  <cachedir>" + (root_ / "fc-cache").native() +
                       "</cachedir>\n  <include ignore_missing=\"yes\">" + (root_ / "extra.conf").native() +
                       "</include>\n  <include ignore_missing=\"yes\" "
                       "prefix=\"xdg\">fontconfig/fonts.conf</include>\n</fontconfig>\n");
        backdate(root_, std::chrono::hours(1));
    }
    ~System() { fs::remove_all(root_); }
    const fs::path& root() const { return root_; }
    fs::path cache_file() const { return root_ / "cache" / "dorvex" / "font-infos.bin"; }
    EnvVar& home() { return home_; }
    EnvVar& cache() { return cache_; }
    EnvVar& data() { return data_; }

private:
    static fs::path make_root() {
        char name[] = "/tmp/morla-kit-listing-test-XXXXXX";
        return mkdtemp(name);
    }
    fs::path root_;
    EnvVar file_, path_, sysroot_, home_, config_, data_, cache_;
};

// A scan, and whether it asked fontconfig.
struct Scan {
    std::vector<ScanEntry> entries;
    bool listed = false;
};
Scan scan() {
    const std::size_t before = fontconfig_listings();
    Scan s;
    s.entries = scan_system_fonts();
    s.listed = fontconfig_listings() != before;
    return s;
}

std::vector<std::string> families(const std::vector<ScanEntry>& entries) {
    std::vector<std::string> out;
    for (const ScanEntry& e : entries)
        out.push_back(e.info.family + (e.info.variant.weight.to_number() >= 600 ? " bold" : ""));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(SystemListing, AnUnchangedSystemIsTakenFromTheCacheWithoutFontconfig) {
    System system;
    std::vector<ScanEntry> without;
    {
        // A cache folder that cannot be made: what the scan gives without one.
        write_text(system.root() / "plainfile", "x");
        system.cache().set((system.root() / "plainfile").c_str());
        without = scan().entries;
        system.cache().set((system.root() / "cache").c_str());
    }
    ASSERT_EQ(families(without), (std::vector<std::string>{"JetBrains Mono bold", "SourceSans3VF"}));
    const Scan cold = scan();
    EXPECT_TRUE(cold.listed);
    expect_same_entries(cold.entries, without);
    for (int i = 0; i < 2; ++i) {
        const Scan warm = scan();
        EXPECT_FALSE(warm.listed);
        expect_same_entries(warm.entries, without);
    }
}

// Each change to what fontconfig's listing depends on is seen by `stat` or
// by the variables alone: the next scan asks fontconfig again and gives
// what it lists.
TEST(SystemListing, AnyChangeToWhatTheListingReadScansAgain) {
    struct Case {
        const char* name;
        std::function<void(System&)> change;
        std::vector<std::string> want;
    };
    const std::vector<std::string> before{"JetBrains Mono bold", "SourceSans3VF"};
    const auto copy = [](std::string_view font, const fs::path& to) { write_file(to, embedded(font)); };
    const Case cases[] = {
        {"a font folder gains a font",
         [&](System& s) {
             copy("JetBrainsMono-Regular.ttf", s.root() / "fonts" / "JetBrainsMono-Regular.ttf");
         },
         {"JetBrains Mono", "JetBrains Mono bold", "SourceSans3VF"}},
        {"a font folder loses a font",
         [](System& s) { fs::remove(s.root() / "fonts" / "JetBrainsMono-Bold.ttf"); },
         {"SourceSans3VF"}},
        {"a subfolder gains a font",
         [&](System& s) {
             copy("JetBrainsMono-Regular.ttf", s.root() / "fonts" / "sub" / "JetBrainsMono-Regular.ttf");
         },
         {"JetBrains Mono", "JetBrains Mono bold", "SourceSans3VF"}},
        {"a font replaced in place, its folder's time kept",
         [&](System& s) {
             // Written over in place, as fontconfig's per-folder cache would
             // not notice.
             const auto folder = fs::last_write_time(s.root() / "fonts");
             copy("JetBrainsMono-Regular.ttf", s.root() / "fonts" / "JetBrainsMono-Bold.ttf");
             EXPECT_EQ(fs::last_write_time(s.root() / "fonts"), folder);
         },
         {"JetBrains Mono", "SourceSans3VF"}},
        {"the configuration file touched",
         [](System& s) { set_mtime(s.root() / "fonts.conf", std::chrono::minutes(30)); }, before},
        {"a missing include appears",
         [&](System& s) {
             fs::create_directories(s.root() / "more");
             copy("JetBrainsMono-Regular.ttf", s.root() / "more" / "JetBrainsMono-Regular.ttf");
             write_text(s.root() / "extra.conf",
                        "<fontconfig><dir>" + (s.root() / "more").native() + "</dir></fontconfig>");
             backdate(s.root() / "more", std::chrono::minutes(30));
             set_mtime(s.root() / "extra.conf", std::chrono::minutes(30));
         },
         {"JetBrains Mono", "JetBrains Mono bold", "SourceSans3VF"}},
        {"the user's own configuration appears",
         [&](System& s) {
             const fs::path user = s.root() / "home" / ".config" / "fontconfig";
             fs::create_directories(user);
             copy("JetBrainsMono-Regular.ttf", s.root() / "home" / "JetBrainsMono-Regular.ttf");
             write_text(user / "fonts.conf",
                        "<fontconfig><dir>" + (s.root() / "home").native() + "</dir></fontconfig>");
         },
         {"JetBrains Mono", "JetBrains Mono bold", "SourceSans3VF"}},
        {"a variable fontconfig reads changed", [](System& s) { s.data().set((s.root() / "data").c_str()); },
         before},
        {"the cache truncated",
         [](System& s) { fs::resize_file(s.cache_file(), fs::file_size(s.cache_file()) / 2); }, before},
        {"the cache of another user's folder layout",
         [](System& s) {
             // The file as another user's run wrote it, copied to this user's
             // cache folder: the home that fontconfig read differs.
             fs::create_directories(s.root() / "other" / "cache" / "dorvex");
             fs::copy_file(s.cache_file(), s.root() / "other" / "cache" / "dorvex" / "font-infos.bin");
             fs::create_directories(s.root() / "other" / "home");
             s.home().set((s.root() / "other" / "home").c_str());
             s.cache().set((s.root() / "other" / "cache").c_str());
         },
         before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        System system;
        ASSERT_TRUE(scan().listed);
        ASSERT_FALSE(scan().listed);
        c.change(system);
        const Scan after = scan();
        EXPECT_TRUE(after.listed);
        EXPECT_EQ(families(after.entries), c.want);
    }
}

// A cache that does not read back is ignored: the scan lists, writes it
// anew, and the run after takes it again.
TEST(SystemListing, ADamagedCacheIsScannedAgainAndRewritten) {
    System system;
    const Scan cold = scan();
    const std::string good = read_all(system.cache_file());
    ASSERT_GT(good.size(), 100u);
    for (const std::size_t cut :
         {std::size_t(0), std::size_t(7), std::size_t(40), good.size() / 2, good.size() - 1}) {
        SCOPED_TRACE(cut);
        write_text(system.cache_file(), good.substr(0, cut));
        const Scan again = scan();
        ASSERT_TRUE(again.listed);
        expect_same_entries(again.entries, cold.entries);
        const Scan warm = scan();
        ASSERT_FALSE(warm.listed);
        EXPECT_EQ(read_all(system.cache_file()), good);
    }
}

// A file whose checksum holds but whose kept state is cut short or altered
// anywhere (as a hostile file could be) never gives another listing than
// fontconfig's: it is refused, or it names what the system still is.
TEST(SystemListing, AHostileStateGivesTheListingOrIsRefused) {
    System system;
    const Scan cold = scan();
    const std::string good = read_all(system.cache_file());
    constexpr std::size_t kHeader = 40;
    ASSERT_GT(good.size(), kHeader);
    const auto sealed = [&](std::string payload) {
        std::string out = good.substr(0, kHeader);
        morla_utils::Hasher h(0x646f7276, 0x666f6e74);
        h.write(payload.data(), payload.size());
        const std::uint64_t fields[2] = {payload.size(), h.finish64()};
        for (int f = 0; f < 2; ++f)
            for (int i = 0; i < 8; ++i)
                out[std::size_t(24 + 8 * f + i)] = char(std::uint8_t(fields[f] >> (8 * i)));
        return out + payload;
    };
    // Resealed as it is, the file is taken: the seal is what the run makes.
    write_text(system.cache_file(), sealed(good.substr(kHeader)));
    ASSERT_FALSE(scan().listed);
    // The state follows the faces: u8 1, u32 count, then the first fact's name.
    const std::size_t state = good.find("FONTCONFIG_FILE");
    ASSERT_NE(state, std::string::npos);
    std::size_t refused = 0, taken = 0;
    for (std::size_t at = state - 9; at < good.size(); ++at) {
        SCOPED_TRACE(at);
        for (const bool cut : {true, false}) {
            std::string payload = good.substr(kHeader);
            if (cut) {
                payload.resize(at - kHeader);
            } else {
                payload[at - kHeader] = char(payload[at - kHeader] ^ 0x5a);
            }
            write_text(system.cache_file(), sealed(payload));
            const auto kept = morla_kit::fonts::detail::unchanged_system_scan(
                system.cache_file(), morla_kit::fonts::detail::current_facts());
            if (kept) {
                expect_same_entries(*kept, cold.entries);
                ++taken;
            } else {
                ++refused;
            }
        }
    }
    EXPECT_GT(refused, 0u);
}

// A listing made while what it read was just modified may have missed the
// change: it is not kept, and the next run asks fontconfig again.
TEST(SystemListing, AListingOfJustModifiedFilesIsNotTrusted) {
    System system;
    write_file(system.root() / "fonts" / "JetBrainsMono-Regular.ttf", embedded("JetBrainsMono-Regular.ttf"));
    EXPECT_TRUE(scan().listed);
    EXPECT_TRUE(scan().listed);
    backdate(system.root() / "fonts", std::chrono::minutes(5));
    EXPECT_TRUE(scan().listed);
    EXPECT_FALSE(scan().listed);
}

}  // namespace
