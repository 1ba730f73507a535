// Constrained Horn clauses to the transition system of the SMT IC3 engine.
// The clauses are rewritten to one relation with at most one initial, one
// transition and one query clause; its arguments become the state
// variables, the query's negation the one invariant property.
//
//   qrx::ic3::ModelManager model(&engine_tm);
//   qrx::ic3::HornManager hm(&logger, &model, &options);
//   hm.init(&parser_tm, parser.get_clauses(), parser.get_param_map());
//
// Failures are qrx::Exception ("non-unary clause found", "multiple
// relations found", "multiple init/trans/bad not collapsed", and those of
// the reader and the rewriter); nothing is loaded into the model manager
// before the system is complete, so a failure leaves it as it was.
#pragma once

#include "qrx/ic3/horn/HornClause.h"
#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/Logger.h"

#include <istream>
#include <string>
#include <vector>

namespace qrx::ic3 {

class HornManager {
public:
  using TermMap = hsh::HashMap<const Term_*, const Term_*>;

  // None of the three is owned.
  HornManager(Logger* logger, ModelManager* model, OptionsManager* options)
      : logger_(logger), model_(model), options_(options) {}

  // Reads a Horn-clause script with a private term manager, then init.
  void parse(std::istream& in);
  // Rewrites the clauses (terms of tm) and loads the resulting system.
  void init(TermManager* tm, const std::vector<HornClause>& clauses, const TermMap& params);

  void add_extra_state_vars(TermManager* tm, TermMap& statevars, const Term_* init,
                            const Term_* trans, const Term_* bad, bool init_vars);
  void add_extra_init_vars(TermManager* tm, TermMap& statevars, const Term_* init,
                           const Term_* trans, const Term_* bad) {
    add_extra_state_vars(tm, statevars, init, trans, bad, true);
  }
  void add_extra_prop_vars(TermManager* tm, TermMap& statevars, const Term_* init,
                           const Term_* trans, const Term_* bad) {
    add_extra_state_vars(tm, statevars, init, trans, bad, false);
  }
  // Encodes the operators no engine decides into side constraints.
  void encode_constraints(TermManager* tm, const Term_*& init, const Term_*& trans,
                          const Term_*& prop);

private:
  Logger* logger_;
  ModelManager* model_;
  OptionsManager* options_;
};

// Reads a HORN script into model (a manager over the engine's term
// manager). False, with the message in error, when it fails; the model is
// then as it was.
bool load_horn_script(Logger* logger, OptionsManager* options, std::istream& in,
                      ModelManager* model, std::string& error);

} // namespace qrx::ic3
