// Our own tables of module behaviour (fixtures/tables/*.wast, turned into
// JSON and binaries by wast2json, their expectations confirmed by wabt's
// spectest-interp in scripts/build-wasm-fixtures), run on our interpreter.
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fixtures.hpp"
#include "platform_wasm/wasm.hpp"

using namespace platform_wasm;
using nlohmann::json;

namespace {

// Replays lists of commands from JSON files, in order, and checks what each one gives. A module
// command replaces the current instance, and later actions run on it, so memory, globals and
// tables carry over from one command to the next until another module is loaded. Values are
// written as the decimal form of their bits, which lets floats be passed and compared without
// rounding. A type name other than the three tested here is taken as f64.
ValType type_of(const std::string& name) {
    if (name == "i32") return ValType::i32;
    if (name == "i64") return ValType::i64;
    if (name == "f32") return ValType::f32;
    return ValType::f64;
}

Value value_of(const json& v) {
    // The text is the bit pattern, not the number: an f32 of 1.0 is written "1065353216", which is
    // 0x3F800000. `stoull` throws on the NaN class names, so those can stand only in expectations.
    return Value{type_of(v["type"]), std::stoull(v["value"].get<std::string>())};
}

// Whether a result matches an expectation, NaN classes included.
bool matches(const Value& got, const json& want) {
    const ValType t = type_of(want["type"]);
    // Compared first, as an i32 1 and an i64 1 have the same bits.
    if (got.type != t) return false;
    const std::string text = want["value"];
    if (text == "nan:canonical" || text == "nan:arithmetic") {
        const bool f32 = t == ValType::f32;
        const uint64_t exp = f32 ? 0x7F800000u : 0x7FF0000000000000ull;
        const uint64_t quiet = f32 ? 0x00400000u : 0x0008000000000000ull;
        const uint64_t payload = f32 ? 0x007FFFFFu : 0x000FFFFFFFFFFFFFull;
        const uint64_t bits = got.bits;
        // An exponent of all ones leaves only infinities and NaNs; the infinities drop out below,
        // their quiet bit being clear.
        if ((bits & exp) != exp) return false;
        // Canonical means the quiet bit and no other payload bit, with either sign: 0x7FC00000 and
        // 0xFFC00000 pass, while 0x7FC00001 passes only as arithmetic.
        if (text == "nan:canonical") return (bits & payload) == quiet;
        return (bits & quiet) != 0;
    }
    // Bits are compared, not numbers, so 0.0 and -0.0 differ.
    return got.bits == std::stoull(text);
}

// Runner for one table. It keeps the instance that the actions act on, so a separate object is
// needed for each table.
class Table {
public:
    explicit Table(std::string name) : name_(std::move(name)) {}

    // Returns void because ASSERT leaves the function: a failed one ends the table, as later
    // commands may depend on the state it should have left. A wrong result value is only an
    // EXPECT, so the remaining values are still reported.
    void run() {
        std::ifstream in(wasm_fixture_path("tables/" + name_ + ".json"));
        ASSERT_TRUE(in) << name_;
        const json doc = json::parse(in);
        for (const json& c : doc["commands"]) {
            const std::string type = c["type"];
            // Lives for one turn of the loop, so a failure names the line of the command that
            // caused it.
            SCOPED_TRACE(name_ + ".wast:" + std::to_string(c["line"].get<int>()));
            if (type == "module") {
                auto inst = load(c["filename"]);
                ASSERT_TRUE(inst.is_ok()) << inst.error();
                current_ = std::move(inst).value();
            } else if (type == "assert_return") {
                auto r = invoke(c["action"]);
                ASSERT_TRUE(r.is_ok()) << r.error();
                const json& want = c["expected"];
                // The sizes must agree before the loop indexes both lists.
                ASSERT_EQ(r->size(), want.size());
                for (size_t i = 0; i < want.size(); ++i)
                    EXPECT_TRUE(matches((*r)[i], want[i])) << "result " << i << ": " << (*r)[i].bits;
            } else if (type == "assert_trap" || type == "assert_exhaustion" ||
                       type == "assert_uninstantiable") {
                const std::string text = c["text"];
                std::string error;
                // With an action, a call on the current instance has to trap. Without one, a
                // module has to fail to load, and the current instance stays in place.
                if (c.contains("action")) {
                    auto r = invoke(c["action"]);
                    ASSERT_TRUE(r.is_err());
                    error = r.error();
                } else {
                    auto r = load(c["filename"]);
                    ASSERT_TRUE(r.is_err());
                    error = r.error();
                }
                // A part of the message is enough, since the interpreter may add detail around the
                // expected text.
                EXPECT_NE(error.find(text), std::string::npos) << error;
            } else if (type == "assert_invalid" || type == "assert_malformed") {
                // Compiled but not instantiated: the error must come from `compile` itself.
                auto m = compile(read_wasm_fixture("tables/" + c["filename"].get<std::string>()));
                ASSERT_TRUE(m.is_err());
                EXPECT_NE(m.error().find(c["text"].get<std::string>()), std::string::npos) << m.error();
            } else {
                // An unknown command fails the table; skipping it would let its checks vanish
                // unnoticed.
                FAIL() << "command " << type << " is not supported by the runner";
            }
        }
    }

private:
    // Errors of compiling and of instantiating come back the same way, so the caller sees one
    // message whichever step refused.
    Result<std::unique_ptr<Instance>, std::string> load(const std::string& file) {
        auto m = compile(read_wasm_fixture("tables/" + file));
        if (m.is_err()) return morla_utils::err(m.error());
        return Instance::instantiate(*m, Linker{}, nullptr);
    }

    Result<std::vector<Value>, std::string> invoke(const json& action) {
        // An action before the first module becomes an error result rather than a null
        // dereference.
        if (!current_) return morla_utils::err(std::string("no module"));
        std::vector<Value> args;
        for (const json& a : action["args"]) args.push_back(value_of(a));
        return current_->call(action["field"].get<std::string>(), args);
    }

    std::string name_;
    // Null until a module command succeeds.
    std::unique_ptr<Instance> current_;
};

}  // namespace

TEST(WasmTables, Numerics) { Table("numerics").run(); }
TEST(WasmTables, Conversions) { Table("conversions").run(); }
TEST(WasmTables, Bounds) { Table("bounds").run(); }
TEST(WasmTables, Control) { Table("control").run(); }
TEST(WasmTables, IndirectCalls) { Table("indirect").run(); }
TEST(WasmTables, Globals) { Table("globals").run(); }
TEST(WasmTables, Segments) { Table("segments").run(); }
TEST(WasmTables, Start) { Table("start").run(); }
