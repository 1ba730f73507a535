// Interpolants of the interval engine's refutations: given a refutation
// and the classifier of the A and B parts, a formula over the shared
// symbols that the A literals imply and that contradicts the B literals.
// Hypotheses and lemmas are labelled A or B, pivots A, B or shared; the
// partial interpolants combine by McMillan's rules, the three systems
// (McMillan, symmetric, inverse McMillan) differing only in how shared
// things are labelled. Equality substitution may be tried first; rounding
// equality conflicts go to the E-graph's interpolator.
//
//   qrx::fp::FpIntervalInterpolator itp(&tm, true, qrx::itp::Interpolator::MCMILLAN);
//   const qrx::Term_* i = itp.get_interpolant(&classifier, proof);
#pragma once

#include "qrx/fp/FpIntervalProof.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/itp/Interpolator.h"
#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/theory/Services.h"

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qrx::fp {

class FpIntervalInterpolator {
public:
  class error : public Exception {
  public:
    explicit error(const std::string& msg) : Exception(msg, true) {}
  };
  using Color = int;

  // Query printer and file numbers come from the run's services (a fresh
  // record of the interpolator's own when null).
  FpIntervalInterpolator(TermManager* tm, bool eq_inlining, itp::Interpolator::Algorithm a,
                         Services* services = nullptr);
  // The settings of "theory.fp.interpolation_mode" m.
  static bool inlining_of_mode(int m) { return m % 2 == 0; }
  static itp::Interpolator::Algorithm algorithm_of_mode(int m);

  const Term_* get_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* proof);
  const Term_* do_get_interpolant(FpIntervalProof* proof);
  const Term_* get_eq_interpolant(FpIntervalProof* proof);
  void assign_colors(FpIntervalProof* proof);
  Color color(TheoryLit l) const;
  Color color(const FpBoundLit& l) const;
  Color color(const FpIntervalProof* p) const;

  // Writes the two check files of the interpolant i of the last
  // get_interpolant call into dir, each new: "a_impl_itp_<n>.smt2" (the A
  // hypotheses and not i) and "b_and__itp_<n>.smt2" (the B hypotheses and
  // i), both unsatisfiable for a correct interpolant. Returns the paths.
  std::pair<std::string, std::string>
  debug_dump_interpolation_check(FpIntervalProof* proof, const Term_* i, const std::string& dir);

  // Writes the query of proof as the new file path: an SMT-LIB 2 script
  // asserting the A hypotheses (by the classifier of the last
  // get_interpolant call) in interpolation group 1 and the B hypotheses in
  // group 2, a hypothesis of both parts in both, then a check and the
  // request of group 1's interpolant. The script is written by the
  // services' query printer; without one the call refuses.
  void debug_dump_interpolation_query(FpIntervalProof* proof, const std::string& path);
  Services* get_services() const { return services_.get(); }

  TermManager* term_manager;
  bool eq_inlining;
  itp::Interpolator::Algorithm algorithm;
  itp::TheoryAtomClassifier* classifier = nullptr;
  hsh::HashMap<const FpIntervalProof*, const Term_*> cache;
  std::vector<FpIntervalProof*> work_stack;
  hsh::HashMap<const Term_*, Color> lit_colors;
  std::map<std::pair<const Term_*, std::uintptr_t>, Color> bound_colors;
  hsh::HashMap<const FpIntervalProof*, Color> proof_colors;
  std::vector<const Term_*> rounding_eqs;

private:
  ServicesHandle services_;
  const Term_* literal_term(const FpBoundLit& l) const;
  // AB resolved for atoms and bounds, and for proof nodes.
  Color resolve_atom(Color c) const;
  Color resolve_node(Color c) const;
  void handle_hyp(FpIntervalHyp* h);
  void handle_lemma(FpIntervalLemma* l);
  void handle_res(FpIntervalRes* r);
  // Calls f on every node of proof, each node once, resolution nodes before
  // their premises.
  template <class F> void for_each_node(FpIntervalProof* proof, F&& f);
  // The hypotheses of proof, each node once.
  std::vector<FpIntervalHyp*> hypotheses(FpIntervalProof* proof);
};

} // namespace qrx::fp
