// Argument lists: removal, the final check, missing arguments, field access
// and the textual representation.
#include "morla_library/foundations/func/args.hpp"

#include <string>

#include "morla_utils/panic.hpp"

namespace morla_library::foundations::args {

using diag::concat;

// Edits, consumes, compares and joins argument lists in which positional and named items share one
// ordered sequence. Readers take items out as they use them, and finish then turns whatever is
// left into an error, so it belongs after the last read. Items are held in a copy-on-write list,
// which is why several functions check whether the list is shared before moving out of it.
void Args::push(Span value_span, Value value) {
    items.push_back(Arg{std::nullopt, std::move(value), value_span, value_span});
}

void Args::push_named(CompactStr name, Span value_span, Value value) {
    items.push_back(Arg{std::move(name), std::move(value), value_span, value_span});
}

Arg Args::remove_item(std::size_t index) {
    // Mutable access is obtained before the item is moved out, so that other holders of a shared
    // list keep their value. The emptied slot is then erased and later items move down by one.
    std::span<Arg> s = items.make_mut();
    if (index >= s.size()) morla_utils::panic("argument index out of range");
    Arg out = std::move(s[index]);
    items.erase(index);
    return out;
}

// Explains a missing positional argument without removing anything. If "body" is wanted and the
// list has "body: x", the error points at that item and suggests dropping the name; otherwise it
// points at the whole list.
Diagnostic Args::missing_argument(std::string_view what) const {
    for (const Arg& a : items) {
        if (a.is_named(what)) {
            Diagnostic d = Diagnostic::error(a.span, concat({"the argument `", what, "` is positional"}));
            diag::diagnostic_push_hint(d, concat({"try removing `", what, ":`"}));
            return d;
        }
    }
    return Diagnostic::error(span, concat({"missing argument: ", what}));
}

SourceResult<void> Args::finish() {
    if (items.empty()) return morla_utils::ok;
    // Empties the list even though the call fails, so a second finish succeeds. Only the first
    // leftover is reported, and the local list keeps it alive while the message is built.
    CowVec<Arg> left = std::move(items);
    const Arg& first = left[0];
    CompactStr message = first.name ? concat({"unexpected argument: ", first.name->view()})
                                    : CompactStr("unexpected argument");
    return morla_utils::err(diag::error_at_span_list(first.span, std::move(message)));
}

// Takes the first n positional items in order and leaves named ones in place. If there are too
// few, the items already taken are gone from the list.
SourceResult<std::vector<Arg>> Args::consume(std::size_t n) {
    std::vector<Arg> out;
    if (n == 0) return out;
    out.reserve(n);
    // Not reset between rounds, since everything before it is named and the next item slides into
    // the freed slot. With [a: 1, 2, 3] and n = 2, index 1 yields 2 and then 3.
    std::size_t i = 0;
    while (out.size() < n) {
        // Read again in each round because remove_item changes the list and may leave an older
        // pointer dangling.
        const Arg* it = items.data();
        const std::size_t len = items.size();
        while (i < len && it[i].name) ++i;
        if (i == len) return morla_utils::err(diag::error_at_span_list(span, "not enough arguments"));
        out.push_back(remove_item(i));
    }
    return out;
}

void args_push(Args& args, std::size_t index, Span value_span, Value value) {
    // An index equal to the size is allowed and appends.
    if (index > args.items.size()) morla_utils::panic("argument inserted past the end of the list");
    args.items.insert(index, Arg{std::nullopt, std::move(value), value_span, args.span});
}

namespace {

// The named items with a repeated name reduced to its last value, in the
// position of the first occurrence.
std::vector<const Arg*> named_as_dict(const Args& args) {
    // The pointers refer into args.items, so the list must not change while the result is in use.
    // For a: 1, b: 2, a: 3 the result is a: 3, b: 2.
    std::vector<const Arg*> out;
    for (const Arg& a : args.items) {
        if (!a.name) continue;
        bool replaced = false;
        for (const Arg*& seen : out) {
            if (*seen->name == *a.name) {
                seen = &a;
                replaced = true;
                break;
            }
        }
        if (!replaced) out.push_back(&a);
    }
    return out;
}

}  // namespace

// Positional values must match in order, while named ones may come in any order and only the last
// value of a repeated name counts. So (1, a: 2) equals (a: 5, 1, a: 2). Spans are not compared.
bool args_eq(const Args& a, const Args& b) {
    if (a.items.ptr_eq(b.items)) return true;
    std::size_t i = 0, j = 0;
    const std::size_t na = a.items.size(), nb = b.items.size();
    while (true) {
        while (i < na && a.items[i].name) ++i;
        while (j < nb && b.items[j].name) ++j;
        // Both sides must run out together; if just one has a positional item left, the counts
        // differ.
        if (i == na || j == nb) {
            if (i != na || j != nb) return false;
            break;
        }
        if (!values_equal(a.items[i].value, b.items[j].value)) return false;
        ++i;
        ++j;
    }
    std::vector<const Arg*> da = named_as_dict(a), db = named_as_dict(b);
    // Names are unique within each reduced list, so with equal sizes it is enough to find each
    // left name on the right.
    if (da.size() != db.size()) return false;
    for (const Arg* x : da) {
        bool found = false;
        for (const Arg* y : db) {
            if (*x->name == *y->name) {
                if (!values_equal(x->value, y->value)) return false;
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

// Puts the right items after the left ones and keeps the span of the left list, even when its
// items are empty and the right list is taken over whole.
Args args_join(Args lhs, Args rhs) {
    if (lhs.items.empty()) {
        lhs.items = std::move(rhs.items);
        return lhs;
    }
    // A shared left list (`a = a + ..` in a loop) is copied once into a block
    // of the joined size, so that repeated joins grow linearly.
    if (lhs.items.is_unique()) {
        lhs.items.reserve(rhs.items.size());
    } else {
        CowVec<Arg> joined;
        joined.reserve(lhs.items.size() + rhs.items.size());
        for (const Arg& a : lhs.items) joined.push_back(a);
        lhs.items = std::move(joined);
    }
    // Items are moved only out of a list that nobody else holds; a shared one is copied item by
    // item.
    if (rhs.items.is_unique()) {
        for (Arg& a : rhs.items.make_mut()) lhs.items.push_back(std::move(a));
    } else {
        for (const Arg& a : rhs.items) lhs.items.push_back(a);
    }
    return lhs;
}

namespace detail {

DiagnosticList cast_error_at(Span value_span, HintedString error) {
    return diag::error_at_span_list_lib(value_span, std::move(error));
}

DiagnosticList missing_argument_list(const Args& args, std::string_view what) {
    return diag::diagnostic_list_of(args.missing_argument(what));
}

}  // namespace detail

}  // namespace morla_library::foundations::args
