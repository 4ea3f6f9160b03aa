// The app scheme's files and the document's policy.
#include "platform_shell_page/page_files.hpp"

#include <array>
#include <cerrno>
#include <cstdint>

#include <brotli/decode.h>
#include <glib.h>
#include <sys/random.h>

#include "morla_utils/panic.hpp"
#include "platform_shell_page/page_table.hpp"

namespace platform_shell_page {

namespace {

// The sizes are compared first; with a text shorter than the tail, the subtraction below would
// wrap around.
bool ends_with(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// GLib allocates the text, so it is copied and then freed here. Sixteen bytes give 24 characters,
// padding included.
std::string base64(const std::uint8_t* bytes, std::size_t size) {
    gchar* text = g_base64_encode(bytes, size);
    std::string out(text);
    g_free(text);
    return out;
}

// The path of an app-scheme URI: after the authority, before "?" or "#".
std::string_view uri_path(std::string_view uri) {
    auto start = uri.find("://");
    if (start == std::string_view::npos) return "/";
    auto rest = uri.substr(start + 3);
    auto slash = rest.find('/');
    if (slash == std::string_view::npos) return "/";
    rest = rest.substr(slash);
    return rest.substr(0, rest.find_first_of("?#"));
}

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

// The comparison is case-sensitive: "/a.PNG" gets the fallback type at the end.
std::string_view content_type(std::string_view path) {
    if (ends_with(path, ".html")) return "text/html; charset=utf-8";
    if (ends_with(path, ".js")) return "text/javascript; charset=utf-8";
    if (ends_with(path, ".css")) return "text/css; charset=utf-8";
    if (ends_with(path, ".png")) return "image/png";
    if (ends_with(path, ".svg")) return "image/svg+xml";
    if (ends_with(path, ".woff2")) return "font/woff2";
    if (ends_with(path, ".json")) return "application/json";
    return "application/octet-stream";
}

// The path must equal a table entry byte for byte. Nothing is percent-decoded and no ".." is
// resolved, so another spelling of a path finds nothing.
std::optional<std::string> find_page_file(std::string_view path) {
    for (const auto& f : page_file_table()) {
        if (f.path != path) continue;
        // Each read decompresses into its own buffer: readers share nothing.
        std::string plain(f.plain_size, '\0');
        // `size` goes in as the buffer's capacity and comes back as the bytes written. Longer data
        // fails the decoder, and shorter data fails the comparison with `plain.size()`.
        std::size_t size = plain.size();
        if (BrotliDecoderDecompress(f.packed.size(), reinterpret_cast<const std::uint8_t*>(f.packed.data()),
                                    &size, reinterpret_cast<std::uint8_t*>(plain.data())) !=
                BROTLI_DECODER_RESULT_SUCCESS ||
            size != plain.size())
            morla_utils::panic("an embedded page file does not decompress: " + std::string(path));
        return plain;
    }
    return std::nullopt;
}

std::string_view page_script_hash() { return page_script_hash_text(); }

// The nonce lands in `style-src` only because that directive ends `kPagePolicy`; one added after
// it would receive the nonce instead. The hash brings its own quotes.
std::string page_policy(std::string_view nonce) {
    std::string policy(kPagePolicy);
    policy += " 'nonce-";
    policy += nonce;
    policy += "'; script-src ";
    policy += kAppOrigin;
    policy += ' ';
    policy += page_script_hash();
    return policy;
}

std::string fresh_nonce() {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t got = 0;
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from `got` until all 16 are filled.
    while (got < bytes.size()) {
        ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            morla_utils::panic("the system gave no random bytes for a nonce");
        }
        got += static_cast<std::size_t>(n);
    }
    return base64(bytes.data(), bytes.size());
}

platform_shell::SchemeResponse serve_page(std::string_view uri) {
    auto path = uri_path(uri);
    platform_shell::SchemeResponse response;
    // "/index.html" is kept out of the plain lookup; otherwise the document would leave with its
    // placeholder unfilled and without a policy.
    if (auto file = path != "/index.html" ? find_page_file(path) : std::nullopt) {
        response.headers.push_back({"Content-Type", std::string(content_type(path))});
        response.body = bytes_of(*file);
        return response;
    }
    auto document = find_page_file("/index.html");
    if (!document) {
        response.status = 500;
        response.headers.push_back({"Cache-Control", "no-store"});
        return response;
    }
    std::string nonce = fresh_nonce();
    std::string text(*document);
    // The search resumes behind the inserted nonce, so inserted text is never scanned again. The
    // header below must carry this same nonce.
    for (auto at = text.find(kStyleNoncePlaceholder); at != std::string::npos;
         at = text.find(kStyleNoncePlaceholder, at + nonce.size()))
        text.replace(at, kStyleNoncePlaceholder.size(), nonce);
    // The fuzz test reads the type from the first header and the policy from the second, so their
    // order matters.
    response.headers.push_back({"Content-Type", "text/html; charset=utf-8"});
    response.headers.push_back({"Content-Security-Policy", page_policy(nonce)});
    // A stored copy would repeat a nonce meant for one load.
    response.headers.push_back({"Cache-Control", "no-store"});
    response.body = bytes_of(text);
    return response;
}

bool is_app_uri(std::string_view uri) {
    if (uri.size() < kAppOrigin.size() ||
        g_ascii_strncasecmp(uri.data(), kAppOrigin.data(), kAppOrigin.size()) != 0)
        return false;
    auto rest = uri.substr(kAppOrigin.size());
    return rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#';
}

}  // namespace platform_shell_page
