// The logger's section table, end-of-message manipulators and progress
// spinner; the per-piece gating is inline in the header.
#include "qrx/infrastructure/Logger.h"

#include <algorithm>
#include <iostream>

namespace qrx {

Logger::Logger() : out(&std::cout) {}

// Enabling a name twice keeps the first copy, so each name has one list entry.
void Logger::enable_section(const char* name) {
  if (sections.find(name) != sections.end()) return;
  section_names.emplace_back(name);
  // The set keeps a pointer to the characters of the list's own string. List nodes never move, so
  // the pointer outlives changes to other names.
  sections.insert(section_names.back().c_str());
}

void Logger::disable_section(const char* name) {
  // The set entry must go first, because its key points into the string that the list erase below
  // destroys.
  if (sections.erase(name) == 0) return;
  for (auto it = section_names.begin(); it != section_names.end(); ++it) {
    if (*it == name) {
      section_names.erase(it);
      return;
    }
  }
}

bool Logger::is_enabled(const char* name) const {
  return sections.find(name) != sections.end();
}

std::vector<const char*> Logger::enabled_sections() const {
  std::vector<const char*> names(sections.begin(), sections.end());
  std::sort(names.begin(), names.end(),
            [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
  return names;
}

void Logger::begin_piece() {
  if (pending_cr) {
    // Returning to the line start lets the next piece overwrite a spinner character.
    if (is_terminal(*out)) *out << '\r';
    pending_cr = false;
  }
}

Logger& Logger::operator<<(const EndLog&) {
  if (printing()) {
    *out << out->widen('\n');
    out->flush();
    if (interactive_progress) pending_cr = true;
  }
  end_message();
  return *this;
}

Logger& Logger::operator<<(const FlushLog&) {
  if (printing()) out->flush();
  end_message();
  return *this;
}

Logger& Logger::operator<<(const TTYLog&) {
  // A later loglevel cannot raise a negative level; only the end of the message resets it to 0.
  if (!is_terminal(*out)) level = -1;
  return *this;
}

void Logger::show_interactive_progress() {
  if (!interactive_progress || !is_terminal(*out)) return;
  *out << '\r' << progress_chars[progress_index];
  ++progress_index;
  out->flush();
  if (progress_index > 3) progress_index = 0;
}

} // namespace qrx
