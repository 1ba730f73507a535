// Trace labels: making them from numbers or from the user's "T.S" text and
// reading their parts back.
#include "tessel/core/trace/TraceLabel.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// A decimal number (leading blanks allowed) within [lo, hi]; advances text.
bool read_number(const char*& text, long lo, long hi, long* out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE || v < lo || v > hi) return false;
  text = end;
  *out = v;
  return true;
}

void skip_blanks(const char*& text) {
  while (std::isspace(static_cast<unsigned char>(*text)))
    ++text;
}

} // namespace

TraceLabel TraceLabel_create(NodeMgr_ptr nodes, int trace, int state) {
  return NodeMgr_find_node(nodes, DOT, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(trace), Nil),
                           NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(state), Nil));
}

TraceLabel TraceLabel_create_from_string(NodeMgr_ptr nodes, const char* text) {
  long t = 0, s = 0;
  skip_blanks(text);
  // A sign would be read by strtol: the trace number has none.
  if (*text == '-' || *text == '+') return Nil;
  if (!read_number(text, 0, INT_MAX, &t)) return Nil;
  skip_blanks(text);
  if (*text++ != '.') return Nil;
  if (!read_number(text, INT_MIN + 1L, INT_MAX, &s)) return Nil;
  skip_blanks(text);
  if (*text != '\0') return Nil;
  return TraceLabel_create(nodes, static_cast<int>(t - 1), static_cast<int>(s - 1));
}

int TraceLabel_get_trace(TraceLabel self) {
  return NODE_TO_INT(car(car(self)));
}

int TraceLabel_get_state(TraceLabel self) {
  return NODE_TO_INT(car(cdr(self)));
}
