// Argument lists as the language shows them: field access, the
// representation and the messages of `at`.
#include <string>

#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/value/repr.hpp"

namespace morla_library::foundations::args {

using diag::concat;

// Looks up named arguments and renders argument lists, and the messages for a missing argument, as
// text. The lookup walks from the back, so of `a: 1, a: 2` it yields 2, and a name that is not
// there gives an error instead of an empty value.
StrResult<Value> Args::field(std::string_view name) const {
    for (std::size_t i = items.size(); i-- > 0;) {
        if (items[i].is_named(name)) return items[i].value;
    }
    return morla_utils::err(concat({"no named argument ", repr::string_repr(name)}));
}

// Pieces keep the order of the list: a positional 1 followed by a named `b` holding 2 gives the
// pieces `1` and `b: 2`.
CompactStr args_repr(const Args& args) {
    std::vector<std::string> pieces;
    pieces.reserve(args.items.size());
    for (const Arg& a : args.items) {
        Str v = repr::value_repr(a.value);
        std::string piece;
        if (a.name) {
            piece.append(a.name->view());
            piece.append(": ");
        }
        piece.append(v.view());
        pieces.push_back(std::move(piece));
    }
    std::string out("arguments");
    out.append(repr::pretty_array_like(pieces, false));
    return CompactStr(out);
}

// `is_index` decides which half of the key counts; the other one is not read.
CompactStr args_no_key_no_default(const ArgsKey& key) {
    if (key.is_index) {
        return concat({"no positional argument at index ", std::to_string(key.index),
                       " and no default value was specified"});
    }
    return concat(
        {"no named argument ", repr::string_repr(key.name.view()), " and no default value was specified"});
}

}  // namespace morla_library::foundations::args
