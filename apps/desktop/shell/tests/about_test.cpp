// The licence notices: made from the copyright files of what is linked and
// embedded, compiled in, answered unchanged by `about_licences`.
#include "dorvex_desktop_lib/commands/about.hpp"

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app_state_fixture.hpp"
#include "dorvex_core/json/parse.hpp"
#include "dorvex_desktop_lib/commands/dispatch.hpp"
#include "fixtures.hpp"
#include "platform_shell/fake_shell.hpp"

namespace {

namespace about = dorvex_desktop_lib::commands::about;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The first line of a package's copyright file that names a holder.
std::string copyright_line(const std::string& package) {
    std::istringstream in(read_file("/usr/share/doc/" + package + "/copyright"));
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("Copyright: ")) return line;
    return {};
}

TEST(Licences, HoldTheNoticesOfWhatIsLinkedAndEmbedded) {
    const std::string_view text = about::licences();
    // What the build wrote is what the library holds.
    EXPECT_EQ(text, read_file(DORVEX_LICENCES_TEXT));
    ASSERT_TRUE(text.starts_with("# Licences\n\n"));
    EXPECT_TRUE(text.ends_with("\n"));
    EXPECT_FALSE(text.ends_with("\n\n"));
    for (const char* section :
         {"\n## 1. Libraries of the back end\n", "\n## 2. Packages of the page's script\n", "\n## 3. Fonts\n",
          "\n## 4. Other notices\n", "\n## 5. Licence texts\n"})
        EXPECT_NE(text.find(section), std::string_view::npos) << section;
    // A library, a font, embedded data and a common licence text.
    for (const char* heading : {"\n### HarfBuzz (Debian package libharfbuzz-dev)\n", "\n### source-serif\n",
                                "\n### JetBrains Mono (Debian package fonts-jetbrains-mono)\n",
                                "\n### hyphen (Debian package hyphen-en-us)\n", "\n### LGPL-2.1\n"})
        EXPECT_NE(text.find(heading), std::string_view::npos) << heading;
    const std::string holder = copyright_line("libharfbuzz-dev");
    ASSERT_FALSE(holder.empty());
    EXPECT_NE(text.find(holder), std::string_view::npos) << holder;
    // Packages built from one source share one notice, written once.
    EXPECT_NE(text.find("The notice is the same as that of hyphen-af, above."), std::string_view::npos);
}

TEST(Licences, TheCommandAnswersThemUnchanged) {
    dorvex_engine::fixtures::TempDir dir;
    auto state = dorvex_desktop_lib::testing::make_state(dir.path());
    platform_shell::FakeShell shell;
    dorvex_desktop_lib::commands::BlockingPool pool(1);
    const dorvex_desktop_lib::commands::Context context{*state, shell, pool, {}};
    for (int call = 0; call < 2; ++call) {
        std::promise<platform_shell::InvokeAnswer> answered;
        platform_shell::Reply reply(
            [&](platform_shell::InvokeAnswer a) { answered.set_value(std::move(a)); });
        ASSERT_TRUE(dorvex_desktop_lib::invoke_handler(
            context, platform_shell::Invocation{"about_licences", "{}", "home"}, reply));
        auto answer = answered.get_future().get();
        ASSERT_TRUE(answer.ok);
        auto parsed = dorvex_core::json::parse(answer.json);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->get<std::string>(), about::licences());
    }
}

}  // namespace
