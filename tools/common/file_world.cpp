// The world of the developer tools.
#include "mrl_tools/file_world.hpp"

#include <cerrno>
#include <string>
#include <system_error>

#include "morla_syntax/package.hpp"
#include "morla_syntax/path.hpp"
#include "morla_syntax/source.hpp"
#include "morla_utils/utf8.hpp"
#include "mrl_tools/regular_file.hpp"

namespace mrl_tools {

using morla_library::world::FileError;
using morla_utils::CompactStr;
using morla_utils::err;

namespace {

// Whether `path` lies inside `root` (both absolute and normal).
bool inside(const std::filesystem::path& root, const std::filesystem::path& path) {
    // Compares whole components, not characters: /a/bc is not inside /a/b, though the text begins
    // alike. The root counts as inside itself.
    auto r = root.begin();
    auto p = path.begin();
    for (; r != root.end(); ++r, ++p) {
        if (p == path.end() || *r != *p) return false;
    }
    return true;
}

}  // namespace

// Leaves that do not add up to the source's text, as a lossless tree's
// always do, keep the text; so does a text too long for the stretches'
// ends.
FileWorld::ReleasedText FileWorld::release_text(const morla_syntax::Source& source) {
    namespace node = morla_syntax::node;
    const std::string_view text = morla_syntax::source::source_text(source);
    ReleasedText out;
    // The text is kept as leaves that others hold anyway, plus the stretches between them joined
    // in one string. For "let x = 1" with only "x" shared, `between` is "let  = 1", `gap_ends` is
    // [4] and `shared` holds the "x".
    out.size = text.size();
    std::size_t at = 0;         // bytes of the text the leaves have spelled
    std::size_t run_start = 0;  // where the stretch not yet kept starts
    std::size_t between = 0;    // bytes of the stretches between shared leaves
    // The ends are running totals within `between`, not positions in the text, and there is one
    // for each shared leaf, even where the stretch is empty.
    const auto keep_run = [&](std::size_t end) {
        between += end - run_start;
        out.gap_ends.push_back(static_cast<std::uint32_t>(between));
    };
    // Depth first, children in order; a stack of sibling ranges, as trees
    // nest deep.
    const morla_syntax::SyntaxNode& root = morla_syntax::source::source_root(source);
    std::vector<std::span<const morla_syntax::SyntaxNode>> stack{std::span(&root, 1)};
    // The ends are stored in 32 bits. A longer text skips the walk and so falls to the branch that
    // keeps the lines.
    const bool fits = text.size() <= UINT32_MAX;
    while (fits && !stack.empty()) {
        std::span<const morla_syntax::SyntaxNode>& siblings = stack.back();
        if (siblings.empty()) {
            stack.pop_back();
            continue;
        }
        const morla_syntax::SyntaxNode& n = siblings.front();
        // Moved on before the children are pushed: `push_back` may reallocate the stack and leave
        // this reference dangling. `n` stays valid, as it lies in the tree.
        siblings = siblings.subspan(1);
        if (const std::span<const morla_syntax::SyntaxNode> children = node::node_children(n);
            !children.empty()) {
            stack.push_back(children);
            continue;
        }
        const morla_utils::CompactStr& leaf = node::node_text(n);
        // Shared with something beside the tree: kept as it is.
        if (!leaf.is_unique()) {
            keep_run(at);
            out.shared.push_back(leaf);
            run_start = at + leaf.size();
        }
        at += leaf.size();
    }
    const bool spelled = fits && at == text.size();
    // What the split form would take: a handle and an end for each shared leaf, the stretches, and
    // the tail after the last leaf. The shared characters are not counted, since something else
    // holds them too.
    const std::size_t cost = spelled ? out.shared.size() * (sizeof(CompactStr) + sizeof(std::uint32_t)) +
                                           between + (at - run_start)
                                     : 0;
    // Splitting is only worth it when it takes less room than the text itself.
    if (!spelled || cost >= text.size()) {
        // New lists: `= {}` would keep the room.
        out.shared = std::vector<CompactStr>();
        out.gap_ends = std::vector<std::uint32_t>();
        out.lines = morla_syntax::source::source_lines(source);
        return out;
    }
    out.between.reserve(between + (at - run_start));
    // The stretches again, now that the leaves are known: each ends where
    // its shared leaf starts.
    at = 0;
    for (std::size_t i = 0; i < out.shared.size(); ++i) {
        // The length of a stretch is the difference of two totals: ends of 4 and 7 give stretches
        // of 4 and 3 bytes.
        const std::size_t gap = out.gap_ends[i] - (i == 0 ? 0 : out.gap_ends[i - 1]);
        out.between.append(text.substr(at, gap));
        at += gap + out.shared[i].size();
    }
    // The tail has no entry in `gap_ends`; `joined` takes whatever follows the last end.
    out.between.append(text.substr(at));
    out.shared.shrink_to_fit();
    out.gap_ends.shrink_to_fit();
    return out;
}

// Reverses the split by putting each shared leaf back after its stretch: "let ", "x", " = 1".
// Meant for entries without `lines`, as those that have them keep no pieces.
std::string FileWorld::joined(const ReleasedText& kept) {
    std::string text;
    text.reserve(kept.size);
    const std::string_view between = kept.between;
    std::size_t from = 0;
    for (std::size_t i = 0; i < kept.shared.size(); ++i) {
        text += between.substr(from, kept.gap_ends[i] - from);
        text += kept.shared[i].view();
        from = kept.gap_ends[i];
    }
    text += between.substr(from);
    return text;
}

std::size_t FileWorld::released_bytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t bytes = 0;
    for (const auto& [id, kept] : released_) {
        // Capacity counts, not size, as that is the room really held; this is also why
        // `release_text` shrinks its lists.
        bytes += kept.shared.capacity() * sizeof(CompactStr) +
                 kept.gap_ends.capacity() * sizeof(std::uint32_t) + kept.between.capacity();
        // `size` is the length of the whole text, which `lines` keeps in full.
        if (kept.lines) bytes += kept.size;
    }
    return bytes;
}

// `canonical` throws if the root does not exist. `inside` relies on the root being free of links
// and dots.
FileWorld::FileWorld(std::filesystem::path root)
    : root_(std::filesystem::canonical(root)), fonts_(morla_kit::fonts::embedded_font_set()) {}

void FileWorld::add_font_folders(const std::vector<std::filesystem::path>& folders) {
    if (folders.empty()) return;
    // Starts again from a newly loaded embedded set, so folders given in an earlier call are not
    // carried over.
    fonts_ = morla_kit::fonts::load_embedded_fonts();
    for (morla_kit::fonts::ScanEntry& entry : morla_kit::fonts::scan_font_folders(folders))
        fonts_->push_lazy(std::move(entry));
}

morla_utils::Result<std::string, FileError> FileWorld::read(morla_syntax::path::PathId id) const {
    const morla_syntax::path::RootedPath& rooted = morla_syntax::path::path_id_resolve(id);
    // Packages are refused before the disk is touched.
    if (rooted.root.package) {
        return err(FileError{
            FileError::Kind::Package,
            CompactStr("package not found (searched for " +
                       std::string(morla_syntax::package::package_spec_display(*rooted.root.package).view()) +
                       ")")});
    }
    const std::string_view relative = morla_syntax::path::vpath_without_slash(rooted.path);
    const FileError not_found{FileError::Kind::NotFound, CompactStr(relative)};
    std::error_code ec;
    // Resolving links first keeps a link from leading out of the root.
    const std::filesystem::path path = std::filesystem::weakly_canonical(root_ / relative, ec);
    if (ec) return err(not_found);
    // Checked before existence, so a path outside the root gets the same refusal whether or not
    // something is there. A missing file still gets this far, because `weakly_canonical` accepts a
    // tail that does not exist.
    if (!inside(root_, path)) return err(FileError{FileError::Kind::AccessDenied, {}});
    if (std::filesystem::is_directory(path, ec)) return err(FileError{FileError::Kind::IsDirectory, {}});
    if (!std::filesystem::exists(path, ec)) return err(not_found);
    // The file can change after the checks above, so the refusals for a folder, a missing file and
    // denied access are mapped again to the same errors.
    FileBytes read = read_regular_file(path.c_str());
    switch (read.refusal) {
        case FileBytes::Refusal::None:
            return std::move(read.bytes);
        case FileBytes::Refusal::Folder:
            return err(FileError{FileError::Kind::IsDirectory, {}});
        case FileBytes::Refusal::Io:
            if (read.error == ENOENT) return err(not_found);
            if (read.error == EACCES || read.error == EPERM)
                return err(FileError{FileError::Kind::AccessDenied, {}});
            break;
        case FileBytes::Refusal::NotRegular:
        case FileBytes::Refusal::TooLarge:
            break;
    }
    return err(FileError{FileError::Kind::Other, CompactStr(read.reason())});
}

// Looks first among the parsed sources, then among the released texts, and reads the disk last. A
// file that was loaded once therefore keeps its text for the life of this world, even if it
// changes on disk.
morla_utils::Result<morla_syntax::Source, FileError> FileWorld::source(morla_syntax::path::PathId id) const {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = sources_.find(id.raw());
        if (it != sources_.end()) return it->second;
        auto kept = released_.find(id.raw());
        if (kept != released_.end()) {
            // Parsed under the lock: two threads asking at once parse once.
            morla_syntax::Source source = kept->second.lines
                                              ? morla_syntax::source::source_of_lines(id, kept->second.lines)
                                              : morla_syntax::source::source_new(id, joined(kept->second));
            // The entry goes only after the source is rebuilt from it, and an id is then in one of
            // the two maps, not both.
            released_.erase(kept);
            return sources_.emplace(id.raw(), std::move(source)).first->second;
        }
    }
    // Read and parsed without the lock, so other threads are not held up by the disk. Two threads
    // may do this for the same file; `emplace` keeps the first result and both return that one.
    auto text = read(id);
    if (text.is_err()) return err(std::move(text).error());
    if (!morla_utils::utf8::is_valid(text.value())) return err(FileError{FileError::Kind::InvalidUtf8, {}});
    morla_syntax::Source source = morla_syntax::source::source_new(id, std::move(text).value());
    std::lock_guard<std::mutex> lock(mutex_);
    return sources_.emplace(id.raw(), std::move(source)).first->second;
}

// Trades the parsed trees for their compact texts; the next `source` call for a file parses it
// again. The sources are cleared after the loop, so a leaf shared between two of the trees counts
// as shared for both.
void FileWorld::release_trees() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [id, source] : sources_) released_.emplace(id, release_text(source));
    sources_.clear();
}

morla_utils::Result<morla_library::foundations::bytes::Bytes, FileError> FileWorld::file(
    morla_syntax::path::PathId id) const {
    // Reads the disk on each call, past the cached sources, and makes no demand that the bytes be
    // UTF-8.
    auto text = read(id);
    if (text.is_err()) return err(std::move(text).error());
    const std::string& s = text.value();
    return morla_library::foundations::bytes::Bytes(std::vector<std::uint8_t>(s.begin(), s.end()));
}

std::optional<morla_library::foundations::Datetime> FileWorld::today(
    std::optional<morla_library::foundations::Duration>) const {
    // A tool run is reproducible: it has no clock.
    return std::nullopt;
}

}  // namespace mrl_tools
