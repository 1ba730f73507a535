// The array solver of lemmas on demand. It leaves equality reasoning to an
// EUF solver and decides arrays by checking a candidate model: at each
// complete check it propagates every registered read along the writes and
// the assumed array equalities, compares the reads that meet at one array
// with equal index values in the model of the other theories, and turns
// each clash into a clause on its lemma queue. Write lemmas
// store(a, j, e)[j] = e and extensionality lemmas (a = b or a[k] != b[k]
// for a fresh witness k) are made as the terms are registered.
//
//   qrx::arr::ArraySolverLOD s(&config.theory.arr, &tm, &euf);
//   s.set_model_computer(&computer);
//   s.tell_atom(atom); s.assume(lit);
//   s.check(false);
//   while (s.has_lemmas()) s.get_lemma(lits);
#pragma once

#include "qrx/arr/ArrayTerms.h"
#include "qrx/euf/Egraph.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TheoryLit.h"
#include "qrx/theory/TheorySolver.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qrx {
class EufSolverInterface;
class Logger;
class TermManager;
class TerminationTest;
namespace itp {
class AtomClassifier;
}

namespace arr {

class ModelBuilder;
class ModelComputer;

class ArraySolverLOD {
public:
  // EUF_EQ: across a class of the equality solver's E-graph, which may
  // merge arrays by congruence or by equalities of the other theories.
  enum CheckKind { DOWN = 0, UP = 1, EQ = 2, INIT = 3, EUF_EQ = 4 };
  // One step of the propagation of a read: the read (or, for the records
  // of assumed array equalities, the equality atom) reached `current`
  // coming from `previous`.
  struct ToCheck {
    const Term_* read = nullptr;
    const Term_* current = nullptr;
    const Term_* previous = nullptr;
    std::int32_t type = INIT;
    std::string to_str() const;
  };
  enum ArrVisitMode { TELL = 0, REMOVE = 1 };
  struct ArrTermVisitor {
    ArrTermVisitor(ArraySolverLOD* s, ArrVisitMode m, const Term_* r)
        : solver(s), mode(m), root(r) {}
    int visit(const Term_* t, bool preorder);
    ArraySolverLOD* solver;
    ArrVisitMode mode;
    const Term_* root;
    bool found = false;
  };

  ArraySolverLOD(Configuration::Theory::Arr* config, TermManager* tm, EufSolverInterface* euf);
  ~ArraySolverLOD();
  ArraySolverLOD(const ArraySolverLOD&) = delete;
  ArraySolverLOD& operator=(const ArraySolverLOD&) = delete;

  void set_logger(Logger* l);
  void set_termination_test(const TerminationTest* t) { termination_test = t; }
  void set_model_computer(ModelComputer* mc) { model_computer = mc; }
  void set_classifier(itp::AtomClassifier* c) { classifier = c; }
  void set_only_local_lemmas(bool on) { only_local_lemmas = on; }

  std::pair<bool, bool> tell_atom(const Term_* atom);
  void retract_atom(const Term_* atom);
  bool assume(TheoryLit lit);
  void new_decision_level();
  void cancel_until(int level);
  void push_backtrack_point();
  void pop_backtrack_point();
  void get_conflict(std::vector<TheoryLit>& out);

  bool check(bool approx);
  bool has_lemmas() const;
  TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out);
  proof::Proof* get_lemma_proof(void* key);
  void set_lemma_proof(proof::Proof* p);
  void retract_lemma(void*) {}
  TheoryStats get_stats() const;

  void build_model();
  const Term_* get_model_value(const Term_* t);
  const Term_* compute_model_value(const Term_* t, hsh::HashMap<const Term_*, const Term_*>& cache);
  bool build_internal_model();
  // Whether the last complete check had the other theories' values to
  // compare (none while another theory still has lemmas).
  bool checked_values() const { return values_checked; }

  // Read access for tests.
  const std::deque<std::vector<TheoryLit>>& get_lemma_queue() const { return lemma_queue; }
  bool owns_egraph_solver() const { return owns_euf; }

private:
  bool do_tell_array_term(const Term_* t, const Term_* root);
  void do_remove_array_term(const Term_* t, const Term_* root);
  bool check_queue();
  void assign_term_levels(const std::vector<const Term_*>& rs);
  void add_const_base_lemmas();
  void queue_clause();
  bool finish_lemma(bool lazy, std::size_t start);
  // Under interpolation, for a clash of reads that fits no partition: the
  // read-over-write instances i = j or w[i] = b[i] of its reads w[i] over
  // writes w = store(b, j, e) that fit one partition, each queued once.
  // False when there is none.
  bool queue_local_row_steps();

  void conflict_init_status(const Term_* p, const Term_* q);
  void conflict_add_reason(const ToCheck& tc, const Term_* i, const Term_* i2);
  void conflict_add_index_disequality(const Term_* j, const Term_* i, const Term_* i2);
  void conflict_add_array_equalities(const std::vector<TheoryLit>& atoms);
  void conflict_add_index_equality(const Term_* p, const Term_* q);
  void conflict_add_read_equality(const Term_* p, const Term_* q);
  bool narrow(const Term_* t);

  bool is_array(const Term_* t) const;
  bool is_array_equality(const Term_* t) const;
  bool has_infinite_index(const Term_* array) const;
  // Whether two arrays over constant arrays share an index that no write
  // of their chains covers, in every model.
  bool defaults_meet(const Term_* x, const Term_* y) const;
  // The terms of the index type in the told atoms, by identifier.
  std::vector<const Term_*> index_terms(const Type* index) const;
  const Term_* witness(const std::string& name, const Type* index);
  const Term_* read_at(const Term_* a, const Term_* i) { return arr::read_at(term_manager, a, i); }
  const Term_* equal(const Term_* a, const Term_* b) { return arr::equal(term_manager, a, b); }
  const Term_* val(const Term_* t) { return compute_model_value(t, model_values); }
  bool proofs_on() const;
  bool verbose(int level) const;
  Logger& log(int level);

  Configuration::Theory::Arr* config;
  TermManager* term_manager;
  ModelComputer* model_computer = nullptr;
  Logger* logger;
  bool owns_logger = true;
  const TerminationTest* termination_test = nullptr;
  hsh::HashMap<const Term_*, hsh::HashMap<const Term_*, ToCheck>> reached;
  hsh::HashMap<const Term_*, hsh::HashSet<const Term_*>> writes_on;
  hsh::HashMap<const Term_*, const Term_*> witness_reads;
  hsh::HashMap<const Term_*, hsh::HashSet<const Term_*>> read_roots;
  std::vector<const Term_*> reads;
  hsh::HashMap<const Term_*, const Term_*> write_roots;
  std::vector<const Term_*> pending_writes;
  hsh::HashSet<const Term_*> array_equalities;
  hsh::HashMap<const Term_*, const Term_*> model_values;
  hsh::HashSet<const Term_*> used_index_equalities;
  hsh::HashSet<const Term_*> known_atoms;
  hsh::HashMap<const Term_*, std::int64_t> const_array_uses;
  hsh::HashMap<const Term_*, const Term_*> const_base;
  hsh::HashMap<const Term_*, std::int32_t> levels;
  std::vector<std::pair<const Term_*, const Term_*>> pending_ext;
  std::vector<TheoryLit> trail;
  std::uint64_t decision_level = 0;
  std::deque<ToCheck> to_check;
  Configuration default_config;
  EufSolverInterface* euf;
  bool owns_euf = false;
  // The array equalities an owned EUF solver has been told.
  hsh::HashSet<const Term_*> euf_told;
  euf::Solver local_egraph;
  std::vector<TheoryLit> clause;
  std::vector<TheoryLit> scratch_reasons;
  std::deque<std::vector<TheoryLit>> lemma_queue;
  // The pairs of arrays over constant bases that got their witness read.
  hsh::HashSet<const Term_*> base_witnesses;
  // The reads at named indices that such pairs got.
  hsh::HashSet<const Term_*> base_reads;
  std::int32_t locality = 0;
  // Under interpolation: the first conflict of a check that no partition
  // accepts, queued when the check finds no local lemma, and whether the
  // last conflict was set aside so.
  std::vector<TheoryLit> mixed_clause;
  bool set_aside = false;
  // The two terms of the last clash, and of the one in mixed_clause.
  std::pair<const Term_*, const Term_*> conflict_terms{nullptr, nullptr};
  std::pair<const Term_*, const Term_*> mixed_terms{nullptr, nullptr};
  // The reads whose read-over-write instance queue_local_row_steps made.
  hsh::HashSet<const Term_*> row_step_reads;
  hsh::HashSet<std::int32_t> lemma_groups;
  std::uint64_t next_lemma_id = 1;
  std::unique_ptr<ModelBuilder> model_builder;
  itp::AtomClassifier* classifier = nullptr;
  bool only_local_lemmas = false;
  bool values_checked = false;
  proof::Proof* lemma_proof = nullptr;
  std::uint64_t write_lemma_count = 0;
  std::uint64_t ext_lemma_count = 0;
  std::uint64_t refinement_lemma_count = 0;
  std::uint64_t euf_conflict_count = 0;
};

std::ostream& operator<<(std::ostream& out, const ArraySolverLOD::ToCheck& tc);

} // namespace arr
} // namespace qrx
