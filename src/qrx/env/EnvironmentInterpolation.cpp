// The solver environment's interpolation groups and interpolants, and the
// simplification of a formula outside the assertion pipeline.
#include "qrx/dpll/DpllSolver.h"
#include "qrx/dpll/Proof.h"
#include "qrx/env/ApiTracer.h"
#include "qrx/env/Environment.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/itp/IeLocalProofBuilder.h"
#include "qrx/itp/Interpolator.h"
#include "qrx/preprocessing/ToplevelPropagator.h"
#include "qrx/simplification/TermAigSimplifier.h"
#include "qrx/simplification/TermNormalizer.h"
#include "qrx/tmanager/TheoryManager.h"

#include <algorithm>

namespace qrx {

int Environment::new_interpolation_group() {
  if (api_tracer_ != nullptr) api_tracer_->trace_new_interpolation_group();
  if (!config_.interpolation) throw error("Interpolation not enabled in this environment");
  const int g = atom_classifier_->new_group_index();
  itp_groups_ = std::max(itp_groups_, g + 1);
  return g;
}

void Environment::set_interpolation_group(int g) {
  if (api_tracer_ != nullptr) api_tracer_->trace_set_interpolation_group(g);
  if (!config_.interpolation) throw error("Interpolation not enabled in this environment");
  if (g < 0 || g >= itp_groups_) throw error("Invalid interpolation group");
  itp_group_ = g;
  atom_classifier_->current_group = g;
}

const Term_* Environment::get_interpolant(const std::vector<int>& a_groups) {
  if (api_tracer_ != nullptr) api_tracer_->trace_get_interpolant(a_groups);
  if (!config_.interpolation) throw error("Interpolation not enabled in this environment");
  if (last_result_ != 0) throw error("the environment status is not UNSAT");
  if (unsat_group_ != -1) {
    // A formula reduced to false in preprocessing: it alone is the
    // refutation, and its side decides the interpolant.
    const bool in_a = std::find(a_groups.begin(), a_groups.end(), unsat_group_) != a_groups.end();
    return in_a ? tm_->get_false_term() : tm_->get_true_term();
  }
  if (interpolation_proof_ == nullptr) {
    proof::Proof* refutation = dpll_->get_unsat_proof();
    if (refutation == nullptr) throw error("no unsat proof for computing the interpolant");
    if (auto* chain = dynamic_cast<dpll::proof::BooleanResolutionChain*>(refutation)) {
      itp::IeLocalProofBuilder builder(atom_classifier_);
      interpolation_proof_ = builder.make_ie_local(chain);
      if (interpolation_proof_ == nullptr)
        throw error("no unsat proof for computing the interpolant");
    } else {
      // A refutation without resolutions (the empty clause itself) has no
      // interface equality to localise.
      ++refutation->refcount;
      interpolation_proof_ = refutation;
    }
  }
  itp::Interpolator::Algorithm algorithm = itp::Interpolator::MCMILLAN;
  if (config_.dpll.interpolation_mode == 1) algorithm = itp::Interpolator::SYMMETRIC;
  // The inverse system is McMillan's with A and B swapped, negated: an
  // interpolant I of (B, A) has B => I and I & A unsatisfiable over the
  // shared symbols, so not I interpolates (A, B). Colouring the proof
  // itself the inverse way would need every theory's lemma interpolants to
  // take the shared atoms for A as well.
  const bool inverse = config_.dpll.interpolation_mode == 2;
  std::vector<int> groups;
  if (inverse) {
    for (int g = 0; g < static_cast<int>(atom_classifier_->num_groups()); ++g)
      if (std::find(a_groups.begin(), a_groups.end(), g) == a_groups.end()) groups.push_back(g);
  }
  atom_classifier_->set_A_groups(inverse ? groups : a_groups);
  if (lemma_itp_cache_ == nullptr) lemma_itp_cache_ = new itp::LemmaItpCache();
  itp::Interpolator interpolator(dpll_, theory_manager_, atom_classifier_, lemma_itp_cache_);
  const Term_* itp = interpolator.get_interpolant(interpolation_proof_, algorithm);
  // A refutation whose root gets no partial interpolant yields none.
  if (itp == nullptr) throw error("no interpolant could be computed from the unsat proof");
  if (inverse) itp = tm_->make_not(itp);
  TermAigSimplifier simplifier(*tm_);
  return simplifier(itp);
}

const Term_* Environment::simplify(const Term_* f, const std::vector<const Term_*>& protected_terms,
                                   bool toplevel) {
  if (normalizer_ != nullptr) f = (*normalizer_)(f);
  if (!toplevel) return f;
  if (TermManager::type_of(f) != tm_->get_bool_type() || f->get_arity() == 0) return f;
  ToplevelPropagator propagator(*tm_, nullptr, false, true, true);
  for (const Term_* t : protected_terms)
    propagator.set_protected(t);
  return propagator(f, -1);
}

} // namespace qrx
