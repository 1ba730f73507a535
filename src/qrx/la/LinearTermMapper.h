// Between solver terms and the arithmetic layer: every arithmetic term that
// is not a sum, a product with a numeral or a numeral becomes a numbered LA
// variable; every arithmetic atom, taken positively or negatively, gets a
// constraint id and a normal form Σ c·x op k (LinearTerm); interface
// equalities get constraint ids; ids map to theory literals and back.
//
//   qrx::la::LinearTermMapper m(&tm);
//   qrx::la::LinearTerm lt;
//   int id = m.map_term(atom, false, &lt, true);   // x + 3 <= y: 1*x1 + -1*x2 <= -3
//
// Constraint ids and variables are handed out from 1 by two counters that
// behave like stacks: they are freed in the reverse order of creation.
#pragma once

#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/QNumber.h"
#include "qrx/la/RetractionOrder.h"
#include "qrx/la/Equation.h"
#include "qrx/terms/TheoryLit.h"

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace qrx {
class Logger;
class Term_;
class TermManager;
class TheoryEq;
} // namespace qrx

namespace qrx::la {

struct LinearTerm {
  enum op : int { NONE = -1, LT = 0, LE = 1, EQ = 2, NE = 3, GE = 4, GT = 5 };

  const Term_* source_term = nullptr;
  bool negative = false;
  int relation = NONE;
  Equation linear_sum;
  QNumber rhs_value;

  bool is_true() const;
  bool is_false() const;
  bool is_dl() const;
  static int invert_op(int o);
  static int flip_op(int o);
  std::string to_str() const;
};

std::ostream& operator<<(std::ostream& out, const LinearTerm& t);

class LinearTermMapper {
public:
  class error : public Exception {
  public:
    explicit error(const std::string& msg) : Exception(msg, true) {}
  };

  explicit LinearTermMapper(TermManager* tm);
  ~LinearTermMapper();
  LinearTermMapper(const LinearTermMapper&) = delete;
  LinearTermMapper& operator=(const LinearTermMapper&) = delete;

  void set_logger(Logger* l);
  TermManager* get_term_manager() const { return term_mgr; }
  Logger& log(int level);
  // True when a message of the level would be printed.
  bool logs(int level) const;

  int get_op(const Term_* t) const;
  LinearTerm make_linear(const Term_* t, bool negative);
  // make_linear(t, false) without lasting new variables; false when it had
  // to create some (out then names variables that no longer exist).
  bool get_linear(const Term_* t, LinearTerm& out);
  int map_term(const Term_* atom, bool negative, LinearTerm* out, bool record);
  int do_map_term(const Term_* atom, bool negative, LinearTerm* out);
  void map_constr_to_lit(int id, TheoryLit lit);
  int map_teq(const TheoryEq* teq, LinearTerm* out);
  void unmap_term(const Term_* atom);
  void unmap_teq(const TheoryEq* teq);
  // Hands the newest constraint id back.
  void free_constraint(int id) {
    if (id != next_constraint_id - 1)
      retraction_out_of_order("LinearTermMapper::free_constraint", id);
    --next_constraint_id;
  }
  // A constraint id with no atom (derived and internal constraints).
  int new_constraint() { return next_constraint_id++; }
  int variable(const Term_* t, bool lookup_only);
  const Term_* term(int var) const;
  bool is_mapped(const Term_* atom) const {
    return atom_constraints.find(atom) != atom_constraints.end();
  }
  LinearTerm linear_term(int id);
  TheoryLit constraint_to_lit(int id) const;
  int lit_to_constraint(TheoryLit lit) const;
  void pin_var(int var);
  void unpin_var(int var);
  bool is_pinned(int var) const;
  void free_vars_upto(int v);
  // How many times variables were freed: a variable number stands for the
  // same term as long as this count stays.
  std::uint64_t get_var_frees() const { return var_frees; }

  // Hands out the next variable number (slack variables, fresh variables).
  int new_var() { return next_var_id++; }
  int get_next_var_id() const { return next_var_id; }
  int get_next_constraint_id() const { return next_constraint_id; }
  const std::vector<int>& get_product_vars() const { return product_vars; }

private:
  struct PairHash {
    std::uint64_t operator()(const std::pair<const Term_*, const Term_*>& p) const;
  };
  bool is_int_term(const Term_* t) const;

  TermManager* term_mgr;
  Logger* log_sink;
  bool owns_log_sink = true;
  int next_constraint_id = 1;
  int next_var_id = 1;
  std::uint64_t var_frees = 0;
  hsh::HashMap<const Term_*, int> term_vars;
  hsh::HashMap<int, const Term_*> var_terms;
  hsh::HashMap<const Term_*, std::pair<int, int>> atom_constraints;
  hsh::HashMap<std::pair<const Term_*, const Term_*>, int, PairHash> teq_constraints;
  std::vector<TheoryLit> constraint_lits;
  hsh::HashMap<TheoryLit, int> lit_constraints;
  std::vector<int> product_vars;
  std::vector<int> pinned_vars;
};

} // namespace qrx::la
