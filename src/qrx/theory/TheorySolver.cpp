// Defaults of the abstract theory solver.
#include "qrx/theory/TheorySolver.h"
#include "qrx/theory/SummedLemma.h"

#include "qrx/infrastructure/Logger.h"
#include "qrx/terms/TermBank.h"

namespace qrx {

// Gives a solver what it has when it overrides nothing: a logger and answers for the optional
// operations. The constructor makes a private logger, so logging works before set_logger is
// called. The optional operations here throw error, except summed_lemma, whose null is an ordinary
// answer. The overrides go together: a solver whose assume or check can return false needs its own
// get_conflict, and one whose has_lemmas can return true needs its own get_lemma.
TheorySolver::TheorySolver(TermManager* tm, Services* services)
    : term_manager(tm), logger(new Logger()), owns_logger(true), services_(services) {}

TheorySolver::~TheorySolver() {
  if (owns_logger) delete logger;
}

Logger& TheorySolver::log(int level, const char* channel) {
  return (*logger)(channel) << loglevel(level) << channel << " - ";
}

bool TheorySolver::logs(int level, const char* channel) const {
  return logger->enabled(level, channel);
}

// Replaces the logger and ends ownership: the private one is deleted, while l stays the caller's
// and must outlive its use here. A second call deletes nothing, because owns_logger is false by
// then. A Logger reference taken from log before the first call dangles afterwards.
void TheorySolver::set_logger(Logger* l) {
  if (owns_logger) delete logger;
  logger = l;
  owns_logger = false;
}

void TheorySolver::retract_atom(const Term_* atom) {
  throw error("can't retract atom: " + atom->to_shallow_str());
}

void TheorySolver::get_conflict(std::vector<TheoryLit>&) {
  throw error("can't be in conflict");
}

proof::Proof* TheorySolver::get_conflict_proof() {
  throw error("can't produce proofs");
}

bool TheorySolver::get_explanation(TheoryLit, bool, std::vector<TheoryLit>&) {
  throw error("can't explain");
}

proof::Proof* TheorySolver::get_implied_proof(TheoryLit) {
  throw error("can't produce proofs");
}

TheoryLemmaInfo TheorySolver::get_lemma(std::vector<TheoryLit>&) {
  throw error("can't generate lemmas");
}

proof::Proof* TheorySolver::get_lemma_proof(void*) {
  throw error("can't produce proofs");
}

void TheorySolver::retract_lemma(void*) {
  throw error("can't retract lemmas");
}

void TheorySolver::build_abstract_model() {
  throw error("can't build abstract model");
}

bool TheorySolver::equal_in_model(const Term_* a, const Term_* b) {
  throw error("can't check equality of " + a->to_shallow_str() + " and " + b->to_shallow_str());
}

bool TheorySolver::is_alien(const Term_*) {
  throw error("can't detect alien terms");
}

const Term_* TheorySolver::get_theory_interpolant(itp::TheoryAtomClassifier*, proof::Proof*) {
  throw error(std::string(get_name()) + ": interpolation not supported");
}

// Null means that the proof has no such sum, so a caller can ask without first knowing whether the
// solver supports it.
std::unique_ptr<SummedLemma> TheorySolver::summed_lemma(proof::Proof*) {
  return nullptr;
}

std::pair<proof::Proof*, proof::Proof*>
TheorySolver::split_mixed_proof(itp::TheoryAtomClassifier*, proof::Proof*, itp::EqItpMap&) {
  throw error(std::string(get_name()) + ": proof splitting not supported");
}

} // namespace qrx
