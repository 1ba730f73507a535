// Where the engines' messages go. A session owns one logger and hands it to
// its engines through their option set, so that two sessions in one process
// keep their output apart and a library caller can redirect or silence it.
// The engines decide what to print by the verbosity option; the logger only
// says where.
//
//   tenic3::Logger log;                    // standard output and error
//   std::ostringstream text;
//   log.set_streams(&text, nullptr);       // messages to `text`, diagnostics dropped
//   log.out() << "checking bound " << 3 << std::endl;
#pragma once

#include <ostream>

namespace tenic3 {

class Logger {
public:
  // Messages to standard output, diagnostics to standard error.
  Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // Progress and result messages.
  std::ostream& out() const { return *out_; }
  // Diagnostics of internal checks.
  std::ostream& err() const { return *err_; }

  // Sends messages and diagnostics to the streams (not owned, they must
  // outlive their use); a null stream drops what would go there.
  void set_streams(std::ostream* out, std::ostream* err);

  // The logger of a set of options that no session has given one: standard
  // output and error. It is never redirected.
  static const Logger& standard();

private:
  // Takes whatever is written and drops it.
  std::ostream* discard();

  std::ostream* out_;
  std::ostream* err_;
  std::ostream null_;
};

} // namespace tenic3
