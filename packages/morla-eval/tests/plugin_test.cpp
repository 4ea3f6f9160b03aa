// The hashes of plug-in functions, which memo keys take in: by the content
// of the bytes, the transition and the name, never by a record's address.
#include "morla_library/loading/plugin.hpp"

#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "eval_test_support.hpp"
#include "morla_library/foundations/collections/array.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "platform_memo/memo.hpp"

namespace {

using morla_library::foundations::Value;

struct Hashes {
    morla_utils::Hash128 plain;
    morla_utils::Hash128 identity;
};

Hashes hashes_of(const Value& v) {
    morla_utils::Hasher a, b;
    morla_library::foundations::value_hash(v, a);
    morla_library::foundations::value_identity_hash(v, b);
    return {a.finish128(), b.finish128()};
}

// The functions of `code` (an array of plug-in functions), made afresh: the
// caches are emptied first, so that no record is shared with a former run.
std::vector<Hashes> fresh(const std::string& code) {
    platform_memo::evict(0);
    eval_test::Outcome o = eval_test::run_code(code);
    EXPECT_TRUE(o.value) << eval_test::render(o);
    std::vector<Hashes> out;
    if (!o.value) return out;
    for (const Value& f : o.value->as_array()) out.push_back(hashes_of(f));
    return out;
}

TEST(PluginHash, ByContentTransitionAndName) {
    const std::string code =
        "let p = plugin(\"fixtures/plugin.wasm\")\n"
        // The same module with a custom section more: other bytes.
        "let other = plugin(read(\"fixtures/plugin.wasm\", encoding: none) + bytes((0, 2, 1, 120)))\n"
        "let q = plugin.transition(p.store, bytes(\"a\"))\n"
        "let r = plugin.transition(p.store, bytes(\"b\"))\n"
        "(p.upper, p.load, other.upper, q.upper, r.upper)";
    const std::vector<Hashes> first = fresh(code);
    const std::vector<Hashes> second = fresh(code);
    ASSERT_EQ(first.size(), 5u);
    ASSERT_EQ(second.size(), 5u);
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].plain, second[i].plain) << i;
        EXPECT_EQ(first[i].identity, second[i].identity) << i;
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_NE(first[i].plain, first[j].plain) << i << " " << j;
            EXPECT_NE(first[i].identity, first[j].identity) << i << " " << j;
        }
    }
}

long peak_kib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// A result of length 0xFFFFFFFF outside memory is refused before its buffer
// is allocated: the process's peak does not rise by 4 GiB.
TEST(PluginHost, HugeResultIsCheckedBeforeAllocating) {
    const long before = peak_kib();
    eval_test::Outcome o = eval_test::run_code("plugin(\"fixtures/plugin.wasm\").send_huge()");
    EXPECT_EQ(
        eval_test::render(o),
        "error 1:1 plugin tried to read out of bounds: pointer 0x10 is out of bounds for read of length "
        "4294967295");
    EXPECT_LT(peak_kib() - before, 1L << 20);
}

// Calls of one plug-in on several threads at once: each runs on an
// instantiation of its own, and the pool keeps no more than ran together.
TEST(PluginHost, CallsOnSeveralThreads) {
    namespace plugin = morla_library::foundations::plugin;
    using morla_library::foundations::bytes::Bytes;
    std::ifstream in(std::string(DORVEX_SOURCE_DIR) + "/platform/wasm/tests/fixtures/plugin.wasm",
                     std::ios::binary);
    const Bytes code(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
    const auto module = plugin::plugin_module(code).value();
    const auto& upper = static_cast<const plugin::PluginFuncRecord&>(
        module.scope().get("upper")->value.as_func().plugin_func());
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    std::vector<int> wrong(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const std::string arg = "thread " + std::to_string(t) + " call " + std::to_string(i);
                std::string want = arg;
                for (char& c : want) c = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
                auto got =
                    plugin::plugin_call(upper, {Bytes(std::vector<std::uint8_t>(arg.begin(), arg.end()))});
                const auto s = got.is_ok() ? got.value().as_slice() : std::span<const std::uint8_t>();
                if (std::string(s.begin(), s.end()) != want) ++wrong[t];
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << t;
    std::lock_guard<std::mutex> lock(upper.plugin->pool_mutex);
    EXPECT_GE(upper.plugin->idle_pool.size(), 1u);
    EXPECT_LE(upper.plugin->idle_pool.size(), std::size_t(kThreads));
}

// A derived plug-in whose moved instantiation is gone makes a new one with
// the saved memory copied in, and the globals of a fresh instantiation.
TEST(PluginHost, TransitionImageIsRestoredIntoNewInstantiations) {
    namespace plugin = morla_library::foundations::plugin;
    using morla_library::foundations::bytes::Bytes;
    std::ifstream in(std::string(DORVEX_SOURCE_DIR) + "/platform/wasm/tests/fixtures/plugin.wasm",
                     std::ios::binary);
    const Bytes code(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
    const auto module = plugin::plugin_module(code).value();
    auto func = [](const morla_library::foundations::module::Module& m, std::string_view name) -> auto& {
        return static_cast<const plugin::PluginFuncRecord&>(
            m.scope().get(name)->value.as_func().plugin_func());
    };
    const auto text = [](const Bytes& b) { return std::string(b.as_slice().begin(), b.as_slice().end()); };
    const std::vector<Bytes> kept{Bytes(std::vector<std::uint8_t>{'k', 'e', 'p', 't'})};
    const auto stored = plugin::plugin_transition(func(module, "store"), kept).value();
    const plugin::PluginFuncRecord& load = func(stored, "load");
    {
        // The moved instantiation leaves the pool for good.
        auto taken = plugin::plugin_acquire(*load.plugin);
        ASSERT_TRUE(taken.is_ok());
    }
    EXPECT_EQ(text(plugin::plugin_call(load, {}).value()), "kept");
    EXPECT_EQ(text(plugin::plugin_call(func(stored, "calls"), {}).value()), "1");
}

}  // namespace
