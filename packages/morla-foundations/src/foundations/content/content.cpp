// Content handles: reference counting, copy-on-write, hashing, equality,
// the developer-facing form and the structural operations.
#include "morla_library/foundations/content/content.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundations/value/drop_queue.hpp"
#include "foundations/value/shared_walk.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/content/label.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/repr.hpp"

namespace morla_library::foundations::content {

const CapabilityTag PlainText::kTag{"PlainText"};
const CapabilityTag Locatable::kTag{"Locatable"};
const CapabilityTag FigureBodyKind::kTag{"FigureBodyKind"};
const CapabilityTag NotLabellable::kTag{"NotLabellable"};
const CapabilityTag Taggable::kTag{"Taggable"};
const CapabilityTag MathLike::kTag{"MathLike"};
const CapabilityTag ShowSettable::kTag{"ShowSettable"};
const CapabilityTag Synthesizable::kTag{"Synthesizable"};

Content Content::empty() {
    // Made once and never freed: every call shares it.
    static const Content* empty = new Content(content_new(SequenceElem{}));
    return *empty;
}

namespace {

// Destroying an element releases the contents in its fields, which may
// destroy theirs in turn. Nesting comes from documents and may be far
// deeper than the stack, so destruction below the first level is queued and
// done in a loop instead of recursively.
// The queue lives in the outermost call's frame: no thread-local object with
// a destructor, so contents held by statics can still be released at exit.
// Most trees are small: the queue starts in the frame and takes blocks of the
// heap only when it outgrows that.
using PendingQueue = DropQueue<ContentHeader*, 64, 510>;

thread_local PendingQueue* t_pending = nullptr;

void destroy_iteratively(ContentHeader* raw) noexcept {
    if (t_pending) {
        // Where the queue cannot grow (memory has run out), the element is
        // destroyed at once: what it holds is queued in turn.
        if (!t_pending->push(raw)) raw->elem()->destroy(raw);
        return;
    }
    PendingQueue pending;
    t_pending = &pending;
    raw->elem()->destroy(raw);
    ContentHeader* next = nullptr;
    while (pending.pop(next)) next->elem()->destroy(next);
    t_pending = nullptr;
}

}  // namespace

void Content::release() noexcept {
    if (raw_ && raw_->arc_release()) destroy_iteratively(raw_);
}

ContentHeader& Content::make_unique() {
    if (!raw_->arc_is_unique()) {
        ContentHeader* copy = raw_->elem()->copy(*raw_, raw_->has_room());
        release();
        raw_ = copy;
    }
    return *raw_;
}

ContentHeader& Content::make_mut() {
    ContentHeader& h = make_unique();
    h.hash.reset();
    return h;
}

// A change that changes nothing copies nothing: the content may be shared.
void Content::set_label(morla_utils::pico::PicoStr label) {
    if (raw_->label != label.raw()) make_unique().label = label.raw();
}

void Content::set_location(Location loc) {
    if (raw_->location() == loc) return;
    if (!raw_->arc_is_unique()) {
        ContentHeader* copy = raw_->elem()->copy(*raw_, true);
        release();
        raw_ = copy;
    } else if (!raw_->has_room()) {
        raw_ = raw_->elem()->move_to_room(raw_);
    }
    raw_->set_location(loc);
}

void Content::mark_rule_applied(std::size_t index) {
    if (!raw_->applied.contains(index)) morla_utils::bitset::bitset_insert(make_unique().applied, index);
}

const scope::Scope& ElementRecord::scope_ref() const {
    ElementStore& store = lazy_data();
    if (const scope::Scope* s = store.scope.load(std::memory_order_acquire)) return *s;
    // A racing thread may build it too; the loser's copy is dropped.
    auto* built = new scope::Scope(scope());
    const scope::Scope* expected = nullptr;
    if (!store.scope.compare_exchange_strong(expected, built, std::memory_order_acq_rel)) {
        delete built;
        return *expected;
    }
    return *built;
}

// ---- hashing and equality ---------------------------------------------------

Hash128 content_field_hash(const Content& c) {
    const ContentHeader& h = c.header();
    if (auto cached = h.hash.get()) return *cached;
    const NestingGuard guard;
    Hash128 computed = c.elem().hash(c);
    h.hash.set(computed);
    return computed;
}

void content_hash(const Content& c, morla_utils::Hasher& h) {
    // The field hash is made first and the header's parts are read into
    // locals: the words then go in one after another with the hasher's
    // state in registers (a header word read between them could alias it).
    // The order they are fed in is the same.
    const Hash128 fields = content_field_hash(c);
    const ContentHeader& head = c.header();
    const std::uint64_t key = c.elem().key;
    const std::uint64_t label = head.label;
    const std::optional<Location> location = head.location();
    const auto words = head.applied.words_view();
    const std::uint64_t w0 = words.size() > 0 ? words[0] : 0;
    const std::uint64_t w1 = words.size() > 1 ? words[1] : 0;
    const std::uint64_t span = c.span().raw();
    h.write_u64(key);
    h.write_u64(label != 0 ? 1 : 0);
    if (label != 0) label::label_hash(Label::from_raw(label), h);
    h.write_u64(location ? 1 : 0);
    if (location) h.write_hash(location->hash());
    h.write_u64(words.size());
    if (words.size() <= 2) {
        if (words.size() > 0) h.write_u64(w0);
        if (words.size() > 1) h.write_u64(w1);
    } else {
        h.write(words.data(), words.size() * 8);
    }
    h.write_hash(fields);
    h.write_u64(span);
}

bool content_hash_eq(const Content& a, const Content& b) {
    if (&a.elem() != &b.elem() || a.span().raw() != b.span().raw()) return false;
    const ContentHeader& x = a.header();
    const ContentHeader& y = b.header();
    if (x.label != y.label || x.location() != y.location()) return false;
    const auto xw = x.applied.words_view();
    const auto yw = y.applied.words_view();
    if (!std::equal(xw.begin(), xw.end(), yw.begin(), yw.end())) return false;
    return a.ptr_eq(b) || content_field_hash(a) == content_field_hash(b);
}

bool content_equals(const Content& a, const Content& b) {
    const ElementRecord& e = a.elem();
    if (&e != &b.elem()) return false;
    if (a.ptr_eq(b)) return true;
    const NestingGuard guard;
    return shared_walk::equal_once(
        a, b, &a.header(), &b.header(), [](const Content& c) { return Value::from_content(c); },
        [&] {
            if (e.equals) return e.equals(a, b);
            for (const FieldRecord& f : e.fields) {
                if (!f.equals(a, b)) return false;
            }
            return true;
        });
}

void content_debug_into(const Content& c, std::string& out, bool alternate) {
    const NestingGuard guard;
    c.elem().debug(c, out, alternate);
}

std::string content_debug(const Content& c, bool alternate) {
    std::string out;
    content_debug_into(c, out, alternate);
    return out;
}

// ---- structural operations --------------------------------------------------

Content sequence_new(morla_utils::CowVec<Content> children) {
    return content_new(SequenceElem{std::move(children)});
}

Content content_sequence(morla_utils::CowVec<Content> children) {
    if (children.empty()) return Content::empty();
    if (children.size() == 1) return children[0];
    return sequence_new(std::move(children));
}

Content content_sequence_of_two(Content a, Content b) {
    morla_utils::CowVec<Content> children;
    children.reserve(2);
    children.push_back(std::move(a));
    children.push_back(std::move(b));
    return sequence_new(std::move(children));
}

Content content_sequence_of_three(Content a, Content b, Content c) {
    morla_utils::CowVec<Content> children;
    children.reserve(3);
    children.push_back(std::move(a));
    children.push_back(std::move(b));
    children.push_back(std::move(c));
    return sequence_new(std::move(children));
}

Content content_concat(Content lhs, Content rhs) {
    const bool ls = lhs.is<SequenceElem>();
    const bool rs = rhs.is<SequenceElem>();
    if (ls) {
        auto& left = lhs.as_mut<SequenceElem>().children;
        if (rs) {
            const auto& right = rhs.as<SequenceElem>().children;
            left.reserve(right.size());
            for (const Content& c : right) left.push_back(c);
        } else {
            left.push_back(std::move(rhs));
        }
        return lhs;
    }
    if (rs) {
        rhs.as_mut<SequenceElem>().children.insert(0, std::move(lhs));
        return rhs;
    }
    return content_sequence_of_two(std::move(lhs), std::move(rhs));
}

void content_add_assign(Content& slot, Content rhs) {
    Content old = std::exchange(slot, Content::empty());
    slot = content_concat(std::move(old), std::move(rhs));
}

void content_push_in_place(Content& slot, const Content& rhs) { content_add_assign(slot, rhs); }

morla_utils::CowVec<Content> clone_content_slice(std::span<const Content> items) {
    morla_utils::CowVec<Content> out;
    out.reserve(items.size());
    for (const Content& c : items) out.push_back(c);
    return out;
}

morla_utils::Result<Content, diag::HintedString> content_repeat(const Content& c, std::uint64_t count) {
    if (count == 0) return Content::empty();
    if (count == 1) return c;
    if (count > kMaxBuiltChildren) {
        return morla_utils::err(
            diag::hinted_from_str("cannot repeat this content " + std::to_string(count) + " times"));
    }
    morla_utils::CowVec<Content> children;
    children.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) children.push_back(c);
    return sequence_new(std::move(children));
}

Content content_located(Content c, Location loc) {
    c.set_location(loc);
    return c;
}

CompactStr content_plain_text(const Content& c) {
    std::string out;
    content_traverse(c, out);
    return CompactStr(out);
}

void content_traverse(const Content& root, std::string& out) {
    // An explicit stack: nesting comes from documents and may be deep. The
    // text of a shared content is walked once and copied where it recurs:
    // `a = [#a #a]` sixty times is small, its unfolding is not.
    struct Item {
        Value value;
        const ContentHeader* done = nullptr;  // set: the end of this content's text
        std::size_t start = 0;
    };
    struct TextRange {
        std::size_t start;
        std::size_t end;
    };
    std::vector<Item> stack;
    std::unordered_map<const ContentHeader*, TextRange> walked;
    std::vector<Content> held;  // keeps every remembered content alive
    const std::size_t base = out.size();
    auto check_size = [&](std::size_t more) {
        if (out.size() - base + more > kMaxPlainTextBytes) {
            throw ValueLimitError("the text of this content is too large");
        }
    };
    auto visit = [&](const Content& c) {
        if (!c.is_unique()) {
            if (auto it = walked.find(&c.header()); it != walked.end()) {
                const TextRange text = it->second;
                check_size(text.end - text.start);
                out.append(out, text.start, text.end - text.start);
                return;
            }
            held.push_back(c);
            stack.push_back({Value(), &c.header(), out.size()});
        }
        if (const auto* seq = c.to_packed<SequenceElem>()) {
            for (std::size_t i = seq->children.size(); i-- > 0;) {
                stack.push_back({Value::from_content(seq->children[i])});
            }
            return;
        }
        if (const auto* styled = c.to_packed<StyledElem>()) {
            stack.push_back({Value::from_content(styled->child)});
            return;
        }
        if (const PlainText* pt = c.elem().capability_of<PlainText>()) {
            pt->plain_text(c, out);
            check_size(0);
        }
        std::vector<Value> fields;
        content_for_each_set_field(c, [&](const FieldRecord&, Value v) { fields.push_back(std::move(v)); });
        for (auto it = fields.rbegin(); it != fields.rend(); ++it) stack.push_back({std::move(*it)});
    };
    visit(root);
    while (!stack.empty()) {
        Item item = std::move(stack.back());
        stack.pop_back();
        if (item.done) {
            walked.emplace(item.done, TextRange{item.start, out.size()});
        } else if (item.value.kind() == ValueKind::Content) {
            visit(item.value.as_content());
        } else if (item.value.kind() == ValueKind::Array) {
            const auto& items = item.value.as_array();
            for (std::size_t i = items.size(); i-- > 0;) stack.push_back({items[i]});
        }
    }
}

}  // namespace morla_library::foundations::content
