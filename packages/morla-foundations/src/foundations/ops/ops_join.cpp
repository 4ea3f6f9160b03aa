// The joins of strings, symbols, content, bytes, arrays, dictionaries and
// argument lists, shared by `+` and the block join, and the block join.
#include <utility>

#include "morla_library/foundations/collections/array.hpp"
#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/runtime/upcalls.hpp"
#include "morla_library/foundations/str/str.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "ops_internal.hpp"

namespace morla_library::foundations::ops {

namespace detail {

namespace {

using content::Content;

// Expects a symbol or a string. A string is moved out of v, so the caller must not read it from
// there afterwards.
Str text_of(Value& v) {
    if (v.is(ValueKind::Symbol)) return symbol::symbol_get(v.as_symbol());
    return std::move(v.as_str());
}

// Lifts a symbol or string to content, so that content_concat gets content on both sides. Any
// other kind must already be content; strings and content are moved out of v.
Content content_of(Value& v) {
    switch (v.kind()) {
        case ValueKind::Symbol:
            return symbol::symbol_elem_from_str(symbol::symbol_get(v.as_symbol()));
        case ValueKind::Str:
            return upcalls::text(std::move(v.as_str()));
        default:
            return std::move(v.as_content());
    }
}

// One in_mask test covers several kinds. The content mask includes the text kinds, so that a
// string or symbol can join content.
constexpr std::uint32_t kTextKinds = kind_bit(ValueKind::Symbol) | kind_bit(ValueKind::Str);
constexpr std::uint32_t kContentKinds = kTextKinds | kind_bit(ValueKind::Content);

// The children a content adds to a sequence it is joined to.
std::size_t children_of(const Content& c) {
    // Content that is not a sequence counts as one child: a sequence of three joined to a single
    // text makes four.
    const auto* seq = c.to_packed<content::SequenceElem>();
    return seq ? seq->children.size() : 1;
}

}  // namespace

diag::HintedString result_too_large(std::string_view verb, std::string_view what, std::string_view limit) {
    diag::HintedString e(diag::concat({"cannot ", verb, ": the resulting ", what, " would be too large"}));
    // The plural is formed by adding an "s", so what must be a noun that allows it: "string" gives
    // "strings are limited to 1 GiB".
    e.push_hint(diag::concat({what, "s are limited to ", limit}));
    return e;
}

diag::HintedString array_too_large(std::string_view verb) {
    return result_too_large(verb, "array", std::to_string(array::kMaxBuiltItems) + " items");
}

std::optional<OpResult> join_shared(Value& lhs, Value& rhs) {
    // Tries the plain string pair first. A refusal leaves both operands as they were, so the tests
    // below can still read them.
    if (join_strs_in_place(lhs, rhs)) return std::move(lhs);
    const ValueKind lk = lhs.kind();
    const ValueKind rk = rhs.kind();
    // A symbol meets a string or a symbol: text. (str and str too.)
    if (lhs.in_mask(kTextKinds) && rhs.in_mask(kTextKinds)) {
        Str left = text_of(lhs);
        Str right = text_of(rhs);
        // Two plain strings get here only when they are over the limit, as the call above joined
        // the others; a pair with a symbol is measured here first. A result of exactly the limit
        // is allowed.
        if (left.size() + right.size() > str::kMaxBuiltStrBytes) {
            return morla_utils::err(result_too_large("join", "string", "1 GiB"));
        }
        return Value::from_str(str::str_join(std::move(left), std::move(right)));
    }
    if (lhs.in_mask(kContentKinds) && rhs.in_mask(kContentKinds)) {
        // At least one side is content here.
        Content left = content_of(lhs);
        Content right = content_of(rhs);
        // Counted before concatenating, so an oversized sequence is never built.
        if (children_of(left) + children_of(right) > content::kMaxBuiltChildren) {
            return morla_utils::err(
                result_too_large("join", "sequence", std::to_string(content::kMaxBuiltChildren) + " items"));
        }
        return Value::from_content(content::content_concat(std::move(left), std::move(right)));
    }
    // Nothing has been moved on this path, so the caller can still name both types in its error.
    if (lk != rk) return std::nullopt;
    switch (lk) {
        case ValueKind::Bytes:
            return Value::from_bytes(bytes::bytes_join(std::move(lhs.as_bytes()), std::move(rhs.as_bytes())));
        case ValueKind::Array:
            // The sizes are read before either array is moved from.
            if (lhs.as_array().size() + rhs.as_array().size() > array::kMaxBuiltItems) {
                return morla_utils::err(array_too_large("join"));
            }
            return Value::from_array(array::array_join(std::move(lhs.as_array()), std::move(rhs.as_array())));
        case ValueKind::Dict:
            return Value::from_dict(dict::dict_join(std::move(lhs.as_dict()), std::move(rhs.as_dict())));
        case ValueKind::Args:
            return Value::from_args(args::args_join(std::move(lhs.as_args()), std::move(rhs.as_args())));
        // Two values of one kind can still have no join here, such as two integers; they too are
        // left untouched.
        default:
            return std::nullopt;
    }
}

}  // namespace detail

// On success lhs holds the joined string and rhs has been moved from. False means neither was
// touched, and it covers a result over the size limit too, which join_shared then reports as an
// error.
bool join_strs_in_place(Value& lhs, Value& rhs) {
    if (!lhs.is(ValueKind::Str) || !rhs.is(ValueKind::Str)) return false;
    Str& left = lhs.as_str();
    Str& right = rhs.as_str();
    if (left.size() + right.size() > str::kMaxBuiltStrBytes) return false;
    left = str::str_join(std::move(left), std::move(right));
    return true;
}

// None is neutral: joined with any value it gives that value back unchanged, and two nones give
// none.
OpResult join_values(Value lhs, Value rhs) {
    if (rhs.is_none()) return lhs;
    if (lhs.is_none()) return rhs;
    if (std::optional<OpResult> joined = detail::join_shared(lhs, rhs)) return std::move(*joined);
    // Reading the operands is still valid here, because join_shared leaves them untouched when it
    // returns nothing.
    return morla_utils::err(detail::binary_mismatch("cannot join ", lhs, " with ", rhs));
}

}  // namespace morla_library::foundations::ops
