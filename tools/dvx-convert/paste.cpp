// Pastes for dvx-convert through the engine's clipboard in memory: a text
// file's contents as the clipboard's text, a PNG decoded to RGBA pixels as
// its image.
#include "paste.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string_view>

#include "morla_library/visualize/raster.hpp"

namespace dvx_convert {

namespace {

using namespace dorvex_engine;
namespace image = morla_library::visualize::image;

// At most `limit` + 1 bytes of a regular file (a FIFO would never end).
morla_utils::Result<std::string, std::error_code> read_capped(const std::string& path, std::uint64_t limit) {
    std::error_code ec;
    // The error-code overload reports a failed lookup through `ec` instead of throwing, so it is
    // tested before `regular` is trusted.
    const bool regular = std::filesystem::is_regular_file(path, ec);
    if (ec) return morla_utils::err(ec);
    if (!regular) return morla_utils::err(std::make_error_code(std::errc::invalid_argument));
    std::ifstream in(path, std::ios::binary);
    if (!in) return morla_utils::err(std::error_code(errno, std::system_category()));
    std::string bytes;
    char buf[65'536];
    // A short final read sets the fail bit but still has a non-zero `gcount`, so the tail is
    // appended and the next read, yielding 0, ends the loop. The size is tested only between
    // chunks: with a limit of 100,000, two full chunks bring 131,072 bytes before the loop stops.
    while (bytes.size() <= limit && in.read(buf, sizeof buf).gcount() > 0)
        bytes.append(buf, static_cast<std::size_t>(in.gcount()));
    // Reaching the end of the file sets the eof and fail bits, so only the bad bit counts as a
    // read error.
    if (in.bad()) return morla_utils::err(std::make_error_code(std::errc::io_error));
    // The one byte kept beyond the limit lets a caller tell a file that is too long from one that
    // fits exactly.
    if (bytes.size() > limit + 1) bytes.resize(limit + 1);
    return bytes;
}

// One sample of any layout as 8 bits.
std::uint8_t sample8(const std::uint8_t* at, std::uint32_t bytes) {
    if (bytes == 1) return *at;
    if (bytes == 2) {
        std::uint16_t v = 0;
        // Copying avoids an unaligned 16-bit read. The value is taken in the machine's byte order
        // and its low byte is dropped, so 0x80FF becomes 0x80.
        std::memcpy(&v, at, 2);
        return static_cast<std::uint8_t>(v >> 8);
    }
    // Every size other than 1 or 2 is read as a four-byte float.
    float f = 0;
    std::memcpy(&f, at, 4);
    // Only NaN differs from itself. It must become 0 here because `clamp` would let it through,
    // and converting it to an integer is undefined.
    f = f != f ? 0.0f : std::clamp(f, 0.0f, 1.0f);
    // Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, while 1.0 gives 255.5, cut to
    // 255.
    return static_cast<std::uint8_t>(f * 255.0f + 0.5f);
}

paste::ClipboardImage rgba_of(const image::DecodedPixels& px) {
    paste::ClipboardImage out{px.width, px.height, {}};
    const std::uint32_t channels = image::pixel_layout_channels(px.layout);
    const std::uint32_t bytes = image::pixel_layout_sample_bytes(px.layout);
    // Widening one factor first keeps the product from wrapping at 32 bits.
    const std::size_t count = std::size_t{px.width} * px.height;
    out.rgba.reserve(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        // Pixels are addressed by a single running index, so the samples must be packed with no
        // padding between rows.
        const std::uint8_t* p = px.samples.data() + i * px.bytes_per_pixel();
        // Four slots, so the layout must have one to four channels.
        std::uint8_t c[4];
        for (std::uint32_t k = 0; k < channels; ++k) c[k] = sample8(p + k * bytes, bytes);
        // One or two channels mean gray, with alpha second if present: a lone 200 becomes 200,
        // 200, 200, 255.
        if (channels <= 2) {
            const std::uint8_t a = channels == 2 ? c[1] : 255;
            out.rgba.insert(out.rgba.end(), {c[0], c[0], c[0], a});
        } else {
            out.rgba.insert(out.rgba.end(), {c[0], c[1], c[2], channels == 4 ? c[3] : std::uint8_t{255}});
        }
    }
    return out;
}

}  // namespace

// On false, `i` and `pastes` are untouched, also when the flag is the last argument. On true, `i`
// rests on the path, not past it.
bool paste_arg(int argc, char** argv, int& i, std::vector<PasteArg>& pastes) {
    const std::string_view a = argv[i];
    if ((a != "--paste-text" && a != "--paste-image") || i + 1 >= argc) return false;
    pastes.push_back(PasteArg{a == "--paste-image", argv[++i]});
    return true;
}

morla_utils::Result<ids::JobId, events::ErrorView> open_pasted(const Engine& engine, const PasteArg& arg,
                                                               const settings::JobDefaults& defaults,
                                                               const std::string& folder,
                                                               dorvex_core::i18n::Lang lang) {
    auto fail = [&](EngineError e) { return morla_utils::err(events::ErrorView::from_error(e, lang)); };
    const std::uint64_t limit = arg.image ? source::MAX_FILE_BYTES : source::MAX_PASTE_BYTES;
    auto bytes = read_capped(arg.path, limit);
    if (bytes.is_err()) return fail(EngineError::read(arg.path, bytes.error()));

    paste::MemoryClipboard clipboard;
    // A `Result` needs some initial state; both branches below overwrite this error.
    morla_utils::Result<paste::PastePayload, EngineError> payload =
        morla_utils::err(EngineError::paste_empty());
    if (arg.image) {
        // Checked before decoding, so an oversized file costs no decoding work. The reported size
        // is at most `limit` + 1, since reading stops there.
        if (bytes->size() > limit) return fail(EngineError::too_large(bytes->size(), limit));
        auto decoded =
            image::raster_image_decode(image::Bytes(std::vector<std::uint8_t>(bytes->begin(), bytes->end())),
                                       image::RasterFormat{image::ExchangeFormat::Png}, std::nullopt);
        if (decoded.is_err()) return fail(EngineError::image_unreadable(decoded.error()));
        auto pixels = decoded->decode_pixels();
        if (pixels.is_err()) return fail(EngineError::image_unreadable(pixels.error()));
        clipboard.held_image = rgba_of(*pixels.value());
        payload = paste::read_clipboard_image(clipboard);
    } else {
        clipboard.held_text = source::lossy_text(*bytes);
        payload = paste::read_clipboard(clipboard);
    }
    if (payload.is_err()) return fail(payload.error());
    InfoResult opened = engine.open_paste(std::move(payload).value(), defaults, folder);
    if (opened.is_err()) return fail(opened.error());
    return opened->job;
}

// Returns true if at least one paste was refused. A refusal does not stop the later ones, and
// `jobs` gains the opened ones in argument order.
bool open_pastes(const Engine& engine, const std::vector<PasteArg>& pastes,
                 const settings::JobDefaults& defaults, const std::optional<std::string>& out_dir,
                 dorvex_core::i18n::Lang lang, std::vector<ids::JobId>& jobs) {
    std::error_code ec;
    // Settled once before the loop, so all pastes share one folder.
    const std::string folder = out_dir ? *out_dir : std::filesystem::current_path(ec).string();
    bool refused = false;
    for (const PasteArg& p : pastes) {
        auto opened = open_pasted(engine, p, defaults, folder, lang);
        if (opened.is_ok()) {
            jobs.push_back(*opened);
            continue;
        }
        std::cout << "refused " << p.path << " " << opened.error().code << " " << opened.error().message
                  << "\n";
        refused = true;
    }
    return refused;
}

}  // namespace dvx_convert
