// Markdown images: an address into a placed image under /inputs/ or a
// visible placeholder with its warning. Nothing is fetched; local files are
// read only when they are regular files of bounded size.
#include "markdown/md_image.hpp"

#include <cerrno>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dorvex_core/i18n.hpp"
#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/image/probe.hpp"
#include "dorvex_emit/image/register.hpp"
#include "dorvex_emit/mrl/write.hpp"
#include "markdown/state.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_emit::markdown {

namespace {

namespace ut = dorvex_core::unicode_text;
using dorvex_core::MissingImageReason;
using image::ImageFileFormat;

// Returns -1 for anything but a hex digit, so callers must test the result before using it in
// arithmetic.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Invalid UTF-8 replaced by U+FFFD.
std::string lossy_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    while (!s.empty()) {
        // Copies the valid stretch, then replaces one bad byte and the continuation bytes after it
        // with a single mark. For 'a', E2, 82, 'b' the result is 'a', U+FFFD, 'b'. Dropping at
        // least one byte per round is what makes the loop end.
        const std::size_t ok = morla_utils::utf8::valid_up_to(s);
        out.append(s.substr(0, ok));
        s.remove_prefix(ok);
        if (s.empty()) break;
        out += "\xEF\xBF\xBD";
        s.remove_prefix(1);
        while (!s.empty() && (static_cast<unsigned char>(s[0]) & 0xC0) == 0x80) s.remove_prefix(1);
    }
    return out;
}

// Only s is folded to lower case, so the prefix must be given in lower case or it cannot match.
bool ascii_starts_with_ci(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

std::uint32_t clamp_px(double v) {
    // Written as a negation so that NaN gives 0 as well. Halves round up: 2.5 becomes 3, and 0.4
    // becomes 0.
    if (!(v > 0)) return 0;
    if (v >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(v + 0.5);
}

// A drive letter and a root, a UNC path or a device path.
bool is_windows_absolute(std::string_view p) {
    // The separator is required: "C:/x" is absolute, while "C:x" is not.
    if (p.size() >= 3 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':' &&
        (p[2] == '\\' || p[2] == '/'))
        return true;
    return is_unc_or_device(p);
}

// file: URLs: file:///C:/x, file:///home/x, file://server/share (a UNC path).
std::optional<std::string> file_url_path(std::string_view url) {
    // The caller must have seen the file scheme already, as five characters are cut unchecked.
    // Without "//" the rest is taken as a path, so "file:x.png" gives "x.png".
    std::string_view rest = url.substr(5);  // after "file:"
    if (!rest.starts_with("//")) return percent_decode(rest);
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    // A named host yields "//server/share", which load_local_image refuses to open, so such an
    // address ends as NotFound. An empty host and localhost both mean this machine.
    if (!host.empty() && host != "localhost") {
        if (path.empty()) return std::nullopt;
        return "//" + std::string(host) + percent_decode(path);
    }
    if (path.empty()) return std::nullopt;
    std::string p = percent_decode(path);
    // "/C:/x" is the drive path "C:/x".
    if (p.size() >= 3 && p[0] == '/' && p[2] == ':') p.erase(0, 1);
    return p;
}

// The kind decides which other field counts: reason for Missing, image for Resolved, neither for
// Remote.
struct Outcome {
    enum Kind { Resolved, Remote, Missing } kind = Missing;
    MissingImageReason reason = MissingImageReason::NotFound;
    ImageOutcome image;  // Resolved
};

Outcome missing(MissingImageReason r) {
    Outcome o;
    o.kind = Outcome::Missing;
    o.reason = r;
    return o;
}

Outcome of_local(ImageOutcome&& local) {
    if (local.kind == ImageOutcome::Missing) return missing(local.reason);
    Outcome o;
    o.kind = Outcome::Resolved;
    o.image = std::move(local);
    return o;
}

// Any decoding failure is reported as BadEmbeddedImage, whatever the exact error was. The key is
// the caller's and decides which images share one registered path.
Outcome of_embedded(std::string key, const image::ImagePayload& payload,
                    std::optional<std::string_view> mime) {
    auto decoded = image::decode_embedded_image(payload, mime);
    if (decoded.is_err()) return missing(MissingImageReason::BadEmbeddedImage);
    image::EmbeddedImage& e = decoded.value();
    Outcome o;
    o.kind = Outcome::Resolved;
    o.image.kind = ImageOutcome::Resolved;
    o.image.key = std::move(key);
    o.image.bytes = std::move(e.bytes);
    o.image.format = e.format;
    o.image.size_known = e.size_known;
    o.image.width = e.width;
    o.image.height = e.height;
    return o;
}

// Decides where an address leads, without writing output or warnings. Attachments are tried first
// and only if the state has a map of them; then come the http, data and file schemes, and any
// other scheme is NotFound. An address without a scheme is a path, either absolute or relative to
// the source's folder.
Outcome resolve(const MarkdownState& state, std::string_view address) {
    if (state.attachments) {
        const auto scheme = mrl::url_scheme(address);
        if (scheme && *scheme == "attachment") {
            std::string_view name = ut::trim(address);
            // Eleven is the length of "attachment:". Leading slashes go too, before decoding, so
            // "attachment:/a%20b.png" looks up "a b.png".
            name = name.size() > 11 ? name.substr(11) : std::string_view();
            while (name.starts_with('/')) name.remove_prefix(1);
            const std::string decoded = percent_decode(name);
            const auto it = state.attachments->find(decoded);
            if (it == state.attachments->end()) return missing(MissingImageReason::NotFound);
            static constexpr std::string_view preferred[] = {"image/png", "image/jpeg", "image/gif",
                                                             "image/webp", "image/svg+xml"};
            const std::string* mime = nullptr;
            const std::string* data = nullptr;
            // An attachment may hold the same picture in several types. This fixed order picks
            // one, so with both PNG and SVG present the PNG wins.
            for (std::string_view p : preferred) {
                const auto e = it->second.find(std::string(p));
                if (e != it->second.end()) {
                    mime = &e->first;
                    data = &e->second;
                    break;
                }
            }
            if (!mime) {
                // With none of the preferred types present, the first image/ type in the map's own
                // order is taken.
                for (const auto& [m, d] : it->second) {
                    if (m.starts_with("image/")) {
                        mime = &m;
                        data = &d;
                        break;
                    }
                }
            }
            // The attachment exists but has no image type, hence Unsupported and not NotFound.
            if (!mime) return missing(MissingImageReason::Unsupported);
            // The key is made of type and data, not the name, so two attachments with equal
            // content share one registered image.
            return of_embedded("attachment:" + *mime + ";" + *data,
                               image::ImagePayload(std::string_view(*data)), *mime);
        }
    }
    const std::string_view trimmed = ut::trim(address);
    const auto scheme = mrl::url_scheme(trimmed);
    if (scheme) {
        if (*scheme == "http" || *scheme == "https") {
            Outcome o;
            o.kind = Outcome::Remote;
            return o;
        }
        if (*scheme == "data") {
            const std::string_view after = trimmed.substr(trimmed.find(':') + 1);
            const std::size_t comma = after.find(',');
            if (comma == std::string_view::npos) return missing(MissingImageReason::BadEmbeddedImage);
            const std::string_view header = after.substr(0, comma);
            bool base64 = false;
            // Goes through the pieces between semicolons. For "image/png;base64", 16 characters
            // long, the pieces start at 0 and 10; from then becomes 17 and the loop ends. The
            // base64 mark may stand in any position and any case, and a data URL without it is
            // refused.
            for (std::size_t from = 0; from <= header.size();) {
                std::size_t semi = header.find(';', from);
                if (semi == std::string_view::npos) semi = header.size();
                const std::string_view piece = ut::trim(header.substr(from, semi - from));
                if (piece.size() == 6 && ascii_starts_with_ci(piece, "base64")) base64 = true;
                from = semi + 1;
            }
            if (!base64) return missing(MissingImageReason::BadEmbeddedImage);
            std::optional<std::string_view> mime;
            // The whole header is passed on, as the type comparison cuts it at the first
            // semicolon. A header without a slash names no type, so there is nothing to compare.
            if (header.find('/') != std::string_view::npos) mime = header;
            // Base64 characters may be escaped inside a URL: "%2B" has to become "+" before
            // decoding.
            const std::string payload = percent_decode(after.substr(comma + 1));
            return of_embedded("data:" + std::string(trimmed), image::ImagePayload(std::string_view(payload)),
                               mime);
        }
        if (*scheme == "file") {
            const auto path = file_url_path(trimmed);
            if (!path) return missing(MissingImageReason::NotFound);
            return of_local(load_local_image(*path));
        }
        return missing(MissingImageReason::NotFound);
    }
    // Decoded before the test for absolute paths, so that "%2F%2Fserver/x" is recognised as a
    // server path instead of being joined to the folder.
    const std::string path = percent_decode(trimmed);
    if (is_windows_absolute(path)) return of_local(load_local_image(path));
    if (state.source && state.source->folder) {
        // The filesystem join lets a rooted path such as /home/x.png replace the folder; only
        // relative paths are placed under it.
        const std::filesystem::path joined = *state.source->folder / std::filesystem::path(path);
        return of_local(load_local_image(joined.string()));
    }
    return missing(MissingImageReason::NotFound);
}

// The derived description of an image without one, under accessible output.
std::string derived_alt(const MarkdownState& state, std::string_view address) {
    // Uses the last path segment without query or fragment: "img/cat%20one.png?v=2" gives "cat
    // one.png". A data URL, or an address ending in a slash, has no usable name and gets the
    // translated general text.
    const std::string_view t = ut::trim(address);
    std::string_view piece = t;
    const std::size_t cut = piece.find_last_of("/\\");
    if (cut != std::string_view::npos) piece = piece.substr(cut + 1);
    piece = piece.substr(0, piece.find_first_of("?#"));
    if (!piece.empty() && !t.starts_with("data:")) return percent_decode(piece);
    return dorvex_core::i18n::t(state.lang, "pdf.image.alt");
}

// The label goes into the call only, while alt text and address go into both the call and the
// plain mirror, on separate lines. For alt "Cat" and address "x.png" the detail is Cat, a line
// break, x.png; with neither it is none.
void md_image_missing(MarkdownState& state, mrl::Fragment& out, std::string_view key, std::string_view alt,
                      std::optional<std::string_view> address) {
    const std::string label = dorvex_core::i18n::t(state.lang, key);
    std::vector<std::string_view> pieces;
    const std::string_view a = ut::trim(alt);
    if (!a.empty()) pieces.push_back(a);
    if (address && !address->empty()) pieces.push_back(*address);
    out.text += "#dvx-image-missing(";
    mrl::append_str_literal(out.text, label);
    out.text += ", ";
    if (pieces.empty()) {
        out.text += "none";
    } else {
        mrl::Fragment detail;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (i) {
                detail.text += "#linebreak()";
                state.plain += '\n';
            }
            mrl::write_text(detail, pieces[i]);
            state.plain += pieces[i];
        }
        mrl::append_bracketed(out, std::move(detail));
    }
    out.text += ')';
    mrl::end_plain_line(state.plain, state.pending);
}

}  // namespace

// Counts code points, not bytes, and cuts between them, so a multi-byte character is not split.
// Asking for 2 characters of "aéb" returns 3 bytes. Text shorter than n comes back whole.
std::string_view first_characters(std::string_view text, std::size_t n) {
    std::size_t chars = 0, cut = 0;
    while (cut < text.size() && chars < n) {
        std::size_t len = 1;
        morla_utils::utf8::decode(text, cut, len);
        cut += len;
        ++chars;
    }
    return text.substr(0, cut);
}

// Decodes once and leaves malformed escapes as they are: "100%" and "%zz" stay, and "%2541"
// becomes "%41". UTF-8 is repaired only at the end, because one character may be spread over
// several escapes, as in "%C3%A9".
std::string percent_decode(std::string_view s) {
    if (s.find('%') == std::string_view::npos) return lossy_utf8(s);
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() + 0 && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
            out += static_cast<char>(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return lossy_utf8(out);
}

// Either separator counts in either place, so a mix such as "/\" at the start is caught too.
bool is_unc_or_device(std::string_view p) {
    const auto sep = [](char c) { return c == '\\' || c == '/'; };
    return p.size() >= 2 && sep(p[0]) && sep(p[1]);
}

// Reads a regular file of at most kMaxLocalImageBytes and probes it. The result starts as Missing
// with NotFound, so early returns need to set a reason only when it differs.
ImageOutcome load_local_image(const std::string& path) {
    ImageOutcome out;
    out.kind = ImageOutcome::Missing;
    out.reason = MissingImageReason::NotFound;
    // Server and device paths are never opened (no network, no devices).
    if (is_unc_or_device(path)) return out;
    struct stat st {};
    // Looks before opening, since opening a device can itself have effects. stat follows symbolic
    // links, so a link to a regular file is accepted.
    if (::stat(path.c_str(), &st) != 0) return out;
    if (!S_ISREG(st.st_mode)) return out;
    if (static_cast<std::uint64_t>(st.st_size) > kMaxLocalImageBytes) {
        out.reason = MissingImageReason::Unreadable;
        return out;
    }
    // Opened without waiting, and checked again: the name may have been
    // pointed at a pipe or a device meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // ENOENT here means that the file vanished after the stat above; other errors, such as a
        // lack of permission, make it Unreadable.
        out.reason = errno == ENOENT ? MissingImageReason::NotFound : MissingImageReason::Unreadable;
        return out;
    }
    struct stat opened {};
    // Asks the descriptor and not the name, so the answer holds for the very file that is read
    // below. The size is tested again because it sets the buffer's length.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
        static_cast<std::uint64_t>(opened.st_size) > kMaxLocalImageBytes) {
        ::close(fd);
        return out;
    }
    std::vector<std::uint8_t> data(static_cast<std::size_t>(opened.st_size));
    std::size_t got = 0;
    bool failed = false;
    // read may return fewer bytes than asked for, or be interrupted by a signal, so it is repeated
    // until the buffer is full. Zero means that the file became shorter than fstat said.
    while (got < data.size()) {
        const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (failed) {
        out.reason = MissingImageReason::Unreadable;
        return out;
    }
    // Cuts off the unfilled tail of a file that shrank, so the probe does not see zero bytes that
    // were never in it.
    data.resize(got);
    auto probed = dorvex_emit::image::probe_image(image::Bytes(std::move(data)));
    if (probed.is_err()) {
        out.reason = probed.error().kind == dorvex_emit::image::ProbeError::Unsupported
                         ? MissingImageReason::Unsupported
                         : MissingImageReason::Unreadable;
        return out;
    }
    const dorvex_emit::image::ImageProbe& probe = probed.value();
    if (probe.images.empty()) {
        out.reason = MissingImageReason::Unsupported;
        return out;
    }
    const dorvex_emit::image::ProbedImage& first = probe.images[0];
    out.kind = ImageOutcome::Resolved;
    // The path identifies the image, so repeated uses of one path share a single registered copy.
    out.key = "file:" + path;
    out.bytes = first.data;
    out.format = first.format;
    // An SVG is reported without a pixel size, and md_image then leaves out the px argument.
    out.size_known = first.format != ImageFileFormat::Svg;
    if (out.size_known) {
        out.width = clamp_px(first.width);
        out.height = clamp_px(first.height);
    }
    return out;
}

// Writes a dvx-image call for a resolved address. Remote and missing images get a warning and a
// visible placeholder, so an image does not vanish silently. A resolved image adds nothing to the
// plain mirror.
void md_image(MarkdownState& state, std::string_view address, std::string_view alt, mrl::Fragment& out) {
    Outcome o = resolve(state, address);
    const std::string_view trimmed = ut::trim(address);
    switch (o.kind) {
        case Outcome::Resolved: {
            const std::string path = state.images.register_image(o.image.key, std::move(o.image.bytes),
                                                                 registered_extension(o.image.format));
            out.text += "#dvx-image(";
            mrl::append_str_literal(out.text, path);
            const std::string_view a = ut::trim(alt);
            if (!a.empty()) {
                out.text += ", alt: ";
                mrl::append_str_literal(out.text, a);
            } else if (state.pdf_ua) {
                out.text += ", alt: ";
                mrl::append_str_literal(out.text, derived_alt(state, address));
            }
            // A width of 640 and a height of 480 are written as "px: (640, 480, )".
            if (o.image.size_known) {
                out.text += ", px: (";
                out.text += std::to_string(o.image.width);
                out.text += ", ";
                out.text += std::to_string(o.image.height);
                out.text += ", )";
            }
            out.text += ')';
            return;
        }
        case Outcome::Remote:
            state.warnings.push_back(dorvex_core::Warning::RemoteImageSkipped{std::string(trimmed)});
            md_image_missing(state, out, "pdf.image.remote", alt, trimmed);
            return;
        case Outcome::Missing: {
            std::string path;
            // A data URL can be huge, so the warning keeps only what stands before the comma, at
            // most 60 characters, followed by a comma and an ellipsis: "data:image/png;base64,…".
            if (ascii_starts_with_ci(address, "data:")) {
                path =
                    std::string(first_characters(address.substr(0, address.find(',')), 60)) + ",\xE2\x80\xA6";
            } else {
                path = std::string(trimmed);
            }
            state.warnings.push_back(dorvex_core::Warning::MissingImage{path, o.reason});
            // The reason's code completes the translation key, so a new reason needs a text under
            // "pdf.image." too.
            std::string key = "pdf.image.";
            key += dorvex_core::missing_image_reason_code(o.reason);
            // For a broken embedded image the placeholder shows the alt text alone, as the address
            // would be no help to a reader. The warning still carries the shortened form.
            const bool show = o.reason != MissingImageReason::BadEmbeddedImage;
            md_image_missing(state, out, key, alt,
                             show ? std::optional<std::string_view>(path) : std::nullopt);
            return;
        }
    }
}

}  // namespace dorvex_emit::markdown
