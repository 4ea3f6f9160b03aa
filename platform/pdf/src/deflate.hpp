#pragma once
// zlib compression of stream data, and the stream encodings of the
// readable form.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform_pdf::detail {

// A zlib stream of `data`: the bytes zlib writes in one pass at `level`.
std::string deflate_bytes(std::string_view data, int level);

// The Adler-32 checksum of zlib streams, continued from `adler` (1 to
// start).
std::uint32_t adler32_of(std::uint32_t adler, const unsigned char* data, std::size_t size) noexcept;

// The cores this process may run on (its affinity mask), at least 1: more
// threads than that only split the same cores and their memory.
unsigned usable_cores() noexcept;

// Runs `work(i)` for every i below `count`, on up to `threads` threads (0:
// one per usable core), the caller's among them; each index runs once at
// most. What a work throws, or the first of it, is thrown to the caller
// once every thread has ended; threads that cannot be made are done
// without.
void run_parallel(std::size_t count, const std::function<void(std::size_t)>& work, unsigned threads = 0);
// Hex digits, 64 to a line, ended by the hex filter's end mark.
std::string ascii_hex(std::string_view data);

}  // namespace platform_pdf::detail
