// The array solver over the E-graph of the equality solver (lazy axiom
// instantiation with weak equivalence, and its frugal variant). It records
// the array terms of the atoms told to it and, in complete checks against
// a complete Boolean model, instantiates the array axioms that the
// E-graph's classes violate: write lemmas store(a, i, e)[i] = e, constant
// array lemmas, read-over-write lemmas along chains of writes (or, in the
// frugal mode, one premise-free instance per write and read class) and
// extensionality lemmas. It never reports a conflict: every violation is a
// clause on a first-in first-out lemma queue, which the theory manager
// empties through the facade and may later retract by the lemma's key.
//
//   qrx::arr::Solver s(&config.theory.arr, &tm, &euf.egraph());
//   s.tell_atom(atom);                  // registers the array terms
//   s.set_ready(true); s.check(false);  // after a complete Boolean model
//   while (s.has_lemmas()) s.get_lemma(lits);
#pragma once

#include "qrx/arr/ArrayTerms.h"
#include "qrx/arr/LemmaProof.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TheoryLit.h"
#include "qrx/theory/TheorySolver.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace qrx {
class Logger;
class PolarityChecker;
class TermManager;
class TerminationTest;
namespace euf {
class Solver;
}
namespace itp {
class AtomClassifier;
}

namespace arr {

class BoolValues;
class ModelBuilder;
class ModelComputer;

// A term-to-count table: inserting adds one, removing takes one and erases
// the term at zero.
using CountedSet = hsh::HashMap<const Term_*, std::uint64_t>;

class Solver {
public:
  struct PendingLemma {
    std::vector<TheoryLit> literals;
    LemmaProof* proof = nullptr; // one reference, or null
    const Term_* key = nullptr;  // the retraction key, or null
  };
  // A pair of arrays, the lower term identifier first.
  struct ExtLemma {
    const Term_* first = nullptr;
    const Term_* second = nullptr;
    ExtLemma() = default;
    ExtLemma(const Term_* a, const Term_* b);
    bool operator==(const ExtLemma& o) const { return first == o.first && second == o.second; }
  };
  struct ExtLemmaHash {
    std::uint64_t operator()(const ExtLemma& p) const;
  };
  using ExtLemmaSet = hsh::HashSet<ExtLemma, ExtLemmaHash>;
  // How a walk reached a class: from the class `from` over `write`,
  // forward when it went from the write to its base array.
  struct WriteEdge {
    const Term_* from = nullptr;
    const Term_* write = nullptr;
    bool forward = false;
  };
  struct ArrTermVisitor {
    bool result = false;
    Solver* solver;
    bool tell;
    int visit(const Term_* t, bool pre);
  };

  Solver(const Configuration::Theory::Arr* config, TermManager* tm, euf::Solver* egraph);
  ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  void set_logger(Logger* l);
  void set_termination_test(const TerminationTest* t) { termination_test = t; }
  void set_polarity_checker(const PolarityChecker* p) { polarity_checker = p; }
  void set_classifier(itp::AtomClassifier* c) { classifier = c; }
  void set_model_computer(ModelComputer* mc) { model_computer = mc; }
  ModelComputer* get_model_computer() const { return model_computer; }
  void set_bool_values(const BoolValues* v) { bool_values = v; }
  void set_only_local_lemmas(bool on) { only_local_lemmas = on; }
  bool get_only_local_lemmas() const { return only_local_lemmas; }
  void set_ready(bool on) { ready = on; }
  bool is_ready() const { return ready; }
  Logger& log(int level, const char* section);

  // Registration.
  bool tell_atom(const Term_* atom);
  bool retract_atom(const Term_* atom);
  bool do_tell_term(const Term_* t);
  bool do_remove_term(const Term_* t);
  bool add_read(const Term_* a, const Term_* r);
  bool remove_read(const Term_* a, const Term_* r);
  bool add_write(const Term_* b, const Term_* w);
  bool remove_write(const Term_* b, const Term_* w);

  // Checks and lemmas.
  bool check(bool approx);
  bool has_lemmas() const { return !lemmas.empty(); }
  TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out);
  void retract_lemma(const Term_* key);
  proof::Proof* get_last_lemma_proof();

  bool generate_write_lemmas();
  PendingLemma write_lemma(const Term_* w, const Term_* j);
  PendingLemma row_lemma(const Term_* w, const Term_* i);

  void compute_bowtie_relation();
  const Term_* bowtie_representative(const Term_* t) const;
  bool are_local_compatible(const Term_* p, const Term_* q, const Term_** out_p,
                            const Term_** out_q);
  bool generate_row_lemmas();
  bool generate_row_lemmas_frugal();
  bool generate_row_lemmas_frugal(const Term_* w, const Term_* x, hsh::HashSet<const Term_*>& seen);

  // Adds to `open` every read whose weak-equivalence walk may queue a
  // lemma; the walks of the others find no conflict.
  void find_open_reads(hsh::HashSet<const Term_*>& open);
  bool check_propagate_read(const Term_* r);
  void queue_linked_classes(const Term_* c, const Term_* ri);
  bool add_row_lemma(const Term_* c, hsh::HashMap<const Term_*, WriteEdge>& visited, const Term_* q,
                     const Term_* r);
  void debug_check_row_lemma(const std::vector<TheoryLit>&) {}

  bool generate_const_lemmas();
  PendingLemma const_lemma(const Term_* p, const Term_* q);
  bool check_propagate_const(const Term_* k);
  bool add_consteq_lemma(const Term_* c, hsh::HashMap<const Term_*, WriteEdge>& visited,
                         const Term_* k2, const Term_* k1);

  bool generate_ext_lemmas();
  bool generate_ext_lemmas(ExtLemmaSet& considered, bool force);
  bool check_ext_arg_condition(const Term_* a, const Term_* b);
  bool find_witness(const Term_* a, const Term_* b);
  // The reads of a class's arrays by the class of their index.
  using ReadsByIndex = hsh::HashMap<const Term_*, std::vector<const Term_*>>;
  // find_witness over the reads of each class, gathered once into `tables`
  // while the E-graph stays as it is.
  bool find_witness(const Term_* a, const Term_* b,
                    hsh::HashMap<const Term_*, ReadsByIndex>& tables);
  bool have_different_elem(const hsh::HashSet<const Term_*>& a_reads,
                           const hsh::HashSet<const Term_*>& b_reads, const Term_* w);
  bool occurs_in_class(const Term_* p, const Term_* q);
  bool can_ignore_ext_lemma(const Term_* a, const Term_* b);
  PendingLemma ext_lemma(ExtLemma pair);

  // Models, statistics, dump.
  bool equal_in_model(const Term_* a, const Term_* b) const;
  void build_abstract_model();
  // Records the reads and bases of the E-graph as it stands in a fresh
  // builder and numbers its classes: the announcement of the last Boolean
  // model may have replaced the builder after the last complete check.
  void build_model();
  const Term_* get_model_value(const Term_* t);
  TheoryStats get_stats() const;
  void debug_dump();

  // See ArrayTerms.h.
  const Term_* read_at(const Term_* a, const Term_* i) { return arr::read_at(term_manager, a, i); }
  const Term_* equal(const Term_* a, const Term_* b) { return arr::equal(term_manager, a, b); }

  // Read access for tests.
  const CountedSet& get_arrays() const { return arrays; }
  const CountedSet& get_writes() const { return writes; }
  const CountedSet& get_const_arrays() const { return const_arrays; }
  const hsh::HashMap<const Term_*, CountedSet>& get_reads_of() const { return reads_of; }
  const hsh::HashSet<const Term_*>& get_all_reads() const { return all_reads; }
  const hsh::HashMap<const Term_*, CountedSet>& get_writes_on() const { return writes_on; }
  const hsh::HashMap<const Term_*, hsh::HashMap<const Term_*, int>>&
  get_fun_arg_occurrences() const {
    return fun_arg_occurrences;
  }
  const std::deque<PendingLemma>& get_pending() const { return lemmas; }
  ModelBuilder* get_model_builder() const { return model_builder.get(); }

private:
  bool proofs_on() const;
  // The search of are_local_compatible for a pair that one partition
  // accepts.
  bool find_local_compatible(const Term_* p, const Term_* q, const Term_** out_p,
                             const Term_** out_q);
  bool verbose(int level) const;
  void poll() const;
  bool is_array(const Term_* t) const;
  const Type* index_type_of(const Term_* array) const;
  // The class that stands for t's value: for a Boolean term with a value
  // in the engine's assignment, the class of true or false (the E-graph
  // has no class for the value of a Boolean constant, a connective or
  // another theory's atom); otherwise t's class, null when the E-graph
  // does not know t.
  const Term_* value_class(const Term_* t) const;
  // Whether a literal of the clause is true in the engine's assignment: the
  // lemma is in force already, and queueing it again would change nothing.
  bool in_force(const std::vector<TheoryLit>& literals) const;
  // Appends the E-graph's explanation of x = y to `reasons`.
  void explain(const Term_* x, const Term_* y);
  void queue(PendingLemma&& l) { lemmas.push_back(std::move(l)); }
  void drop_last();
  static bool counted_insert(CountedSet& s, const Term_* t);
  static bool counted_remove(CountedSet& s, const Term_* t);

  const Configuration::Theory::Arr* config;
  TermManager* term_manager;
  euf::Solver* egraph;
  Logger* logger;
  bool owns_logger = true;
  const TerminationTest* termination_test = nullptr;
  ModelComputer* model_computer = nullptr;
  const BoolValues* bool_values = nullptr;
  std::unique_ptr<ModelBuilder> model_builder;
  itp::AtomClassifier* classifier = nullptr;
  bool only_local_lemmas = false;
  // While build_model walks the classes, the walks record and queue nothing.
  bool model_walk = false;
  bool ready = false;
  const PolarityChecker* polarity_checker = nullptr;
  CountedSet arrays;
  CountedSet writes;
  hsh::HashMap<const Term_*, CountedSet> reads_of;
  hsh::HashSet<const Term_*> all_reads;
  hsh::HashMap<const Term_*, CountedSet> writes_on;
  hsh::HashMap<const Term_*, hsh::HashMap<const Term_*, int>> fun_arg_occurrences;
  hsh::HashMap<const Term_*, hsh::HashMap<const Term_*, int>> class_fun_arg_occurrences;
  hsh::HashMap<const Term_*, const Term_*> bowtie;
  CountedSet const_arrays;
  ExtLemmaSet ext_lemma_pairs;
  hsh::HashSet<const Term_*> write_lemma_writes;
  hsh::HashSet<const Term_*> row_lemma_reads;
  std::deque<PendingLemma> lemmas;
  proof::Proof* last_lemma_proof = nullptr;
  std::deque<const Term_*> class_queue;
  hsh::HashMap<const Term_*, WriteEdge> visited;
  std::vector<TheoryLit> reasons;
  std::vector<const Term_*> index_equalities;
  hsh::HashSet<const Term_*> written_indices;
  std::uint64_t write_lemma_count = 0;
  std::uint64_t row_lemma_count = 0;
  std::uint64_t ext_lemma_count = 0;
  std::uint64_t const_lemma_count = 0;
};

} // namespace arr
} // namespace qrx
