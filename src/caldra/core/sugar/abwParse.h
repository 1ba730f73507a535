// The parse value of an ABW file, shared by its scanner, its parser and the
// reader that builds the automaton from it. Lists are kept in file order.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace abw {

struct Edge {
  const std::string* source;
  std::vector<const std::string*> dests;
  const std::string* label;
};

// A failure of the scan or parse, with its line.
struct Error : std::runtime_error {
  Error(int line_, const std::string& message, bool illegal_)
      : std::runtime_error(message), line(line_), illegal(illegal_) {}
  int line;
  bool illegal;
};

struct Parse {
  std::deque<std::string> texts; // every state name and label read
  std::vector<std::vector<const std::string*>> initials;
  std::vector<Edge> edges;
  std::vector<const std::string*> accepting;
  std::vector<const std::string*> current; // the list being read
  bool at_end = false;                     // a comment ran to the end of the input
  void* scanner = nullptr;
};

} // namespace abw
