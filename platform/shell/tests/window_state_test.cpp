// The remembered window size: written and read back, and every broken file
// read as none.
#include "platform_shell/window_state.hpp"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

namespace {

using namespace platform_shell;
namespace fs = std::filesystem;

// The process id in the path keeps two test runs at the same time apart: process 42 and "round"
// give dvx-state-42/round under the temp folder. The folder is removed and not made again, so a
// test starts without it.
fs::path fresh_folder(const char* name) {
    fs::path dir = fs::temp_directory_path() / ("dvx-state-" + std::to_string(::getpid())) / name;
    fs::remove_all(dir);
    return dir;
}

TEST(WindowState, WrittenAndReadBack) {
    auto dir = fresh_folder("round");
    EXPECT_FALSE(read_window_size(dir));
    // The folder doesn't exist yet, so the write has to create it.
    ASSERT_TRUE(write_window_size(dir, {1024, 700.5}).is_ok());
    EXPECT_EQ(read_window_size(dir), (WindowSize{1024, 700.5}));
    ASSERT_TRUE(write_window_size(dir, {800, 600}).is_ok());
    EXPECT_EQ(read_window_size(dir), (WindowSize{800, 600}));
    EXPECT_FALSE(fs::exists(dir / ".window-state.json.tmp"));
    EXPECT_TRUE(write_window_size(dir, {0, 600}).is_err());
    // NaN is unequal to and never below any number, so a plain test for zero or less would let it
    // through.
    EXPECT_TRUE(write_window_size(dir, {NAN, 600}).is_err());
}

TEST(WindowState, BrokenFilesReadAsNone) {
    auto dir = fresh_folder("broken");
    fs::create_directories(dir);
    for (const std::string& text : std::vector<std::string>{
             "", "{", "[]", R"({"window": 3})", R"({"window": {"width": 800}})",
             R"({"window": {"width": -5, "height": 600}})", R"({"window": {"width": 1e300, "height": 600}})",
             R"({"window": {"width": "800", "height": 600}})",
             std::string(70000, ' ') + R"({"window": {"width": 800, "height": 600}})"}) {
        // The stream is a temporary: it closes at the end of this statement, so the text is on
        // disk before the read. The 70000 spaces come before valid JSON, which leaves length as
        // the reason to refuse that one.
        std::ofstream(dir / ".window-state.json", std::ios::trunc) << text;
        EXPECT_FALSE(read_window_size(dir)) << text.substr(0, 60);
    }
}

TEST(WindowState, LogsGoToTheFolder) {
    auto dir = fresh_folder("logs");
    // The default logger is shared by the whole process, so it is kept here and put back at the
    // end.
    auto before = spdlog::default_logger();
    ASSERT_TRUE(start_logs(dir).is_ok());
    spdlog::info("a line for the log");
    spdlog::default_logger()->flush();
    std::ifstream in(dir / "dorvex.log");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("a line for the log"), std::string::npos);
    spdlog::set_default_logger(before);
}

}  // namespace
