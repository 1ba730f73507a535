// The engines' message streams.
#include "tenic3/utils/Logger.h"

#include <iostream>

namespace tenic3 {

// A stream without a buffer sets its failure state on the first write and
// then ignores every write: a sink that costs nothing.
Logger::Logger() : out_(&std::cout), err_(&std::cerr), null_(nullptr) {}

void Logger::set_streams(std::ostream* out, std::ostream* err) {
  out_ = out ? out : discard();
  err_ = err ? err : discard();
}

std::ostream* Logger::discard() {
  null_.setstate(std::ios::badbit);
  return &null_;
}

const Logger& Logger::standard() {
  static const Logger log;
  return log;
}

} // namespace tenic3
