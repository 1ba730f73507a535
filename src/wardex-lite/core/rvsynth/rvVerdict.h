// The verdict of a monitor, of either kind, as the engines give it and every
// front end hands it on: the shell prints its word, the service answers it
// (a JSON-RPC word, a CORBA Monitor::Verdict), the code generators and the C
// interface write its number (0 unknown, 1 true, 2 false, 3 error, the
// generated code's RV_value).
//
//   RV_Verdict v = RV_verdict_of(holding_alive, failing_alive);
//   std::printf("%s\n", RV_verdict_word(v)); // "unknown", "true", "false" or "error"
#pragma once

enum class RV_Verdict {
  Unknown = 0, // neither side is empty
  True = 1,    // the failing side is empty
  False = 2,   // the holding side is empty
  Error = 3,   // both sides are empty: the observations left the model
};

// The verdict of the two sides of a monitor: whether the runs on which the
// property holds, and those on which it fails, may still agree with the
// observations.
constexpr RV_Verdict RV_verdict_of(bool holding_alive, bool failing_alive) {
  return holding_alive && failing_alive ? RV_Verdict::Unknown
         : holding_alive                ? RV_Verdict::True
         : failing_alive                ? RV_Verdict::False
                                        : RV_Verdict::Error;
}

// The printed word of a verdict.
const char* RV_verdict_word(RV_Verdict verdict);
