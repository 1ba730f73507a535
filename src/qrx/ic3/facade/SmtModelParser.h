// The VMT-LIB reader: an SMT-LIB 2 script whose annotated terms (the "!"
// construct) mark the parts of a transition system of the SMT IC3 engine.
//
//   qrx::ic3::SmtModelParser p(&logger, &engine_tm, &options);
//   p.parse(in);                 // errors are qrx::Exception
//   use(p.init, p.trans, p.statevars, p.properties);
//
// Attributes read: :init, :trans, :next, :invar-property, :live-property,
// :param, :predicate, :kzeno-time-var, :kzeno-bound; any other is skipped
// with a warning at level 2. The assertions of the script play no part.
// The properties come sorted by their annotated position (the model then
// numbers them 0, 1, ...), the state variables by term id. A script of
// logic "HORN" is a set of Horn clauses, read through the Horn-clause
// front end. Every term of the result belongs to the engine's manager.
#pragma once

#include "qrx/ic3/model/TransitionSystem.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/terms/TermManager.h"

#include <cstdint>
#include <istream>
#include <string>
#include <utility>
#include <vector>

namespace qrx {
class SmtLib2Parser;
}

namespace qrx::ic3 {

class SmtModelParser {
public:
  // None of the three is owned.
  SmtModelParser(Logger* logger, TermManager* manager, OptionsManager* options);

  // Fills the result from the stream; throws on error.
  void parse(std::istream& in);
  // True when the value is empty or "true"; otherwise warns that the pair
  // is ignored.
  bool check_true_val(const std::string& attribute, const std::string& value);
  // The logger with a level-2 message begun by "WARNING: ".
  Logger& warn();

  Logger* logger;
  TermManager* manager;
  OptionsManager* options;
  const Term_* init;
  const Term_* trans;
  std::vector<std::pair<const Term_*, const Term_*>> statevars;
  std::vector<Property> properties;
  std::vector<const Term_*> params;
  std::vector<const Term_*> predicates;
  const Term_* time_var = nullptr;
  std::vector<std::pair<const Term_*, std::int32_t>> kzeno_bounds;

private:
  void read_annotations(const SmtLib2Parser& parser, TermManager& source);
  void read_horn(const std::string& text);
};

} // namespace qrx::ic3
