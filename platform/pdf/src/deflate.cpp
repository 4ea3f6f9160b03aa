#include "deflate.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sched.h>
#include <zlib.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "morla_utils/panic.hpp"

namespace platform_pdf::detail {

namespace {

// zlib's two header bytes for a window of 32 KiB at this level.
std::string zlib_header(int level) {
    const unsigned flags = level == Z_DEFAULT_COMPRESSION ? 2 : level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned header = (0x78u << 8) | (flags << 6);
    header += 31 - header % 31;
    return {static_cast<char>(header >> 8), static_cast<char>(header & 0xFF)};
}

void put_adler(std::string& out, std::uint32_t adler) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((adler >> shift) & 0xFF);
}

// Raw deflate framed by hand: the same bytes as zlib's own stream, with
// the checksum computed here, several times faster than zlib's.
std::string deflate_whole(std::string_view data, int level) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        morla_utils::panic("zlib could not start compressing");
    // Room for the worst case, left unwritten, and what zlib wrote copied
    // out: most streams shrink well, so that costs less than clearing it.
    const uLong bound = deflateBound(&z, static_cast<uLong>(data.size()));
    const std::unique_ptr<Bytef[]> room(new Bytef[bound]);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = room.get();
    z.avail_out = static_cast<uInt>(bound);
    int rc = deflate(&z, Z_FINISH);
    if (rc != Z_STREAM_END) {
        deflateEnd(&z);
        morla_utils::panic("zlib could not compress a stream");
    }
    std::string out = zlib_header(level);
    out.reserve(2 + z.total_out + 4);
    out.append(reinterpret_cast<const char*>(room.get()), z.total_out);
    deflateEnd(&z);
    put_adler(out, adler32_of(1, reinterpret_cast<const unsigned char*>(data.data()), data.size()));
    return out;
}

// Large data is cut into pieces of a fixed size, each compressed on a
// thread of its own as raw deflate primed with the 32 KiB before it, and
// the pieces are joined into one zlib stream: the same bytes whatever the
// number of threads, and nearly the size of one pass.
constexpr std::size_t kPiece = std::size_t(1) << 20;

struct Piece {
    std::string bytes;
    uLong adler = 1;
};

Piece deflate_piece(std::string_view data, std::size_t index, std::size_t count, int level) {
    const std::size_t begin = index * kPiece;
    const std::string_view part = data.substr(begin, kPiece);
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        morla_utils::panic("zlib could not start compressing");
    if (begin > 0) {
        const std::size_t from = begin - std::min<std::size_t>(begin, 32768);
        deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(data.data() + from),
                             static_cast<uInt>(begin - from));
    }
    Piece out;
    out.bytes.resize(deflateBound(&z, static_cast<uLong>(part.size())) + 64);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.data()));
    z.avail_in = static_cast<uInt>(part.size());
    z.next_out = reinterpret_cast<Bytef*>(out.bytes.data());
    z.avail_out = static_cast<uInt>(out.bytes.size());
    const bool last = index + 1 == count;
    const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    if ((last ? rc != Z_STREAM_END : rc != Z_OK) || z.avail_in != 0) {
        deflateEnd(&z);
        morla_utils::panic("zlib could not compress a stream");
    }
    out.bytes.resize(z.total_out);
    deflateEnd(&z);
    out.adler = adler32_of(1, reinterpret_cast<const unsigned char*>(part.data()), part.size());
    return out;
}

}  // namespace

std::uint32_t adler32_of(std::uint32_t adler, const unsigned char* data, std::size_t size) noexcept {
    constexpr std::uint32_t kMod = 65521;
    // The most bytes whose sums cannot overflow 32 bits before reducing.
    constexpr std::size_t kMost = 5552;
    std::uint64_t a = adler & 0xFFFF;
    std::uint64_t b = adler >> 16;
#if defined(__SSE2__)
    // Sixteen bytes a step: their sum, and the sum weighted 16 down to 1;
    // the sums of earlier steps carried into the second as 16 times over.
    const __m128i zero = _mm_setzero_si128();
    const __m128i weights_lo = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i weights_hi = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    auto lanes = [](__m128i v) {
        alignas(16) std::uint32_t l[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(l), v);
        return std::uint64_t(l[0]) + l[1] + l[2] + l[3];
    };
    while (size >= 16) {
        std::size_t steps = std::min(size, kMost) / 16;
        size -= steps * 16;
        b += a * steps * 16;
        __m128i sums = zero;
        __m128i carried = zero;
        __m128i weighted = zero;
        do {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
            carried = _mm_add_epi32(carried, sums);
            sums = _mm_add_epi32(sums, _mm_sad_epu8(v, zero));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weights_lo));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weights_hi));
            data += 16;
        } while (--steps);
        a = (a + lanes(sums)) % kMod;
        b = (b + lanes(_mm_slli_epi32(carried, 4)) + lanes(weighted)) % kMod;
    }
#endif
    while (size > 0) {
        std::size_t n = std::min(size, kMost);
        size -= n;
        while (n--) {
            a += *data++;
            b += a;
        }
        a %= kMod;
        b %= kMod;
    }
    return static_cast<std::uint32_t>(b << 16 | a);
}

unsigned usable_cores() noexcept {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<unsigned>(n);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

void run_parallel(std::size_t count, const std::function<void(std::size_t)>& work, unsigned threads) {
    std::atomic<std::size_t> next{0};
    std::mutex failed_lock;
    std::exception_ptr failed;
    auto loop = [&]() noexcept {
        try {
            for (std::size_t i; (i = next.fetch_add(1)) < count;) work(i);
        } catch (...) {
            // The first failure is the caller's to report; the others stop
            // taking work, as nothing of the call is kept.
            std::lock_guard<std::mutex> hold(failed_lock);
            if (!failed) failed = std::current_exception();
            next.store(count);
        }
    };
    const std::size_t most = std::min<std::size_t>(count, threads ? threads : usable_cores());
    std::vector<std::thread> pool;
    try {
        pool.reserve(most);
        for (std::size_t t = 1; t < most; ++t) pool.emplace_back(loop);
    } catch (...) {
        // No more threads to be had: those made and the caller's do it all.
    }
    loop();
    for (std::thread& t : pool) t.join();
    if (failed) std::rethrow_exception(failed);
}

std::string deflate_bytes(std::string_view data, int level) {
    if (data.size() < 4 * kPiece) return deflate_whole(data, level);
    const std::size_t count = (data.size() + kPiece - 1) / kPiece;
    std::vector<Piece> pieces(count);
    run_parallel(count, [&](std::size_t i) { pieces[i] = deflate_piece(data, i, count, level); });
    std::string out = zlib_header(level);
    uLong adler = 1;
    for (std::size_t i = 0; i < count; ++i) {
        out += pieces[i].bytes;
        const std::size_t len = std::min(kPiece, data.size() - i * kPiece);
        adler = adler32_combine(adler, pieces[i].adler, static_cast<z_off_t>(len));
    }
    put_adler(out, static_cast<std::uint32_t>(adler));
    return out;
}

std::string ascii_hex(std::string_view data) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(data.size() * 2 + data.size() / 32 + 2);
    std::size_t col = 0;
    for (unsigned char c : data) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
        if (++col == 32) {
            out += '\n';
            col = 0;
        }
    }
    out += '>';
    return out;
}

}  // namespace platform_pdf::detail
