// Typed attribute casts: the input picks an attribute of the catalogue and
// builds a value (nested arrays and dictionaries with the keys the casts
// read); every cast ends with text, omitted or an error with a message,
// never a crash. A keyword's text is one of its range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.hpp"
#include "morla_html/typed/attr_type.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/time/datetime.hpp"
#include "morla_library/foundations/time/duration.hpp"
#include "morla_library/layout/dir.hpp"

namespace {

namespace lib = morla_library;
namespace fnd = lib::foundations;
using fnd::Value;

// Turns the fuzzer's bytes into small values, moving p_ forward as it goes. Once the input is used
// up, byte() and i64() give 0, so the recursion in value() comes to an end with plain none values.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
    std::uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
    std::int64_t i64() {
        std::int64_t v = 0;
        // Fewer than eight bytes may be left. Those are copied and the rest of v stays zero.
        const std::size_t n = std::min<std::size_t>(8, static_cast<std::size_t>(end_ - p_));
        std::memcpy(&v, p_, n);
        p_ += n;
        return v;
    }
    std::string text() {
        const std::size_t n = std::min<std::size_t>(byte() % 24, static_cast<std::size_t>(end_ - p_));
        std::string s(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        // Arbitrary bytes are turned into valid UTF-8 first, so the casts are tested on text and
        // not on broken encoding.
        return fuzz_support::valid_text(s);
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

// The dictionary case below picks one of these with a remainder of 6, so that number must change
// along with the list.
constexpr const char* kKeys[] = {"src", "width", "density", "condition", "size", "height"};

// Builds one value whose kind is picked by a byte. Cases 12 and 13 share the array branch, which
// makes arrays twice as likely as other kinds, and 14 falls to the dictionary in the default
// branch.
Value value(Reader& r, int depth) {
    switch (r.byte() % 15) {
        case 0:
            return Value();
        case 1:
            return Value::auto_();
        case 2:
            return Value::from_bool(r.byte() & 1);
        case 3:
            // The remainder keeps the sign, so this gives -3 to 3, the small numbers where limits
            // such as zero or one matter. The next case covers the full range.
            return Value::from_int(r.i64() % 4);
        case 4:
            return Value::from_int(r.i64());
        case 5: {
            double d;
            const std::int64_t bits = r.i64();
            // Copying the bits makes every double possible, infinities and NaN included.
            std::memcpy(&d, &bits, sizeof d);
            return Value::from_float(d);
        }
        case 6:
            return Value::from_str(std::string_view(r.text()));
        case 7:
            return lib::layout::dir_value(static_cast<lib::layout::Dir>(r.byte() % 4));
        case 8: {
            // Days stop at 28 so that the date exists in every month. Years run from -9999 to
            // 9999, and a date that is refused becomes none.
            const auto d =
                fnd::Datetime::from_ymd_hms(static_cast<std::int32_t>(r.i64() % 10000), 1 + r.byte() % 12,
                                            1 + r.byte() % 28, r.byte() % 24, r.byte() % 60, r.byte() % 60);
            return d ? Value::from_datetime(*d) : Value();
        }
        case 9:
            return Value::from_duration(fnd::Duration{r.i64() % 100000000000, 0});
        case 10:
            // The points run from -999 to 999 and the em part from 0 to 31.875 in steps of one
            // eighth, so mixed and negative lengths both occur.
            return Value::from_length(
                lib::layout::Length{lib::layout::Abs::pt(static_cast<double>(r.i64() % 1000)),
                                    lib::layout::Em(static_cast<double>(r.byte()) / 8)});
        case 11:
            return Value::from_ratio(lib::layout::Ratio(r.byte() / 100.0));
        case 12:
        case 13: {
            // Containers may open at depths 0 to 3, so at most four are nested; deeper ones become
            // none. With at most five items each, this bounds the size of the value.
            if (depth > 3) return Value();
            morla_utils::CowVec<Value> items;
            const int n = r.byte() % 6;
            for (int i = 0; i < n; ++i) items.push_back(value(r, depth + 1));
            return Value::from_array(std::move(items));
        }
        default: {
            if (depth > 3) return Value();
            fnd::dict::DictMap m;
            // Up to four entries are inserted and their keys may repeat, so the dictionary can end
            // up smaller than n.
            const int n = r.byte() % 5;
            for (int i = 0; i < n; ++i)
                m.insert(morla_utils::CompactStr(kKeys[r.byte() % 6]), value(r, depth + 1));
            return Value::from_dict(fnd::dict::Dict(std::move(m)));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace typed = morla_html::typed;
    Reader r(data, size);
    const auto catalogue = typed::catalogue();
    const typed::CatalogueAttr& attr = catalogue[r.byte() % catalogue.size()];
    // An attribute stores its type as an index into the shared type table.
    const typed::AttrType& ty = typed::attr_types()[attr.ty];
    // Run only to see that it does not crash on none; either answer is fine.
    const bool checked = typed::check_attr(ty, Value());
    (void)checked;
    const typed::CastOutcome out = typed::cast_attr(ty, value(r, 0));
    // Alternative 1 of the outcome is text and 2 is an error, which must have a message to show
    // the user. An omitted attribute needs no check.
    if (out.index() == 2 && std::get<2>(out).message().empty()) std::abort();
    if (out.index() == 1 && ty.kind == typed::AttrKind::Keywords) {
        // For the Keywords kind, a and b bound a half-open range of the keyword table. The text
        // must equal one entry of that range, so a keyword that belongs to another attribute
        // counts as a failure.
        bool found = false;
        for (std::size_t i = ty.a; i < ty.b; ++i)
            found |= typed::keywords()[i].text == std::get<1>(out).view();
        if (!found) std::abort();
    }
    (void)typed::describe_attr(ty);
    return 0;
}
