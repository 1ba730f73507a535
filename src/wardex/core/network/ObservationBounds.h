// The bounds an observation text from a client of the monitor service must
// keep before it is compiled: a compilation's time and memory grow with the
// text's size and with the depth of its nesting, and one request must not
// hold the server's one loop for seconds or pin hundreds of MB. Both
// transports check the text with one linear scan, before the monitor sees
// it.
//
//   switch (Observation_check_bounds(state, std::strlen(state))) {
//   case OBSERVATION_WITHIN: ... step the monitor ...
//   case OBSERVATION_TOO_LONG: case OBSERVATION_TOO_DEEP: ... refuse ...
//   }
#pragma once

#include <cstddef>

// The longest observation text in bytes (the JSON-RPC gateway's largest
// message).
#define OBSERVATION_MAX_BYTES 1048576
// The deepest nesting of an observation: parentheses, brackets and braces
// open, plus the prefix operators ("!", a unary "-") in force, at any
// point of the text. A flat conjunction of any length nests one level.
#define OBSERVATION_MAX_NESTING 1024

enum ObservationBound {
  OBSERVATION_WITHIN = 0,
  OBSERVATION_TOO_LONG, // more than OBSERVATION_MAX_BYTES
  OBSERVATION_TOO_DEEP, // nested deeper than OBSERVATION_MAX_NESTING
};

// Whether the text keeps both bounds; stops at the first point past one.
ObservationBound Observation_check_bounds(const char* text, std::size_t length);
