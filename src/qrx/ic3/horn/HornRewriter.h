// The rewriting of constrained Horn clauses toward one relation with one
// initial, one transition and one query clause. Each pass maps a clause
// vector to a new one; operator() runs them in a fixed sequence:
//
//   qrx::ic3::HornRewriter rw(&logger, &tm, {true, true, true, 2, true}, params);
//   rw(clauses);                  // the rewritten clauses are in rw.result
//
// The sequence: cone of influence of the queries; at optimisation level 1
// or more inlining of local variables, removal of tautologies, the cone
// again; at level 2 or more elimination of non-recursive relations (twice);
// splitting of bodies into binary steps; reduction to the single relation
// ".{rel}" with location bits, then merging of clauses of equal shape; the
// final removal of tautologies. The resolution lives in
// HornResolution.cpp, the reduction in HornSingle.cpp, the merging in
// HornCollapse.cpp. Errors of the term manager and of the solver pass
// through; result is then not to be used.
#pragma once

#include "qrx/ic3/horn/HornClause.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/Logger.h"

#include <cstddef>
#include <string>
#include <vector>

namespace qrx::ic3 {

// Fresh variables ".{prefix}{n}" from counter upward.
class FreshVarFactory {
public:
  FreshVarFactory(TermManager* tm, const std::string& prefix) : tm_(tm), prefix_(prefix) {}
  const Term_* make_var(const Type* t);

  int counter = 1; // number of the next variable

private:
  TermManager* tm_;
  std::string prefix_;
  hsh::HashMap<const Type*, std::vector<const Term_*>> made_; // the variables made, by type
};

class HornRewriter {
public:
  using Clauses = std::vector<HornClause>;
  using TermSet = hsh::HashSet<const Term_*>;
  using TermMap = hsh::HashMap<const Term_*, const Term_*>;
  using SymbolSet = hsh::HashSet<const Symbol*>;

  struct Options {
    bool use_binary = false;
    bool use_collapse = false;
    bool use_single = false;
    int optimization_level = 0;
    bool use_coi = false;
  };

  HornRewriter(Logger* logger, TermManager* tm, Options opts, const TermMap& renaming);

  bool operator()(const Clauses& clauses);

  bool remove_not_in_coi(const Clauses& in, Clauses& out);
  bool inline_locals(const Clauses& in, Clauses& out);
  bool remove_tautologies(const Clauses& in, Clauses& out);
  bool elim_nonrec(const Clauses& in, Clauses& out);
  bool make_binary(const Clauses& in, Clauses& out);
  bool make_single(const Clauses& in, Clauses& out);
  bool collapse(const Clauses& in, Clauses& out);
  bool rename_arguments(const Clauses& in, Clauses& out);

  bool do_inline_locals(const HornClause& in, HornClause& out);
  std::vector<const Term_*> collect_vars(const Term_* t);
  void collect_clause_vars(TermManager* tm, const HornClause& c, TermSet& set, bool locals_only);
  std::size_t get_num_vars(const HornClause& c);
  std::size_t get_max_vars(const Clauses& clauses);
  std::string debug_dump(const Term_* t);

  // The relations in dependency order (bodies before heads, cycles apart);
  // recursive, when given, receives a relation of each cycle.
  void get_topo_order(const Clauses& clauses, std::vector<const Symbol*>& order,
                      SymbolSet* recursive);
  bool do_resolve(const HornClause& c, const Clauses& defs, HornClause& out, int& counter);
  bool do_resolve(const HornClause& c, const HornClause& def, HornClause& out, int& counter);

  const Symbol* get_binary_symbol(const std::vector<const Term_*>& apps);
  const Term_* make_loc_val(const std::vector<const Term_*>& locs, unsigned long index);

  void do_merge(const HornClause& src, HornClause& dst, TermSet& locals);
  void unify(const HornClause& dst, const HornClause& src, TermSet& locals, TermMap& map);
  void collect_conjuncts(const Term_* t, TermSet& out);

  Clauses result; // the outcome of the last operator()

private:
  Logger* logger_;
  TermManager* tm_;
  Options opts_;
  TermMap renaming_;
  TermSet scratch1_, scratch2_, scratch3_; // conjuncts of a merge; visited terms / head arguments
  std::vector<const Term_*> stack_;        // work list of collect_conjuncts
  int resolve_counter_ = 0;                // number of the next ".z{n}" over every resolution
  int merge_counter_ = 1;                  // number of the next ".w{n}" over every merge
};

} // namespace qrx::ic3
