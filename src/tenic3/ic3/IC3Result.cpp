// What a decided run hands out: the counterexample trace and the inductive
// invariant of a proof.
#include "tenic3/ic3/IC3.h"

#include <iostream>

namespace tenic3 {

int IC3::get_counterexample_trace(Trace* out) {
  if (trace.empty()) return -2;
  if (out != &trace) *out = trace;
  return trace_loop;
}

bool IC3::get_final_invariant(Clauses* out) {
  if (!trace.empty() || invariant_frame < 0) return false;
  Clauses clauses;
  for (int f = invariant_frame; f <= depth; ++f)
    for (const FrameCube& fc : frames[f]) {
      if (!fc.active) continue;
      std::vector<unsigned long> clause;
      for (unsigned long l : fc.lits)
        clause.push_back(AigManager::aig_not(l));
      clauses.push_back(clause);
    }
  if (unroll_depth() == 0 || excludes_property_failure(clauses)) {
    out->insert(out->end(), clauses.begin(), clauses.end());
    return true;
  }
  // With a look-ahead the frames need only exclude the states from which
  // the property fails within K steps: a run without look-ahead that starts
  // from them makes them inductive for the property itself.
  if (verbosity != 0) std::cout << "completing final invariant with sub-IC3 call..." << std::endl;
  Options sub_options = options;
  sub_options.verbosity = 0;
  sub_options.ic3_unroll = 0;
  IC3 sub(sub_options, model, prop);
  sub.set_initial_clauses(clauses);
  sub.prove();
  out->clear();
  return sub.get_final_invariant(out);
}

bool IC3::excludes_property_failure(const Clauses& clauses) {
  IC3Solver check;
  IC3Solver::reset(check, model->aig_mgr, factory, options, false);
  std::vector<SatLit> lits;
  for (const auto& clause : clauses) {
    lits.clear();
    for (unsigned long l : clause)
      lits.push_back(check.conv->clausify(l));
    check.solver->add_clause(lits);
  }
  const unsigned long c = model->constraint();
  if (c != model->aig_mgr->aig_true()) check.solver->add_clause({check.conv->clausify(c)});
  check.solver->add_clause({-check.conv->clausify(prop_aig())});
  return !check.solver->solve({});
}

} // namespace tenic3
