// The document suite's plug-in: `upper` upper-cases its argument and
// `primes` answers the primes below its decimal argument as a JSON array.
typedef unsigned int u32;

// The host fills the memory at `ptr`. No length is passed, so the exported functions must check
// theirs before they call this.
__attribute__((import_module("morla_env"), import_name("wasm_minimal_protocol_write_args_to_buffer")))
void write_args(unsigned char* ptr);
__attribute__((import_module("morla_env"), import_name("wasm_minimal_protocol_send_result_to_host")))
void send_result(const unsigned char* ptr, u32 len);

static unsigned char buffer[65536];
static unsigned char out[65536];
// Composites are marked with the call's number: no clearing between calls.
static u32 sieve[4096];
static u32 round;

// Sends the message as the result; the 1 it returns is what the export hands back to mark an
// error, where success is 0.
static int fail(const char* text) {
    u32 n = 0;
    while (text[n]) ++n;
    send_result((const unsigned char*)text, n);
    return 1;
}

__attribute__((export_name("upper"))) int upper(u32 len) {
    if (len > sizeof buffer) return fail("argument too long");
    write_args(buffer);
    // Only ASCII letters change: 'a' is 97 and becomes 65. The bytes of longer UTF-8 characters
    // lie above 'z' and stay.
    for (u32 i = 0; i < len; ++i)
        if (buffer[i] >= 'a' && buffer[i] <= 'z') buffer[i] -= 32;
    send_result(buffer, len);
    return 0;
}

__attribute__((export_name("primes"))) int primes(u32 len) {
    if (len == 0 || len > 4) return fail("expected a number below 4096");
    write_args(buffer);
    u32 n = 0;
    for (u32 i = 0; i < len; ++i) {
        if (buffer[i] < '0' || buffer[i] > '9') return fail("expected a number below 4096");
        n = n * 10 + (buffer[i] - '0');
    }
    if (n > sizeof sieve) return fail("expected a number below 4096");
    // Raised before use: the sieve starts out as zeros, so a round of 0 would make every number
    // look composite.
    ++round;
    u32 at = 0;
    out[at++] = '[';
    for (u32 p = 2; p < n; ++p) {
        if (sieve[p] == round) continue;
        // Smaller multiples already carry the mark of a smaller prime. Below 10, 2 marks 4, 6 and
        // 8, and 3 marks 9, which leaves 2, 3, 5 and 7.
        for (u32 k = p * p; k < n; k += p) sieve[k] = round;
        if (at > 1) out[at++] = ',';
        char digits[8];
        u32 d = 0;
        // Digits come out lowest first, 13 as '3' then '1', so they are copied backwards.
        for (u32 v = p; v; v /= 10) digits[d++] = (char)('0' + v % 10);
        while (d) out[at++] = (unsigned char)digits[--d];
    }
    out[at++] = ']';
    send_result(out, at);
    return 0;
}
