#pragma once
// The low-level object layer: PDF values written straight into a byte
// buffer. Numbers, names and strings are formatted here and nowhere else,
// so that equal documents give equal bytes.
//
// A value is written through an `Obj` slot; arrays and dictionaries are
// open while their writer object lives and close when it is destroyed (or
// `finish`ed). The readable form puts dictionary entries on lines of their
// own; the compact form writes as few separators as the syntax allows.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace platform_pdf {

// The number of an indirect object (generation 0); 0 is no object.
struct Ref {
    int32_t num = 0;
    constexpr bool valid() const noexcept { return num > 0; }
    friend constexpr bool operator==(Ref, Ref) = default;
    friend constexpr auto operator<=>(Ref, Ref) = default;
};

// The format's size limits, which only PDF 1.4 readers are held to; a writer
// in strict mode records the first breach of each so that `finish` can
// report it.
struct Limits {
    static constexpr std::size_t kMaxArray = 8191;
    static constexpr std::size_t kMaxDict = 4095;
    static constexpr double kMaxReal = 32767.0;

    bool strict = false;
    bool array_too_long = false;
    bool dict_too_large = false;
    bool real_too_large = false;
    // Archival files hold every reader to the string and name limits.
    static constexpr std::size_t kMaxString = 32767;
    static constexpr std::size_t kMaxName = 127;
    bool archival = false;
    bool string_too_long = false;
    bool name_too_long = false;

    // Notes a real written, which strict files refuse past kMaxReal.
    void note_real(double v) noexcept {
        if (strict && std::isfinite(v) && std::fabs(v) > kMaxReal) real_too_large = true;
    }
};

// Formatting of single tokens, appended to `out`.
void push_int(std::string& out, int64_t v);
// A real in fixed notation with about six significant digits (more for
// small magnitudes, at most eight decimals), trailing zeros dropped; a
// value that is not finite is written as 0 and -0 as 0.
void push_real(std::string& out, double v);
// The same real written at `p`, which must have room for kRealRoom bytes
// (the text is at most 20 long); returns its end.
inline constexpr std::size_t kRealRoom = 24;
char* put_real(char* p, double v);
// `n 0 R` at `p`, which must have room for kRefRoom bytes; returns its end.
inline constexpr std::size_t kRefRoom = 15;
char* put_ref(char* p, Ref r);
// `/name` with every byte outside the regular printable range written #xx.
void push_name(std::string& out, std::string_view name);
// `(bytes)` with parentheses, backslashes and line ends escaped; in ASCII
// mode every byte outside printable ASCII is an octal escape.
void push_literal(std::string& out, std::string_view bytes, bool ascii = false);
// `<hex>` in upper case.
void push_hex(std::string& out, std::string_view bytes);
// The bytes of a text string: ASCII text as it is, anything else as
// UTF-16BE with a byte-order mark. Invalid UTF-8 becomes U+FFFD.
std::string text_string_bytes(std::string_view utf8);

class Array;
class Dict;

// Where one value goes.
class Obj {
public:
    void null();
    void boolean(bool v);
    void integer(int64_t v);
    void real(double v);
    void name(std::string_view v);
    // A byte string (literal form; hex in ASCII mode when it holds binary).
    void string(std::string_view bytes);
    void hex(std::string_view bytes);
    // A text string from UTF-8.
    void text(std::string_view utf8);
    void ref(Ref r);
    // Syntax that the caller formatted.
    void raw(std::string_view syntax);
    Array array();
    Dict dict();

private:
    friend class Writer;
    friend class Array;
    friend class Dict;
    Obj(std::string& out, bool readable, int indent, Limits* limits)
        : out_(&out), readable_(readable), indent_(indent), limits_(limits) {}
    void real_checked(double v);

    std::string* out_;
    bool readable_;
    int indent_;
    Limits* limits_;
};

// What arrays and dictionaries share: where they write and how many
// entries they hold.
class Container {
public:
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;
    std::size_t len() const noexcept { return count_; }

protected:
    Container(std::string& out, bool readable, int indent, Limits* limits)
        : out_(&out), readable_(readable), indent_(indent), limits_(limits) {}
    Container(Container&& o) noexcept
        : out_(o.out_),
          readable_(o.readable_),
          indent_(o.indent_),
          limits_(o.limits_),
          count_(o.count_),
          open_(o.open_) {
        o.open_ = false;
    }
    ~Container() = default;

    std::string* out_;
    bool readable_;
    int indent_;
    Limits* limits_;
    std::size_t count_ = 0;
    bool open_ = true;
};

class Array : public Container {
public:
    Array(Array&& o) noexcept = default;
    ~Array() { finish(); }

    Obj item();
    // Numbers, names and references go in with their separator in one
    // append: links, destinations and outline items are made of them.
    Array& push(int64_t v);
    Array& push_real(double v);
    // Several reals at once (a rectangle, a quadrilateral).
    Array& push_reals(std::initializer_list<double> vs);
    Array& push_name(std::string_view v);
    Array& push_ref(Ref r);
    void finish();

private:
    friend class Obj;
    Array(std::string& out, bool readable, int indent, Limits* limits);
    template <class F>
    Array& put_item(F&& put);
};

class Dict : public Container {
public:
    Dict(Dict&& o) noexcept = default;
    ~Dict() { finish(); }

    Obj key(std::string_view name);
    // In the compact form a pair of a short plain key and a number, a
    // short plain name or a reference goes in with one append.
    Dict& pair(std::string_view k, int64_t v);
    Dict& pair_real(std::string_view k, double v);
    Dict& pair_name(std::string_view k, std::string_view v);
    Dict& pair_ref(std::string_view k, Ref r);
    Dict& pair_bool(std::string_view k, bool v) {
        key(k).boolean(v);
        return *this;
    }
    Dict& pair_text(std::string_view k, std::string_view utf8) {
        key(k).text(utf8);
        return *this;
    }
    void finish();

private:
    friend class Obj;
    Dict(std::string& out, bool readable, int indent, Limits* limits);
    template <class F>
    bool put_pair(std::string_view k, std::size_t room, F&& put);
};

// Writes whole values and indirect objects into one buffer.
class Writer {
public:
    Writer(std::string& out, bool readable, Limits* limits = nullptr)
        : out_(&out), readable_(readable), limits_(limits) {}

    // A direct value at the current end of the buffer.
    Obj value() { return Obj(*out_, readable_, 0, limits_); }
    // `n 0 obj` ... the value ... `endobj`: `body` writes the value.
    template <class F>
    void indirect(Ref r, F&& body) {
        begin_indirect(r);
        body(value());
        end_indirect();
    }
    // A stream object: `dict` writes extra entries of the stream dictionary
    // (Length is added here); `data` is written as it is.
    template <class F>
    void stream(Ref r, std::string_view data, F&& dict) {
        begin_indirect(r);
        {
            Dict d = value().dict();
            dict(d);
            d.pair("Length", static_cast<int64_t>(data.size()));
        }
        write_stream_body(data);
        end_indirect();
    }
    // The same with `length` bytes of data left out: returns where in the
    // buffer they belong.
    template <class F>
    std::size_t stream_around(Ref r, std::size_t length, F&& dict) {
        begin_indirect(r);
        {
            Dict d = value().dict();
            dict(d);
            d.pair("Length", static_cast<int64_t>(length));
        }
        *out_ += "\nstream\n";
        const std::size_t at = out_->size();
        *out_ += "\nendstream";
        end_indirect();
        return at;
    }

    std::string& out() noexcept { return *out_; }
    bool readable() const noexcept { return readable_; }
    Limits* limits() const noexcept { return limits_; }

private:
    void begin_indirect(Ref r);
    void end_indirect();
    void write_stream_body(std::string_view data);

    std::string* out_;
    bool readable_;
    Limits* limits_;
};

}  // namespace platform_pdf
