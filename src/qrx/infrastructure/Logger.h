// The solver's diagnostic logger. A message names its section, gives its
// level, streams values and ends with a manipulator:
//
//   logger("EUF") << qrx::loglevel(2) << "merged " << n << " classes" << qrx::endlog;
//
// Each piece is printed only while the message's section is enabled (or the
// message named none), its level is not negative, and verbosity >= level;
// a suppressed piece is never formatted. endlog writes a newline and flushes,
// flushlog only flushes; both end the message (level 0, section unmuted)
// whether or not it was printed. ttylog suppresses the rest of the message
// unless `out` is a terminal (is_terminal, os.h). The owner configures the
// public fields directly; a logger is used from one thread.
//
// A piece costs a comparison when its message is off, but the operands of
// `<<` are still evaluated: a message whose text needs work (a term printed
// to a string, a list joined) is written behind the level test, so that
// nothing is built for a message that is off:
//
//   if (logger.enabled(2, "LA")) logger("LA") << loglevel(2) << t->to_str() << endlog;
//   QRX_LOG(logger, "LA", 2) << t->to_str() << endlog;   // the same
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/os.h"

#include <cstring>
#include <list>
#include <ostream>
#include <string>
#include <vector>

namespace qrx {

struct loglevel {
  explicit loglevel(int l) : level(l) {}
  int level; // the level of the message
};
struct EndLog {};
struct FlushLog {};
struct TTYLog {};
inline constexpr EndLog endlog{};
inline constexpr FlushLog flushlog{};
inline constexpr TTYLog ttylog{};

class Logger {
  struct NameHash {
    std::uint64_t operator()(const char* s) const { return hsh::hash_chars(s); }
  };
  struct NameEq {
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) == 0; }
  };

public:
  Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  void enable_section(const char* name);
  void disable_section(const char* name);
  // True when all sections are enabled, name is "", or name is enabled.
  bool section_enabled(const char* name) const {
    return all_sections || name[0] == '\0' || (!sections.empty() && is_enabled(name));
  }
  // True when a message of the level in the section would be printed.
  bool enabled(int message_level, const char* section = "") const {
    return verbosity >= message_level && section_enabled(section);
  }
  // True while the pieces of the current message are printed.
  bool printing() const { return !section_muted && level >= 0 && verbosity >= level; }
  void enable_all_sections(bool on) { all_sections = on; }
  bool all_sections_enabled() const { return all_sections; }
  // The enabled names in strcmp order (not consulting all_sections); valid
  // until the name is disabled or the logger destroyed.
  std::vector<const char*> enabled_sections() const;

  void enable_interactive_progress(bool on) { interactive_progress = on; }
  bool interactive_progress_enabled() const { return interactive_progress; }
  // Draws the next spinner character at the line start (terminals only).
  void show_interactive_progress();

  // Begins a message in a section.
  Logger& operator()(const char* section) {
    section_muted = !section_enabled(section);
    return *this;
  }
  Logger& operator<<(const loglevel& l) {
    if (level >= 0) level = l.level;
    return *this;
  }
  template <class T> Logger& operator<<(const T& value) {
    if (printing()) {
      begin_piece();
      *out << value;
    }
    return *this;
  }
  Logger& operator<<(const EndLog&);
  Logger& operator<<(const FlushLog&);
  Logger& operator<<(const TTYLog&);

  int verbosity = 0; // highest level printed
  int level = 0;     // level of the current message; < 0: muted by ttylog
  std::ostream* out; // where messages go; not owned
  hsh::HashSet<const char*, NameHash, NameEq> sections; // enabled names (into section_names)
  std::list<std::string> section_names;                 // the logger's copies of the enabled names
  bool section_muted = false;                     // the current message's section is not enabled
  bool all_sections = false;                      // every section is enabled
  bool interactive_progress = false;              // the progress spinner is on
  bool pending_cr = false;                        // a "\r" is due before the next printed piece
  char progress_chars[4] = {'-', '\\', '|', '/'}; // the spinner's characters
  int progress_index = 0;                         // the next spinner character

private:
  bool is_enabled(const char* name) const;
  void begin_piece();
  void end_message() {
    level = 0;
    section_muted = false;
  }
};

} // namespace qrx

// A message of `level` in `section` of the logger `lg`, begun only when it
// would be printed; otherwise nothing streamed after it is evaluated. One
// statement (safe under an `if` without braces).
#define QRX_LOG(lg, section, level)                                                                \
  for (bool qrx_log_on_ = (lg).enabled((level), (section)); qrx_log_on_; qrx_log_on_ = false)      \
  (lg)(section) << ::qrx::loglevel(level)
