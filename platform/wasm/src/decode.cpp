// Decoding and validation in one pass. Function bodies are validated with
// the standard type-stack algorithm (stack-polymorphic after unreachable, br,
// br_table and return) and translated to pre-decoded code at the same time:
// branch targets resolved, stack moves computed, and each straight run of
// code charged to the fuel counter once. No native recursion follows the
// input's nesting, and every count is bounded by the bytes left.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "module_data.hpp"
#include "morla_utils/utf8.hpp"

namespace platform_wasm {

namespace {

using namespace detail;

// Hands a failure up from a function that returns bool. It adds no message, because the call that
// failed has already recorded one. The do/while shell makes it a single statement, so it can stand
// unbraced after an if or a for.
#define TRY(expr)                  \
    do {                           \
        if (!(expr)) return false; \
    } while (0)

// Parameters and declared locals count together against this limit, since body() starts its total
// from the parameter count.
constexpr uint32_t kMaxLocals = 50'000;
// Validating a call or a block costs its type's arity: bounded, so that no
// few bytes cost much more than they take.
constexpr uint32_t kMaxTypeArity = 128;

std::string too_many(const char* what) {
    return std::string("function type has too many ") + what + " (at most " + std::to_string(kMaxTypeArity) +
           ")";
}
constexpr uint32_t kMaxPagesDeclared = 65536;
// Zero cannot clash with a real type, whose bytes run from 0x7C to 0x7F.
constexpr uint8_t kUnknown = 0;  // the type of a value popped from a polymorphic stack

// A cursor over the input. The end is narrowed to a section or a function body while that part is
// read, but positions stay offsets from the start of the module, so errors need no conversion.
struct Reader {
    const uint8_t* base = nullptr;
    size_t pos;
    size_t end;
    std::string* error;
    size_t* error_at;

    // The first failure wins: an empty string means nothing has failed yet, and later messages are
    // dropped. The result is false in both cases, so a caller can report and leave in one return
    // statement.
    bool fail(std::string msg, size_t at) {
        if (error->empty()) {
            *error = std::move(msg);
            *error_at = at;
        }
        return false;
    }
    bool fail(std::string msg) { return fail(std::move(msg), pos); }
    bool at_end() const { return pos >= end; }
    // Relies on pos not passing end, or the subtraction would wrap to a huge number. The readers
    // below test the bound before they advance.
    size_t left() const { return end - pos; }

    bool byte(uint8_t& out) {
        if (pos >= end) return fail("unexpected end");
        out = base[pos++];
        return true;
    }
    // Gives out a pointer into the input instead of a copy, so it is valid just as long as the
    // input is. Comparing n with left() avoids computing pos + n, which could overflow.
    bool bytes(size_t n, const uint8_t*& out) {
        if (n > left()) return fail("unexpected end");
        out = base + pos;
        pos += n;
        return true;
    }
    // Unsigned LEB128 of at most `bits` bits, exact in length and unused bits.
    bool uleb(uint64_t& out, unsigned bits) {
        const size_t start = pos;
        uint64_t result = 0;
        unsigned shift = 0;
        // Rounds up to whole 7-bit groups: 32 bits give 38 / 7 = 5 bytes, 64 bits give 10.
        const unsigned max_bytes = (bits + 6) / 7;
        for (unsigned i = 0;; ++i) {
            if (pos >= end) return fail("unexpected end of integer", start);
            const uint8_t b = base[pos++];
            if (i == max_bytes - 1) {
                // The last permitted byte may fill just the bits that remain. For 32 bits the
                // fifth byte has shift 28, so 4 bits are usable: 0x0F passes and 0x10 is too
                // large. A continuation bit here would mean a sixth byte.
                const unsigned used = bits - shift;
                if ((b & 0x80) != 0) return fail("integer representation too long", start);
                if (used < 7 && (b >> used) != 0) return fail("integer too large", start);
                result |= uint64_t(b) << shift;
                break;
            }
            // Groups arrive lowest first. The bytes E5 8E 26 give 0x65 + (0x0E << 7) + (0x26 <<
            // 14) = 101 + 1792 + 622592 = 624485.
            result |= uint64_t(b & 0x7F) << shift;
            shift += 7;
            if ((b & 0x80) == 0) break;
        }
        out = result;
        return true;
    }
    // The signed counterpart of uleb. It gathers the groups in an unsigned value, then fills the
    // bits above the last group from its top bit. Errors point at the first byte of the number.
    bool sleb(int64_t& out, unsigned bits) {
        const size_t start = pos;
        uint64_t result = 0;
        unsigned shift = 0;
        const unsigned max_bytes = (bits + 6) / 7;
        for (unsigned i = 0;; ++i) {
            if (pos >= end) return fail("unexpected end of integer", start);
            const uint8_t b = base[pos++];
            if (i == max_bytes - 1) {
                if ((b & 0x80) != 0) return fail("integer representation too long", start);
                // The unused bits must all equal the sign bit.
                const unsigned used = bits - shift;  // 1..7
                // For 32 bits the fifth byte has 4 used bits, with the sign in bit 3 and three
                // spare bits above it. 0x7F passes, as sign and spare bits are all ones; 0x0F
                // fails, because its sign is set and its spare bits are zero.
                const int sign = (b >> (used - 1)) & 1;
                const uint8_t rest = uint8_t(b >> used) & uint8_t(0x7F >> used);
                if (rest != (sign ? (0x7F >> used) : 0)) return fail("integer too large", start);
                result |= uint64_t(b & 0x7F) << shift;
                shift += 7;
                // With 64 bits the shift ends at 70, and shifting a 64-bit value by 64 or more is
                // undefined, so the extension is guarded. Nothing is lost, since the top bit is
                // already in place.
                if (shift < 64 && sign) result |= ~uint64_t(0) << shift;
                break;
            }
            result |= uint64_t(b & 0x7F) << shift;
            shift += 7;
            if ((b & 0x80) == 0) {
                // Bit 0x40 is the sign of a shorter number. The single byte 0x7F gives 127 with
                // shift 7, and filling the bits above makes it -1; 0x3F stays 63.
                if (shift < 64 && (b & 0x40)) result |= ~uint64_t(0) << shift;
                break;
            }
        }
        out = int64_t(result);
        return true;
    }
    bool u32(uint32_t& out) {
        uint64_t v{};
        TRY(uleb(v, 32));
        out = uint32_t(v);
        return true;
    }
    // A count of items each at least `min_size` bytes long.
    bool count(uint32_t& out, size_t min_size = 1) {
        const size_t start = pos;
        TRY(u32(out));
        // The product is taken in 64 bits, so a large count cannot wrap past the test. With 10
        // bytes left and items of at least 3, a count of 3 passes and 4 fails. Callers size their
        // vectors after this, which ties the memory they ask for to the input's length.
        if (uint64_t(out) * min_size > left())
            return fail("count of " + std::to_string(out) + " exceeds the section", start);
        return true;
    }
    bool name(std::string& out) {
        uint32_t n{};
        TRY(u32(n));
        // Taken after the length, so that an encoding error points at the text itself.
        const size_t start = pos;
        const uint8_t* p = nullptr;
        TRY(bytes(n, p));
        out.assign(reinterpret_cast<const char*>(p), n);
        if (!morla_utils::utf8::is_valid(out)) return fail("malformed UTF-8 encoding", start);
        return true;
    }
};

std::string hex_byte(unsigned b) {
    static const char* digits = "0123456789abcdef";
    std::string s = "0x";
    s += digits[(b >> 4) & 15];
    s += digits[b & 15];
    return s;
}

bool is_val_type(uint8_t b) { return b == 0x7F || b == 0x7E || b == 0x7D || b == 0x7C; }

// Turns one module into a ModuleData. The section readers share the cursor r_ and append to m_,
// and each relies on what earlier sections left there: types before functions, functions before
// exports and code. The ascending section order that run() enforces is what makes those lookups
// complete.
class Decoder {
public:
    Decoder(std::span<const uint8_t> bytes, std::string& error, size_t& error_at)
        : r_{bytes.data(), 0, bytes.size(), &error, &error_at} {}

    bool run(ModuleData& m) {
        m_ = &m;
        const uint8_t* p = nullptr;
        // The length is tested first, so that memcmp does not read past an input shorter than the
        // magic.
        if (r_.left() < 4 || std::memcmp(r_.base, "\0asm", 4) != 0)
            return r_.fail("magic header not detected", 0);
        r_.pos = 4;
        if (r_.left() < 4) return r_.fail("unexpected end of version", 4);
        TRY(r_.bytes(4, p));
        if (std::memcmp(p, "\x01\0\0\0", 4) != 0) return r_.fail("unknown binary version", 4);
        int last = 0;
        uint32_t declared_funcs = 0;
        bool have_code = false;
        while (!r_.at_end()) {
            const size_t id_at = r_.pos;
            uint8_t id{};
            TRY(r_.byte(id));
            uint32_t size{};
            TRY(r_.u32(size));
            if (size > r_.left()) return r_.fail("section size exceeds the module", id_at);
            const size_t section_end = r_.pos + size;
            if (id > 11) {
                if (id == 12) return r_.fail("unsupported data count section (bulk memory)", id_at);
                return r_.fail("unknown section id " + std::to_string(id), id_at);
            }
            // Custom sections, id 0, may stand anywhere and repeat, so they neither obey nor
            // change the order. The others must strictly ascend, which also rules out repeats.
            if (id != 0) {
                if (id <= last) return r_.fail("section out of order or repeated", id_at);
                last = id;
            }
            const size_t saved_end = r_.end;
            // From here the readers see the section's end as the end of input, so a count or
            // length inside the section cannot reach into the next one. It is put back after the
            // section; a failure leaves it narrowed, as decoding stops there.
            r_.end = section_end;
            switch (id) {
                case 0: {
                    std::string name;
                    TRY(r_.name(name));
                    // A custom section's name must be well formed, but its contents are skipped
                    // unread. Moving to the end satisfies the size check below.
                    r_.pos = section_end;
                    break;
                }
                case 1:
                    TRY(types());
                    break;
                case 2:
                    TRY(imports());
                    break;
                case 3:
                    TRY(functions(declared_funcs));
                    break;
                case 4:
                    TRY(tables());
                    break;
                case 5:
                    TRY(memories());
                    break;
                case 6:
                    TRY(globals());
                    break;
                case 7:
                    TRY(exports());
                    break;
                case 8:
                    TRY(start());
                    break;
                case 9:
                    TRY(elements());
                    break;
                case 10:
                    TRY(code(declared_funcs));
                    have_code = true;
                    break;
                case 11:
                    TRY(data());
                    break;
            }
            // The readers stop after the items they were told to expect, so bytes left over in a
            // section show up here.
            if (r_.pos != section_end) return r_.fail("section size mismatch", r_.pos);
            r_.end = saved_end;
        }
        // Catches functions declared with no code section at all. Bodies without declarations are
        // caught in code(), where the declared count is then still 0.
        if (declared_funcs != 0 && !have_code)
            return r_.fail("function and code section have inconsistent lengths", r_.pos);
        return true;
    }

private:
    bool val_type(ValType& out) {
        const size_t at = r_.pos;
        uint8_t b{};
        TRY(r_.byte(b));
        if (!is_val_type(b)) {
            if (b == 0x7B) return r_.fail("unsupported value type v128 (SIMD)", at);
            if (b == 0x70 || b == 0x6F) return r_.fail("unsupported reference value type", at);
            return r_.fail("invalid value type " + hex_byte(b), at);
        }
        out = ValType(b);
        return true;
    }

    // Shared by tables and memories. The bound is in the caller's own unit, pages for a memory and
    // elements for a table, and errors point at the flag byte whichever number was wrong.
    bool limits(LimitsDef& out, uint64_t bound, const char* what) {
        const size_t at = r_.pos;
        uint8_t flag{};
        TRY(r_.byte(flag));
        if (flag == 0x02 || flag == 0x03) return r_.fail("unsupported shared memory (threads)", at);
        if (flag > 1) return r_.fail("invalid limits flags " + hex_byte(flag), at);
        TRY(r_.u32(out.min));
        if (flag == 1) {
            uint32_t max{};
            TRY(r_.u32(max));
            // The maximum is set just when the flag announces one, so an absent maximum stays
            // distinct from a maximum of 0.
            out.max = max;
            if (max < out.min)
                return r_.fail(std::string(what) + " size minimum must not be greater than maximum", at);
        }
        // Tables pass 0xFFFFFFFF, which a 32-bit size cannot exceed, so this test bites for
        // memories alone: 65536 pages pass and 65537 fail.
        if (out.min > bound || (out.max && *out.max > bound))
            return r_.fail(std::string(what) + " size must be at most " + std::to_string(bound) +
                               (bound == kMaxPagesDeclared ? " pages" : ""),
                           at);
        return true;
    }

    bool types() {
        uint32_t n{};
        // A function type takes at least three bytes: its form and two counts.
        TRY(r_.count(n, 3));
        m_->types.reserve(n);
        std::unordered_map<std::string, uint32_t> seen;
        for (uint32_t i = 0; i < n; ++i) {
            const size_t at = r_.pos;
            uint8_t form{};
            TRY(r_.byte(form));
            if (form != 0x60) return r_.fail("invalid function type form " + hex_byte(form), at);
            FuncType t;
            uint32_t np = 0, nr = 0;
            TRY(r_.count(np));
            if (np > kMaxTypeArity) return r_.fail(too_many("parameters"), at);
            t.params.resize(np);
            for (auto& p : t.params) TRY(val_type(p));
            TRY(r_.count(nr));
            if (nr > kMaxTypeArity) return r_.fail(too_many("results"), at);
            t.results.resize(nr);
            for (auto& p : t.results) TRY(val_type(p));
            std::string key;
            for (ValType v : t.params) key += char(v);
            key += '|';
            for (ValType v : t.results) key += char(v);
            const auto [it, added] = seen.emplace(std::move(key), uint32_t(m_->types.size()));
            m_->canon.push_back(it->second);
            m_->types.push_back(std::move(t));
        }
        return true;
    }

    // Imported functions and globals take the lowest indices, because this section comes before
    // the ones that append the module's own. imported_funcs and imported_globals_ mark where the
    // module's own begin.
    bool imports() {
        uint32_t n{};
        TRY(r_.count(n, 4));
        for (uint32_t i = 0; i < n; ++i) {
            Import imp;
            TRY(r_.name(imp.module));
            TRY(r_.name(imp.name));
            const size_t at = r_.pos;
            uint8_t kind{};
            TRY(r_.byte(kind));
            // The cast comes before the kind is known to be valid. An invalid one ends in the
            // default case below, before the import is stored.
            imp.kind = ExternKind(kind);
            imp.type = 0;
            switch (kind) {
                case 0: {
                    const size_t tat = r_.pos;
                    TRY(r_.u32(imp.type));
                    if (imp.type >= m_->types.size())
                        return r_.fail("unknown type " + std::to_string(imp.type), tat);
                    Func f;
                    f.type = imp.type;
                    f.canon = m_->canon[imp.type];
                    f.nparams = uint32_t(m_->types[imp.type].params.size());
                    f.nresults = uint32_t(m_->types[imp.type].results.size());
                    f.imported = true;
                    m_->funcs.push_back(f);
                    ++m_->imported_funcs;
                    break;
                }
                case 1: {
                    // Importing a table occupies the module's one table slot, so a later table
                    // section with an entry fails in table_type().
                    TRY(table_type());
                    m_->table->imported = true;
                    break;
                }
                case 2: {
                    if (m_->memory) return r_.fail("multiple memories", at);
                    LimitsDef l;
                    TRY(limits(l, kMaxPagesDeclared, "memory"));
                    l.imported = true;
                    m_->memory = l;
                    break;
                }
                case 3: {
                    GlobalDef g;
                    TRY(val_type(g.type));
                    uint8_t mut{};
                    const size_t mat = r_.pos;
                    TRY(r_.byte(mut));
                    if (mut > 1) return r_.fail("invalid mutability", mat);
                    g.mut = mut == 1;
                    g.imported = true;
                    m_->globals.push_back(g);
                    ++imported_globals_;
                    break;
                }
                default:
                    return r_.fail("invalid import kind " + hex_byte(kind), at);
            }
            m_->imports.push_back(std::move(imp));
        }
        return true;
    }

    // Used for imported and defined tables alike, which makes the limit of one table hold across
    // both sections.
    bool table_type() {
        const size_t at = r_.pos;
        if (m_->table) return r_.fail("multiple tables", at);
        uint8_t elem{};
        TRY(r_.byte(elem));
        if (elem == 0x6F) return r_.fail("unsupported externref table (reference types)", at);
        if (elem != 0x70) return r_.fail("invalid table element type " + hex_byte(elem), at);
        LimitsDef l;
        TRY(limits(l, 0xFFFFFFFFu, "table"));
        m_->table = l;
        return true;
    }

    bool functions(uint32_t& declared) {
        uint32_t n{};
        TRY(r_.count(n));
        // Kept by run() and handed to code(), which must find exactly this many bodies. Here a
        // function gets its type alone; its code fields are filled by body().
        declared = n;
        for (uint32_t i = 0; i < n; ++i) {
            const size_t at = r_.pos;
            uint32_t t{};
            TRY(r_.u32(t));
            if (t >= m_->types.size()) return r_.fail("unknown type " + std::to_string(t), at);
            Func f;
            f.type = t;
            f.canon = m_->canon[t];
            f.nparams = uint32_t(m_->types[t].params.size());
            f.nresults = uint32_t(m_->types[t].results.size());
            m_->funcs.push_back(f);
        }
        return true;
    }

    bool tables() {
        uint32_t n{};
        TRY(r_.count(n, 3));
        for (uint32_t i = 0; i < n; ++i) TRY(table_type());
        return true;
    }

    bool memories() {
        uint32_t n{};
        TRY(r_.count(n, 2));
        for (uint32_t i = 0; i < n; ++i) {
            const size_t at = r_.pos;
            if (m_->memory) return r_.fail("multiple memories", at);
            LimitsDef l;
            TRY(limits(l, kMaxPagesDeclared, "memory"));
            m_->memory = l;
        }
        return true;
    }

    // A constant expression of type `t`: one constant or global.get of an
    // imported global, then end.
    bool const_expr(ValType t, ConstExpr& out) {
        const size_t at = r_.pos;
        uint8_t op{};
        TRY(r_.byte(op));
        ValType got{};
        switch (op) {
            case 0x41: {
                int64_t v{};
                TRY(r_.sleb(v, 32));
                // The cast to 32 bits leaves the upper half of the stored bits zero: -1 becomes
                // 0x00000000FFFFFFFF.
                out.bits = uint32_t(v);
                got = ValType::i32;
                break;
            }
            case 0x42: {
                int64_t v{};
                TRY(r_.sleb(v, 64));
                out.bits = uint64_t(v);
                got = ValType::i64;
                break;
            }
            case 0x43: {
                const uint8_t* p = nullptr;
                TRY(r_.bytes(4, p));
                uint32_t v{};
                // Copying the bytes puts no alignment demand on the input and keeps a NaN's
                // payload bits as they were written.
                std::memcpy(&v, p, 4);
                out.bits = v;
                got = ValType::f32;
                break;
            }
            case 0x44: {
                const uint8_t* p = nullptr;
                TRY(r_.bytes(8, p));
                std::memcpy(&out.bits, p, 8);
                got = ValType::f64;
                break;
            }
            case 0x23: {
                uint32_t g{};
                TRY(r_.u32(g));
                // A global defined by this module has an index at or above imported_globals_ and
                // is refused, even if it stands earlier in the section. With two imported globals,
                // indices 0 and 1 are accepted and 2 is not.
                if (g >= imported_globals_) return r_.fail("unknown global " + std::to_string(g), at);
                if (m_->globals[g].mut) return r_.fail("constant expression required", at);
                // An imported global has no value at decoding time, so its index is recorded in
                // place of the bits.
                out.from_global = true;
                out.index = g;
                got = m_->globals[g].type;
                break;
            }
            default:
                return r_.fail("constant expression required", at);
        }
        // One check serves the five forms, since each has set the type it yields. The caller's
        // type is the global's own for an initial value, or i32 for a segment's offset.
        if (got != t) return r_.fail("type mismatch in constant expression", at);
        const size_t end_at = r_.pos;
        uint8_t e{};
        TRY(r_.byte(e));
        if (e != 0x0B) return r_.fail("constant expression required", end_at);
        return true;
    }

    bool globals() {
        uint32_t n{};
        TRY(r_.count(n, 4));
        for (uint32_t i = 0; i < n; ++i) {
            GlobalDef g;
            TRY(val_type(g.type));
            const size_t at = r_.pos;
            uint8_t mut{};
            TRY(r_.byte(mut));
            if (mut > 1) return r_.fail("invalid mutability", at);
            g.mut = mut == 1;
            TRY(const_expr(g.type, g.init));
            m_->globals.push_back(g);
        }
        return true;
    }

    // The sections that define functions, tables, memories and globals have lower ids, so the
    // index checks below see the full lists. Function bodies are not needed for this and come
    // later.
    bool exports() {
        uint32_t n{};
        TRY(r_.count(n, 3));
        std::vector<size_t> name_at;
        for (uint32_t i = 0; i < n; ++i) {
            Export e;
            const size_t at = r_.pos;
            // Kept because duplicates are found after the loop, when the cursor has long moved on.
            name_at.push_back(at);
            TRY(r_.name(e.name));
            uint8_t kind{};
            TRY(r_.byte(kind));
            TRY(r_.u32(e.index));
            bool ok = false;
            switch (kind) {
                case 0:
                    ok = e.index < m_->funcs.size();
                    break;
                case 1:
                    // There is at most one table and one memory, so 0 is the one index that can be
                    // valid for either.
                    ok = m_->table && e.index == 0;
                    break;
                case 2:
                    ok = m_->memory && e.index == 0;
                    break;
                case 3:
                    ok = e.index < m_->globals.size();
                    break;
                default:
                    return r_.fail("invalid export kind " + hex_byte(kind), at);
            }
            if (!ok) return r_.fail("unknown export index " + std::to_string(e.index), at);
            e.kind = ExternKind(kind);
            m_->exports.push_back(std::move(e));
        }
        // Holds export indices sorted by name, while the exports themselves keep the order of the
        // module.
        std::vector<uint32_t>& order = m_->exports_by_name;
        order.resize(m_->exports.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
        std::sort(order.begin(), order.end(),
                  [&](uint32_t a, uint32_t b) { return m_->exports[a].name < m_->exports[b].name; });
        // Sorting has put equal names side by side, so comparing neighbours finds a duplicate. The
        // error points at the later one in the module: if exports 0 and 2 share a name, it is the
        // position of export 2.
        for (size_t i = 1; i < order.size(); ++i)
            if (m_->exports[order[i]].name == m_->exports[order[i - 1]].name)
                return r_.fail("duplicate export name \"" + m_->exports[order[i]].name + "\"",
                               name_at[std::max(order[i], order[i - 1])]);
        return true;
    }

    bool start() {
        const size_t at = r_.pos;
        uint32_t f{};
        TRY(r_.u32(f));
        // The index covers imported functions too, so an import can be the start function if its
        // type is empty on both sides.
        if (f >= m_->funcs.size()) return r_.fail("unknown function " + std::to_string(f), at);
        const FuncType& t = m_->types[m_->funcs[f].type];
        if (!t.params.empty() || !t.results.empty())
            return r_.fail("start function must take and return nothing", at);
        m_->start = f;
        return true;
    }

    // The start of a segment as 1.0 has them: kind 0 (active, into the one
    // table or memory), then its offset.
    bool segment_start(const char* what, bool target_exists, const char* unknown_target, ConstExpr& offset) {
        const size_t at = r_.pos;
        uint32_t flags{};
        TRY(r_.u32(flags));
        if (flags != 0)
            return r_.fail(std::string("unsupported ") + what + " segment kind " + std::to_string(flags) +
                               " (bulk memory)",
                           at);
        if (!target_exists) return r_.fail(unknown_target, at);
        // On success the cursor stands just after the offset, where the caller reads the segment's
        // contents. Whether the segment fits its table or memory is not decided here.
        return const_expr(ValType::i32, offset);
    }

    bool elements() {
        uint32_t n{};
        TRY(r_.count(n, 4));
        for (uint32_t i = 0; i < n; ++i) {
            ElemSeg s;
            TRY(segment_start("element", bool(m_->table), "unknown table 0", s.offset));
            uint32_t k{};
            TRY(r_.count(k));
            // The count was bounded by the bytes left, one per index, so this cannot ask for far
            // more memory than the section's size justifies.
            s.funcs.resize(k);
            for (auto& f : s.funcs) {
                const size_t fat = r_.pos;
                TRY(r_.u32(f));
                if (f >= m_->funcs.size()) return r_.fail("unknown function " + std::to_string(f), fat);
            }
            m_->elems.push_back(std::move(s));
        }
        return true;
    }

    bool data() {
        uint32_t n{};
        TRY(r_.count(n, 4));
        for (uint32_t i = 0; i < n; ++i) {
            DataSeg s;
            TRY(segment_start("data", bool(m_->memory), "unknown memory 0", s.offset));
            uint32_t k{};
            // A plain u32 is enough, as bytes() checks the length before anything is copied.
            TRY(r_.u32(k));
            const uint8_t* p = nullptr;
            TRY(r_.bytes(k, p));
            // The bytes are copied, so the segment does not depend on the input staying alive.
            s.bytes.assign(p, p + k);
            m_->datas.push_back(std::move(s));
        }
        return true;
    }

    bool code(uint32_t declared) {
        const size_t at = r_.pos;
        uint32_t n{};
        TRY(r_.count(n, 2));
        // This match is what makes the index imported_funcs + i valid for each body in the loop
        // below.
        if (n != declared) return r_.fail("function and code section have inconsistent lengths", at);
        // About one operation per byte of code, plus the fuel charges.
        m_->code.reserve(r_.left() + r_.left() / 4 + 64);
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t size{};
            const size_t size_at = r_.pos;
            TRY(r_.u32(size));
            if (size > r_.left()) return r_.fail("function body size exceeds the section", size_at);
            const size_t body_end = r_.pos + size;
            const size_t saved = r_.end;
            // The same narrowing as for a section, one level down: a body cannot read into the
            // next one. Bytes after its final end are reported by the position check below.
            r_.end = body_end;
            TRY(body(m_->funcs[m_->imported_funcs + i]));
            if (r_.pos != body_end) return r_.fail("function body size mismatch", r_.pos);
            r_.end = saved;
        }
        return true;
    }

    // ---- function bodies ----

    struct Ctrl {
        uint8_t kind;  // 0 block, 1 loop, 2 if, 3 else, 4 function
        bool unreachable;
        // Counts operands alone, not locals. pop() stops here, which keeps a block from consuming
        // values that belong to its surroundings.
        uint32_t height;       // operand height at entry, parameters excluded
        uint32_t type_params;  // block type: index into bt_ lists
        uint32_t nparams{};
        uint32_t nresults{};
        // These two point into m_->types or kSingle and own nothing. They stay valid because the
        // type section is finished before any body is read, so those vectors no longer move.
        const ValType* params;
        const ValType* results;
        uint32_t start_pc;    // a loop's target
        uint32_t if_pc;       // an if's instruction, patched at else or end
        uint32_t fixup_head;  // the last branch to its end, in fixups_
    };

    // A branch to the end of a frame, not yet placed; each frame's are
    // chained, so that an end visits only its own.
    struct Fixup {
        uint32_t at{};
        bool table;  // an entry of br_targets, not an instruction
        // Index in fixups_ of the branch recorded before this one for the same frame; kNoFixup
        // ends the chain.
        uint32_t next{};
    };
    static constexpr uint32_t kNoFixup = 0xFFFFFFFFu;

    void add_fixup(const Ctrl& target, uint32_t at, bool table) {
        // Callers hold the frame as const, so it is found again by its position in ctrls_. The
        // argument must therefore be an element of ctrls_ and not a copy. The new entry becomes
        // the head of the chain and links to the old head.
        Ctrl& c = ctrls_[size_t(&target - ctrls_.data())];
        fixups_.push_back({at, table, c.fixup_head});
        c.fixup_head = uint32_t(fixups_.size() - 1);
    }

    bool fail_op(const std::string& msg) { return r_.fail(msg, op_at_); }

    // Values enter the stack through here, so max_height_ catches the body's highest point.
    // Popping does not lower it.
    void push(uint8_t t) {
        vals_.push_back(t);
        if (vals_.size() > max_height_) max_height_ = uint32_t(vals_.size());
    }
    bool pop(uint8_t& out) {
        Ctrl& c = ctrls_.back();
        // At the frame's height there is nothing left for this block to take. After an
        // unconditional exit the stack counts as holding whatever is asked for, so an unknown
        // value is returned and the stack stays as it is; otherwise this is an error.
        if (vals_.size() == c.height) {
            if (c.unreachable) {
                out = kUnknown;
                return true;
            }
            return fail_op("type mismatch: expected a value on the stack");
        }
        out = vals_.back();
        vals_.pop_back();
        return true;
    }
    // The common case, a matching value present in the frame, is settled here without building a
    // message. An empty frame or a mismatch goes to the slow path, which starts again from an
    // untouched stack.
    bool pop_expect(uint8_t want) {
        if (vals_.size() > ctrls_.back().height) {
            const uint8_t got = vals_.back();
            if (got == want || got == kUnknown || want == kUnknown) {
                vals_.pop_back();
                return true;
            }
        }
        return pop_expect_slow(want);
    }
    bool pop_expect_slow(uint8_t want) {
        uint8_t got{};
        TRY(pop(got));
        if (got != want && got != kUnknown && want != kUnknown)
            return fail_op(std::string("type mismatch: expected ") +
                           std::string(val_type_name(ValType(want))) + ", got " +
                           std::string(val_type_name(ValType(got))));
        return true;
    }
    bool pop_types(const ValType* ts, uint32_t n) {
        // Runs backwards because the last type in the list is the one on top of the stack.
        for (uint32_t i = n; i-- > 0;) TRY(pop_expect(uint8_t(ts[i])));
        return true;
    }
    void push_types(const ValType* ts, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) push(uint8_t(ts[i]));
    }
    void set_unreachable() {
        Ctrl& c = ctrls_.back();
        // The operands of this frame are dropped, while those of the enclosing frames lie below
        // the height and remain.
        vals_.resize(c.height);
        c.unreachable = true;
    }

    uint32_t pc() const { return uint32_t(m_->code.size()); }
    void emit(uint32_t op, uint32_t a = 0, uint64_t b = 0) { m_->code.push_back(Ins{op, a, b}); }
    // Starts a straight run of code that is charged to the fuel on entry.
    void begin_run() {
        // Remembers where the run's charge stands, so that count_ins() can raise it from 0 as
        // instructions are read.
        fuel_at_ = pc();
        emit(op_fuel, 0);
    }
    // Counts instructions as read, not as emitted, so fusing does not alter the price: local.get,
    // i32.const and i32.add cost 3 even when they end up as one instruction.
    void count_ins() { ++m_->code[fuel_at_].a; }

    // A branch to a loop goes back to its start and so carries the loop's parameters. A branch to
    // another frame leaves it and carries its results.
    uint32_t label_arity(const Ctrl& c) const { return c.kind == 1 ? c.nparams : c.nresults; }
    const ValType* label_types(const Ctrl& c) const { return c.kind == 1 ? c.params : c.results; }

    // Emits a branch to the label `depth` frames out, from the current height.
    void emit_branch(const Ctrl& target, bool conditional) {
        const uint32_t arity = label_arity(target);
        const uint32_t height = nlocals_ + target.height;
        const uint32_t here = nlocals_ + uint32_t(vals_.size());
        // If the operands carried are the ones directly above the target's height, nothing has to
        // move and a bare jump will do. With 3 locals, a target height of 2 and arity 1, the
        // destination height is 5: one carried value at top 6 is plain, while a top of 8 means two
        // values below it must be dropped.
        const bool plain = here == height + arity;
        const uint32_t op = conditional ? (plain ? op_br_if_jump : op_br_if) : (plain ? op_jump : op_br);
        // The condition's type is already off the type stack, but the instruction that produced it
        // is still the last one emitted. That lets a constant be removed again: 0 leaves no branch
        // at all, another value leaves an unconditional one. Validation still treats what follows
        // as reachable, as for any br_if.
        if (conditional && m_->code.back().op == op_i32_const) {
            // A constant condition: always or never taken.
            const bool taken = uint32_t(m_->code.back().b) != 0;
            m_->code.pop_back();
            if (!taken) return;
            emit_branch(target, false);
            return;
        }
        if (op == op_br_if_jump && m_->code.back().op == op_local_get) {
            // The condition is a local, read in place.
            Ins& get = m_->code.back();
            // The local.get is rewritten into the branch instead of adding one. The local's index
            // moves to b, because a has to hold the target.
            get.op = op_br_if_local_jump;
            get.b = get.a;
            get.a = target.kind == 1 ? target.start_pc : 0;
            // The branch took over the slot of the local.get, so the place to patch is the last
            // instruction, pc() - 1, and not pc().
            if (target.kind != 1) add_fixup(target, pc() - 1, false);
            return;
        }
        const uint32_t at = pc();
        // A loop's start is already known. For other frames the 0 is filled in later by
        // patch_fixups(). The second operand packs the destination height above the arity: height
        // 5 and arity 1 give (5 << 32) | 1.
        emit(op, target.kind == 1 ? target.start_pc : 0, (uint64_t(height) << 32) | arity);
        if (target.kind != 1) add_fixup(target, at, false);
    }

    bool block_type(uint32_t& np, uint32_t& nr, const ValType*& ps, const ValType*& rs) {
        const size_t at = r_.pos;
        if (r_.at_end()) return r_.fail("unexpected end");
        // Looked at without being consumed, because the byte may be the first of a longer type
        // index.
        const uint8_t b = r_.base[r_.pos];
        if (b == 0x40) {
            ++r_.pos;
            np = nr = 0;
            ps = rs = nullptr;
            return true;
        }
        if (is_val_type(b)) {
            ++r_.pos;
            np = 0;
            ps = nullptr;
            nr = 1;
            rs = &kSingle[b - 0x7C];
            return true;
        }
        int64_t idx{};
        // Read as a signed 33-bit number, which holds every 32-bit index as a non-negative value.
        // The one-byte type codes come out negative in this form, 0x7F as -1 for example, so they
        // cannot be mistaken for an index.
        TRY(r_.sleb(idx, 33));
        if (idx < 0 || uint64_t(idx) >= m_->types.size()) {
            if (b == 0x7B) return r_.fail("unsupported value type v128 (SIMD)", at);
            return r_.fail("invalid block type", at);
        }
        const FuncType& t = m_->types[size_t(idx)];
        np = uint32_t(t.params.size());
        nr = uint32_t(t.results.size());
        ps = t.params.data();
        rs = t.results.data();
        return true;
    }
    // Lets a block with one result point at a list of length one. The position is the type byte
    // minus 0x7C: i32 is 0x7F and so stands at 3.
    static constexpr ValType kSingle[4] = {ValType::f64, ValType::f32, ValType::i64, ValType::i32};

    void push_ctrl(uint8_t kind, uint32_t np, const ValType* ps, uint32_t nr, const ValType* rs) {
        Ctrl c{};
        c.kind = kind;
        c.unreachable = false;
        c.nparams = np;
        c.params = ps;
        c.nresults = nr;
        c.results = rs;
        // Measured before the parameters are pushed, so the caller must have popped them from the
        // enclosing frame first. They then belong to the new frame and lie above its height.
        c.height = uint32_t(vals_.size());
        c.fixup_head = kNoFixup;
        ctrls_.push_back(c);
        push_types(ps, np);
    }

    // Places the branches to the end of a frame.
    void patch_fixups(const Ctrl& c, uint32_t target) {
        // The target must be final when this runs. Table entries and instructions share the chain,
        // and the flag tells which of the two vectors the index refers to.
        for (uint32_t i = c.fixup_head; i != kNoFixup; i = fixups_[i].next) {
            const Fixup& f = fixups_[i];
            if (f.table)
                m_->br_targets[f.at].pc = target;
            else
                m_->code[f.at].a = target;
        }
    }

    // The alignment is a power of two: for an 8-byte access the natural value is 3, and 4 is
    // refused. It is checked and then dropped; the offset alone reaches the emitted code.
    bool mem_check(uint32_t natural_align_log2, uint32_t& offset) {
        if (!m_->memory) return fail_op("unknown memory 0");
        uint32_t align{};
        TRY(r_.u32(align));
        if (align > natural_align_log2) return fail_op("alignment must not be larger than natural");
        TRY(r_.u32(offset));
        return true;
    }

    bool unary(ValType in, ValType out) {
        TRY(pop_expect(uint8_t(in)));
        push(uint8_t(out));
        return true;
    }
    bool binary(ValType in, ValType out) {
        TRY(pop_expect(uint8_t(in)));
        TRY(pop_expect(uint8_t(in)));
        push(uint8_t(out));
        return true;
    }

    bool body(Func& f) {
        const FuncType& ft = m_->types[f.type];
        // Locals are kept as runs of one type, so that a few bytes declaring
        // many locals cost no more than they take.
        local_runs_.clear();
        // Each parameter gets a run of its own, whose end is its index plus one. Parameters (i32,
        // i64) and then three f32 locals give runs ending at 1, 2 and 5.
        for (uint32_t i = 0; i < ft.params.size(); ++i) local_runs_.push_back({i + 1, ft.params[i]});
        uint32_t groups{};
        TRY(r_.count(groups, 2));
        uint64_t total = ft.params.size();
        for (uint32_t g = 0; g < groups; ++g) {
            const size_t at = r_.pos;
            uint32_t k{};
            TRY(r_.u32(k));
            ValType t{};
            TRY(val_type(t));
            // The total has 64 bits and is checked after each group, so adding a 32-bit count
            // cannot wrap it.
            total += k;
            if (total > kMaxLocals)
                return r_.fail("too many locals (at most " + std::to_string(kMaxLocals) + ")", at);
            // An empty group covers no index, so it needs no run. Its type byte has been checked
            // all the same.
            if (k != 0) local_runs_.push_back({uint32_t(total), t});
        }
        nlocals_ = uint32_t(total);
        f.nlocals = nlocals_;
        f.code_start = pc();
        code_start_ = f.code_start;
        // The working stacks are shared by all bodies and emptied here, which keeps their memory
        // for the next one.
        vals_.clear();
        ctrls_.clear();
        fixups_.clear();
        max_height_ = 0;
        // Must come before the first instruction is read: count_ins() needs a charge to raise, and
        // the fusing steps look at the last instruction emitted.
        begin_run();
        // The body itself is the outermost frame. It gets no parameters as operands, because those
        // live among the locals.
        push_ctrl(4, 0, nullptr, uint32_t(ft.results.size()), ft.results.data());

        TRY(instrs(ft));
        f.max_height = max_height_ + 1;
        return true;
    }

    // The instructions of a body, up to its final end.
    bool instrs(const FuncType& ft) {
        // The function's own frame is popped by its final end, which empties the stack of frames
        // and ends the loop.
        while (!ctrls_.empty()) {
            op_at_ = r_.pos;
            if (r_.pos >= r_.end) return r_.fail("unexpected end");
            const uint8_t op = r_.base[r_.pos++];
            // Counted before the switch, so a control instruction is paid for by the run it closes
            // and not by the one it opens.
            count_ins();
            switch (op) {
                case 0x00:
                    emit(op_unreachable);
                    set_unreachable();
                    // What follows gets a run of its own, so instructions that cannot be reached
                    // do not raise the charge of the run before them.
                    begin_run();
                    continue;
                case 0x01:
                    continue;
                case 0x02:
                case 0x03: {
                    uint32_t np = 0, nr = 0;
                    const ValType *ps = nullptr, *rs = nullptr;
                    TRY(block_type(np, nr, ps, rs));
                    // The parameters are checked against the enclosing frame, then push_ctrl()
                    // puts them back as the first values of the new one.
                    TRY(pop_types(ps, np));
                    push_ctrl(op == 0x02 ? 0 : 1, np, ps, nr, rs);
                    if (op == 0x03) {
                        begin_run();
                        // The label is the charge itself, so each pass through the loop pays for
                        // it again.
                        ctrls_.back().start_pc = fuel_at_;
                    }
                    continue;
                }
                case 0x04: {
                    uint32_t np = 0, nr = 0;
                    const ValType *ps = nullptr, *rs = nullptr;
                    TRY(block_type(np, nr, ps, rs));
                    // The condition lies above the block's parameters and has to go first.
                    TRY(pop_expect(uint8_t(ValType::i32)));
                    TRY(pop_types(ps, np));
                    const uint32_t at = pc();
                    emit(op_if);
                    push_ctrl(2, np, ps, nr, rs);
                    // Set after the push, since the frame did not exist before. The target of the
                    // if is still 0 and is filled in at else or end.
                    ctrls_.back().if_pc = at;
                    begin_run();
                    continue;
                }
                case 0x05: {
                    Ctrl& c = ctrls_.back();
                    if (c.kind != 2) return fail_op("else without if");
                    TRY(pop_types(c.results, c.nresults));
                    // The declared results have been popped, so anything still above the frame's
                    // height is surplus.
                    if (vals_.size() != c.height)
                        return fail_op("type mismatch: values remain at the end of a block");
                    // The then-branch jumps over the else-branch.
                    add_fixup(c, pc(), false);
                    emit(op_jump);
                    // A false condition lands here, on the charge that begin_run() emits a few
                    // lines below.
                    m_->code[c.if_pc].a = pc();
                    // The new kind makes a second else fail, and keeps end from treating the if as
                    // one without an else.
                    c.kind = 3;
                    // The else-branch is reached from the condition, whatever ended the
                    // then-branch, so it starts with an ordinary stack.
                    c.unreachable = false;
                    push_types(c.params, c.nparams);
                    begin_run();
                    continue;
                }
                case 0x0B: {
                    Ctrl& c = ctrls_.back();
                    TRY(pop_types(c.results, c.nresults));
                    if (vals_.size() != c.height)
                        return fail_op("type mismatch: values remain at the end of a block");
                    if (c.kind == 2) {
                        // An if without else: its type must let the false branch fall through.
                        if (c.nparams != c.nresults || !std::equal(c.params, c.params + c.nparams, c.results))
                            return fail_op(
                                "type mismatch: if without else must not change the stack's types");
                    }
                    // Copied because pop_back() destroys the frame that c refers to, while its
                    // results, kind and fixups are still needed.
                    const Ctrl done = c;
                    ctrls_.pop_back();
                    if (done.kind == 4) {
                        emit(op_return);
                        // By now each frame of the body has been closed and its branches placed,
                        // so the targets can be read.
                        fuse_fuel();
                        continue;
                    }
                    push_types(done.results, done.nresults);
                    // Branches to a loop go to its start, so nothing lands behind its end and the
                    // current run simply goes on.
                    if (done.kind == 1) continue;
                    // Taken before begin_run(), so that the branches placed here land on the new
                    // run's charge and pay for the code they enter.
                    const uint32_t target = pc();
                    if (done.kind == 2) m_->code[done.if_pc].a = target;
                    patch_fixups(done, target);
                    begin_run();
                    continue;
                }
                case 0x0C:
                case 0x0D: {
                    uint32_t depth{};
                    TRY(r_.u32(depth));
                    if (depth >= ctrls_.size()) return fail_op("unknown label");
                    if (op == 0x0D) TRY(pop_expect(uint8_t(ValType::i32)));
                    // Depth 0 is the innermost frame.
                    const Ctrl& target = ctrls_[ctrls_.size() - 1 - depth];
                    TRY(pop_types(label_types(target), label_arity(target)));
                    // Putting the types back is what a br_if needs, as its operands stay when it
                    // is not taken. It also replaces unknown values by the label's types and gives
                    // emit_branch() the height it compares. After a br they are dropped again by
                    // set_unreachable().
                    push_types(label_types(target), label_arity(target));
                    // Leaving the outermost frame means returning, so no jump is emitted and no
                    // fixup is recorded for it.
                    if (target.kind == 4) {
                        if (op == 0x0C) {
                            emit(op_return);
                        } else {
                            emit_return_if(target);
                            begin_run();
                            continue;
                        }
                    } else {
                        emit_branch(target, op == 0x0D);
                    }
                    if (op == 0x0C) set_unreachable();
                    // Starts a run after a conditional branch too: if the branch is taken, the
                    // instructions behind it are not charged.
                    begin_run();
                    continue;
                }
                case 0x0E: {
                    uint32_t n{};
                    TRY(r_.count(n));
                    TRY(pop_expect(uint8_t(ValType::i32)));
                    const uint32_t first = uint32_t(m_->br_targets.size());
                    int64_t arity = -1;
                    // Reads n + 1 depths, because the default label follows the n listed ones. A
                    // count of 2 gives three entries.
                    for (uint32_t i = 0; i <= n; ++i) {
                        uint32_t depth{};
                        TRY(r_.u32(depth));
                        if (depth >= ctrls_.size()) return fail_op("unknown label");
                        const Ctrl& target = ctrls_[ctrls_.size() - 1 - depth];
                        const uint32_t a = label_arity(target);
                        if (arity >= 0 && uint32_t(arity) != a)
                            return fail_op("type mismatch: br_table labels differ in arity");
                        // The first label sets the arity the others must match; -1 stands for none
                        // seen yet.
                        arity = a;
                        // Each label's types must accept the operands.
                        const ValType* ts = label_types(target);
                        const Ctrl& cur = ctrls_.back();
                        for (uint32_t k = 0; k < a; ++k) {
                            const size_t pos = vals_.size() - a + k;
                            if (vals_.size() < cur.height + a) {
                                if (!cur.unreachable)
                                    return fail_op("type mismatch: expected a value on the stack");
                                continue;
                            }
                            const uint8_t got = vals_[pos];
                            if (got != kUnknown && got != uint8_t(ts[k]))
                                return fail_op("type mismatch in br_table");
                        }
                        BrTarget bt{};
                        if (target.kind == 4) {
                            // A branch to the function's label has no address to jump to, so a
                            // reserved value in its place marks a return.
                            bt.pc = kNullFunc;  // return
                            bt.height = 0;
                        } else {
                            bt.pc = target.kind == 1 ? target.start_pc : 0;
                            bt.height = nlocals_ + target.height;
                            // The entry is pushed just below, so the current size is the index it
                            // will have.
                            if (target.kind != 1) add_fixup(target, uint32_t(m_->br_targets.size()), true);
                        }
                        bt.arity = a;
                        m_->br_targets.push_back(bt);
                    }
                    // Refers to the entries by their first position in br_targets, a list shared
                    // by the functions of the module, and by their number, default included.
                    emit(op_br_table, first, n + 1);
                    set_unreachable();
                    begin_run();
                    continue;
                }
                case 0x0F:
                    // Checked against the function's results, not those of the innermost block, as
                    // a return may stand at any depth.
                    TRY(pop_types(ft.results.data(), uint32_t(ft.results.size())));
                    emit(op_return);
                    set_unreachable();
                    begin_run();
                    continue;
                case 0x10: {
                    uint32_t idx{};
                    TRY(r_.u32(idx));
                    // The function list is complete before the first body is read, so a call may
                    // name an import, the function itself or one whose body comes later.
                    if (idx >= m_->funcs.size()) return fail_op("unknown function " + std::to_string(idx));
                    const FuncType& t = m_->types[m_->funcs[idx].type];
                    TRY(pop_types(t.params.data(), uint32_t(t.params.size())));
                    push_types(t.results.data(), uint32_t(t.results.size()));
                    // A call does not close the run: the instructions after it were already paid
                    // for when the run was entered.
                    emit(op_call, idx);
                    continue;
                }
                case 0x11: {
                    uint32_t idx{};
                    TRY(r_.u32(idx));
                    if (idx >= m_->types.size()) return fail_op("unknown type " + std::to_string(idx));
                    const size_t at = r_.pos;
                    uint8_t table{};
                    TRY(r_.byte(table));
                    if (table != 0) return r_.fail("unsupported table index (reference types)", at);
                    if (!m_->table) return fail_op("unknown table 0");
                    // The index into the table lies on top of the call's arguments.
                    TRY(pop_expect(uint8_t(ValType::i32)));
                    const FuncType& t = m_->types[idx];
                    TRY(pop_types(t.params.data(), uint32_t(t.params.size())));
                    push_types(t.results.data(), uint32_t(t.results.size()));
                    emit(op_call_indirect, m_->canon[idx], idx);
                    continue;
                }
                case 0x1A: {
                    uint8_t t{};
                    TRY(pop(t));
                    emit(op_drop);
                    continue;
                }
                case 0x1B: {
                    TRY(pop_expect(uint8_t(ValType::i32)));
                    uint8_t a = 0, b = 0;
                    TRY(pop(a));
                    TRY(pop(b));
                    if (a != b && a != kUnknown && b != kUnknown) return fail_op("type mismatch in select");
                    // If one operand is unknown the other decides the result's type; if both are,
                    // the result stays unknown.
                    push(a == kUnknown ? b : a);
                    emit(op_select);
                    continue;
                }
                case 0x1C:
                    return fail_op("unsupported typed select (reference types) at opcode 0x1c");
                case 0x20:
                case 0x21:
                case 0x22: {
                    uint32_t idx{};
                    TRY(r_.u32(idx));
                    // Needed before local_type(), whose search has no run to return for an index
                    // past the last local.
                    if (idx >= nlocals_) return fail_op("unknown local " + std::to_string(idx));
                    const uint8_t t = uint8_t(local_type(idx));
                    if (op == 0x20) {
                        push(t);
                        // Plain instructions are emitted under their own byte value, so one case
                        // can serve several opcodes.
                        emit(op, idx);
                    } else {
                        TRY(pop_expect(t));
                        // A tee takes the value and puts it back, so a value of unknown type comes
                        // out with the local's type.
                        if (op == 0x22) push(t);
                        emit_local_store(op, idx);
                    }
                    continue;
                }
                case 0x23:
                case 0x24: {
                    uint32_t idx{};
                    TRY(r_.u32(idx));
                    if (idx >= m_->globals.size()) return fail_op("unknown global " + std::to_string(idx));
                    const GlobalDef& g = m_->globals[idx];
                    if (op == 0x23) {
                        push(uint8_t(g.type));
                    } else {
                        if (!g.mut) return fail_op("global is immutable");
                        TRY(pop_expect(uint8_t(g.type)));
                    }
                    emit(op, idx);
                    continue;
                }
                case 0x3F:
                case 0x40: {
                    if (!m_->memory) return fail_op("unknown memory 0");
                    const size_t at = r_.pos;
                    uint8_t zero{};
                    TRY(r_.byte(zero));
                    if (zero != 0) return r_.fail("zero byte expected", at);
                    // Growing consumes the number of pages; asking for the size consumes nothing.
                    // Both leave an i32.
                    if (op == 0x40) TRY(pop_expect(uint8_t(ValType::i32)));
                    push(uint8_t(ValType::i32));
                    emit(op);
                    continue;
                }
                case 0x41: {
                    int64_t v{};
                    TRY(r_.sleb(v, 32));
                    push(uint8_t(ValType::i32));
                    // Stored without sign extension, so the upper half of b is zero: -1 is kept as
                    // 0x00000000FFFFFFFF.
                    emit(op, 0, uint32_t(v));
                    continue;
                }
                case 0x42: {
                    int64_t v{};
                    TRY(r_.sleb(v, 64));
                    push(uint8_t(ValType::i64));
                    emit(op, 0, uint64_t(v));
                    continue;
                }
                case 0x43: {
                    const uint8_t* p = nullptr;
                    TRY(r_.bytes(4, p));
                    uint32_t v{};
                    std::memcpy(&v, p, 4);
                    push(uint8_t(ValType::f32));
                    emit(op, 0, v);
                    continue;
                }
                case 0x44: {
                    const uint8_t* p = nullptr;
                    TRY(r_.bytes(8, p));
                    uint64_t v{};
                    std::memcpy(&v, p, 8);
                    push(uint8_t(ValType::f64));
                    emit(op, 0, v);
                    continue;
                }
                case 0xFC: {
                    uint32_t sub{};
                    TRY(r_.u32(sub));
                    if (sub <= 7)
                        return fail_op("unsupported opcode 0xfc " + std::to_string(sub) +
                                       " (non-trapping float-to-int)");
                    return fail_op("unsupported opcode 0xfc " + std::to_string(sub) + " (bulk memory)");
                }
                case 0xFD: {
                    uint32_t sub{};
                    TRY(r_.u32(sub));
                    return fail_op("unsupported opcode 0xfd " + std::to_string(sub) + " (SIMD)");
                }
                case 0xFE:
                    return fail_op("unsupported opcode 0xfe (threads)");
                default:
                    break;
            }
            if (op >= 0x28 && op <= 0x3E) {
                TRY(memory_op(op));
                continue;
            }
            if (op >= 0x45 && op <= 0xBF) {
                TRY(numeric(op));
                continue;
            }
            if (op >= 0xC0 && op <= 0xC4)
                return fail_op("unsupported opcode " + hex_byte(op) + " (sign extension)");
            if (op == 0xD0 || op == 0xD1 || op == 0xD2 || op == 0x25 || op == 0x26)
                return fail_op("unsupported opcode " + hex_byte(op) + " (reference types)");
            if (op == 0x06 || op == 0x07 || op == 0x08 || op == 0x09 || op == 0x18 || op == 0x19)
                return fail_op("unsupported opcode " + hex_byte(op) + " (exception handling)");
            if (op == 0x12 || op == 0x13)
                return fail_op("unsupported opcode " + hex_byte(op) + " (tail calls)");
            return fail_op("unknown opcode " + hex_byte(op));
        }
        return true;
    }

    ValType local_type(uint32_t idx) const {
        // Finds the first run whose end lies above the index. With runs ending at 1, 2 and 5,
        // index 2 is not below 2 and so belongs to the run ending at 5. The index must be below
        // nlocals_.
        const auto it = std::upper_bound(local_runs_.begin(), local_runs_.end(), idx,
                                         [](uint32_t i, const LocalRun& r) { return i < r.end; });
        return it->type;
    }

    // Branches that land on a run's fuel charge take the charge with them:
    // a loop's back edge is then one dispatch.
    void fuse_fuel() {
        std::vector<Ins>& code = m_->code;
        // Starts at this body's first instruction, so finished functions are not fused a second
        // time.
        for (size_t i = code_start_; i < code.size(); ++i) {
            Ins& ins = code[i];
            uint32_t fused{};
            switch (ins.op) {
                case op_jump:
                    fused = op_jump_fuel;
                    break;
                case op_br_if_jump:
                    fused = op_br_if_jump_fuel;
                    break;
                case op_if:
                    fused = op_if_fuel;
                    break;
                default:
                    continue;
            }
            const Ins& target = code[ins.a];
            // The test reads the target's opcode, which this loop leaves alone on a charge, so the
            // order in which branches are visited does not matter.
            if (target.op != op_fuel) continue;
            ins.op = fused;
            ins.b = fused == op_br_if_local_jump_fuel ? ins.b | (uint64_t(target.a) << 32) : target.a;
            // The branch now carries the charge, so it has to land one past it, or the run would
            // be paid for twice.
            ins.a += 1;
            // A loop with nothing in it but a jump to its own start. With the charge at 10 and the
            // jump at 11, the target moves from 10 to 11, the jump itself, and the instruction
            // becomes op_spin.
            if (fused == op_jump_fuel && ins.a == i) ins.op = op_spin;
        }
    }

    void emit_return_if(const Ctrl&) {
        // br_if to the function's label: a conditional return.
        const uint32_t at = pc();
        // A false condition skips the return and lands at at + 2, where the caller places the next
        // run's charge. Both instructions must therefore be emitted in a row, with begin_run()
        // straight after.
        emit(op_if, at + 2);
        emit(op_return);
    }

    bool memory_op(uint8_t op) {
        // One row for each opcode from 0x28 to 0x3E, in opcode order; align is the log2 of the
        // access width, not of the value's size. Opcode 0x36 is row 14, a 4-byte i32 store.
        static constexpr struct {
            uint8_t align{};
            ValType type{};
            bool store;
        } kinds[] = {
            {2, ValType::i32, false}, {3, ValType::i64, false}, {2, ValType::f32, false},
            {3, ValType::f64, false}, {0, ValType::i32, false}, {0, ValType::i32, false},
            {1, ValType::i32, false}, {1, ValType::i32, false}, {0, ValType::i64, false},
            {0, ValType::i64, false}, {1, ValType::i64, false}, {1, ValType::i64, false},
            {2, ValType::i64, false}, {2, ValType::i64, false}, {2, ValType::i32, true},
            {3, ValType::i64, true},  {2, ValType::f32, true},  {3, ValType::f64, true},
            {0, ValType::i32, true},  {1, ValType::i32, true},  {0, ValType::i64, true},
            {1, ValType::i64, true},  {2, ValType::i64, true},
        };
        const auto& k = kinds[op - 0x28];
        uint32_t offset{};
        TRY(mem_check(k.align, offset));
        if (k.store) {
            // The value to store lies above its address, so it is popped first.
            TRY(pop_expect(uint8_t(k.type)));
            TRY(pop_expect(uint8_t(ValType::i32)));
        } else {
            TRY(pop_expect(uint8_t(ValType::i32)));
            push(uint8_t(k.type));
        }
        emit(op, offset);
        return true;
    }

    bool numeric(uint8_t op) {
        constexpr ValType I = ValType::i32, L = ValType::i64, F = ValType::f32, D = ValType::f64;
        // The tests below form ascending ranges, so each gives just the upper bound and relies on
        // the ones before it having failed. Changing their order would give opcodes the wrong
        // types.
        bool ok;
        if (op == 0x45)
            ok = unary(I, I);
        else if (op <= 0x4F)
            ok = binary(I, I);
        else if (op == 0x50)
            ok = unary(L, I);
        else if (op <= 0x5A)
            ok = binary(L, I);
        else if (op <= 0x60)
            ok = binary(F, I);
        else if (op <= 0x66)
            ok = binary(D, I);
        else if (op <= 0x69)
            ok = unary(I, I);
        else if (op <= 0x78)
            ok = binary(I, I);
        else if (op <= 0x7B)
            ok = unary(L, L);
        else if (op <= 0x8A)
            ok = binary(L, L);
        else if (op <= 0x91)
            ok = unary(F, F);
        else if (op <= 0x98)
            ok = binary(F, F);
        else if (op <= 0x9F)
            ok = unary(D, D);
        else if (op <= 0xA6)
            ok = binary(D, D);
        else {
            // Conversions 0xA7..0xBB, then reinterpretations 0xBC..0xBF.
            static constexpr ValType from[] = {L, F, F, D, D, I, I, F, F, D, D, I, I,
                                               L, L, D, I, I, L, L, F, F, D, I, L};
            static constexpr ValType to[] = {I, I, I, I, I, L, L, L, L, L, L, F, F,
                                             F, F, F, D, D, D, D, D, I, L, F, D};
            // Both tables start at 0xA7 and run in step. Opcode 0xB6 is entry 15, which takes f64
            // and gives f32.
            ok = unary(from[op - 0xA7], to[op - 0xA7]);
        }
        TRY(ok);
        emit_numeric(op);
        return true;
    }

    // Emits an operation, fused with the ones before it where it can be.
    // Those are always in the same run: a branch target starts a run with
    // its fuel charge, so nothing can land between them.
    void emit_numeric(uint8_t op) {
        // A negative index means that the operation has no fused forms.
        const int idx = fusable_index(op);
        std::vector<Ins>& code = m_->code;
        if (idx < 0 || code.size() < 2) {
            emit(op);
            return;
        }
        Ins& last = code.back();
        // Looks two back, which is why a shorter code vector was dealt with above.
        Ins& prev = code[code.size() - 2];  // a function starts with its fuel charge
        if (last.op == op_i32_const) {
            if (prev.op == op_local_get) {
                // The local.get becomes the whole operation: local.get 2, i32.const 5, i32.add
                // turn into one instruction with a = 2 and b = 5. The constant's instruction is
                // removed.
                prev.op = fused_op(fused_local_imm, uint32_t(idx));
                prev.b = uint32_t(last.b);
                code.pop_back();
            } else {
                // The constant's own slot becomes the operation. Its b already holds the
                // immediate, and the other operand comes from the stack.
                last.op = fused_op(fused_imm, uint32_t(idx));
            }
            return;
        }
        if (last.op == op_local_get && prev.op == op_local_get) {
            // The first operand's index is already in a and the second goes to b. The order
            // matters for operations such as subtraction: local.get 1, local.get 3 give a = 1 and
            // b = 3.
            prev.op = fused_op(fused_local_local, uint32_t(idx));
            prev.b = last.a;
            code.pop_back();
            return;
        }
        if (last.op == op_local_get) {
            // Here just the right operand is a local, and its index is already in a. The left one
            // was computed earlier and is on the stack.
            last.op = fused_op(fused_local, uint32_t(idx));
            return;
        }
        emit(op);
    }

    // local.set or local.tee of index `local`, fused with the operation
    // that computed its value where it can be.
    void emit_local_store(uint8_t op, uint32_t local) {
        Ins& last = m_->code.back();
        // Opcodes from 0x100 up are not plain wasm instructions, so they are kept away from the
        // lookup.
        const int idx = last.op < 0x100 ? fusable_index(last.op) : -1;
        if (idx >= 0) {
            last.op = fused_op(op == 0x21 ? fused_set : fused_tee, uint32_t(idx));
            // A plain operation was emitted with a unused, which leaves room for the destination.
            last.a = local;
            return;
        }
        // Recognises an operation already fused from a local and a constant by its place between
        // two bases, so the opcode numbering must keep that group together. Just local.set takes
        // this path; a tee falls through to a separate instruction.
        if (op == 0x21 && last.op >= fused_op(fused_local_imm, 0) &&
            last.op < fused_op(fused_local_local, 0)) {
            // Both other fields are in use, so the destination goes into the upper half of b:
            // local 2 plus 5 stored to local 4 has a = 2 and b = 5 | (4 << 32).
            last.b = uint32_t(last.b) | (uint64_t(local) << 32);
            // Swaps one base for the other and keeps the offset, which names the operation. Both
            // groups must therefore list their operations in the same order.
            last.op = last.op - fused_op(fused_local_imm, 0) + fused_op(fused_local_imm_set, 0);
            return;
        }
        emit(op, local);
    }

    Reader r_;
    ModuleData* m_ = nullptr;
    uint32_t imported_globals_ = 0;
    struct LocalRun {
        uint32_t end;  // one past its last local
        ValType type{};
    };
    std::vector<LocalRun> local_runs_;
    uint32_t nlocals_ = 0;
    // Type bytes of the operands, or kUnknown, for all open frames of the current body in one
    // stack; each frame's height marks where its part begins.
    std::vector<uint8_t> vals_;
    std::vector<Ctrl> ctrls_;
    std::vector<Fixup> fixups_;
    uint32_t max_height_ = 0;
    uint32_t fuel_at_ = 0;
    uint32_t code_start_ = 0;
    // Offset of the opcode being decoded. fail_op() reports it, because the cursor may already be
    // past the immediates when a check fails.
    size_t op_at_ = 0;
};

}  // namespace

// Decodes into a fresh ModuleData and wraps it in a shared, read-only Module. If decoding fails,
// the partly filled data is freed on return and the caller gets the first error with its offset in
// the input.
Result<Arc<const Module>, std::string> compile(std::span<const uint8_t> bytes) {
    auto data = std::make_unique<ModuleData>();
    std::string error;
    size_t at = 0;
    // The decoder keeps pointers to error and at and writes through them, so both are declared
    // before it and outlive it.
    Decoder d(bytes, error, at);
    if (!d.run(*data)) return morla_utils::err(error + " at offset " + std::to_string(at));
    return Arc<const Module>(morla_utils::make_arc<Module>(std::move(data)));
}

}  // namespace platform_wasm
