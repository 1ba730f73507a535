// The flat hierarchy: the record of a flattened model. It holds the sections
// of the module "main" after instantiation (INIT, INVAR, TRANS, URGENT, the
// input constraint, the assignments of each process, JUSTICE and
// COMPASSION), the specifications by kind, the declarations of the language
// extensions, the set of model variables and three tables: the assignment
// and constraints of each variable, the constant constraints of each section
// kind, and the property names in use. Expressions are shared hash-consed
// nodes and never freed by the record.
//
//   FlatHierarchy_ptr fh = FlatHierarchy_create(st);
//   FlatHierarchy_add_trans(fh, ExprMgr_iff(em, m, i));   // TRANS &= (m <-> i)
//   FlatHierarchy_add_var(fh, m);
//   FlatHierarchy_insert_assign(fh, next_m, value);       // next(m) := value
//   node_ptr c = FlatHierarchy_lookup_constraints(fh, next_m); // computed lazily
//   FlatHierarchy_mergeinto(main_fh, fh);
//   FlatHierarchy_destroy(fh);
#pragma once

#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/node.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/assoc.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;

// One word of a known row that has a bit set: bits 64 * word to
// 64 * word + 63 of the row.
struct KnownRowWord {
  std::uint64_t bits;
  std::uint32_t word;
};

// Constraints of the sections whose variables the maker of the record
// knew when it built them, as the dependency walker would find them
// (VFT_CNIF, no time): each constraint's variables are a row of bits over
// a table of variables, kept as its words that have a bit set (over a
// circuit a cone reads a few of the inputs and latches: most words of a
// row written out whole are zero).
struct FlatHierarchyKnownDependencies {
  std::vector<node_ptr> vars; // bit b -> variable
  std::size_t words = 0;      // 64-bit words of a row written out whole
  // The rows, one after another, each as its words with a bit set in
  // ascending order: row r is entries[starts[r]] to entries[starts[r + 1]].
  std::vector<KnownRowWord> entries;
  std::vector<std::uint32_t> starts{0};
  std::unordered_map<node_ptr, std::uint32_t> row_of; // constraint -> its row
  // An assignment's target (init(v) or next(v), shared nodes) -> the value
  // it was made with and the row of the equation target := value, for the
  // equations the machines make of the assignments (fresh nodes each time).
  std::unordered_map<node_ptr, std::pair<node_ptr, std::uint32_t>> row_of_assign;
  // The targets of row_of_assign whose value itself reads the target's
  // variable (its row holds that bit for the value, not only the target).
  std::unordered_set<node_ptr> value_reads_target;
  // Defines the maker knew (those properties name) -> the body it made
  // them with and the row of the variables that body reads; neither the
  // bodies nor the defines they use hold a next.
  std::unordered_map<node_ptr, std::pair<node_ptr, std::uint32_t>> row_of_define;

  // Appends the row written out whole (`words` words); its number.
  std::uint32_t add_row(const std::uint64_t* dense) {
    for (std::size_t w = 0; w < words; ++w)
      if (dense[w] != 0) entries.push_back({dense[w], static_cast<std::uint32_t>(w)});
    starts.push_back(static_cast<std::uint32_t>(entries.size()));
    return static_cast<std::uint32_t>(starts.size() - 2);
  }
  const KnownRowWord* row(std::uint32_t r) const { return entries.data() + starts[r]; }
  std::uint32_t row_size(std::uint32_t r) const { return starts[r + 1] - starts[r]; }
  // dense |= row r, written out whole.
  void or_into(std::uint32_t r, std::uint64_t* dense) const {
    for (const KnownRowWord *e = row(r), *end = e + row_size(r); e != end; ++e)
      dense[e->word] |= e->bits;
  }
  // Calls f on the bit number of each bit of the n words at row, in
  // ascending order.
  template <class F> static void for_each_bit(const KnownRowWord* row, std::uint32_t n, F&& f) {
    for (std::uint32_t k = 0; k < n; ++k)
      for (std::uint64_t bits = row[k].bits; bits != 0; bits &= bits - 1)
        f(64 * std::size_t(row[k].word) + std::size_t(__builtin_ctzll(bits)));
  }
};

// One constraint of the record, filed once: its expression, its kind (INIT,
// INVAR, TRANS or URGENT) and the variables it reads (as the dependency
// walker finds them), listed or as a row of bits over the maker's table. A
// constraint added under a name (init(v), v or next(v)) reads that name's
// variable only and keeps the name.
struct FlatConstraint {
  node_ptr expr = nullptr;
  // Without known: nvars listed variables, held by the table; with known:
  // a row of known's, as its row_words words with a bit set. Either way
  // `count`.
  const void* data = nullptr;
  const FlatHierarchyKnownDependencies* known = nullptr;
  node_ptr name = nullptr; // the name it was added under, or null
  std::int32_t kind = 0;
  std::uint32_t count = 0;

  const node_ptr* vars() const { return static_cast<const node_ptr*>(data); }
  std::uint32_t nvars() const { return known == nullptr ? count : 0; }
  const KnownRowWord* row() const { return static_cast<const KnownRowWord*>(data); }
  std::uint32_t row_words() const { return known != nullptr ? count : 0; }

  template <class F> void for_each_var(F&& f) const {
    if (known == nullptr) {
      for (std::uint32_t k = 0; k < count; ++k)
        f(vars()[k]);
      return;
    }
    FlatHierarchyKnownDependencies::for_each_bit(row(), count,
                                                 [&](std::size_t b) { f(known->vars[b]); });
  }
};

// Runs of variables that never move once stored, carved from blocks (one
// allocation for many constraints' variables instead of one each).
class FlatVarRuns {
public:
  const node_ptr* store(const node_ptr* first, std::size_t n);

private:
  static constexpr std::size_t kBlock = 4096;
  std::vector<std::unique_ptr<node_ptr[]>> blocks_;
  std::size_t used_ = kBlock; // slots taken in the last block of kBlock
};

// The filed constraints of a record, shared by its copies until one of them
// changes its own. Each constraint is kept once, however many variables it
// reads, so the table grows with the constraints and their variables, not
// with their product.
struct FlatConstraintTable {
  std::vector<FlatConstraint> items; // in filing order
  // The variables found by the walker or named on an addition; the known
  // ones stay in the maker's table, which this one holds.
  FlatVarRuns walked;
  std::vector<std::shared_ptr<const FlatHierarchyKnownDependencies>> known;
  bool has_urgent = false;
  // name (v, init(v) or next(v)) -> the items that constrain it, in filing
  // order; built when a caller asks for the constraints of a name.
  std::unordered_map<node_ptr, std::vector<std::uint32_t>> by_name;
  bool by_name_built = false;
  // Tables whose variables some items still point at (the one this was
  // copied from, those of merged records).
  std::vector<std::shared_ptr<const FlatConstraintTable>> held;
};

struct FlatVarAssigns;

struct FlatHierarchy {
  SymbTable_ptr st = nullptr;          // not owned; replaceable
  bool vars_constraints_built = false; // tables 23-24 reflect the current sections
  NodeMgr_ptr nodes = nullptr;         // the environment's node manager; not owned
  node_ptr init_expr = nullptr;        // INIT section, an AND tree
  node_ptr invar_expr = nullptr;       // INVAR section, an AND tree
  node_ptr trans_expr = nullptr;       // TRANS section, an AND tree
  node_ptr input_expr = nullptr;       // constraint over the inputs
  node_ptr assign_expr = nullptr;      // list of (process name . AND tree of EQDEF)
  node_ptr urgent_expr = nullptr;      // URGENT section, an OR tree
  node_ptr justice_expr = nullptr;     // list of JUSTICE expressions
  node_ptr compassion_expr = nullptr;  // list of (p . q)
  node_ptr spec_expr = nullptr;        // list of SPEC(expr, name)
  node_ptr ltlspec_expr = nullptr;
  node_ptr invarspec_expr = nullptr;
  node_ptr pslspec_expr = nullptr;
  node_ptr compute_expr = nullptr;
  node_ptr pred_list = nullptr;
  node_ptr mirror_list = nullptr;
  node_ptr property_patterns = nullptr;
  node_ptr psynth_problems = nullptr;
  node_ptr kltl_problems = nullptr;
  Set_t var_set = nullptr;                  // the model variables; owned
  hash_ptr var_expr_associations = nullptr; // name -> (assign . Nil); owned
  // Each variable's entries of var_expr_associations, noted as they are made
  // (null once the table changes otherwise: see FlatHierarchy_lookup_var_assigns).
  std::shared_ptr<FlatVarAssigns> var_assigns;
  hash_ptr constants_associations = nullptr; // section kind -> constant constraints; owned
  hash_ptr property_names = nullptr;         // property name -> 1; owned
  // Shared by copies; consulted before the dependency walker.
  std::shared_ptr<const FlatHierarchyKnownDependencies> known_dependencies;
  // The filed constraints (null until first computed or added); shared by
  // copies, copied before a change when shared.
  std::shared_ptr<FlatConstraintTable> constraints;
  // INIT, INVAR, TRANS, INPUT, JUSTICE, COMPASSION and the assignments are
  // Boolean connectives over Boolean variables, constants and defines of
  // the same kind, as their maker declared; any change of these sections
  // clears it.
  bool propositional = false;
};
typedef FlatHierarchy* FlatHierarchy_ptr;

#define FLAT_HIERARCHY(x) (static_cast<FlatHierarchy_ptr>(x))
#define FLAT_HIERARCHY_CHECK_INSTANCE(x) ((void)(x))

// ---- Life cycle ----------------------------------------------------------------

// A new record over the table: every section null, no variable, empty tables.
FlatHierarchy_ptr FlatHierarchy_create(SymbTable_ptr st);
FlatHierarchy_ptr FlatHierarchy_create_from_members(SymbTable_ptr st, node_ptr init, node_ptr invar,
                                                    node_ptr trans, node_ptr input,
                                                    node_ptr justice, node_ptr compassion);
FlatHierarchy_ptr FlatHierarchy_create_from_members_timed(SymbTable_ptr st, node_ptr init,
                                                          node_ptr invar, node_ptr trans,
                                                          node_ptr urgent, node_ptr input,
                                                          node_ptr justice, node_ptr compassion);
void FlatHierarchy_destroy(FlatHierarchy_ptr self);
// Shares the expressions; copies the variable set and the tables, with a
// fresh (assign . constraints) cell per variable entry.
FlatHierarchy_ptr FlatHierarchy_copy(const FlatHierarchy* self);
// Merges src into self; src is unchanged except that its constraints are
// computed when they were not.
void FlatHierarchy_mergeinto(FlatHierarchy_ptr self, FlatHierarchy_ptr src);

// ---- Accessors (getters return the field itself; setters free nothing) ------

TesselEnv_ptr FlatHierarchy_get_environment(const FlatHierarchy* self);
SymbTable_ptr FlatHierarchy_get_symb_table(const FlatHierarchy* self);
void FlatHierarchy_set_symb_table(FlatHierarchy_ptr self, SymbTable_ptr st);

// The four section setters keep the built flag only when the node is the
// one already held.
node_ptr FlatHierarchy_get_init(const FlatHierarchy* self);
void FlatHierarchy_set_init(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_invar(const FlatHierarchy* self);
void FlatHierarchy_set_invar(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_trans(const FlatHierarchy* self);
void FlatHierarchy_set_trans(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_urgent(const FlatHierarchy* self);
void FlatHierarchy_set_urgent(FlatHierarchy_ptr self, node_ptr n);
// Conjoin the expression to the section (ExprMgr_and_nil).
void FlatHierarchy_add_init(FlatHierarchy_ptr self, node_ptr expr);
void FlatHierarchy_add_invar(FlatHierarchy_ptr self, node_ptr expr);
void FlatHierarchy_add_trans(FlatHierarchy_ptr self, node_ptr expr);

node_ptr FlatHierarchy_get_input(const FlatHierarchy* self);
void FlatHierarchy_set_input(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_assign(const FlatHierarchy* self);
void FlatHierarchy_set_assign(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_justice(const FlatHierarchy* self);
void FlatHierarchy_set_justice(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_compassion(const FlatHierarchy* self);
void FlatHierarchy_set_compassion(FlatHierarchy_ptr self, node_ptr n);

node_ptr FlatHierarchy_get_spec(const FlatHierarchy* self);
void FlatHierarchy_set_spec(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_ltlspec(const FlatHierarchy* self);
void FlatHierarchy_set_ltlspec(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_invarspec(const FlatHierarchy* self);
void FlatHierarchy_set_invarspec(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_pslspec(const FlatHierarchy* self);
void FlatHierarchy_set_pslspec(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_compute(const FlatHierarchy* self);
void FlatHierarchy_set_compute(FlatHierarchy_ptr self, node_ptr n);

// Extension lists: add pushes at the front (a new cell from the node manager).
node_ptr FlatHierarchy_get_preds(const FlatHierarchy* self);
void FlatHierarchy_add_pred(FlatHierarchy_ptr self, node_ptr n);
void FlatHierarchy_set_pred(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_mirrors(const FlatHierarchy* self);
void FlatHierarchy_add_mirror(FlatHierarchy_ptr self, node_ptr n);
void FlatHierarchy_set_mirror(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_property_patterns(const FlatHierarchy* self);
void FlatHierarchy_add_property_pattern(FlatHierarchy_ptr self, node_ptr n);
void FlatHierarchy_set_property_patterns(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_psynth_problems(const FlatHierarchy* self);
void FlatHierarchy_add_psynth_problem(FlatHierarchy_ptr self, node_ptr n);
void FlatHierarchy_set_psynth_problems(FlatHierarchy_ptr self, node_ptr n);
node_ptr FlatHierarchy_get_kltl_problems(const FlatHierarchy* self);
void FlatHierarchy_add_kltl_problem(FlatHierarchy_ptr self, node_ptr n);
void FlatHierarchy_set_kltl_problems(FlatHierarchy_ptr self, node_ptr n);

// ---- Variables and property names --------------------------------------------

// The variable set (owned by the record; null when empty).
Set_t FlatHierarchy_get_vars(const FlatHierarchy* self);
void FlatHierarchy_add_var(FlatHierarchy_ptr self, node_ptr name);
void FlatHierarchy_remove_var(FlatHierarchy_ptr self, node_ptr name);
// A new list in which every symbol comes before the symbols whose
// assignments or constraints depend on it. When outbound_edges is not null
// it receives the table symbol -> set of dependents (the caller owns it and
// its sets).
NodeList_ptr FlatHierarchy_get_ordered_vars(const FlatHierarchy* self, hash_ptr* outbound_edges);
// True (and recorded) when the name was not yet recorded; false otherwise.
bool FlatHierarchy_add_property_name(FlatHierarchy_ptr self, node_ptr name);

// ---- Assignments and constraints ---------------------------------------------

// The value assigned to v, init(v) or next(v), or null. A bit selection as
// target is a located error that ends the command.
node_ptr FlatHierarchy_lookup_assign(FlatHierarchy_ptr self, node_ptr name);
// The three assignments of a variable at once, as FlatHierarchy_lookup_assign
// of var, init(var) and next(var) gives them (Nil when absent), and in keys
// var and the initial and next nodes they are filed under (Nil for one
// without an entry: its node may not exist). False when the hierarchy no
// longer knows its entries by variable (its table was changed otherwise than
// through it): ask FlatHierarchy_lookup_assign then.
bool FlatHierarchy_lookup_var_assigns(FlatHierarchy_ptr self, node_ptr var, node_ptr keys[3],
                                      node_ptr assigns[3]);
// Starts loading what FlatHierarchy_lookup_var_assigns of the variable reads
// first, and changes nothing: a pass over many variables asks a few ahead.
void FlatHierarchy_prefetch_var_assigns(FlatHierarchy_ptr self, node_ptr var);
void FlatHierarchy_insert_assign(FlatHierarchy_ptr self, node_ptr name, node_ptr assign);
// Both compute the constraints first when they are not built. The
// constraints of a name are every constraint that reads its variable (for
// init(v) the INIT ones, for next(v) the TRANS ones, for v the INVAR ones
// with the URGENT ones joined by OR), as one expression made for the call.
node_ptr FlatHierarchy_lookup_constraints(FlatHierarchy_ptr self, node_ptr name);
// Calls f on each of those constraints, in filing order, as filed (with
// the variables each reads).
void FlatHierarchy_for_each_constraint_of(FlatHierarchy_ptr self, node_ptr name,
                                          const std::function<void(const FlatConstraint&)>& f);
// Every constraint, each once, in filing order (computed first when not
// built); valid until the record's constraints change.
const FlatConstraintTable& FlatHierarchy_get_filed_constraints(FlatHierarchy_ptr self);
// kind: TRANS, INIT, INVAR or URGENT.
node_ptr FlatHierarchy_lookup_constant_constraints(FlatHierarchy_ptr self, int kind);
// Files the constraints of the sections, after those already filed.
void FlatHierarchy_calculate_vars_constraints(FlatHierarchy_ptr self);
// Conjoins (raw OR for URGENT, raw AND otherwise) to the name's constraints.
void FlatHierarchy_add_constraints_type(FlatHierarchy_ptr self, node_ptr name, node_ptr expr,
                                        int kind);
void FlatHierarchy_add_constraints(FlatHierarchy_ptr self, node_ptr name, node_ptr expr);
// Stores or combines the constant constraint of the kind; any other kind
// is an unreachable-code stop.
void FlatHierarchy_add_constant_constraints(FlatHierarchy_ptr self, node_ptr expr, int kind);
// The variables of constraints known to the caller (see
// FlatHierarchyKnownDependencies); the constraints of each variable are then
// computed from them instead of by walking the constraints' cones.
void FlatHierarchy_set_known_dependencies(
    FlatHierarchy_ptr self, std::shared_ptr<const FlatHierarchyKnownDependencies> known);
// Whether the sections are Boolean by construction (see the field); the
// setter is for the maker of the sections, after it has set them.
bool FlatHierarchy_is_propositional(const FlatHierarchy* self);
void FlatHierarchy_set_propositional(FlatHierarchy_ptr self);

// ---- Raw tables (clear empties without freeing cells; set frees nothing) -----

hash_ptr FlatHierarchy_get_var_expr_associations(const FlatHierarchy* self);
void FlatHierarchy_set_var_expr_associations(FlatHierarchy_ptr self, hash_ptr h);
// Also drops the filed constraints and clears the built flag.
void FlatHierarchy_clear_var_expr_associations(FlatHierarchy_ptr self);
hash_ptr FlatHierarchy_get_constants_associations(const FlatHierarchy* self);
void FlatHierarchy_set_constants_associations(FlatHierarchy_ptr self, hash_ptr h);
void FlatHierarchy_clear_constants_associations(FlatHierarchy_ptr self);

// ---- Checks ----------------------------------------------------------------------

// Every section's variables belong to the variable set; otherwise prints the
// offending field and raises an internal error.
void FlatHierarchy_self_check(const FlatHierarchy* self);
// Type-checks every layer and then the constraints; a failure ends the
// command with "Type System Violation detected". True on success.
bool FlatHierarchy_type_check(FlatHierarchy_ptr self);
