// The notebook reader: limits before any tree is built, then the shape
// checks, then the cells taken apart into the model one by one.
#include <cstring>

#include "dorvex_core/json/parse.hpp"
#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/formats/notebook.hpp"

namespace dorvex_emit::formats::notebook {
namespace {

std::string_view trim_ws(std::string_view s) { return dorvex_core::unicode_text::trim(s); }

// Accepts non-negative integers only: null, -1, 3.0 and "3" all give no count.
std::optional<std::uint64_t> count_of(const Json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    return std::nullopt;
}

// Despite the similar name, this leaves the member in place, unlike take_object and take_text.
std::optional<std::uint64_t> take_count(Json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    return count_of(*it);
}

// A missing or mistyped member becomes an empty object, not null, so readers of the model can look
// up keys without checking the type first.
Json take_object(Json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_object()) return Json::object();
    Json out = std::move(*it);
    object.erase(it);
    return out;
}

std::string string_or_empty(const Json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

// Maps each attachment name to its types and their text. Bundles that aren't objects are skipped;
// one without usable text still gets an empty entry under its name.
markdown::Attachments read_attachments(const Json& cell) {
    markdown::Attachments out;
    auto it = cell.find("attachments");
    if (it == cell.end() || !it->is_object()) return out;
    for (auto& [name, bundle] : it->items()) {
        if (!bundle.is_object()) continue;
        auto& entry = out[name];
        for (auto& [mime, value] : bundle.items())
            if (auto text = mime_text(value)) entry.emplace(mime, std::move(*text));
    }
    return out;
}

}  // namespace

// Bounds the number of JSON values without allocating. It starts at 1 for the root and adds one
// for each brace, bracket or comma outside strings: {"a":[1,2]} gives 1 + 3 = 4, its exact number.
// Empty containers count one too many, so well-formed input is never undercounted.
std::uint64_t prescan_values(std::string_view bytes, std::uint64_t limit) {
    std::uint64_t count = 1;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        // Outside a string: count the structural bytes up to the next quote.
        const char* q = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
        const char* stop = q ? q : end;
        for (; p < stop; ++p) {
            const char c = *p;
            // Each comparison yields 0 or 1, so the sum grows by at most one per byte and without
            // a branch.
            count += (c == '{') | (c == '[') | (c == ',');
        }
        // Checked once per stretch between strings, so the returned count can lie well above the
        // limit; it only tells that the limit was passed.
        if (count > limit) return count;
        if (!q) break;
        // Inside a string: to the closing quote, each escape passing the
        // byte after it; every byte is looked at a bounded number of times.
        p = q + 1;
        for (;;) {
            const char* nq = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
            // An unterminated string ends the scan with the count so far; judging the syntax is
            // left to the parser.
            if (!nq) return count;
            while (const char* nb =
                       static_cast<const char*>(std::memchr(p, '\\', static_cast<std::size_t>(nq - p)))) {
                // Skips the backslash and the byte it escapes. In \" this lands past the quote, so
                // the quote was escaped and the search goes on. In \\" it lands exactly on the
                // quote, which then closes the string.
                p = nb + 2;
                if (p > nq) break;
            }
            if (p > nq) {
                // The escaped quote was the last byte, so there is nothing left to search.
                if (p >= end) return count;
                continue;  // that quote was escaped
            }
            p = nq + 1;
            break;
        }
    }
    return count;
}

// Text of only whitespace counts as missing, which lets parse_notebook fall back to its second
// source for the language.
std::optional<std::string> nested_text(const Json& object, std::string_view outer, std::string_view inner) {
    auto o = object.find(outer);
    if (o == object.end() || !o->is_object()) return std::nullopt;
    auto i = o->find(inner);
    if (i == o->end() || !i->is_string()) return std::nullopt;
    const std::string_view t = trim_ws(i->get_ref<const std::string&>());
    if (t.empty()) return std::nullopt;
    return std::string(t);
}

// The notebook format allows a string or a list of strings. List items are joined without a
// separator because they carry their own newlines: ["a\n", "b"] gives "a\nb". Other types give an
// empty string, and the member is removed in each case.
std::string take_text(Json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end()) return {};
    std::string out;
    if (it->is_string()) {
        out = std::move(it->get_ref<std::string&>());
    } else if (it->is_array()) {
        for (const Json& e : *it)
            if (e.is_string()) out += e.get_ref<const std::string&>();
    }
    object.erase(it);
    return out;
}

// Keeps the order of the outputs, which write_outputs relies on to merge streams. Entries that
// aren't objects or have an unknown type are dropped without an error.
std::vector<NbOutput> notebook_outputs(Json&& outputs) {
    std::vector<NbOutput> out;
    if (!outputs.is_array()) return out;
    for (Json& o : outputs) {
        if (!o.is_object()) continue;
        auto t = o.find("output_type");
        if (t == o.end() || !t->is_string()) continue;
        // A copy, so that taking members out of the object below can't affect it.
        const std::string type = t->get<std::string>();
        if (type == "stream") {
            NbStream s;
            auto n = o.find("name");
            // Any other name, or none, counts as stdout.
            s.is_stderr = n != o.end() && n->is_string() && n->get_ref<const std::string&>() == "stderr";
            s.text = take_text(o, "text");
            out.emplace_back(std::move(s));
        } else if (type == "display_data" || type == "execute_result") {
            NbRich r;
            r.execution_count = take_count(o, "execution_count");
            r.data = take_object(o, "data");
            r.metadata = take_object(o, "metadata");
            r.is_result = type == "execute_result";
            out.emplace_back(std::move(r));
        } else if (type == "error") {
            NbError e;
            e.ename = string_or_empty(o, "ename");
            e.evalue = string_or_empty(o, "evalue");
            auto tb = o.find("traceback");
            if (tb != o.end() && tb->is_array())
                for (const Json& line : *tb)
                    if (line.is_string()) e.traceback.push_back(line.get<std::string>());
            out.emplace_back(std::move(e));
        }
        o = Json();  // released as soon as it is read
    }
    return out;
}

// Builds the model cell by cell, emptying the tree on the way. Cells of an unknown type leave no
// trace in the result.
std::vector<NbCell> notebook_cells(Json&& cells) {
    std::vector<NbCell> out;
    if (!cells.is_array()) return out;
    out.reserve(cells.size());
    for (Json& c : cells) {
        if (!c.is_object()) continue;
        // Source and metadata are taken out before cell_type is looked up, so no member is erased
        // while type refers into the cell.
        std::string source = take_text(c, "source");
        Json metadata = take_object(c, "metadata");
        auto t = c.find("cell_type");
        if (t != c.end() && t->is_string()) {
            const std::string& type = t->get_ref<const std::string&>();
            if (type == "code") {
                NbCode cell;
                cell.execution_count = take_count(c, "execution_count");
                cell.source = std::move(source);
                auto o = c.find("outputs");
                if (o != c.end() && o->is_array()) cell.outputs = notebook_outputs(std::move(*o));
                cell.metadata = std::move(metadata);
                out.emplace_back(std::move(cell));
            } else if (type == "markdown") {
                NbMarkdown cell;
                cell.attachments = read_attachments(c);
                cell.source = std::move(source);
                cell.metadata = std::move(metadata);
                out.emplace_back(std::move(cell));
            } else if (type == "raw") {
                out.emplace_back(NbRaw{std::move(source), std::move(metadata)});
            }
        }
        // Frees what is left of the cell at once, so the tree shrinks while the model grows.
        c = Json();
    }
    return out;
}

// The checks run from cheap to costly: size, then value count, then the parse that builds the
// tree. Each failure returns its own kind of error, with the limit, version or message it
// concerns.
morla_utils::Result<Notebook, ReadError> parse_notebook(std::string_view bytes) {
    if (bytes.size() > MAX_NOTEBOOK_BYTES)
        return morla_utils::err(ReadError{ReadError::NotebookTooLarge, MAX_NOTEBOOK_BYTES, bytes.size(), {}});
    // Drops a UTF-8 byte order mark so that the scan and the parser start at the JSON itself. Its
    // three bytes have already counted towards the size limit.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    if (prescan_values(bytes) > MAX_NOTEBOOK_VALUES)
        return morla_utils::err(ReadError::with_number(ReadError::NotebookTooComplex, MAX_NOTEBOOK_VALUES));
    dorvex_core::json::ParseLimits limits;
    // When a key is repeated, its last value is the one used.
    limits.repeated_keys = dorvex_core::json::RepeatedKeys::KeepLast;
    limits.max_depth = NOTEBOOK_MAX_DEPTH;
    limits.max_bytes = MAX_NOTEBOOK_BYTES;
    auto parsed = dorvex_core::json::parse(bytes, limits);
    if (parsed.is_err())
        return morla_utils::err(ReadError::with_text(ReadError::NotebookDamaged, parsed.error()));
    Json root = std::move(parsed).value();
    if (!root.is_object())
        return morla_utils::err(
            ReadError::with_text(ReadError::NotebookDamaged, "the file isn't a JSON object"));
    // Used only in the worksheets error below, when the file states no usable version. A stated
    // version under 4 is refused straight away with its own number.
    std::uint64_t version = 3;
    if (auto v = root.find("nbformat"); v != root.end()) {
        if (auto n = count_of(*v)) {
            if (*n < 4) return morla_utils::err(ReadError::with_number(ReadError::NotebookOldFormat, *n));
            version = *n;
        }
    }
    Json cells;
    if (auto c = root.find("cells"); c != root.end() && c->is_array()) {
        cells = std::move(*c);
        // The member is only an emptied shell after the move.
        root.erase(c);
    } else if (root.contains("worksheets")) {
        // Formats before 4 kept their cells inside worksheets, so this is reported as an old
        // format and not as damage.
        return morla_utils::err(ReadError::with_number(ReadError::NotebookOldFormat, version));
    } else {
        return morla_utils::err(ReadError::with_text(ReadError::NotebookDamaged, "the file has no cells"));
    }
    Notebook nb;
    if (auto m = root.find("metadata"); m != root.end() && m->is_object()) {
        if (auto t = m->find("title"); t != m->end() && t->is_string()) {
            const std::string_view title = trim_ws(t->get_ref<const std::string&>());
            // A blank title stays unset, so notebook_title looks for a heading instead.
            if (!title.empty()) nb.title = std::string(title);
        }
        nb.language = nested_text(*m, "kernelspec", "language");
        if (!nb.language) nb.language = nested_text(*m, "language_info", "name");
    }
    // The model holds its own copies by now, so the rest of the tree is released before the cells
    // are built.
    root = Json();
    nb.cells = notebook_cells(std::move(cells));
    return nb;
}

}  // namespace dorvex_emit::formats::notebook
