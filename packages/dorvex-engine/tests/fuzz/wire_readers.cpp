// Any bytes as a front end's argument, through the wire's parser and each
// engine reader: nothing crashes, and what a reader accepts, written and
// read again, is the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dorvex_core/describe.hpp"
#include "dorvex_core/json/parse.hpp"
#include "dorvex_core/json/reader.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_engine/wire.hpp"

namespace {

using namespace dorvex_engine;
namespace json = dorvex_core::json;

void check(bool ok) {
    if (!ok) std::abort();
}

template <class T>
T read_back(const std::string& text) {
    auto value = json::parse(text);
    check(value.is_ok());
    auto read = json::read<T>(*value);
    check(read.is_ok());
    return std::move(read).value();
}

// An enum argument: its name reads back as itself.
template <class E>
void enum_round_trip(const json::Value& value) {
    const auto read = json::read<E>(value);
    if (read.is_ok()) check(read_back<E>(json::to_json(*read)) == *read);
}

// The back end never writes an answer; this is the form the front end sends.
std::string answer_json(const batch::BatchAnswer& a) {
    std::string out;
    json::Writer w(out);
    w.begin_object().field("choice", a.choice).field("apply_to_all", a.apply_to_all).end_object();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto value = json::parse(bytes);
    if (value.is_err()) return 0;
    enum_round_trip<files::JobMode>(*value);
    enum_round_trip<save::flow::SaveDecision>(*value);
    enum_round_trip<settings::UiLanguage>(*value);
    if (const auto answer = json::read<batch::BatchAnswer>(*value); answer.is_ok())
        check(read_back<batch::BatchAnswer>(answer_json(*answer)) == *answer);
    if (const auto s = json::read<settings::Settings>(*value); s.is_ok()) {
        std::string out;
        json::Writer w(out);
        // Only a paste folder that isn't UTF-8 can't be written; the parser
        // hands over UTF-8 strings only.
        check(settings::write_settings(w, *s).is_ok());
        const settings::Settings again = read_back<settings::Settings>(out);
        check(again == *s);
        std::string twice;
        json::Writer w2(twice);
        check(settings::write_settings(w2, again).is_ok() && twice == out);
    }
    return 0;
}
