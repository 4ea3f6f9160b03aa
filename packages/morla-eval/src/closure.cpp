// Closures: their making, the capture analysis and their call.
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "morla_eval/binding.hpp"
#include "morla_eval/call.hpp"
#include "morla_eval/compiled.hpp"
#include "morla_eval/lib.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_syntax/node.hpp"
#include "morla_utils/panic.hpp"

namespace morla_eval::call {

using morla_library::diag::diagnostic_list_of;
using morla_library::diag::DiagnosticList;
using morla_library::foundations::ValueKind;
using morla_library::foundations::args::Arg;
using morla_library::foundations::scope::Binding;
using morla_syntax::SyntaxKind;
using morla_syntax::ast::Expr;
using morla_syntax::ast::ExprKind;
using morla_syntax::node::node_children;
using morla_syntax::node::node_kind;
using morla_syntax::node::node_span;
using morla_syntax::node::node_text;
using morla_utils::err;
namespace ast = morla_syntax::ast;

namespace {

bool is_pattern_param(SyntaxKind kind) noexcept {
    return kind == SyntaxKind::Underscore || kind == SyntaxKind::Parenthesized ||
           kind == SyntaxKind::Destructuring;
}

// The name of a closure node: its first child, when that is an identifier.
const SyntaxNode* closure_name(const SyntaxNode& node) {
    std::span<const SyntaxNode> children = node_children(node);
    if (!children.empty() && node_kind(children[0]) == SyntaxKind::Ident) return &children[0];
    return nullptr;
}

// The identifier after the dots of an argument sink, if any.
const SyntaxNode* sink_name(const SyntaxNode& spread) { return ast::find_child(spread, SyntaxKind::Ident); }

// A call's own scope with room for `room` bindings, on storage of exactly
// that size which an earlier call on this thread gave back (no allocation
// per call), given back emptied when the call ends. A fresh scope would
// have that room too: its storage grows, and moves its bindings (which
// bumps their names), at the same bindings.
//
// A call that binds the names of its closure's frame plan in order, `tag`
// naming the closure, gives its scope back with those names kept when it
// holds no others; a later call of that closure that takes it gives each
// name its binding in place (`kept`).
class CallScope {
public:
    static constexpr std::size_t kNoSelf = ~std::size_t{0};
    // `self`: where a kept scope binds the closure's own name, if it does.
    CallScope(Scope& scope, std::size_t room, std::uint64_t tag, std::size_t names, std::size_t self)
        : scope_(scope), tag_(tag), names_(names), self_(self) {
        if (room < kKeptRooms) {
            std::vector<Spare>& spare = spares()[room];
            // Room for every scope given back, so that giving back cannot fail.
            if (spare.capacity() < kMaxSpares) spare.reserve(kMaxSpares);
            if (!spare.empty()) {
                Spare& back = spare.back();
                if (tag_ != 0 && back.tag == tag_ && scope_.empty()) {
                    // Nothing has looked into the new call's scope yet.
                    scope_.swap_unreached(back.scope);
                    kept_ = true;
                } else {
                    back.scope.clear();
                    scope_.swap_empty(back.scope);
                }
                spare.pop_back();
            }
        }
        if (!kept_) scope_.reserve(room);
    }
    ~CallScope() {
        const bool keep = tag_ != 0 && scope_.size() == names_;
        const std::size_t room = scope_.capacity();
        if (room >= kKeptRooms) {
            scope_.clear();
            return;
        }
        std::vector<Spare>& spare = spares()[room];
        // Recursions end at the call-depth limit; more are not kept.
        if (spare.size() >= std::min(spare.capacity(), kMaxSpares)) {
            scope_.clear();
            return;
        }
        if (keep) {
            // The function, nearly always there still, dropped as a function:
            // what it holds is dropped alike, without the general drop of a
            // value that may nest.
            if (self_ != kNoSelf) {
                Value& self = scope_.binding_at(self_).value;
                if (self.is(ValueKind::Func)) {
                    { const Func dropped(std::move(self.as_func())); }
                    // The emptied function holds nothing: made none in place,
                    // without a drop.
                    std::construct_at(&self);
                }
            }
            scope_.drop_values();
            spare.emplace_back().scope.swap_unreached(scope_);
            spare.back().tag = tag_;
        } else {
            scope_.clear();
            spare.emplace_back().scope.swap_empty(scope_);
        }
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
    // Whether the scope holds the frame plan's names already.
    bool kept() const noexcept { return kept_; }

private:
    static constexpr std::size_t kMaxSpares = 96;
    static constexpr std::size_t kKeptRooms = 32;
    struct Spare {
        std::uint64_t tag = 0;  // the closure whose names it keeps, or 0
        Scope scope;
    };
    static std::vector<Spare>* spares() noexcept {
        thread_local std::vector<Spare> t_spares[kKeptRooms];
        return t_spares;
    }
    Scope& scope_;
    std::uint64_t tag_;
    std::size_t names_;
    std::size_t self_;
    bool kept_ = false;
};

std::uint64_t next_record_number() noexcept {
    static std::atomic<std::uint64_t> counter{0};
    return (std::uint64_t{1} << 63) | (counter.fetch_add(1, std::memory_order_relaxed) + 1);
}

}  // namespace

ClosureRecord::ClosureRecord(SyntaxNode node, bool is_context_body, std::vector<Value> defaults,
                             Scope captured, std::uint64_t positional_params,
                             const morla_library::foundations::scope::LibraryScopes* library,
                             bool plain_params, std::uint64_t maker)
    : node_(std::move(node)),
      is_context_body_(is_context_body),
      defaults_(std::move(defaults)),
      captured_(std::move(captured)),
      positional_params_(positional_params),
      library_(library),
      number_(next_record_number()),
      history_tag_(call::history_tag(node_)),
      body_(ast::default_expr()),
      plain_params_(plain_params),
      maker_(is_context_body ? 0 : maker) {
    // Into the record's own node, whose tree it keeps alive.
    if (is_context_body_) {
        if (std::optional<Expr> e = ast::expr_from_node(node_)) body_ = *e;
    } else {
        name_node_ = closure_name(node_);
        params_ = &ast::child_or_placeholder(node_, SyntaxKind::Params);
        body_ = ast::last_expr_child(node_);
        if (plain_params_) {
            const std::string_view own = name_node_ ? node_text(*name_node_).view() : std::string_view();
            binds_apart_ = own != "is";
            for (const SyntaxNode& param : node_children(*params_)) {
                if (node_kind(param) != SyntaxKind::Ident) continue;
                const std::string_view p = node_text(param).view();
                if (p == "is" || (name_node_ && p == own)) binds_apart_ = false;
            }
        }
    }
}

ClosureRecord::~ClosureRecord() = default;

namespace {

std::atomic<bool> g_compile_bodies{true};

// The names a call of the closure binds in its own scope, at the positions
// it binds them (a name bound again keeps its first position), then the
// identifiers of the body that can only resolve to one of them: those whose
// name nothing inside the body binds. A body that imports may bind names it
// does not show, and gets no plan.
std::shared_ptr<const vm::FramePlan> make_frame_plan(const ClosureRecord& record) {
    // Scratch lists of this thread, kept for the next plan.
    thread_local std::vector<std::string_view> t_own, t_inner;
    thread_local std::vector<const SyntaxNode*> t_reads, t_pending;
    std::vector<std::string_view>& own = t_own;
    std::vector<std::string_view>& inner = t_inner;
    std::vector<const SyntaxNode*>& reads = t_reads;
    std::vector<const SyntaxNode*>& pending = t_pending;
    own.clear();
    inner.clear();
    reads.clear();
    pending.assign(1, record.body().node);
    for (const Scope::Entry& e : record.captured().entries()) own.push_back(e.name.view());
    const auto bind_own = [&](const SyntaxNode& ident) {
        const std::string_view name = node_text(ident).view();
        if (std::find(own.begin(), own.end(), name) == own.end()) own.push_back(name);
    };
    if (const SyntaxNode* name = record.name_node()) bind_own(*name);
    if (const SyntaxNode* params = record.params()) {
        for (const SyntaxNode& param : node_children(*params)) {
            const SyntaxKind kind = node_kind(param);
            if (kind == SyntaxKind::Ident) {
                bind_own(param);
            } else if (kind == SyntaxKind::Named) {
                bind_own(ast::child_or_placeholder(param, SyntaxKind::Ident));
            } else if (kind == SyntaxKind::Spread) {
                if (const SyntaxNode* sink = sink_name(param)) bind_own(*sink);
            } else if (is_pattern_param(kind)) {
                if (std::optional<ast::Pattern> pattern = ast::pattern_from_node(param)) {
                    for (const SyntaxNode* id : ast::pattern_bindings(*pattern)) bind_own(*id);
                }
            }
        }
    }

    const auto bind_inner = [&](const ast::Pattern& pattern) {
        for (const SyntaxNode* id : ast::pattern_bindings(pattern)) inner.push_back(node_text(*id).view());
    };
    // Walked with a stack of its own: chains nest as deep as they are long.
    while (!pending.empty()) {
        const SyntaxNode& node = *pending.back();
        pending.pop_back();
        switch (node_kind(node)) {
            case SyntaxKind::Ident:
                reads.push_back(&node);
                continue;
            case SyntaxKind::ModuleImport:
                return std::make_shared<const vm::FramePlan>(next_record_number(),
                                                             std::span<const std::string_view>(),
                                                             std::span<const vm::FramePlan::Read>());
            case SyntaxKind::Contextual:
                // Evaluated by calls of its own.
                continue;
            case SyntaxKind::Closure:
                // So are a closure's parameters and body; its defaults are
                // evaluated where it is made.
                for (const SyntaxNode& param :
                     node_children(ast::child_or_placeholder(node, SyntaxKind::Params))) {
                    if (node_kind(param) == SyntaxKind::Named)
                        pending.push_back(ast::last_expr_child(param).node);
                }
                continue;
            case SyntaxKind::LetBinding:
                for (const SyntaxNode& child : node_children(node)) {
                    const std::optional<ast::Pattern> pattern = ast::pattern_from_node(child);
                    if (!pattern) continue;
                    if (pattern->kind == ast::PatternKind::Normal &&
                        pattern->expr_kind == ExprKind::Closure) {
                        if (const SyntaxNode* name = closure_name(child))
                            inner.push_back(node_text(*name).view());
                    } else {
                        bind_inner(*pattern);
                    }
                    break;
                }
                break;
            case SyntaxKind::ForLoop:
                for (const SyntaxNode& child : node_children(node)) {
                    if (node_kind(child) == SyntaxKind::In) break;
                    if (const std::optional<ast::Pattern> pattern = ast::pattern_from_node(child)) {
                        bind_inner(*pattern);
                        break;
                    }
                }
                break;
            default:
                break;
        }
        for (const SyntaxNode& child : node_children(node)) pending.push_back(&child);
    }

    std::vector<vm::FramePlan::Read> planned;
    for (const SyntaxNode* read : reads) {
        const std::string_view name = node_text(*read).view();
        if (std::find(inner.begin(), inner.end(), name) != inner.end()) continue;
        const auto at = std::find(own.begin(), own.end(), name);
        if (at != own.end()) planned.push_back({read, static_cast<std::uint32_t>(at - own.begin())});
    }
    auto plan = std::make_shared<vm::FramePlan>(next_record_number(), own, planned);
    // Calls that bind their names apart can run the body's flat form.
    if (!record.is_context_body() && record.plain_params() && record.binds_apart() && record.params() &&
        g_compile_bodies.load(std::memory_order_relaxed)) {
        plan->set_compiled(compiled::Body::compile(record.body(), *plan, record.captured().size(),
                                                   record.name_node() != nullptr,
                                                   record.positional_params()));
    }
    return plan;
}

// The plans of this thread's closures, by the body's address and the maker
// (see `ClosureRecord::maker_`), with how many of the names were captured.
// A plan is a function of the syntax and of the captured names alone.
struct SharedPlan {
    const SyntaxNode* body = nullptr;
    std::uint64_t maker = 0;
    std::size_t captured = 0;
    std::shared_ptr<const vm::FramePlan> plan;
};
constexpr std::size_t kSharedPlans = 64;
thread_local SharedPlan t_shared_plans[kSharedPlans];
std::atomic<bool> g_share_plans{true};

SharedPlan& shared_plan_slot(const SyntaxNode* body) noexcept {
    static_assert(kSharedPlans == 64);
    return t_shared_plans[static_cast<std::size_t>(
        (reinterpret_cast<std::uintptr_t>(body) * 0x9E3779B97F4A7C15ull) >> 58)];
}

bool same_captured_names(const SharedPlan& shared, const Scope& captured) noexcept {
    const auto entries = captured.entries();
    // A plan of a body that imports holds no names.
    if (entries.size() != shared.captured || shared.plan->names() < entries.size()) return false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!morla_library::foundations::scope::same_name(entries[i].name, shared.plan->name(i)))
            return false;
    }
    return true;
}

}  // namespace

void ClosureRecord::share_plans(bool on) noexcept { g_share_plans.store(on, std::memory_order_relaxed); }

void ClosureRecord::compile_bodies(bool on) noexcept {
    g_compile_bodies.store(on, std::memory_order_relaxed);
}

const vm::FramePlan* ClosureRecord::plan_at_call() const {
    const std::uint32_t call = calls_before_plan_.fetch_add(1, std::memory_order_relaxed);
    const bool shared = maker_ != 0 && g_share_plans.load(std::memory_order_relaxed);
    std::shared_ptr<const vm::FramePlan> made;
    if (call == 0 && shared) {
        const SharedPlan& slot = shared_plan_slot(body_.node);
        if (slot.body == body_.node && slot.maker == maker_ && same_captured_names(slot, captured_))
            made = slot.plan;
    }
    if (!made) {
        // The first calls read by name: a closure called a few times only (one
        // made anew in a loop, say) would spend more on the plan than it saves.
        if (call < kCallsBeforePlan) return nullptr;
        made = make_frame_plan(*this);
        if (shared) {
            SharedPlan& slot = shared_plan_slot(body_.node);
            slot = SharedPlan{body_.node, maker_, captured_.size(), made};
        }
    }
    const vm::FramePlan* expected = nullptr;
    // A thread that lost the race uses the winner's plan, made alike.
    if (frame_plan_.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel,
                                            std::memory_order_acquire)) {
        const vm::FramePlan* plan = made.get();
        plan_owner_ = std::move(made);
        return plan;
    }
    return expected;
}

std::uint64_t history_tag(const SyntaxNode& node) noexcept {
    std::uint64_t tag = node_span(node).raw() * 0x9E3779B97F4A7C15ull;
    tag ^= (morla_syntax::node::node_len(node) + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    tag ^= morla_syntax::node::node_descendants(node) * 0x165667B19E3779F9ull;
    return tag | 1;
}

std::optional<std::string_view> ClosureRecord::name() const {
    if (is_context_body_) return std::nullopt;
    if (const SyntaxNode* name = closure_name(node_)) return node_text(*name).view();
    return std::nullopt;
}

morla_utils::Hash128 ClosureRecord::compute_hash() const {
    morla_utils::Hasher h;
    h.write_u64(node_span(node_).raw());
    h.write_str(morla_syntax::node::node_full_text(node_).view());
    h.write_bool(is_context_body_);
    // By identity: calls are memoised under this hash, and the body can
    // observe (say) the order of a captured dictionary.
    h.write_usize(defaults_.size());
    for (const Value& v : defaults_) morla_library::foundations::value_identity_hash(v, h);
    morla_library::foundations::scope_identity_hash(captured_, h);
    h.write_u64(positional_params_);
    return h.finish128();
}

SourceResult<Value> eval_closure(const SyntaxNode& node, Vm& vm) {
    const SyntaxNode& params = ast::child_or_placeholder(node, SyntaxKind::Params);
    std::vector<Value> defaults;
    std::uint64_t positional = 0;
    bool plain = true;
    for (const SyntaxNode& param : node_children(params)) {
        const SyntaxKind kind = node_kind(param);
        if (kind == SyntaxKind::Named) {
            MORLA_TRY_ASSIGN(Value v, vm::eval_expr(ast::last_expr_child(param), vm));
            defaults.push_back(std::move(v));
            plain = false;
        } else if (kind == SyntaxKind::Ident || is_pattern_param(kind)) {
            ++positional;
            plain = plain && kind == SyntaxKind::Ident;
        } else if (kind == SyntaxKind::Spread) {
            plain = false;
        }
    }
    CapturesVisitor visitor(vm.scopes, BindingKind::CapturedByClosure);
    visitor.visit_cached(node, vm.node_cache_owner());
    auto record =
        morla_utils::make_arc<ClosureRecord>(node, false, std::move(defaults), visitor.finish(), positional,
                                             vm.scopes.base, plain, vm.node_cache_owner());
    return Value::from_func(Func::closure(std::move(record), node_span(params)));
}

// ---- the capture analysis ---------------------------------------------------

namespace {

// From this many names bound inside, `bound` looks them up in a map rather
// than scanning the stack.
constexpr std::size_t kScannedNames = 16;

}  // namespace

void CapturesVisitor::bind(std::string_view name) {
    stack_.push_back(name);
    if (counted_) {
        ++counts_[name];
    } else if (stack_.size() > kScannedNames) {
        counted_ = true;
        for (const std::string_view n : stack_) ++counts_[n];
    }
}

void CapturesVisitor::pop() {
    const std::size_t mark = marks_.back();
    marks_.pop_back();
    while (stack_.size() > mark) {
        if (counted_) {
            auto it = counts_.find(stack_.back());
            if (--it->second == 0) counts_.erase(it);
        }
        stack_.pop_back();
    }
}

bool CapturesVisitor::bound(std::string_view name) const {
    if (counted_) return counts_.find(name) != counts_.end();
    for (const std::string_view n : stack_) {
        if (n == name) return true;
    }
    return false;
}

void CapturesVisitor::capture(const SyntaxNode& ident, bool in_math) {
    const std::string_view name = node_text(ident).view();
    if (bound(name)) return;
    if (listing_) {
        // A name read again the way it was last read binds what it bound:
        // listed once. (Looked for among the last few reads only, so that a
        // long list costs no more than its length.)
        std::vector<Read>& list = *listing_;
        const std::size_t stop = list.size() > kScannedNames ? list.size() - kScannedNames : 0;
        for (std::size_t i = list.size(); i-- > stop;) {
            if (node_text(*list[i].ident).view() != name) continue;
            if (list[i].in_math == in_math) return;
            break;
        }
        list.push_back({&ident, in_math});
        return;
    }
    take(ident, in_math);
}

void CapturesVisitor::take(const SyntaxNode& ident, bool in_math) {
    const std::string_view name = node_text(ident).view();
    auto found = in_math ? outer_.get_in_math(name) : outer_.get(name);
    if (found.is_err()) return;
    Binding copy = *found.value();
    copy.kind = capturer_;
    captured_.bind(node_text(ident), std::move(copy));
}

namespace {

// The reads of a small node's walk, shared by the process's threads. The
// walk reads the node's kind and its children alone, and children are
// shared, never changed while shared: the list keeps a copy of the node
// (which keeps its children, and so the identifiers listed, alive), and a
// node of the same kind over the same children reads the same, in any Vm
// and any later compilation of the same trees (the built-in templates).
struct KeptList {
    SyntaxNode node;
    std::uint64_t bytes = 0;  // what `node` keeps alive, roughly
    std::vector<CapturesVisitor::Read> reads;
};
// What the lists keep alive: about this many bytes of nodes and text in all
// (past it, every list is dropped), of lists of at most a quarter of it each.
constexpr std::uint64_t kKeptBytes = std::uint64_t{16} << 20;
constexpr std::uint64_t kKeptListBytes = kKeptBytes / 4;
std::uint64_t kept_bytes(const SyntaxNode& node) noexcept {
    // A node and its share of its parent's record, and its text.
    return morla_syntax::node::node_descendants(node) * 2 * sizeof(SyntaxNode) +
           morla_syntax::node::node_len(node);
}
constexpr std::size_t kKeptLists = 1024;
constexpr std::size_t kKeptLocks = 64;
struct KeptLists {
    std::shared_ptr<const KeptList> slots[kKeptLists];
    std::mutex locks[kKeptLocks];
    // What the kept lists keep alive.
    std::atomic<std::uint64_t> bytes{0};

    // Puts `list` at `slot`, in place of what was there.
    void keep(std::size_t slot, std::shared_ptr<const KeptList> list) {
        if (bytes.fetch_add(list->bytes, std::memory_order_relaxed) + list->bytes > kKeptBytes) drop_all();
        {
            const std::lock_guard<std::mutex> lock(locks[slot % kKeptLocks]);
            slots[slot].swap(list);
        }
        // What the evicted list kept alive goes here, outside the lock.
        if (list) bytes.fetch_sub(list->bytes, std::memory_order_relaxed);
    }
    void drop_all() {
        for (std::size_t slot = 0; slot < kKeptLists; ++slot) {
            std::shared_ptr<const KeptList> list;
            {
                const std::lock_guard<std::mutex> lock(locks[slot % kKeptLocks]);
                slots[slot].swap(list);
            }
            if (list) bytes.fetch_sub(list->bytes, std::memory_order_relaxed);
        }
    }
};
KeptLists& kept_lists() {
    // Never destroyed: threads may still make closures while the process ends.
    static KeptLists* const lists = new KeptLists();
    return *lists;
}

// The reads of a larger node's walk, as the thread found them last, named by
// the node's address and the owner of the Vm's node caches
// (`Vm::node_cache_owner`), while that owner is in use.
struct CaptureList {
    const SyntaxNode* node = nullptr;
    std::uint64_t owner = 0;
    std::vector<CapturesVisitor::Read> reads;
};
constexpr std::size_t kCaptureLists = 64;
thread_local CaptureList t_capture_lists[kCaptureLists];
std::atomic<bool> g_keep_capture_lists{true};

std::size_t slot_of(const void* key, unsigned bits) noexcept {
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(key) * 0x9E3779B97F4A7C15ull) >>
                                    (64 - bits));
}

}  // namespace

void CapturesVisitor::keep_lists(bool on) noexcept {
    g_keep_capture_lists.store(on, std::memory_order_relaxed);
}

void CapturesVisitor::visit_cached(const SyntaxNode& node, std::uint64_t owner) {
    const SyntaxNode* children = node_children(node).data();
    // A token's walk is its lookup.
    if (node_children(node).empty() || !g_keep_capture_lists.load(std::memory_order_relaxed))
        return visit(node);
    const std::vector<Read>* reads = nullptr;
    std::shared_ptr<const KeptList> kept;
    if (const std::uint64_t bytes = kept_bytes(node); bytes <= kKeptListBytes) {
        static_assert(kKeptLists == 1024);
        const std::size_t slot = slot_of(children, 10);
        KeptLists& lists = kept_lists();
        {
            const std::lock_guard<std::mutex> lock(lists.locks[slot % kKeptLocks]);
            const std::shared_ptr<const KeptList>& at = lists.slots[slot];
            if (at && node_children(at->node).data() == children && node_kind(at->node) == node_kind(node))
                kept = at;
        }
        if (!kept) {
            auto made = std::make_shared<KeptList>();
            made->node = node;
            made->bytes = bytes;
            listing_ = &made->reads;
            visit(node);
            listing_ = nullptr;
            kept = std::move(made);
            lists.keep(slot, kept);
        }
        reads = &kept->reads;
    } else {
        static_assert(kCaptureLists == 64);
        CaptureList& list = t_capture_lists[slot_of(&node, 6)];
        if (list.node != &node || list.owner != owner) {
            list.node = nullptr;  // until the list is whole
            list.reads.clear();
            listing_ = &list.reads;
            visit(node);
            listing_ = nullptr;
            list.node = &node;
            list.owner = owner;
        }
        reads = &list.reads;
    }
    // Looking names up evaluates nothing: the list stays in place.
    captured_.reserve(reads->size());
    for (const Read& read : *reads) take(*read.ident, read.in_math);
}

void CapturesVisitor::visit_closure(const SyntaxNode& node) {
    const SyntaxNode& params = ast::child_or_placeholder(node, SyntaxKind::Params);
    for (const SyntaxNode& param : node_children(params)) {
        if (node_kind(param) == SyntaxKind::Named) visit(*ast::last_expr_child(param).node);
    }
    push();
    if (const SyntaxNode* name = closure_name(node)) bind(node_text(*name).view());
    for (const SyntaxNode& param : node_children(params)) {
        const SyntaxKind kind = node_kind(param);
        if (kind == SyntaxKind::Ident) {
            bind(node_text(param).view());
        } else if (kind == SyntaxKind::Named) {
            bind(node_text(ast::child_or_placeholder(param, SyntaxKind::Ident)).view());
        } else if (kind == SyntaxKind::Spread) {
            if (const SyntaxNode* name = sink_name(param)) bind(node_text(*name).view());
        } else if (is_pattern_param(kind)) {
            if (std::optional<ast::Pattern> pattern = ast::pattern_from_node(param)) {
                for (const SyntaxNode* id : ast::pattern_bindings(*pattern)) bind(node_text(*id).view());
            }
        }
    }
    visit(*ast::last_expr_child(node).node);
    pop();
}

// Chains (`a + b + …`, `x.f().g()…`) nest on their left operand as deep as
// they are long: their spine is walked in a loop, and each link's other
// children are visited on the way back up, in the order a recursive walk
// would take.
void CapturesVisitor::visit(const SyntaxNode& node) {
    if (node_children(node).empty()) {
        // A token: only a name reads anything.
        const SyntaxKind kind = node_kind(node);
        if (kind == SyntaxKind::Ident || kind == SyntaxKind::MathIdent) {
            capture(node, kind == SyntaxKind::MathIdent);
            return;
        }
        // The kinds walked apart take the general walk, should a token have one.
        switch (kind) {
            case SyntaxKind::FieldAccess:
            case SyntaxKind::MathFieldAccess:
            case SyntaxKind::Binary:
            case SyntaxKind::FuncCall:
            case SyntaxKind::CodeBlock:
            case SyntaxKind::ContentBlock:
            case SyntaxKind::Named:
            case SyntaxKind::Closure:
            case SyntaxKind::LetBinding:
            case SyntaxKind::ForLoop:
            case SyntaxKind::ModuleImport:
                break;
            default:
                return;
        }
    }
    visit_inner(node);
}

void CapturesVisitor::visit_inner(const SyntaxNode& node) {
    const std::size_t base = spine_.size();
    const SyntaxNode* cur = &node;
    for (;;) {
        const SyntaxKind kind = node_kind(*cur);
        if (kind == SyntaxKind::FieldAccess) {
            spine_.push_back(cur);
            cur = ast::first_expr_child(*cur).node;
        } else if ((kind == SyntaxKind::Binary || kind == SyntaxKind::FuncCall) &&
                   !node_children(*cur).empty()) {
            spine_.push_back(cur);
            cur = &node_children(*cur).front();
        } else {
            break;
        }
    }
    visit_node(*cur);
    // Innermost link first; the walks below push their own links past ours
    // and take them off again.
    for (std::size_t i = spine_.size(); i-- > base;) {
        const SyntaxNode& link = *spine_[i];
        if (node_kind(link) == SyntaxKind::FieldAccess) continue;
        for (const SyntaxNode& child : node_children(link).subspan(1)) visit(child);
    }
    spine_.resize(base);
}

void CapturesVisitor::visit_node(const SyntaxNode& node) {
    switch (node_kind(node)) {
        case SyntaxKind::Ident:
            capture(node, false);
            return;
        case SyntaxKind::MathIdent:
            capture(node, true);
            return;
        case SyntaxKind::FieldAccess:
            visit(*ast::first_expr_child(node).node);
            return;
        case SyntaxKind::MathFieldAccess:
            for (const SyntaxNode& child : node_children(node)) {
                const SyntaxKind k = node_kind(child);
                if (k == SyntaxKind::MathIdent || k == SyntaxKind::MathFieldAccess) {
                    visit(child);
                    break;
                }
            }
            return;
        case SyntaxKind::CodeBlock:
        case SyntaxKind::ContentBlock:
            push();
            for (const SyntaxNode& child : node_children(node)) visit(child);
            pop();
            return;
        case SyntaxKind::Named:
            visit(*ast::last_expr_child(node).node);
            return;
        case SyntaxKind::Closure:
            visit_closure(node);
            return;
        case SyntaxKind::LetBinding: {
            if (std::optional<Expr> init = ast::expr_after_pattern(node)) visit(*init->node);
            for (const SyntaxNode& child : node_children(node)) {
                std::optional<ast::Pattern> pattern = ast::pattern_from_node(child);
                if (!pattern) continue;
                if (pattern->kind == ast::PatternKind::Normal && pattern->expr_kind == ExprKind::Closure) {
                    if (const SyntaxNode* name = closure_name(child)) bind(node_text(*name).view());
                } else {
                    for (const SyntaxNode* id : ast::pattern_bindings(*pattern)) bind(node_text(*id).view());
                }
                break;
            }
            return;
        }
        case SyntaxKind::ForLoop: {
            std::span<const SyntaxNode> children = node_children(node);
            std::optional<ast::Pattern> pattern;
            const SyntaxNode* iterable = &ast::placeholder(SyntaxKind::None);
            bool after_in = false;
            for (const SyntaxNode& child : children) {
                if (node_kind(child) == SyntaxKind::In) {
                    after_in = true;
                } else if (!after_in) {
                    if (!pattern) pattern = ast::pattern_from_node(child);
                } else if (ast::expr_from_node(child)) {
                    iterable = &child;
                    break;
                }
            }
            visit(*iterable);
            push();
            if (pattern) {
                for (const SyntaxNode* id : ast::pattern_bindings(*pattern)) bind(node_text(*id).view());
            }
            visit(*ast::last_expr_child(node).node);
            pop();
            return;
        }
        case SyntaxKind::ModuleImport: {
            visit(*ast::first_expr_child(node).node);
            const SyntaxNode* items = ast::find_child(node, SyntaxKind::ImportItems);
            if (!items) return;
            for (const SyntaxNode& item : node_children(*items)) {
                if (node_kind(item) == SyntaxKind::ImportItemPath) {
                    bind(node_text(ast::last_ident_child(item)).view());
                } else if (node_kind(item) == SyntaxKind::RenamedImportItem) {
                    bind(node_text(ast::last_ident_child(item)).view());
                }
            }
            return;
        }
        default:
            for (const SyntaxNode& child : node_children(node)) visit(child);
            return;
    }
}

namespace {

// The value of a call whose body gave `output`, as the pending event (if
// any) makes it.
[[gnu::always_inline]] inline SourceResult<Value> finish_call(Vm& vm, Value&& output) {
    if (!vm.flow) return std::move(output);
    vm::FlowEvent event = std::move(*vm.flow);
    vm.flow.reset();
    if (event.kind == vm::FlowEvent::Kind::Return) {
        if (event.value) return std::move(*event.value);
        return std::move(output);
    }
    return err(diagnostic_list_of(vm::flow_event_error(event)));
}

// The call itself. With `kInOrder`, the arguments are `values`, as many as
// the closure's parameters, all plain names (`args` is not read); else they
// are `args`.
template <bool kInOrder>
[[gnu::always_inline]] inline SourceResult<Value> run_closure_call(
    const ClosureRecord& record, const Func& func, morla_library::engine::Engine& engine,
    const morla_library::foundations::context::Context& context, Args& args, std::span<Value> values) {
    using morla_library::engine::Route;
    const SyntaxNode* name = record.name_node();
    const SyntaxNode* params = record.params();
    const Expr body = record.body();

    const bool in_order =
        kInOrder ||
        (params && record.plain_params() && args.items.size() == record.positional_params() &&
         std::none_of(args.items.begin(), args.items.end(), [](const Arg& a) { return a.name.has_value(); }));
    // Names known apart are bound as new ones, unsearched, as `define`
    // would bind them (the Vm traces nothing).
    const bool apart = in_order && record.binds_apart();
    const vm::FramePlan* plan = record.frame_plan();
    if (const compiled::Body* flat = apart && plan ? plan->compiled() : nullptr) {
        if constexpr (kInOrder) {
            return flat->run(record, func, values, engine, context);
        } else {
            Value given[compiled::Body::kMaxParams];
            std::size_t count = 0;
            for (Arg& a : args.items.make_mut()) given[count++] = std::move(a.value);
            args.items.clear();
            return flat->run(record, func, std::span<const Value>(given, count), engine, context);
        }
    }
    // The body sees only what it captured and what it binds itself; the
    // library stays reachable for imports and math lookups.
    // One call level more: what the call-depth limit counts.
    const Route route(engine.route, std::nullopt, 1);
    // Nothing is traced: the root span is never read.
    vm::Vm vm(engine, context, record.library());
    vm.engine.route = morla_library::engine::TrackedRoute(route);
    // The body's nodes are the record's, alive while it is; every record
    // with the plan runs the same body.
    vm.key_node_cache_by(plan ? plan->number() : record.number());
    // Room for the name and the parameters as well; the scope is filled in
    // place (a copy of nothing, when nothing was captured, is skipped).
    // Declared after the Vm: empties its scope before the Vm goes.
    const CallScope own_scope(
        vm.scopes.top,
        record.captured().size() + 1 + record.positional_params() + record.defaults().size() + 1,
        apart ? record.number() : 0, record.captured().size() + (name ? 1 : 0) + record.positional_params(),
        name ? record.captured().size() : CallScope::kNoSelf);

    if (!own_scope.kept()) {
        if (!record.captured().empty()) vm.scopes.top = record.captured();
        if (name) {
            Binding self(Value::from_func(func), node_span(*name));
            if (apart) {
                vm.scopes.top.bind_new(node_text(*name), std::move(self));
            } else {
                vm.define(*name, std::move(self));
            }
        }
    }
    if (own_scope.kept()) {
        // The names are in place, in the order of the binding below, with
        // bindings that differ from the last call's in their values alone.
        Scope& top = vm.scopes.top;
        std::size_t at = 0;
        for (const Scope::Entry& e : record.captured().entries())
            top.binding_at(at++).value = e.binding.value;
        if (name) top.binding_at(at++).value = Value::from_func(func);
        // Every parameter is a name, in order.
        if constexpr (kInOrder) {
            for (Value& v : values) top.binding_at(at++).value = std::move(v);
        } else {
            for (Arg& a : args.items.make_mut()) top.binding_at(at++).value = std::move(a.value);
            args.items.clear();
        }
    } else if (in_order) {
        // As the general binding below would, without taking items out one
        // by one.
        std::span<Arg> items;
        if constexpr (!kInOrder) items = args.items.make_mut();
        std::size_t next = 0;
        for (const SyntaxNode& param : node_children(*params)) {
            if (node_kind(param) != SyntaxKind::Ident) continue;
            Value& value = kInOrder ? values[next] : items[next].value;
            ++next;
            Binding given(std::move(value), node_span(param));
            if (apart) {
                vm.scopes.top.bind_new(node_text(param), std::move(given));
            } else {
                vm.define(param, std::move(given));
            }
        }
        if constexpr (!kInOrder) args.items.clear();
    } else if (!kInOrder && params) {
        std::size_t positional_args = 0;
        for (const Arg& a : args.items) positional_args += a.name ? 0 : 1;
        const std::uint64_t positional_params = record.positional_params();
        const std::size_t sink_share =
            positional_args >= positional_params ? positional_args - positional_params : 0;
        const SyntaxNode* sink = nullptr;
        std::vector<Arg> sink_items;
        std::size_t next_default = 0;
        for (const SyntaxNode& param : node_children(*params)) {
            const SyntaxKind kind = node_kind(param);
            if (kind == SyntaxKind::Ident) {
                const std::optional<std::size_t> at = args.first_positional();
                if (!at) return err(diagnostic_list_of(args.missing_argument(node_text(param).view())));
                Arg arg = args.remove_item(*at);
                vm.define(param, Binding(std::move(arg.value), node_span(param)));
            } else if (kind == SyntaxKind::Named) {
                const SyntaxNode& param_name = ast::child_or_placeholder(param, SyntaxKind::Ident);
                MORLA_TRY_ASSIGN(
                    std::optional<Value> given,
                    morla_library::foundations::args::take_named<
                        morla_library::foundations::args::AnyValueCast>(args, node_text(param_name).view()));
                Value value = given ? std::move(*given) : record.defaults().at(next_default);
                ++next_default;
                vm.define(param_name, Binding(std::move(value), node_span(param_name)));
            } else if (kind == SyntaxKind::Spread) {
                sink = &param;
                MORLA_TRY_ASSIGN(sink_items, args.consume(sink_share));
            } else if (is_pattern_param(kind)) {
                const std::optional<std::size_t> at = args.first_positional();
                if (!at) return err(diagnostic_list_of(args.missing_argument("pattern parameter")));
                Arg arg = args.remove_item(*at);
                const std::optional<ast::Pattern> pattern = ast::pattern_from_node(param);
                MORLA_TRY(binding::destructure_define(vm, *pattern, std::move(arg.value)));
            }
        }
        if (sink) {
            Args collected(args.span);
            collected.items.reserve(sink_items.size() + args.items.size());
            for (Arg& a : sink_items) collected.items.push_back(std::move(a));
            Args rest = args.take();
            if (rest.items.is_unique()) {
                for (Arg& a : rest.items.make_mut()) collected.items.push_back(std::move(a));
            } else {
                for (const Arg& a : rest.items) collected.items.push_back(a);
            }
            if (const SyntaxNode* sink_ident = sink_name(*sink)) {
                vm.define(*sink_ident,
                          Binding(Value::from_args(std::move(collected)), node_span(*sink_ident)));
            }
        }
    }
    // Nothing left over, nearly always: no call.
    if (!kInOrder && !args.items.empty()) MORLA_TRY(args.finish());

    // Names bound apart are the plan's by construction, unless some were
    // bound twice.
    if (plan && (apart ? plan->names() == vm.scopes.top.size() : plan->fits(vm.scopes.top)))
        vm.use_frame(*plan);
    MORLA_TRY_ASSIGN(Value output, vm::eval_expr(body, vm));
    return finish_call(vm, std::move(output));
}

}  // namespace

void bind_in_order(const ClosureRecord& record, const Func& func, std::span<const Value> values, Vm& vm) {
    // As a call binds them apart (the names differ, none is `is`).
    Scope& top = vm.scopes.top;
    if (!record.captured().empty()) top = record.captured();
    if (const SyntaxNode* name = record.name_node())
        top.bind_new(node_text(*name), Binding(Value::from_func(func), node_span(*name)));
    std::size_t next = 0;
    for (const SyntaxNode& param : node_children(*record.params())) {
        if (node_kind(param) != SyntaxKind::Ident) continue;
        top.bind_new(node_text(param), Binding(values[next++], node_span(param)));
    }
    if (const vm::FramePlan* plan = record.frame_plan(); plan && plan->names() == top.size())
        vm.use_frame(*plan);
}

SourceResult<Value> call_closure_body(const ClosureRecord& record, const Func& func,
                                      morla_library::engine::Engine& engine,
                                      const morla_library::foundations::context::Context& context,
                                      Args& args) {
    return run_closure_call<false>(record, func, engine, context, args, {});
}

SourceResult<Value> call_closure_body_walked_in_order(
    const ClosureRecord& record, const Func& func, morla_library::engine::Engine& engine,
    const morla_library::foundations::context::Context& context, std::span<Value> values) {
    Args none;
    return run_closure_call<true>(record, func, engine, context, none, values);
}

}  // namespace morla_eval::call
