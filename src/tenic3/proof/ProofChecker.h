// Independent validation of the inductive invariant that proved a safety
// property: each proof obligation A -> B is decided as the
// unsatisfiability of A /\ !B in fresh SAT solvers, or written as an
// SMT-LIB 2 script where every check-sat-assuming must answer unsat. An
// obligation whose B is the invariant (or the invariant in the next state,
// or at the end of the simplifier's prefix) is decided clause by clause:
// A asserted once, with the invariant's clauses as solver clauses where A
// holds it, then one query per clause under its negated literals.
//
//   tenic3::InvarProofChecker checker;
//   try {
//     checker.check(options, &model, 0, invariant);     // clauses of model literals
//   } catch (const tenic3::ProofChecker::invalid&) {
//     ...                                                // certificate refused
//   }
//   checker.dump_smt2(file, options, &model, 0, invariant);
//
// The obligations: init -> inv, inv /\ trans -> X inv, inv -> prop (or,
// for a certificate with look-ahead steps, the property along the steps
// the checker unrolls: set_lookahead). When a
// sequential simplifier prepared the model the engine ran on, the checker
// is given it: the first td steps it dropped are checked on an unrolling,
// its simplification invariant S is assumed in the other obligations and
// validated by three obligations of its own. Both operations add nodes to
// the model's AIG manager.
#pragma once

#include <exception>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tenic3/prover/Prover.h"
#include "tenic3/utils/Utils.h"

namespace tenic3 {

class Model;
class Options;
class AigManager;
class SatSolver;
class SeqSimpl;
class CnfConv;

class ProofChecker {
public:
  // A failed obligation: the certificate is refused. Every other exception
  // is an error.
  class invalid : public std::exception {};

  virtual ~ProofChecker() = default;
  virtual void check(const Options& options, Model* model, int prop_index,
                     const Prover::Clauses& invariant) = 0;
  virtual void dump_smt2(std::ostream& out, const Options& options, Model* model, int prop_index,
                         const Prover::Clauses& invariant) = 0;
  virtual Stats get_stats() const = 0;
};

// The formulas of one check or dump, over the model under check. Without a
// simplifier: the plain relations. With one, of decomposition depth d: the
// unrolling of the first d steps, each frame with its own latches and
// inputs (fresh variables, released again after the build), and S, SI
// (the simplification invariant and its inductive strengthening).
//
// A step of the prefix is checked with the constraint up to that step
// only: a path that breaks the constraint at a later step still shows the
// violations before it. The states at frame d are those reached with the
// constraint held at every frame up to d, d included: the engine's model
// starts there and assumes the constraint in its initial states.
struct ProofFormulas {
  ProofFormulas(Model* model, const SeqSimpl* simpl, unsigned long inv, unsigned long prop);
  void build();

  Model* model;
  const SeqSimpl* simpl;
  unsigned long inv;
  unsigned long prop;
  int depth;
  // The latch variables of frame `depth`, in model order.
  std::vector<unsigned long> frame_vars;
  // trans_0 /\ ... /\ trans_{d-1} /\ the constraint at frame d (trans
  // itself without a simplifier, true with one of depth 0).
  unsigned long trans_chain;
  // trans /\ (S /\ X S).
  unsigned long step_trans;
  // For each frame n = 0 .. d: trans_0 /\ ... /\ trans_{n-1} (true for
  // n = 0) and the property at frame n. Without a prefix: nothing.
  std::vector<std::pair<unsigned long, unsigned long>> prefix_steps;
  unsigned long inv_at_depth;
  unsigned long simpl_invar;
  unsigned long simpl_ind_invar;
  // SI over frame d.
  unsigned long simpl_ind_at_depth;

  // f over frame d: the latches and inputs renamed to frame d's (f itself
  // without a prefix). After build.
  unsigned long at_depth(unsigned long f);

private:
  std::unordered_map<unsigned long, unsigned long> subst_;
  // subst_ with the results of at_depth, made on its first call.
  std::unordered_map<unsigned long, unsigned long> at_depth_;
};

// Decides a -> b in the solver (one assumption); throws
// ProofChecker::invalid when a /\ !b is satisfiable. The log line is
// printed first (through the options' logger) when the verbosity is at least 1.
void decide_obligation(AigManager& m, SatSolver& solver, CnfConv& cnf, unsigned long a,
                       unsigned long b, const Options& options, const std::string& log);

// Decides the simplifier's three obligations (nothing without one): SI -> S,
// init and the first d steps -> SI at frame d, SI /\ trans -> X SI.
void check_simpl_obligations(const ProofFormulas& f, SatSolver& solver, CnfConv& cnf,
                             const Options& options);

class Smt2Writer;
// The same obligations as a script section.
void dump_simpl_obligations(const ProofFormulas& f, Smt2Writer& w);

class InvarProofChecker : public ProofChecker {
public:
  // simpl: the simplifier that prepared the engine's model, or null; not
  // owned, it must outlive the checks.
  explicit InvarProofChecker(const SeqSimpl* simpl = nullptr)
      : simpl_(simpl), proof_check_time_(0) {}

  // Returns when every obligation holds; throws invalid at the first that
  // fails. Reads -verb and -sat-solver.
  void check(const Options& options, Model* model, int prop_index,
             const Prover::Clauses& invariant) override;
  // The same obligations as a script; decides nothing.
  void dump_smt2(std::ostream& out, const Options& options, Model* model, int prop_index,
                 const Prover::Clauses& invariant) override;
  // proof_check_time: CPU seconds of every check and dump.
  Stats get_stats() const override;

  // The certificate of a parametric proof: the property holds on the runs
  // that start in the region, a formula over frozen latches (parameters)
  // of the model under check. The invariant is read as inv /\ region, and
  // init -> inv becomes init /\ region -> inv. A region over any other
  // variable refuses the certificate.
  void set_region(unsigned long region) {
    region_ = region;
    has_region_ = true;
  }
  // The certificate of a proof with a look-ahead of K steps (see
  // Prover::get_final_certificate): the invariant need not imply the
  // property; instead inv -> prop becomes K + 1 obligations over the
  // model's functions unrolled K steps: init and m steps -> the property
  // at step m (m < K), and inv and K steps with the property at steps 0 to
  // K - 1 -> the property at step K. Not with a simplifier (an error).
  void set_lookahead(int steps) { lookahead_ = steps; }

private:
  const SeqSimpl* simpl_;
  double proof_check_time_;
  int lookahead_ = 0;
  unsigned long region_ = 0;
  bool has_region_ = false;
};

// A fresh solver of the options' -sat-solver for deciding obligations.
std::unique_ptr<SatSolver> new_proof_solver(const Options& options);

// The conjunction of the clauses (true for none, false for an empty one).
unsigned long clauses_to_aig(AigManager& manager, const Prover::Clauses& clauses);
// f with every latch replaced by its next-state variable, and the extra
// substitution applied to the other variables.
unsigned long next_state(Model& model, unsigned long f,
                         const std::unordered_map<unsigned long, unsigned long>& extra);

// Writing AIG formulas as SMT-LIB 2: each variable is declared and each
// gate defined once per script, before its first use.
class Smt2Writer {
public:
  Smt2Writer(Model& model, std::ostream& out);
  // Declares every input, latch and next-state variable.
  void declare_variables();
  // Writes what the formula still needs; returns its text.
  std::string formula(unsigned long f);
  // ";; comment", the formula's gates and "(define-fun name () Bool text)".
  void define(const std::string& comment, const std::string& name, unsigned long f);
  // The obligation a -> b as a constant equal to a /\ !b and a check of it.
  void obligation(unsigned long a, unsigned long b);

private:
  Model& model_;
  std::ostream& out_;
  std::unordered_map<unsigned long, std::string> names_;
  std::vector<unsigned long> stack_;
  unsigned counter_;

  std::string text(unsigned long lit) const;
  void declare(unsigned long node, const std::string& name);
};

} // namespace tenic3
