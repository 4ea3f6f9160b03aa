// The sys module.
#include "morla_library/foundations/scope/sys.hpp"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/version/version.hpp"

namespace {

using namespace morla_library::foundations;

// Copies the components into a vector of its own, so the result stays usable after the Value and
// the module that held it are gone, as the threaded test needs. The value must hold a version; the
// kind is not checked here.
std::vector<std::uint32_t> components(const Value& v) {
    const auto& c = v.as_version().components();
    return {c.begin(), c.end()};
}

TEST(SysTest, VersionAndInputsInOrder) {
    module::Module m = sys::define_sys_module(dict::Dict());
    EXPECT_EQ(m.name()->view(), "sys");
    const auto entries = m.scope().entries();
    // An ASSERT rather than an EXPECT, because the lines below index entries 0 and 1.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "version");
    EXPECT_EQ(entries[1].name, "inputs");
    ASSERT_EQ(entries[0].binding.value.kind(), ValueKind::Version);
    EXPECT_EQ(components(entries[0].binding.value), (std::vector<std::uint32_t>{0, 15, 1}));
    ASSERT_EQ(entries[1].binding.value.kind(), ValueKind::Dict);
    EXPECT_TRUE(entries[1].binding.value.as_dict().empty());
}

TEST(SysTest, InputsArePassedThroughUnchanged) {
    dict::Dict inputs;
    inputs.insert(Str("a"), Value::from_str("1"));
    module::Module m = sys::define_sys_module(inputs);
    const Value& got = m.scope().get("inputs")->value;
    ASSERT_EQ(got.kind(), ValueKind::Dict);
    // Demands the same underlying dictionary, not an equal one: a copy rebuilt entry by entry
    // would pass the size and "a" checks below but fail here.
    EXPECT_TRUE(got.as_dict().ptr_eq(inputs));
    ASSERT_EQ(got.as_dict().size(), 1u);
    EXPECT_EQ(got.as_dict().get("a")->as_str(), "1");
}

TEST(SysTest, ModulesBuiltOnSeveralThreadsAgree) {
    // Sized before any thread starts and not resized after, so each thread can write its own slot
    // without a lock.
    std::vector<std::vector<std::uint32_t>> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // `i` is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([&seen, i] {
            module::Module m = sys::define_sys_module(dict::Dict());
            seen[i] = components(m.scope().get("version")->value);
        });
    }
    // The joins must come before the comparison, which reads what the threads wrote.
    for (auto& t : threads) t.join();
    for (const auto& s : seen) EXPECT_EQ(s, seen[0]);
}

}  // namespace
