// Modules that wasm-opt generated from random bytes, run the way its own
// interpreter runs them (every export in order on one instance, logging
// imports printed), compared event by event with what it reported.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "platform_wasm/wasm.hpp"

using namespace platform_wasm;

namespace {

// Prints a value so that same_value() can compare it with the other interpreter's text. Every NaN
// becomes plain "nan", without sign or payload.
std::string show(const Value& v) {
    char buf[64];
    switch (v.type) {
        case ValType::i32:
            return std::to_string(v.as_i32());
        case ValType::i64:
            return std::to_string(v.as_i64());
        case ValType::f32: {
            float f;
            // An f32 keeps its bits in the low half of the 64-bit slot; memcpy reinterprets them
            // without converting the number.
            const uint32_t b = uint32_t(v.bits);
            std::memcpy(&f, &b, 4);
            if (std::isnan(f)) return "nan";
            // 17 significant digits are enough to read a double back exactly, and widening a float
            // to double loses nothing.
            std::snprintf(buf, sizeof buf, "%.17g", double(f));
            return buf;
        }
        case ValType::f64: {
            double f;
            std::memcpy(&f, &v.bits, 8);
            if (std::isnan(f)) return "nan";
            std::snprintf(buf, sizeof buf, "%.17g", f);
            return buf;
        }
    }
    return "?";
}

// Whether two printed values are the same number (any NaN equals any NaN:
// NaN payloads are not fixed by the standard).
bool same_value(const std::string& ours, const std::string& theirs) {
    // A search rather than a comparison, because the other side may print a NaN with a sign or
    // payload around the word.
    const bool nan_ours = ours.find("nan") != std::string::npos;
    const bool nan_theirs = theirs.find("nan") != std::string::npos;
    if (nan_ours || nan_theirs) return nan_ours && nan_theirs;
    char* end = nullptr;
    // Whole numbers are compared as integers first, since a double cannot tell 9007199254740993
    // from 9007199254740992. `end` points at the terminator only if the entire text was an
    // integer; "1.5" stops at the point and goes on to strtod below.
    const long long a = std::strtoll(ours.c_str(), &end, 10);
    if (*end == 0) {
        const long long b = std::strtoll(theirs.c_str(), &end, 10);
        if (*end == 0) return a == b;
    }
    return std::strtod(ours.c_str(), nullptr) == std::strtod(theirs.c_str(), nullptr);
}

// One event per line: "call NAME", "log V...", "result V" or "trap".
std::vector<std::string> their_events(const std::string& file) {
    std::ifstream in(wasm_fixture_path(file));
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        // The 20 characters of the prefix are dropped, which leaves the export's name.
        if (line.rfind("[fuzz-exec] calling ", 0) == 0) {
            out.push_back("call " + line.substr(20));
        } else if (line.rfind("[LoggingExternalInterface logging ", 0) == 0) {
            // Skips the 34-character prefix and also drops the closing bracket, hence 35 in the
            // length.
            out.push_back("log " + line.substr(34, line.size() - 35));
        } else if (line.rfind("[fuzz-exec] note result: ", 0) == 0) {
            // The line names the export first; the value is what follows the arrow.
            out.push_back("result " + line.substr(line.find("=> ") + 3));
        } else if (line.rfind("[trap ", 0) == 0) {
            // The reason is left out, because the two interpreters word their traps differently.
            // Lines that match none of these prefixes are skipped.
            out.push_back("trap");
        }
    }
    return out;
}

// Produces the same event lines as their_events(), but by running the module. Failures to compile
// or instantiate are reported here and leave the list empty.
std::vector<std::string> our_events(const std::string& file) {
    std::vector<std::string> out;
    auto m = compile(read_wasm_fixture(file));
    EXPECT_TRUE(m.is_ok()) << m.error();
    if (m.is_err()) return out;
    Linker linker;
    for (const Import& imp : (*m)->imports()) {
        // The callback captures `out` by reference, so log lines land in the same list as the
        // calls and results, in the order they happen. `out` is declared before the linker and the
        // instance and so outlives both.
        linker.define(
            imp.module, imp.name, (*m)->type(imp.type),
            [&out](Caller&, std::span<const Value> args, std::span<Value>) -> Result<void, std::string> {
                std::string line = "log";
                for (const Value& a : args) {
                    if (a.type == ValType::i64) {
                        // Printed as its low and high halves.
                        line += " " + std::to_string(int32_t(uint32_t(a.bits)));
                        // The i64 value 4294967301 (2^32 + 5) prints as "5 1", and -1 as "-1 -1".
                        line += " " + std::to_string(int32_t(uint32_t(a.bits >> 32)));
                    } else {
                        line += " " + show(a);
                    }
                }
                out.push_back(line);
                return morla_utils::ok;
            });
    }
    auto inst = Instance::instantiate(*m, linker, nullptr);
    EXPECT_TRUE(inst.is_ok()) << inst.error();
    if (inst.is_err()) return out;
    // As that interpreter does, the loop budget that the generator builds
    // into the module is reset before each call.
    const Export* reset = (*m)->find_export("hangLimitInitializer");
    for (const Export& e : (*m)->exports()) {
        if (e.kind != ExternKind::func) continue;
        // The reset is not recorded as an event. When the loop reaches that export itself, it is
        // called and recorded like the others.
        if (reset) EXPECT_TRUE((*inst)->call_index(reset->index, {}).is_ok());
        // Recorded before the call, so that anything the call logs comes after its name.
        out.push_back("call " + e.name);
        std::vector<Value> args;
        for (ValType t : (*m)->func_type(e.index).params) args.push_back(Value{t, 0});
        auto r = (*inst)->call_index(e.index, args);
        if (r.is_err()) {
            // Any error counts as a trap, whatever its text. The loop carries on with the same
            // instance, whose memory and globals keep what the call had changed.
            out.push_back("trap");
            continue;
        }
        for (const Value& v : *r) out.push_back("result " + show(v));
    }
    return out;
}

// Compares the kind of event first and then the values one by one, so "log 1 2.50" matches "log 1
// 2.5".
bool same_event(const std::string& ours, const std::string& theirs) {
    std::istringstream a(ours), b(theirs);
    std::string x, y;
    a >> x;
    b >> y;
    if (x != y) return false;
    // Names are compared as whole lines, because an export name may contain spaces or look like a
    // number.
    if (x == "call") return ours == theirs;
    for (;;) {
        // Both streams advance before either result is tested, which keeps them in step. A
        // differing number of values is a mismatch; a "trap", which has none, matches on the first
        // pass.
        const bool more_a = bool(a >> x), more_b = bool(b >> y);
        if (more_a != more_b) return false;
        if (!more_a) return true;
        if (!same_value(x, y)) return false;
    }
}

}  // namespace

TEST(WasmTables, GeneratedModulesAgreeWithAnotherInterpreter) {
    for (int i = 1; i <= 50; ++i) {
        const std::string base = "ttf/ttf-" + std::to_string(i);
        SCOPED_TRACE(base);
        const auto theirs = their_events(base + ".txt");
        const auto ours = our_events(base + ".wasm");
        // A missing or unreadable listing gives no events, and without this check the loop below
        // would compare nothing.
        ASSERT_FALSE(theirs.empty());
        // The common part is compared first, so the first differing event is reported with its
        // index; a difference in length alone is caught after the loop.
        const size_t n = std::min(ours.size(), theirs.size());
        for (size_t k = 0; k < n; ++k)
            ASSERT_TRUE(same_event(ours[k], theirs[k]))
                << "event " << k << ": ours \"" << ours[k] << "\", theirs \"" << theirs[k] << "\"";
        EXPECT_EQ(ours.size(), theirs.size());
    }
}
