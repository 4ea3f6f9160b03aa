/*
 * Hangs a sink of its own on the named logger and gathers each line as level and message, until
 * the destructor takes the sink off again.
 */
#pragma once
// The lines one engine log target writes while a capture lives.
#include <memory>
#include <sstream>
#include <string>

#include <spdlog/sinks/ostream_sink.h>

#include "dorvex_engine/logging.hpp"

namespace dorvex_engine::testing {

class LogCapture {
public:
    explicit LogCapture(const std::string& target) : logger_(logging::logger(target)) {
        sink_ = std::make_shared<spdlog::sinks::ostream_sink_mt>(out_);
        sink_->set_pattern("%l %v");
        logger_->sinks().push_back(sink_);
    }
    // The sink writes into out_ by reference, so it must leave the shared logger before out_ is
    // destroyed.
    ~LogCapture() { std::erase(logger_->sinks(), sink_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const { return out_.str(); }

private:
    std::shared_ptr<spdlog::logger> logger_;
    std::ostringstream out_;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

}  // namespace dorvex_engine::testing
