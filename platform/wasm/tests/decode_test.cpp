// Malformed and invalid binaries: each gives its own text and the offset of
// the byte at fault.
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "platform_wasm/wasm.hpp"

using namespace platform_wasm;

namespace {

using Bytes = std::vector<uint8_t>;

// The magic bytes and version 1, little-endian. They take 8 bytes, so in the tests below the first
// section has its id at offset 8, its size at 9 and its body from 10.
const Bytes kHeader = {0x00, 0x61, 0x73, 0x6D, 0x01, 0x00, 0x00, 0x00};

// The size is written as one byte, which is valid LEB128 only below 128. Larger bodies have to be
// framed by hand with leb(), as one_function() does.
Bytes section(uint8_t id, const Bytes& body) {
    Bytes out = {id, uint8_t(body.size())};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Joins the sections exactly as given, without checking order, repetition or content, so that the
// tests can build broken modules with it.
Bytes module(std::initializer_list<Bytes> sections) {
    Bytes out = kHeader;
    for (const Bytes& s : sections) out.insert(out.end(), s.begin(), s.end());
    return out;
}

// One type () -> i32, one function of it, and its body.
const Bytes kTypeVoidI32 = section(1, {1, 0x60, 0, 1, 0x7F});
// With kTypeVoidI32 (7 bytes, offsets 8 to 14) before it, this section fills offsets 15 to 18, and
// whatever follows starts at 19.
const Bytes kOneFunc = section(3, {1, 0});
// Wraps bare instructions as the single entry of a code section. After the header, kTypeVoidI32
// and kOneFunc, the section id is at 19, its size at 20, the function count at 21, the entry size
// at 22 and the locals count at 23. The first instruction is therefore at 24, the offset that many
// of the cases below expect.
Bytes code(const Bytes& body) {
    // The extra 1 counts the zero byte after the size, which says that the function declares no
    // locals.
    Bytes entry = {uint8_t(body.size() + 1), 0};
    entry.insert(entry.end(), body.begin(), body.end());
    Bytes s = {1};
    s.insert(s.end(), entry.begin(), entry.end());
    return section(10, s);
}

// Unsigned LEB128: seven bits per byte, lowest first, with the high bit set while more follow. 129
// becomes 81 01 and 50,000 becomes D0 86 03. The do-while makes 0 come out as one zero byte
// instead of nothing.
Bytes leb(uint32_t n) {
    Bytes out;
    do {
        const uint8_t b = n & 0x7F;
        n >>= 7;
        out.push_back(n ? (b | 0x80) : b);
    } while (n);
    return out;
}

// A module of one function () -> i32 exported as "f", with this body
// (locals and code).
Bytes one_function(const Bytes& body) {
    // Unlike code(), this takes a body that already begins with its locals count, and it writes
    // both sizes with leb(), because the nesting tests pass bodies of hundreds of thousands of
    // bytes.
    Bytes code = {1};
    const Bytes size = leb(uint32_t(body.size()));
    code.insert(code.end(), size.begin(), size.end());
    code.insert(code.end(), body.begin(), body.end());
    Bytes out = module({kTypeVoidI32, kOneFunc, section(7, {1, 1, 'f', 0, 0})});
    // Section 10 is framed by hand, since section() can only express a one-byte size. It comes
    // after the export section because section ids must ascend.
    out.push_back(10);
    const Bytes code_size = leb(uint32_t(code.size()));
    out.insert(out.end(), code_size.begin(), code_size.end());
    out.insert(out.end(), code.begin(), code.end());
    return out;
}

// Runs the one function of that body; -1 on any failure.
int32_t run_f(const Bytes& body) {
    // EXPECT with an explicit return, because the ASSERT macros return nothing and cannot be used
    // in a function that returns a value.
    auto m = compile(one_function(body));
    EXPECT_TRUE(m.is_ok()) << m.error();
    if (m.is_err()) return -1;
    auto inst = Instance::instantiate(*m, Linker{}, nullptr);
    EXPECT_TRUE(inst.is_ok()) << inst.error();
    if (inst.is_err()) return -1;
    auto r = (*inst)->call("f", {});
    EXPECT_TRUE(r.is_ok()) << r.error();
    return r.is_ok() ? (*r)[0].as_i32() : -1;
}

// A named binary and the exact error text, offset included, that compile() must give for it.
struct Case {
    const char* what;
    Bytes bytes;
    const char* error;
};

}  // namespace

TEST(WasmDecode, MalformedBinariesGiveTextAndOffset) {
    // The offsets follow from the layout. In "duplicate export" the export section starts at 19,
    // its count is at 21, the first export takes 22 to 25, and the second name starts at 26. In
    // "LEB128 past 32 bits" the fifth byte, 0x10, would set bit 32, while a 32-bit number has room
    // for only four bits there.
    const Case cases[] = {
        {"magic", {0x00, 0x61, 0x73, 0x6E, 1, 0, 0, 0}, "magic header not detected at offset 0"},
        {"empty", {}, "magic header not detected at offset 0"},
        {"version", {0x00, 0x61, 0x73, 0x6D, 2, 0, 0, 0}, "unknown binary version at offset 4"},
        {"truncated section", module({{1, 5, 1, 0x60}}), "section size exceeds the module at offset 8"},
        {"over-long LEB128", module({{1, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}}),
         "integer representation too long at offset 9"},
        {"LEB128 past 32 bits", module({{1, 0x80, 0x80, 0x80, 0x80, 0x10}}), "integer too large at offset 9"},
        {"section order", module({section(5, {0}), kTypeVoidI32}),
         "section out of order or repeated at offset 11"},
        {"repeated section", module({kTypeVoidI32, kTypeVoidI32}),
         "section out of order or repeated at offset 15"},
        {"unknown section", module({section(13, {})}), "unknown section id 13 at offset 8"},
        {"section size mismatch", module({section(1, {1, 0x60, 0, 1, 0x7F, 0})}),
         "section size mismatch at offset 15"},
        {"function without code", module({kTypeVoidI32, kOneFunc}),
         "function and code section have inconsistent lengths at offset 19"},
        {"code without function", module({kTypeVoidI32, code({0x41, 0, 0x0B})}),
         "function and code section have inconsistent lengths at offset 17"},
        {"count past the section", module({section(1, {0xFF, 0x01})}),
         "count of 255 exceeds the section at offset 10"},
        {"bad UTF-8 name", module({section(7, {1, 1, 0xFF, 0, 0})}), "malformed UTF-8 encoding at offset 12"},
        {"duplicate export",
         module({kTypeVoidI32, kOneFunc, section(7, {2, 1, 'f', 0, 0, 1, 'f', 0, 0}), code({0x41, 0, 0x0B})}),
         "duplicate export name \"f\" at offset 26"},
        {"type error", module({kTypeVoidI32, kOneFunc, code({0x42, 0, 0x0B})}),
         "type mismatch: expected i32, got i64 at offset 26"},
        {"missing value", module({kTypeVoidI32, kOneFunc, code({0x0B})}),
         "type mismatch: expected a value on the stack at offset 24"},
        {"unknown opcode", module({kTypeVoidI32, kOneFunc, code({0x27, 0x0B})}),
         "unknown opcode 0x27 at offset 24"},
        {"SIMD opcode", module({kTypeVoidI32, kOneFunc, code({0xFD, 0x0C, 0x0B})}),
         "unsupported opcode 0xfd 12 (SIMD) at offset 24"},
        {"bulk memory opcode", module({kTypeVoidI32, kOneFunc, code({0xFC, 0x0A, 0x0B})}),
         "unsupported opcode 0xfc 10 (bulk memory) at offset 24"},
        {"sign extension", module({kTypeVoidI32, kOneFunc, code({0x41, 0, 0xC0, 0x0B})}),
         "unsupported opcode 0xc0 (sign extension) at offset 26"},
        {"body runs past its end", module({kTypeVoidI32, kOneFunc, code({0x41, 0})}),
         "unexpected end at offset 26"},
        {"memory too large", module({section(5, {1, 0, 0x81, 0x80, 0x04})}),
         "memory size must be at most 65536 pages at offset 11"},
        {"start with parameters",
         module({section(1, {1, 0x60, 1, 0x7F, 0}), kOneFunc, section(8, {0}), code({0x0B})}),
         "start function must take and return nothing at offset 21"},
    };
    // If a case compiles, the ASSERT ends the whole test, as there is no error text to compare; a
    // wrong text is reported and the loop goes on.
    for (const Case& c : cases) {
        auto m = compile(c.bytes);
        ASSERT_TRUE(m.is_err()) << c.what;
        EXPECT_EQ(m.error(), c.error) << c.what;
    }
}

TEST(WasmDecode, DeepNestingIsLinearAndNeedsNoNativeRecursion) {
    // 200,000 nested blocks, then as many ends.
    const size_t depth = 200'000;
    // No local declarations. Each 0x02 0x40 that follows opens a block without a result, and 0x0B
    // closes one.
    Bytes body = {0};
    for (size_t i = 0; i < depth; ++i) body.insert(body.end(), {0x02, 0x40});
    body.insert(body.end(), depth, 0x0B);
    // After the blocks are closed, i32.const 7 and the function's own end. Getting 7 back shows
    // that the code past the nesting is still reached.
    body.insert(body.end(), {0x41, 7, 0x0B});
    EXPECT_EQ(run_f(body), 7);
}

TEST(WasmDecode, BranchesOutOfDeepNestingAreLinear) {
    // 100,000 nested blocks; after each inner end, a branch to the
    // outermost one, which stays pending through every end after it.
    const uint32_t depth = 100'000;
    Bytes body = {0};
    for (uint32_t i = 0; i < depth; ++i) body.insert(body.end(), {0x02, 0x40});
    // After the i-th end, depth - i blocks are still open and label 0 is the innermost, so the
    // outermost is depth - i - 1. For i = 1 that is 99,998; for the last i it is 0. A decoder that
    // walked all pending branches at every end would do quadratic work here.
    for (uint32_t i = 1; i < depth; ++i) {
        body.insert(body.end(), {0x0B, 0x0C});
        const Bytes label = leb(depth - 1 - i);
        body.insert(body.end(), label.begin(), label.end());
    }
    // Closes the outermost block, where all the branches land, then returns 9.
    body.insert(body.end(), {0x0B, 0x41, 9, 0x0B});
    EXPECT_EQ(run_f(body), 9);
}

TEST(WasmDecode, ManyLocalsCostNoMoreThanTheirBytes) {
    // 100,000 functions, each declaring 50,000 locals in six bytes.
    const uint32_t n = 100'000;
    // The function section's body: the count, then type index 0 for every function.
    Bytes funcs = leb(n);
    funcs.insert(funcs.end(), n, 0);
    Bytes code = leb(n);
    // The entry size 6, one group of locals, the count 50,000 as D0 86 03, the type i32, and end.
    // Together the functions declare 5 billion locals in 700,000 bytes, so a decoder that stored
    // one entry per local would run out of memory or time.
    for (uint32_t i = 0; i < n; ++i) code.insert(code.end(), {6, 1, 0xD0, 0x86, 0x03, 0x7F, 0x0B});
    Bytes bytes = kHeader;
    // Framed by hand because the function and code sections are far too long for section(). The
    // ids stay in ascending order, as the decoder requires.
    for (const auto& [id, body] : {std::pair<uint8_t, Bytes>{1, {1, 0x60, 0, 0}}, {3, funcs}, {10, code}}) {
        bytes.push_back(id);
        const Bytes size = leb(uint32_t(body.size()));
        bytes.insert(bytes.end(), size.begin(), size.end());
        bytes.insert(bytes.end(), body.begin(), body.end());
    }
    auto m = compile(bytes);
    ASSERT_TRUE(m.is_ok()) << m.error();
    EXPECT_EQ((*m)->func_type(0).params.size(), 0u);
}

TEST(WasmDecode, TypesWithTooManyParameters) {
    Bytes type = {1, 0x60};
    // One more than the limit of 128.
    const Bytes count = leb(129);
    type.insert(type.end(), count.begin(), count.end());
    type.insert(type.end(), 129, 0x7F);
    type.push_back(0);
    Bytes bytes = kHeader;
    bytes.push_back(1);
    // The type section's body is 134 bytes, so its size takes two bytes (offsets 9 and 10). The
    // type count is then at 11 and the type itself, its 0x60 byte, at 12, which is the offset in
    // the error.
    const Bytes size = leb(uint32_t(type.size()));
    bytes.insert(bytes.end(), size.begin(), size.end());
    bytes.insert(bytes.end(), type.begin(), type.end());
    auto m = compile(bytes);
    ASSERT_TRUE(m.is_err());
    EXPECT_EQ(m.error(), "function type has too many parameters (at most 128) at offset 12");
}

TEST(WasmDecode, ImportsResolveOnlyThroughTheLinker) {
    // (import "morla_env" "f" (func (param i32))), wrong-typed and missing.
    const Bytes bytes =
        module({section(1, {1, 0x60, 1, 0x7F, 0}),
                section(2, {1, 9, 'm', 'o', 'r', 'l', 'a', '_', 'e', 'n', 'v', 1, 'f', 0, 0})});
    // Compiling succeeds although nothing provides the import: names and types are matched when
    // the module is instantiated.
    auto m = compile(bytes);
    ASSERT_TRUE(m.is_ok()) << m.error();
    auto missing = Instance::instantiate(*m, Linker{}, nullptr);
    ASSERT_TRUE(missing.is_err());
    EXPECT_EQ(missing.error(), "unresolved import \"morla_env\" \"f\"");
    Linker linker;
    // Same module and field name but one parameter too many, so the lookup succeeds and the type
    // comparison is what fails. The callback is not reached.
    linker.define("morla_env", "f", FuncType{{ValType::i32, ValType::i32}, {}},
                  [](Caller&, std::span<const Value>, std::span<Value>) -> Result<void, std::string> {
                      return morla_utils::ok;
                  });
    auto wrong = Instance::instantiate(*m, linker, nullptr);
    ASSERT_TRUE(wrong.is_err());
    EXPECT_EQ(wrong.error(),
              "import \"morla_env\" \"f\" has the wrong type: the module wants (i32) -> (), the host gives "
              "(i32 i32) -> ()");
}
