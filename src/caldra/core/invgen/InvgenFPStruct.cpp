// The analysis graph, its hyperedges and the fixpoint structure of the
// invariant analysis (InvgenFPStruct.h): filling the environment, the domain
// constraints (sets measured for density), the initial and invariant
// assignments and the hyperedges of the transitions, and the edge texts.
#include "caldra/core/invgen/InvgenFPStruct.h"

#include "caldra/core/invgen/invgen.h"
#include "caldra/core/invgen/invgenExpr.h"

#include "tessel/core/automata/AbstractAutomaton.h"
#include "tessel/core/automata/AutomataLoc.h"
#include "tessel/core/automata/AutomataTransition.h"
#include "tessel/core/automata/labels/AutomataHybridLabel.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Slist.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The prefix is five characters long, and the program writer cuts exactly five characters off the
// left sides of edges to get back to the current-state name, so the two must change together.
string_ptr next_name(TesselEnv_ptr env, string_ptr name) {
  return invgen_intern(env, "next_" + invgen_text(name));
}

// Both node kinds are walked the same way, through car and cdr. Nil is not a set, so it ends a
// CONS chain and falls through to the later cases when it is the whole domain.
bool is_set(node_ptr d) {
  return d != Nil && (node_get_type(d) == CONS || node_get_type(d) == UNION);
}

// Accepts real and fractional constants and any depth of minus signs, which makes it wider than
// integer_value. A lone 0.5 can therefore be a domain, while 0.5 as an element of a set is
// refused.
bool is_constant(node_ptr d) {
  if (d == Nil) return false;
  const int t = node_get_type(d);
  if (t == NUMBER || t == NUMBER_FRAC || t == NUMBER_REAL || t == NUMBER_EXP) return true;
  return t == UMINUS && is_constant(car(d));
}

// The integer value of an integer constant or a negated one.
bool integer_value(node_ptr d, std::int64_t* v) {
  // On false, v is left unwritten, so a caller must test the result before using it. Only a plain
  // NUMBER or a single minus over one counts; a double minus does not.
  if (d == Nil) return false;
  if (node_get_type(d) == NUMBER) {
    *v = node_get_int(d);
    return true;
  }
  // The cast is applied before the minus sign, so the negation is done in 64 bits.
  if (node_get_type(d) == UMINUS && car(d) != Nil && node_get_type(car(d)) == NUMBER) {
    *v = -static_cast<std::int64_t>(node_get_int(car(d)));
    return true;
  }
  return false;
}

// Summary of a subtree of a set, enough to decide whether its elements fill a range without
// keeping the elements themselves. With a count of 0 or -1 the two bounds carry no meaning.
struct Density {
  std::int64_t count = 0; // -1: an element that is not an integer constant
  std::int64_t least = 0;
  std::int64_t greatest = 0;
};

// A count of -1 absorbs everything, so one unsupported element marks each set that contains it up
// to the root. A count of 0 is neutral and returns the other side whole, since its zero bounds
// would otherwise leak into the minimum and maximum.
Density combine(const Density& a, const Density& b) {
  if (a.count < 0 || b.count < 0) return {-1, 0, 0};
  if (a.count == 0) return b;
  if (b.count == 0) return a;
  return {a.count + b.count, std::min(a.least, b.least), std::max(a.greatest, b.greatest)};
}

// Compares the count less one with the distance between the bounds. For 1, 2, 3 this is (3 - 1) /
// 2 = 1, so the set is dense; for 1, 2, 4 it is 2 / 3, so it is not.
bool is_dense(const Density& d) {
  const std::int64_t span = d.greatest - d.least;
  // A span of 0 or 1 is never turned into a range: 0, 1 stays "(n == 0) or (n == 1)". This also
  // keeps the division below away from a zero span.
  if (span < 2) return false;
  const double c = static_cast<double>(static_cast<float>(d.count));
  const double s = static_cast<double>(static_cast<float>(span));
  const float q = static_cast<float>((c - 1.0) / s);
  return q >= 1.0f;
}

// Each operand is put in its own parentheses, so a bound that prints as a compound expression
// keeps its grouping. For n over 1 to 3 the text is "(1) <= (n) and (n) <= (3)".
std::string range_text(TesselEnv_ptr env, const std::string& n, node_ptr lo, node_ptr hi) {
  return "(" + invgen_sprint(env, lo) + ") <= (" + n + ") and (" + n + ") <= (" +
         invgen_sprint(env, hi) + ")";
}

// The parts of a set: its first element (or left operand) and its rest.
std::pair<node_ptr, node_ptr> parts(node_ptr set) {
  return {car(set), cdr(set)};
}

// The text of a set, evaluated bottom-up with an explicit stack: a dense set
// is its range, otherwise "(left) or (right)" of its two parts.
std::string set_text(TesselEnv_ptr env, const std::string& n, node_ptr root) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  struct Frame {
    node_ptr node;
    bool expanded;
  };
  struct Result {
    Density density;
    std::string text;
  };
  // A set is visited twice: first to queue its parts, then, with expanded true, to join their
  // results. The explicit stack keeps a long CONS chain, which nests one level per element, from
  // recursing that deep.
  std::vector<Frame> stack{{root, false}};
  std::vector<Result> results;
  while (!stack.empty()) {
    Frame f = stack.back();
    stack.pop_back();
    if (!is_set(f.node)) {
      Result r;
      std::int64_t v = 0;
      if (f.node != Nil && integer_value(f.node, &v)) {
        r.density = {1, v, v};
        r.text = n + " == " + invgen_sprint(env, f.node);
      } else {
        // The text stays empty here because the -1 spreads to the root, where the error is raised
        // instead of the text being used. A range nested inside a set ends up here too.
        r.density = {-1, 0, 0};
      }
      results.push_back(std::move(r));
      continue;
    }
    auto [left, right] = parts(f.node);
    if (!f.expanded) {
      // The node goes back under its parts, so both are finished before it is seen again. The left
      // part is pushed last and therefore evaluated first, which leaves the right result on top of
      // the results stack.
      stack.push_back({f.node, true});
      if (right != Nil) stack.push_back({right, false});
      stack.push_back({left, false});
      continue;
    }
    Result r;
    // The last cell of a CONS chain has no rest and queued only one part, so exactly one result is
    // taken and passed on unchanged. Popping two here would steal a result belonging to an outer
    // set.
    if (right == Nil) {
      r = std::move(results.back());
      results.pop_back();
    } else {
      // The right result must come off first, as it was pushed last; swapping the two pops would
      // reverse the order of the alternatives in the text.
      Result rr = std::move(results.back());
      results.pop_back();
      Result lr = std::move(results.back());
      results.pop_back();
      r.density = combine(lr.density, rr.density);
      r.text = "(" + lr.text + ") or (" + rr.text + ")";
    }
    // The test runs at each level, so a dense tail is shortened even when the whole set is not.
    // For 7, 1, 2, 3 the tail 1, 2, 3 becomes a range, then the root has count 4 and span 6 and
    // stays "(n == 7) or (range)". The density is kept, not the text, so an outer level can still
    // absorb the whole into a wider range.
    if (r.density.count >= 0 && is_dense(r.density)) {
      r.text = range_text(env, n, ExprMgr_number(em, static_cast<int>(r.density.least)),
                          ExprMgr_number(em, static_cast<int>(r.density.greatest)));
    }
    results.push_back(std::move(r));
  }
  // One result is left once the stack is empty, that of the root. Reporting only here gives a
  // single error however many elements are unsupported.
  if (results.back().density.count < 0) {
    ErrorMgr_rpterr(TesselEnv_errors(env), "Sets having complex expressions as elements instead "
                                           "of simple numbers are not supported yet");
  }
  return results.back().text;
}

// A function-local static, so callers can hand out a reference that outlives their own call.
const std::vector<std::pair<string_ptr, string_ptr>>& empty_pairs() {
  static const std::vector<std::pair<string_ptr, string_ptr>> none;
  return none;
}

} // namespace

// The name is used as plain text, so the same domain can be applied to a variable and to its
// next-state twin. The cases go from set to range to single constant.
string_ptr invgen_domain_constraint(TesselEnv_ptr env, const char* name, node_ptr domain) {
  const std::string n = name;
  if (is_set(domain)) return invgen_intern(env, set_text(env, n, domain));
  if (domain != Nil && node_get_type(domain) == TWODOTS)
    return invgen_intern(env, range_text(env, n, car(domain), cdr(domain)));
  if (is_constant(domain)) return invgen_intern(env, n + " == " + invgen_sprint(env, domain));
  // Nil is reported as type 0, since it has no node type to read. No return follows, so the
  // function counts on this call not coming back.
  ErrorMgr_internal_error(TesselEnv_errors(env), "invgen_fp_struct_add_var_domains_aux: %s %d",
                          "unexpected domain for variable type\n",
                          domain != Nil ? node_get_type(domain) : 0);
}

// ---- Hyperedges and the graph --------------------------------------------------

InvgenHEdge_ptr InvgenHEdge_create(int id, int start, int end, string_ptr lhs, string_ptr rhs,
                                   void* rel_trans) {
  // The caller owns the new edge. A null lhs gives an edge without assignments, and rhs is then
  // ignored.
  auto* e = new InvgenHEdge;
  e->id = id;
  e->start = start;
  e->end = end;
  e->rel_trans = rel_trans;
  if (lhs != nullptr) InvgenHEdge_update_assign(e, lhs, rhs);
  return e;
}

void InvgenHEdge_destroy(InvgenHEdge_ptr self) {
  delete self;
}

// The only place that extends the two lists, one entry each, which keeps position i of lhs paired
// with position i of rhs.
void InvgenHEdge_update_assign(InvgenHEdge_ptr self, string_ptr lhs, string_ptr rhs) {
  self->lhs.push_back(lhs);
  self->rhs.push_back(rhs);
}

int InvgenHEdge_get_id(const InvgenHEdge* self) {
  return self->id;
}
int InvgenHEdge_get_start(const InvgenHEdge* self) {
  return self->start;
}
void InvgenHEdge_set_start(InvgenHEdge_ptr self, int start) {
  self->start = start;
}
int InvgenHEdge_get_end(const InvgenHEdge* self) {
  return self->end;
}
void InvgenHEdge_set_end(InvgenHEdge_ptr self, int end) {
  self->end = end;
}
void* InvgenHEdge_get_rel_trans(const InvgenHEdge* self) {
  return self->rel_trans;
}

InvgenCfg_ptr InvgenCfg_create() {
  return new InvgenCfg;
}

void InvgenCfg_destroy(InvgenCfg_ptr self) {
  delete self;
}

int InvgenCfg_get_size(const InvgenCfg* self) {
  return self->size;
}

// Overwrites the size, so any vertex handed out earlier by InvgenCfg_get_new_validation_vertex is
// forgotten. Set the bound first and ask for extra vertices afterwards.
void InvgenCfg_set_max_vertex_bound(InvgenCfg_ptr self, int bound) {
  self->size = bound;
}

// Increments before returning: with a bound of 3 the new vertex is 4, and 4 becomes the bound.
int InvgenCfg_get_new_validation_vertex(InvgenCfg_ptr self) {
  return ++self->size;
}

// Assignments with the same start and end gather on one edge. Adding x and then y from 1 to 1
// creates edge 1 with x and appends y to it, so the two are later written as one parallel
// assignment.
void InvgenCfg_add_assigned_trans(InvgenCfg_ptr self, int start, int end, string_ptr lhs,
                                  string_ptr rhs) {
  auto hit = self->index.find({start, end});
  if (hit != self->index.end()) {
    InvgenHEdge_update_assign(hit->second, lhs, rhs);
    return;
  }
  // Identifiers start at 1 and follow creation order. This holds because all_bare_edges and
  // all_edges grow together, here and for epsilon edges.
  const int id = static_cast<int>(self->all_bare_edges.size()) + 1;
  self->all_edges.emplace_back(InvgenHEdge_create(id, start, end, lhs, rhs, nullptr));
  self->all_bare_edges.emplace_back(start, end);
  // The index borrows the pointer that all_edges owns. Growth of that vector moves the unique_ptr,
  // not the edge, so the pointer stays valid.
  self->index[{start, end}] = self->all_edges.back().get();
}

// The edge is left out of the index on purpose of lookup: a later assignment between the same
// vertices opens its own edge, and a repeated call adds another epsilon edge.
void InvgenCfg_add_epsilon_edge(InvgenCfg_ptr self, int start, int end) {
  const int id = static_cast<int>(self->all_bare_edges.size()) + 1;
  self->all_edges.emplace_back(InvgenHEdge_create(id, start, end, nullptr, nullptr, nullptr));
  self->all_bare_edges.emplace_back(start, end);
}

// ---- The fixpoint structure ------------------------------------------------------

InvgenFPStruct_ptr InvgenFPStruct_create(int manager, string_ptr smv_file) {
  auto* self = new InvgenFPStruct;
  self->apron_man = manager;
  self->smv_file = smv_file;
  return self;
}

void InvgenFPStruct_destroy(InvgenFPStruct_ptr self) {
  // The graph, its edges and the cached texts go with the structure, so references returned by the
  // two edge getters end here.
  delete self;
}

const char* InvgenFPStruct_get_smv_file_chars(const InvgenFPStruct* self) {
  return self->smv_file != nullptr ? UStringMgr_get_string_text(self->smv_file) : "";
}

int InvgenFPStruct_get_cfg_size(const InvgenFPStruct* self) {
  return self->cfg.size;
}

void InvgenFPStruct_set_original_size(InvgenFPStruct_ptr self, int size) {
  self->original_size = size;
}

void InvgenFPStruct_set_cfg_loc2expr(InvgenFPStruct_ptr self, TesselEnv_ptr env,
                                     const node_ptr* exprs, int count) {
  // Cleared first, so a second call replaces the texts. Entry i belongs to location i counted from
  // 0, the numbering the program writer uses.
  self->cfg.loc2expr.clear();
  for (int i = 0; i < count; ++i)
    self->cfg.loc2expr.push_back(invgen_intern(env, invgen_sprint(env, exprs[i])));
}

// Each variable gives two environment entries, its name and then its next-state name, with the
// same flag. Entries are appended, so the call belongs once per structure, after
// pairs_newvardomain has been filled; fresh variables added later would not be declared.
void InvgenFPStruct_set_environment(InvgenFPStruct_ptr self, TesselEnv_ptr env,
                                    const std::vector<node_ptr>& numeric_vars) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  for (node_ptr v : numeric_vars) {
    string_ptr name = invgen_generate_APRON_var(env, v);
    string_ptr next = next_name(env, name);
    SymbType_ptr type = SymbTable_get_var_type(st, v);
    int flag = 0;
    switch (SymbType_get_tag(type)) {
    case SYMB_TYPE_ENUM:
    case SYMB_TYPE_INTEGER:
    case SYMB_TYPE_SET_INT:
      flag = 0;
      break;
    case SYMB_TYPE_REAL:
      flag = 1;
      break;
    default:
      ErrorMgr_internal_error(TesselEnv_errors(env), "type not handled: %d\n",
                              static_cast<int>(SymbType_get_tag(type)));
    }
    self->environment.emplace_back(name, flag);
    self->environment.emplace_back(next, flag);
    self->var_names.push_back(name);
    self->nextvar_names.push_back(next);
  }
  // Fresh variables are integers and get no next-state twin.
  for (const InvgenFreshVar& f : self->pairs_newvardomain)
    self->environment.emplace_back(f.name, 0);
}

void InvgenFPStruct_add_var_domains(InvgenFPStruct_ptr self, TesselEnv_ptr env,
                                    const std::vector<node_ptr>& numeric_vars) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  for (node_ptr v : numeric_vars) {
    SymbType_ptr type = SymbTable_get_var_type(st, v);
    // Types of unbounded precision have no list of values to turn into a constraint.
    if (SymbType_is_infinite_precision(type)) continue;
    string_ptr name = invgen_generate_APRON_var(env, v);
    node_ptr values = SymbType_get_enum_type_values(type);
    // Both the current and the next-state name are bound to the same values, in the order in which
    // the environment lists them.
    self->var_domains.push_back(invgen_domain_constraint(env, invgen_text(name).c_str(), values));
    self->var_domains.push_back(
        invgen_domain_constraint(env, invgen_text(next_name(env, name)).c_str(), values));
  }
  for (const InvgenFreshVar& f : self->pairs_newvardomain) {
    node_ptr d = f.domain;
    // A reversed range such as 5..2 is left out, because its text "(5) <= (n) and (n) <= (2)"
    // holds for no value. The bounds are read as integers only after both are known to be NUMBER
    // nodes.
    if (d != Nil && node_get_type(d) == TWODOTS && car(d) != Nil && cdr(d) != Nil &&
        node_get_type(car(d)) == NUMBER && node_get_type(cdr(d)) == NUMBER &&
        node_get_int(car(d)) > node_get_int(cdr(d)))
      continue;
    self->var_domains.push_back(invgen_domain_constraint(env, invgen_text(f.name).c_str(), d));
  }
}

namespace {

// The initial or invariant assignments of the numeric variables.
std::vector<InvgenFreshVar> add_assignments(TesselEnv_ptr env, const std::vector<node_ptr>& vars,
                                            int* counter, bool init, InvgenStack* lhs,
                                            InvgenStack* rhs) {
  // Shared by the initial and invariant cases, which differ only in the entry read from the
  // machine and the stacks filled. The fresh variables are returned, not stored, so the caller has
  // to record them.
  SexpFsm_ptr fsm = TesselEnv_sexp_fsm(env);
  ExprMgr_ptr em = TesselEnv_exprs(env);
  std::vector<InvgenFreshVar> fresh;
  for (node_ptr v : vars) {
    node_ptr entry = init ? SexpFsm_get_var_init(fsm, v) : SexpFsm_get_var_invar(fsm, v);
    if (entry == Nil || ExprMgr_is_true(em, entry)) continue;
    // An entry that holds no assignment (constraints only) adds nothing.
    node_ptr trimmed = invgen_trim_TRANS(env, entry, true);
    if (trimmed == Nil || node_get_type(trimmed) != EQDEF) continue;
    // Filtering works on trimmed through its address and may replace it, hence the second EQDEF
    // test below. The fresh variables are collected before that test, so they are returned even if
    // the assignment is dropped.
    std::vector<InvgenFreshVar> made = invgen_filter_expr(env, &trimmed, counter, false);
    fresh.insert(fresh.end(), made.begin(), made.end());
    if (trimmed == Nil || node_get_type(trimmed) != EQDEF) continue;
    // Pushed as a pair after all the tests, so the left and right stacks stay the same length.
    lhs->push_back(invgen_generate_APRON_var(env, v));
    rhs->push_back(invgen_generate_APRON_str(env, cdr(trimmed)));
  }
  return fresh;
}

} // namespace

std::vector<InvgenFreshVar>
InvgenFPStruct_add_init_assign(InvgenFPStruct_ptr self, TesselEnv_ptr env,
                               const std::vector<node_ptr>& numeric_vars, int* counter) {
  std::vector<InvgenFreshVar> fresh =
      add_assignments(env, numeric_vars, counter, true, &self->init_lhs, &self->init_rhs);
  // The program writer applies the initial assignments this depth plus one times.
  self->init_dependency_depth = invgen_compute_init_dependency_depth(env, numeric_vars);
  return fresh;
}

std::vector<InvgenFreshVar>
InvgenFPStruct_add_invar_assign(InvgenFPStruct_ptr self, TesselEnv_ptr env,
                                const std::vector<node_ptr>& numeric_vars, int* counter) {
  std::vector<InvgenFreshVar> fresh =
      add_assignments(env, numeric_vars, counter, false, &self->invar_lhs, &self->invar_rhs);
  self->invar_dependency_depth = invgen_compute_invar_dependency_depth(env, numeric_vars);
  return fresh;
}

std::vector<InvgenFreshVar> InvgenFPStruct_add_INIT_constraints(InvgenFPStruct_ptr self,
                                                                TesselEnv_ptr env, int* counter) {
  node_ptr init = SexpFsm_get_init(TesselEnv_sexp_fsm(env));
  // Unlike the per-variable assignments, this filters with trim set to true, and it pushes exactly
  // one text per call.
  std::vector<InvgenFreshVar> fresh = invgen_filter_expr(env, &init, counter, true);
  self->INIT_constraints.push_back(invgen_generate_APRON_str(env, init));
  return fresh;
}

void InvgenFPStruct_encode_transitions(InvgenFPStruct_ptr self, TesselEnv_ptr env,
                                       AbstractAutomaton_ptr automaton) {
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  // Must come before any extra vertex is requested. Location identifiers are used directly as
  // vertex numbers.
  InvgenCfg_set_max_vertex_bound(&self->cfg, AbstractAutomaton_get_location_count(automaton));
  Slist_ptr locations = AbstractAutomaton_get_location_list(automaton);
  for (Siter l = Slist_first(locations); !Siter_is_end(l); l = Siter_next(l)) {
    auto* loc = static_cast<AutomataLoc_ptr>(Siter_element(l));
    Slist_ptr transitions = AutomataLoc_get_transitions(loc);
    for (Siter t = Slist_first(transitions); !Siter_is_end(t); t = Siter_next(t)) {
      auto* tr = static_cast<AutomataTransition_ptr>(Siter_element(t));
      auto* label = AUTOMATA_HYBRID_LABEL(AutomataTransition_get_label(tr));
      node_ptr expr = AutomataHybridLabel_compute_expr(label, nodes);
      InvgenAssignments a = invgen_bring_unwound_next_out(env, expr);
      const int from = AutomataLoc_get_id(loc);
      const int to = AutomataLoc_get_id(AutomataTransition_get_end_location(tr));
      // A transition that assigns no tracked variable still has to connect its locations, so it
      // becomes an epsilon edge instead of vanishing from the graph.
      if (a.lhs.empty()) {
        InvgenCfg_add_epsilon_edge(&self->cfg, from, to);
        continue;
      }
      for (std::size_t i = 0; i < a.lhs.size(); ++i)
        InvgenCfg_add_assigned_trans(&self->cfg, from, to, a.lhs[i], a.rhs[i]);
    }
  }
}

const std::vector<InvgenEdgeText>& InvgenFPStruct_get_cfg_edges(InvgenFPStruct_ptr self,
                                                                TesselEnv_ptr env) {
  // Once built, the texts are not refreshed: an edge or assignment added after the first call does
  // not show up. Encode all transitions before asking.
  if (self->edges != nullptr) return *self->edges;
  self->edges = std::make_unique<std::vector<InvgenEdgeText>>();
  for (auto it = self->cfg.all_edges.rbegin(); it != self->cfg.all_edges.rend(); ++it) {
    const InvgenHEdge& e = **it;
    InvgenEdgeText t;
    // The graph counts from 1 and the program from 0, so edge 1 from 1 to 1 is written as 0, 0, 0.
    t.id = invgen_intern(env, std::to_string(e.id - 1));
    t.start = invgen_intern(env, std::to_string(e.start - 1));
    t.end = invgen_intern(env, std::to_string(e.end - 1));
    for (std::size_t i = 0; i < e.lhs.size(); ++i)
      t.assigns.emplace_back(e.lhs[i], e.rhs[i]);
    self->edges->push_back(std::move(t));
  }
  return *self->edges;
}

const std::vector<std::pair<string_ptr, string_ptr>>&
InvgenFPStruct_get_cfg_bare_edges(InvgenFPStruct_ptr self, TesselEnv_ptr env) {
  if (self->bare_edges != nullptr) return *self->bare_edges;
  // The empty answer is not cached, so edges added after such a call are still picked up by the
  // next one. Once a list has been built, it is final.
  if (self->cfg.all_bare_edges.empty()) return empty_pairs();
  self->bare_edges = std::make_unique<std::vector<std::pair<string_ptr, string_ptr>>>();
  // The vertex numbers are written as stored, without the minus one that
  // InvgenFPStruct_get_cfg_edges applies.
  for (auto it = self->cfg.all_bare_edges.rbegin(); it != self->cfg.all_bare_edges.rend(); ++it)
    self->bare_edges->emplace_back(invgen_intern(env, std::to_string(it->first)),
                                   invgen_intern(env, std::to_string(it->second)));
  return *self->bare_edges;
}
