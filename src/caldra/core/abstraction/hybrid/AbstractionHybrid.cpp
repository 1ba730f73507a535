// The hybrid abstraction engine (see the header): the Boolean abstraction of
// the concrete machine inside the abstract environment, its BDDs, and the
// elimination of the atom variables and of every variable that is not kept.
#include "caldra/core/abstraction/hybrid/AbstractionHybrid.h"

#include "caldra/core/abstraction/utils/e2e/e2e.h"
#include "caldra/core/qe/qe.h"
#include "caldra/core/qe/utils/QeUtils.h"
#include "caldra/core/quorix/enc/QrxEnc.h"
#include "caldra/core/quorix/enc/TCCQrxEnc.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/pne/PredicateNormaliser.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/dd/DDMgr.h"
#include "tessel/core/dd/dd.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/dd/VarsHandler.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bdd/BddEnc_private.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/enc/booleanize.h"
#include "tessel/core/enc/enc.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/BiMap.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/array.h"
#include "tessel/core/utils/assoc.h"

#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// One run of the engine.
struct HybridContext {
  // Nodes belong to one of these two environments and have to be ported before they are used in
  // the other.
  TesselEnv_ptr concrete;
  TesselEnv_ptr abstract;
  MasterCompilePredicateNormaliser_ptr normaliser = nullptr;
  // Private to the run: set_up creates it and clean_up destroys it. It gives atoms the normal form
  // under which they are looked up.
  QrxEnc_ptr enc = nullptr;
  // Handed to each booleanizability check in abstract_leaf, so the table lasts for the whole run.
  hash_ptr booleanizable = nullptr;
  // Kept in creation order. An atom's position is also the number asked for in its variable's
  // name, and first_atom holds positions in this vector.
  std::vector<std::pair<node_ptr, node_ptr>> atoms; // (concrete atom, atom variable)
  // Keyed by the normalised atom, so an atom met again gets the variable it already has.
  std::unordered_map<node_ptr, node_ptr> var_of_atom;
  std::unordered_map<node_ptr, node_ptr> atom_of_var;
  std::vector<node_ptr> kept; // abstract mirrors, then predicate variables
  // (concrete predicate, abstract variable), in predicate order.
  std::vector<std::pair<node_ptr, node_ptr>> predicates;
  // For each predicate, the number of atoms made before its definition's:
  // the atoms from first_atom[i] to first_atom[i + 1] are new in it.
  std::vector<size_t> first_atom;
  // Lives in the abstract symbol table and holds the atom variables as well as the concrete
  // symbols that copied expressions bring in.
  SymbLayer_ptr layer = nullptr;

  HybridContext(TesselEnv_ptr c, TesselEnv_ptr a) : concrete(c), abstract(a) {}
};

// Layers the encoder already holds are skipped, so they are not committed twice. A null array of
// names means there is nothing to commit.
void commit_model_layers(TesselEnv_ptr env, BaseEnc_ptr enc) {
  array_t* model = SymbTable_get_class_layer_names(TesselEnv_symb_table(env), MODEL_LAYERS_CLASS);
  for (int i = 0; model != nullptr && i < array_n(model); ++i) {
    const char* name = array_fetch(const char*, model, i);
    if (!BaseEnc_layer_occurs(enc, name)) BaseEnc_commit_layer(enc, name);
  }
}

// Brings an expression to one fixed form: flattened with its defines expanded, then normalised,
// then rewritten by the predicate normaliser. Formulas and the texts of an order file both pass
// through here, which is what lets lookups compare node pointers. Nil stays Nil, so an absent
// constraint remains recognisable.
node_ptr canonical(HybridContext& h, node_ptr e) {
  if (e == Nil) return Nil;
  TesselEnv_ptr c = h.concrete;
  e = Compile_FlattenSexpExpandDefine(TesselEnv_symb_table(c), e, Nil);
  e = MasterNormalizer_normalize_node(TesselEnv_normalizer(c), e);
  return MasterCompilePredicateNormaliser_normalise_expr(h.normaliser, e, true);
}

bool is_atom_var(const HybridContext& h, node_ptr v) {
  return h.atom_of_var.count(v) != 0;
}

// The kept list and the atom maps hold plain names, so next(v) is reduced to v before it is looked
// up.
node_ptr strip_next(node_ptr v) {
  return node_get_type(v) == NEXT ? car(v) : v;
}

// A concrete symbol met in a copied expression: declared in the Boolean
// abstraction layer (when the abstract table lacks it) and ported.
node_ptr copy_symbol(HybridContext& h, node_ptr symbol) {
  E2E_declare_from_symbol(TesselEnv_symb_table(h.concrete), symbol,
                          TesselEnv_symb_table(h.abstract), h.layer);
  return E2E_port_node(h.concrete, h.abstract, symbol);
}

// The abstract copy of an expression over finite concrete symbols.
node_ptr copy_expr(HybridContext& h, node_ptr e) {
  if (e == Nil) return Nil;
  SymbTable_ptr st = TesselEnv_symb_table(h.concrete);
  NodeMgr_ptr nm = TesselEnv_nodes(h.abstract);
  const int type = node_get_type(e);
  // Constants (TRUE, FALSE, numbers) and symbols the table does not declare
  // (enumeration values) are ported as they are.
  if (node_is_leaf(e)) return E2E_port_node(h.concrete, h.abstract, e);
  // Tested ahead of the symbol cases so that next stays around the copied operand; init(x), one
  // case below, is copied as plain x.
  if (type == NEXT) return NodeMgr_find_node(nm, NEXT, copy_expr(h, car(e)), Nil);
  if (type == SMALLINIT) return copy_expr(h, car(e));
  // Only the variable is translated. The second field is taken over untouched, not descended into
  // as an expression.
  if (type == BIT) return NodeMgr_find_node(nm, BIT, copy_expr(h, car(e)), cdr(e));
  if (Node_is_symbol(e)) {
    if (SymbTable_is_symbol_declared(st, e)) return copy_symbol(h, e);
    // An undeclared array reference is not a plain value: it falls through to the structural copy,
    // so that its base and index are each translated.
    if (type != ARRAY) return E2E_port_node(h.concrete, h.abstract, e);
  }
  return NodeMgr_find_node(nm, type, copy_expr(h, car(e)), copy_expr(h, cdr(e)));
}

// The callback that turns one leaf of the Boolean structure into an abstract expression. A
// booleanizable leaf is copied as it is; any other becomes a constant or a Boolean variable
// standing for the atom. If x is real and x > 3 occurs twice, the first visit creates a variable
// for it and the second returns the same one.
node_ptr abstract_leaf(node_ptr e, void* data) {
  HybridContext& h = *static_cast<HybridContext*>(data);
  SymbTable_ptr st = TesselEnv_symb_table(h.concrete);
  if (Compile_is_expr_booleanizable(st, e, false, h.booleanizable)) return copy_expr(h, e);
  // Normalising comes before the lookup, so atoms that the encoder brings to the same node share a
  // variable. It may also reduce the atom to a constant, which then needs no variable.
  node_ptr n = QrxEnc_normalize_expr(h.enc, e);
  ExprMgr_ptr aem = TesselEnv_exprs(h.abstract);
  if (node_get_type(n) == TRUEEXP) return ExprMgr_true(aem);
  if (node_get_type(n) == FALSEEXP) return ExprMgr_false(aem);
  auto hit = h.var_of_atom.find(n);
  if (hit != h.var_of_atom.end()) return hit->second;
  SymbTable_ptr ast = TesselEnv_symb_table(h.abstract);
  node_ptr v = abstraction_make_fresh_indexed_symbol(ast, ABSTRACTION_HYBRID_ATOM_PREFIX,
                                                     static_cast<std::uint32_t>(h.atoms.size()));
  // An input variable has no next form. An atom over next(x) is an atom of its own with its own
  // variable.
  SymbLayer_declare_input_var(h.layer, v, SymbType_create(h.abstract, SYMB_TYPE_BOOLEAN, Nil));
  // These three records have to change together: the elimination walks the vector, the lookup by
  // atom avoids duplicates, and the reverse map tells atom variables from the others.
  h.atoms.push_back({n, v});
  h.var_of_atom[n] = v;
  h.atom_of_var[v] = n;
  return v;
}

// Tells the elimination which variables survive. Both v and next(v) count as kept, since the
// transition relation ranges over both.
bool is_kept_var(node_ptr name, void* data) {
  const HybridContext& h = *static_cast<HybridContext*>(data);
  node_ptr v = strip_next(name);
  for (node_ptr k : h.kept)
    if (k == v) return true;
  return false;
}

// True for anything but an atom variable, so kept variables are plain as well; the two callbacks
// answer different questions.
bool is_plain_var(node_ptr name, void* data) {
  return !is_atom_var(*static_cast<HybridContext*>(data), strip_next(name));
}

// Used without backjumping. A name that stands for no atom comes back unchanged and is not ported,
// unlike in node_to_concrete.
node_ptr atom_of_var(node_ptr name, void* data) {
  const HybridContext& h = *static_cast<HybridContext*>(data);
  auto hit = h.atom_of_var.find(name);
  return hit != h.atom_of_var.end() ? hit->second : name;
}

// Used with backjumping, where the formula itself is concrete: an atom variable becomes its atom
// again, and any other name is ported. The ported predicate variables are known there because
// declare_abstract_layers has declared them.
node_ptr node_to_concrete(node_ptr node, void* data) {
  HybridContext& h = *static_cast<HybridContext*>(data);
  auto hit = h.atom_of_var.find(node);
  if (hit != h.atom_of_var.end()) return hit->second;
  return E2E_port_node(h.abstract, h.concrete, node);
}

// The concrete term of an abstract BDD variable (atoms are input variables
// and never appear under next).
node_ptr var_to_concrete(node_ptr node, void* data) {
  return node_to_concrete(node, data);
}

// Nil is passed on, which lets skeleton tell a missing constraint from a formula.
node_ptr boolean_abstraction(HybridContext& h, node_ptr e) {
  if (e == Nil) return Nil;
  return Qe_Hybrid_boolean_abstraction(
      e, TesselEnv_exprs(h.concrete), TesselEnv_symb_table(h.concrete), TesselEnv_exprs(h.abstract),
      TesselEnv_symb_table(h.abstract), abstract_leaf, &h);
}

// The initial states and the transition relation as abstract formulas, with the predicate
// definitions already conjoined.
struct Skeleton {
  node_ptr init = Nil;
  node_ptr trans = Nil;
};

// Fills the atom tables as a side effect, so it has to run before the atom layer is committed and
// before a variable order is chosen.
Skeleton skeleton(HybridContext& h, SexpFsm_ptr fsm) {
  ExprMgr_ptr cem = TesselEnv_exprs(h.concrete);
  ExprMgr_ptr aem = TesselEnv_exprs(h.abstract);
  SymbTable_ptr cst = TesselEnv_symb_table(h.concrete);
  SymbTable_ptr ast = TesselEnv_symb_table(h.abstract);
  // The pairs (BA(p), BA(next p)) first, so that atoms are numbered from the
  // predicates.
  std::vector<std::pair<node_ptr, node_ptr>> pairs;
  for (const auto& [p, a] : h.predicates) {
    (void)a;
    // Records where this predicate's new atoms start. If the first predicate brings in two atoms
    // and the second one more, the vector ends as 0, 2, 3.
    h.first_atom.push_back(h.atoms.size());
    node_ptr b = boolean_abstraction(h, canonical(h, p));
    node_ptr nb = boolean_abstraction(h, canonical(h, ExprMgr_next(cem, p, cst)));
    pairs.push_back({b, nb});
  }
  // The closing entry gives the last predicate an end as well, so first_atom[i + 1] exists for
  // each predicate i.
  h.first_atom.push_back(h.atoms.size());
  node_ptr invar = canonical(h, SexpFsm_get_invar(fsm));
  node_ptr init = canonical(h, ExprMgr_and_nil(cem, SexpFsm_get_init(fsm), invar));
  // The transition relation takes the invariant in the current and in the next state, along with
  // the input constraints. Without them the abstraction would admit steps that enter or leave
  // states the concrete machine excludes.
  node_ptr t = ExprMgr_and_nil(cem, SexpFsm_get_trans(fsm), invar);
  t = ExprMgr_and_nil(cem, t, SexpFsm_get_input(fsm));
  t = ExprMgr_and_nil(cem, t, invar == Nil ? Nil : canonical(h, ExprMgr_next(cem, invar, cst)));
  Skeleton s;
  s.init = boolean_abstraction(h, init);
  s.trans = boolean_abstraction(h, canonical(h, t));
  node_ptr init_defs = ExprMgr_true(aem);
  node_ptr trans_defs = ExprMgr_true(aem);
  // For the predicate x > 3 with variable a, let v0 stand for x > 3 and v1 for next(x) > 3. The
  // initial formula gains a <-> v0, and the transition formula gains both a <-> v0 and next(a) <->
  // v1.
  for (size_t i = 0; i < pairs.size(); ++i) {
    node_ptr a = h.predicates[i].second;
    init_defs = ExprMgr_and(aem, init_defs, ExprMgr_iff(aem, a, pairs[i].first));
    trans_defs =
        ExprMgr_and(aem, trans_defs, ExprMgr_iff(aem, ExprMgr_next(aem, a, ast), pairs[i].second));
  }
  // A missing constraint allows every state, so Nil is replaced by true before the definitions are
  // added.
  s.init = ExprMgr_and_nil(aem, s.init == Nil ? ExprMgr_true(aem) : s.init, init_defs);
  s.trans = ExprMgr_and(
      aem, ExprMgr_and(aem, s.trans == Nil ? ExprMgr_true(aem) : s.trans, init_defs), trans_defs);
  return s;
}

// The partitioned backjumping elimination's problem, written as a
// quantified formula to the numbered files of qe.output_dir: the concrete
// formula with every variable but the kept ones (ported to the concrete
// environment, in both state forms) bound.
void output_problem(HybridContext& h, node_ptr formula) {
  TesselEnv_ptr c = h.concrete;
  ExprMgr_ptr em = TesselEnv_exprs(c);
  SymbTable_ptr st = TesselEnv_symb_table(c);
  Set_t keep = Set_MakeEmpty();
  for (node_ptr k : h.kept) {
    node_ptr v = E2E_port_node(h.abstract, c, k);
    keep = Set_AddMember(keep, v);
    keep = Set_AddMember(keep, ExprMgr_next(em, v, st));
  }
  qe_output_allsmt(c, keep, formula);
  Set_ReleaseSet(keep);
}

// The elimination of the atom and unkept variables from one part, with or
// without partitioning and backjumping.
bdd_ptr eliminate(HybridContext& h, const QeHybridOpts& opts, node_ptr expr, bdd_ptr bdd,
                  BddArray_ptr array) {
  // Takes the part as one BDD or as an array and chooses among four elimination routines by that
  // form and by backjumping. The result is a BDD of the abstract manager that the caller has to
  // free.
  TesselEnv_ptr c = h.concrete;
  BddEnc_ptr abs_enc = TesselEnv_bdd_enc(h.abstract);
  ErrorMgr_ptr errors = TesselEnv_errors(c);
  // Each call has a checker of its own, so what is asserted for the transition relation does not
  // constrain the later elimination of the initial states.
  TCCQrxEnc_ptr tcc = TCCQrxEnc_create(TesselEnv_bdd_enc(c), opts.backjumping ? 1 : 0);
  commit_model_layers(c, BASE_ENC(tcc));
  bdd_ptr r = nullptr;
  const int failed = ErrorMgr_protect(errors, [&] {
    qrx_tcc_env env = TCCQrxEnc_get_tcc_environment(tcc);
    if (!opts.backjumping) {
      // Without backjumping, every atom is made known to the checker before the BDD is walked; the
      // atoms' truth values come from the branches taken.
      for (const auto& [atom, var] : h.atoms) {
        (void)var;
        qrx_tcc_add_constraint(env, TCCQrxEnc_expr_to_term(tcc, atom));
      }
      r = array != nullptr
              ? Qe_Hybrid_BddListThAbstract(array, abs_enc, tcc, is_kept_var, is_plain_var,
                                            atom_of_var, opts.dagostino, &h)
              : Qe_Hybrid_BddThAbstract(bdd, abs_enc, tcc, is_kept_var, is_plain_var, atom_of_var,
                                        &h);
      return;
    }
    // Needs declare_abstract_layers to have run already, because the layer committed here is the
    // one it creates.
    BaseEnc_commit_layer(BASE_ENC(tcc), ABSTRACTION_HYBRID_ABSTRACT_LAYER);
    // Replaces the atom variables by the atoms they stand for. The result still names the
    // predicate variables, now in their concrete form.
    node_ptr formula =
        Qe_Hybrid_refinement(expr, TesselEnv_exprs(h.abstract), TesselEnv_symb_table(h.abstract),
                             TesselEnv_exprs(c), TesselEnv_symb_table(c), node_to_concrete, &h);
    qrx_term term = TCCQrxEnc_expr_to_term(tcc, formula);
    // A formula the solver simplifies to false has no model; the checker is
    // not told so by its assertion.
    if (qrx_term_is_false(TCCQrxEnc_get_qrx_environment(tcc), term)) {
      r = bdd_false(BddEnc_get_dd_manager(abs_enc));
      return;
    }
    if (qrx_tcc_assert_formula(env, term) != 0)
      ErrorMgr_rpterr(errors, "Hybrid abstraction: the solver refused the formula.");
    // Reached only when the formula did not simplify to false, so such a part writes no problem.
    if (array != nullptr) output_problem(h, formula);
    r = array != nullptr
            ? Qe_Hybrid_BddListThAbstract_backjumping(array, abs_enc, tcc, is_kept_var,
                                                      is_plain_var, var_to_concrete, opts.dagostino,
                                                      &h)
            : Qe_Hybrid_BddThAbstract_backjumping(bdd, abs_enc, tcc, is_kept_var, is_plain_var,
                                                  var_to_concrete, opts.dagostino, &h);
  });
  // The checker is destroyed on the failing path too, before the error is raised again.
  TCCQrxEnc_destroy(tcc);
  if (failed != 0) ErrorMgr_tessel_exit(errors, 1);
  return r;
}

// Either form of a part's BDDs.
struct Part {
  // build_part sets one of the two. Both start out null, so free_part can also be called on a part
  // that was never built.
  bdd_ptr bdd = nullptr;
  BddArray_ptr array = nullptr;
};

// Without partitioning the whole formula becomes one BDD, and the threshold settings are not
// consulted.
Part build_part(const QeHybridOpts& opts, BddEnc_ptr enc, node_ptr expr) {
  Part p;
  if (!opts.partitioning) {
    p.bdd = BddEnc_expr_to_bdd(enc, expr, Nil);
    return p;
  }
  p.array = BddArray_create_from_expr(enc, expr);
  if (opts.threshold_enabled) {
    // Merging yields a new array, so the unmerged one is destroyed here and only the merged one is
    // kept.
    BddArray_ptr merged = BddArray_apply_threshold(p.array, opts.threshold_value);
    BddArray_destroy(p.array);
    p.array = merged;
  }
  return p;
}

// Resetting the part afterwards means a repeated call finds nothing left to free.
void free_part(DDMgr_ptr dd, Part& p) {
  if (p.bdd != nullptr) bdd_free(dd, p.bdd);
  if (p.array != nullptr) BddArray_destroy(p.array);
  p = Part{};
}

// Null for an option that is not registered; the callers take null to mean that no file was asked
// for.
const char* option_text(TesselEnv_ptr env, const char* name) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  if (!OptsHandler_is_option_registered(opts, name)) return nullptr;
  return OptsHandler_get_string_option_value(opts, name);
}

void set_up(HybridContext& h, BiMap_ptr predicates, NodeList_ptr mirrors) {
  TesselEnv_ptr c = h.concrete;
  h.normaliser = MasterCompilePredicateNormaliser_create(TesselEnv_symb_table(c));
  h.enc = QrxEnc_create(TesselEnv_bdd_enc(c), true);
  // The encoder must know the model's variables before abstract_leaf can normalise atoms over
  // them.
  commit_model_layers(c, BASE_ENC(h.enc));
  for (ListIter_ptr it = NodeList_get_first_iter(mirrors); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    h.kept.push_back(E2E_port_node(c, h.abstract, NodeList_get_elem_at(mirrors, it)));
  BiMapIter it;
  for (BiMap_gen_iter(predicates, &it); !BiMap_iter_is_end(predicates, &it);
       BiMap_iter_next(predicates, &it)) {
    // This variable already belongs to the abstract environment, so unlike the mirrors it is not
    // ported.
    node_ptr var = BiMap_iter_get_codomain_element(predicates, &it);
    h.predicates.push_back({BiMap_iter_get_domain_element(predicates, &it), var});
    h.kept.push_back(var);
  }
  // The layer is created empty and not yet committed. The atoms are not known until skeleton has
  // run, and the encoders receive the layer after that.
  h.layer = SymbTable_create_layer(TesselEnv_symb_table(h.abstract), ABSTRACTION_HYBRID_BA_LAYER,
                                   SYMB_LAYER_POS_DEFAULT);
  h.booleanizable = new_assoc();
}

// The flag tells whether the atom layer reached the encoders. If building the skeleton failed, the
// layer exists only in the symbol table and there is nothing to take out of them.
void clean_up(HybridContext& h, bool committed) {
  TesselEnv_ptr a = h.abstract;
  if (committed) {
    BaseEnc_remove_layer(BASE_ENC(TesselEnv_bdd_enc(a)), ABSTRACTION_HYBRID_BA_LAYER);
    BaseEnc_remove_layer(BASE_ENC(TesselEnv_bool_enc(a)), ABSTRACTION_HYBRID_BA_LAYER);
  }
  // The next run names its atom variables alike: what the encoder remembers
  // of these names must go with them.
  Enc_clean_evaluation_cache(a, TesselEnv_bdd_enc(a));
  // The symbol table gives up the layer last, once the encoders no longer use it.
  SymbTable_remove_layer(TesselEnv_symb_table(a), h.layer);
  free_assoc(h.booleanizable);
  QrxEnc_destroy(h.enc);
  MasterCompilePredicateNormaliser_destroy(h.normaliser);
}

// With backjumping the concrete side must know the abstract model's
// variables, which the concrete formulas of the abstraction name.
void declare_abstract_layers(HybridContext& h, bool add) {
  TesselEnv_ptr c = h.concrete;
  SymbTable_ptr cst = TesselEnv_symb_table(c);
  if (add) {
    // The order matters in both directions: the symbols are declared before the Boolean and then
    // the BDD encoder take the layer, and removal runs backwards from the BDD encoder to the
    // symbol table.
    SymbLayer_ptr layer =
        SymbTable_create_layer(cst, ABSTRACTION_HYBRID_ABSTRACT_LAYER, SYMB_LAYER_POS_TOP);
    E2E_declare_from_layer_class(TesselEnv_symb_table(h.abstract), MODEL_LAYERS_CLASS, cst, layer);
    BaseEnc_commit_layer(BASE_ENC(TesselEnv_bool_enc(c)), ABSTRACTION_HYBRID_ABSTRACT_LAYER);
    BaseEnc_commit_layer(BASE_ENC(TesselEnv_bdd_enc(c)), ABSTRACTION_HYBRID_ABSTRACT_LAYER);
    return;
  }
  BaseEnc_remove_layer(BASE_ENC(TesselEnv_bdd_enc(c)), ABSTRACTION_HYBRID_ABSTRACT_LAYER);
  BaseEnc_remove_layer(BASE_ENC(TesselEnv_bool_enc(c)), ABSTRACTION_HYBRID_ABSTRACT_LAYER);
  SymbTable_remove_layer(cst, SymbTable_get_layer(cst, ABSTRACTION_HYBRID_ABSTRACT_LAYER));
}

// ---- Variable order files -----------------------------------------------------------

const int kOrderTextLimit = 1023;

// Reports a fault of an order file line through the error stream.
template <typename... Args>
bool order_fault(HybridContext& h, const char* file, int line, const char* what, Args... args) {
  // Returns false in all cases, so a caller can report a fault and record it in one assignment.
  // The text is used as a format and has to match the arguments that follow it.
  StreamMgr_ptr s = TesselEnv_streams(h.concrete);
  StreamMgr_print_error(s, "Variable order file '%s', line %d: ", file, line);
  StreamMgr_print_error(s, what, args...);
  StreamMgr_print_error(s, "\n");
  return false;
}

// The concrete Boolean variable or bit (a finite scalar variable, a dot and
// the bit number) a parsed text names, or Nil.
node_ptr order_boolean(HybridContext& h, node_ptr e) {
  TesselEnv_ptr c = h.concrete;
  SymbTable_ptr st = TesselEnv_symb_table(c);
  // A number after the dot marks a bit: x.1 asks for bit 1 of x. A dotted name whose last part is
  // not a number goes to the plain variable case below.
  if (node_get_type(e) == DOT && cdr(e) != Nil && node_get_type(cdr(e)) == NUMBER) {
    node_ptr var = canonical(h, car(e));
    if (var == Nil || !SymbTable_is_symbol_var(st, var) || !SymbTable_is_var_finite(st, var))
      return Nil;
    BoolEnc_ptr be = TesselEnv_bool_enc(c);
    NodeList_ptr bits = BoolEnc_get_var_bits(be, var);
    node_ptr bit = BoolEnc_make_var_bit(be, var, node_get_int(cdr(e)));
    // The bit is built first and then looked up among the bits the variable really has. For a
    // variable with bits 0 to 2, x.1 is found while x.9 gives Nil.
    const bool found = NodeList_belongs_to(bits, bit);
    NodeList_destroy(bits);
    return found ? bit : Nil;
  }
  node_ptr v = canonical(h, e);
  if (v == Nil || !SymbTable_is_symbol_var(st, v) ||
      !SymbType_is_boolean(SymbTable_get_var_type(st, v)))
    return Nil;
  return v;
}

// The abstract variable one line names, or Nil after reporting the fault.
node_ptr order_entry(HybridContext& h, const char* file, int line, const std::string& code,
                     const std::string& text) {
  // The code decides how the text is resolved: AA among the predicates, BA among the atoms, MM
  // among the Boolean variables and bits.
  if (code != "AA" && code != "BA" && code != "MM") {
    order_fault(h, file, line, "unknown code '%s'", code.c_str());
    return Nil;
  }
  node_ptr parsed = Nil;
  TesselEnv_ptr c = h.concrete;
  ErrorMgr_ptr errors = TesselEnv_errors(c);
  node_ptr var = Nil;
  // Parsing or flattening a user's text can raise an error. Caught here, it turns into a message
  // with the file name and line number.
  const int failed = ErrorMgr_protect(errors, [&] {
    if (Parser_ReadNextExprFromString(c, text.c_str(), &parsed) != 0 || parsed == Nil) {
      // Clearing the result makes a failed parse look the same as an empty one to the check after
      // the protected call.
      parsed = Nil;
      return;
    }
    node_ptr e = car(parsed);
    // The expression can come wrapped in a context node; only its body is of interest.
    if (node_get_type(e) == CONTEXT) e = cdr(e);
    if (code == "AA") {
      node_ptr p = canonical(h, e);
      for (const auto& [pred, a] : h.predicates)
        if (pred == p) var = a;
    } else if (code == "BA") {
      node_ptr p = canonical(h, e);
      auto hit = h.var_of_atom.find(p);
      // The map's keys are in the encoder's normal form. The text is tried as canonical leaves it
      // and, if that is not a key, in the encoder's form.
      if (hit == h.var_of_atom.end()) hit = h.var_of_atom.find(QrxEnc_normalize_expr(h.enc, p));
      if (hit != h.var_of_atom.end()) var = hit->second;
    } else {
      node_ptr b = order_boolean(h, e);
      node_ptr a = b == Nil ? Nil : E2E_port_node(c, h.abstract, b);
      // The abstract table declares variables, not their bits, so the check is made on the
      // variable behind the bit. A concrete variable that the abstraction does not contain leaves
      // var at Nil.
      node_ptr base = a != Nil && node_get_type(a) == BIT ? car(a) : a;
      if (a != Nil && SymbTable_is_symbol_var(TesselEnv_symb_table(h.abstract), base)) var = a;
    }
  });
  if (failed != 0 || parsed == Nil) {
    order_fault(h, file, line, "cannot parse '%s'", text.c_str());
    return Nil;
  }
  // The text parsed well but names nothing suitable, and the message depends on the code.
  if (var == Nil)
    order_fault(h, file, line,
                code == "AA"   ? "'%s' is not a predicate"
                : code == "BA" ? "'%s' is not an atom of the abstraction"
                               : "'%s' is not a Boolean variable of the abstraction",
                text.c_str());
  return var;
}

// Reorders the abstract BDD variables from the input order file; false
// after reporting a fault.
bool read_order_file(HybridContext& h, const char* file) {
  FILE* f = std::fopen(file, "r");
  if (f == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(h.concrete),
                          "Cannot open the variable order file '%s'.\n", file);
    return false;
  }
  std::vector<node_ptr> order;
  std::string line;
  int number = 0;
  bool ok = true;
  for (int ch = 0; ok && ch != EOF;) {
    line.clear();
    // Lines are gathered character by character, so a long line is read whole and its length
    // checked later.
    while ((ch = std::fgetc(f)) != EOF && ch != '\n')
      line.push_back(static_cast<char>(ch));
    // End of file directly after a newline is the normal end of the list, not an empty entry.
    if (ch == EOF && line.empty()) break;
    ++number;
    // Two code characters, white space, the text, the end of the line.
    size_t start = 2;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
      ++start;
    // A line such as "AA x > 3" moves start from 2 to 3 and leaves the text "x > 3". Blank lines,
    // a code without white space after it, a missing text and a last line without its newline are
    // all faults.
    if (line.size() < 2 || start == 2 || start >= line.size() || ch == EOF) {
      ok = order_fault(h, file, number, "expected a code, white space and a text");
      break;
    }
    const std::string text = line.substr(start);
    // A text of exactly 1023 characters still passes.
    if (static_cast<int>(text.size()) > kOrderTextLimit) {
      ok = order_fault(h, file, number, "the text is longer than %d characters", kOrderTextLimit);
      break;
    }
    node_ptr v = order_entry(h, file, number, line.substr(0, 2), text);
    // The first bad entry ends the loop, and the order collected so far is dropped, so a faulty
    // file leaves the variable order as it was.
    if (v == Nil) ok = false;
    order.push_back(v);
  }
  std::fclose(f);
  if (!ok) return false;
  BddEnc_ptr enc = TesselEnv_bdd_enc(h.abstract);
  // The handler's levels are refreshed after each shuffle so that they follow the new order;
  // order_by_predicates does the same.
  bdd_enc_shuffle_variables_order(enc, order);
  VarsHandler_update_levels(BddEnc_get_dd_vars_handler(enc));
  return true;
}

// Without an order file, each predicate variable is placed right below the
// atoms its definition brings in, the other variables keeping their order
// (the atoms of no predicate go last). Left below every atom, the
// predicate variables made the definitions' BDD, and the elimination,
// which follows both branches of every kept variable, exponential in the
// number of predicates; next to their atoms each definition costs a few
// nodes and the solver is asked about the atoms of consistent paths only.
void order_by_predicates(HybridContext& h) {
  if (h.predicates.empty()) return;
  std::unordered_map<node_ptr, size_t> predicate_at;
  for (size_t i = 0; i < h.predicates.size(); ++i)
    predicate_at[h.predicates[i].second] = i;
  BddEnc_ptr enc = TesselEnv_bdd_enc(h.abstract);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  std::vector<node_ptr> order;
  for (int level = 0; level < dd_get_size(dd); ++level) {
    node_ptr name = BddEnc_get_var_name_from_index(enc, dd_get_index_at_level(dd, level));
    // Indices without a name are passed over, and next forms are not listed. Atom variables are
    // left out because they are inserted next to their predicates below.
    if (name == Nil || node_get_type(name) == NEXT || is_atom_var(h, name)) continue;
    auto hit = predicate_at.find(name);
    // With first_atom at 0, 2, 3 and predicate variables a0 and a1, the order becomes v0, v1, a0,
    // v2, a1. An atom shared by both predicates is listed only with the first, which brought it
    // in.
    if (hit != predicate_at.end())
      for (size_t j = h.first_atom[hit->second]; j < h.first_atom[hit->second + 1]; ++j)
        order.push_back(h.atoms[j].second);
    order.push_back(name);
  }
  bdd_enc_shuffle_variables_order(enc, order);
  VarsHandler_update_levels(BddEnc_get_dd_vars_handler(enc));
}

// Writes the abstract BDD order, one variable a line, top level first.
void write_order_file(HybridContext& h, const char* file) {
  FILE* f = std::fopen(file, "w");
  // A file that cannot be opened is passed over without a message, and the abstraction goes on.
  if (f == nullptr) return;
  BddEnc_ptr enc = TesselEnv_bdd_enc(h.abstract);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  MasterPrinter_ptr cp = TesselEnv_wff_printer(h.concrete);
  MasterPrinter_ptr ap = TesselEnv_wff_printer(h.abstract);
  for (int level = 0; level < dd_get_size(dd); ++level) {
    node_ptr name = BddEnc_get_var_name_from_index(enc, dd_get_index_at_level(dd, level));
    if (name == Nil || node_get_type(name) == NEXT) continue;
    node_ptr pred = Nil;
    // Each variable gets the code that order_entry would need to find it again: AA for a
    // predicate, BA for an atom, MM for the rest.
    for (const auto& [p, a] : h.predicates)
      if (a == name) pred = p;
    auto atom = h.atom_of_var.find(name);
    if (pred != Nil) {
      std::fputs("AA ", f);
      // Predicates and atoms are concrete nodes and go through the concrete printer; other names
      // are abstract and use the abstract one.
      print_node(cp, f, pred);
    } else if (atom != h.atom_of_var.end()) {
      std::fputs("BA ", f);
      print_node(cp, f, atom->second);
    } else {
      std::fputs("MM ", f);
      print_node(ap, f, name);
    }
    std::fputs("\n", f);
  }
  std::fclose(f);
}

} // namespace

// Runs the stages in a fixed order: skeleton, commit of the atom layer, variable order, BDDs,
// elimination. All of them sit in one protected call, so the teardown after it is shared by
// success and failure, and an error is raised again only when the teardown is done.
BddFsm_ptr
Abstraction_Hybrid_overapprox_bddfsm_from_sexpfsm(QeHybridOpts opts, TesselEnv_ptr concrete,
                                                  TesselEnv_ptr abstract, BiMap_ptr predicates,
                                                  NodeList_ptr mirrors, SexpFsm_ptr fsm) {
  HybridContext h(concrete, abstract);
  set_up(h, predicates, mirrors);
  BddEnc_ptr abs_enc = TesselEnv_bdd_enc(abstract);
  DDMgr_ptr dd = BddEnc_get_dd_manager(abs_enc);
  ErrorMgr_ptr errors = TesselEnv_errors(concrete);
  bdd_ptr init = nullptr;
  bdd_ptr trans = nullptr;
  bool committed = false;
  bool declared = false;
  const char* running = nullptr; // the timer started last, until it stops
  Part ti, tt;
  const int failed = ErrorMgr_protect(errors, [&] {
    // Comes before the commits because it declares the atom variables in the layer that they hand
    // to the encoders.
    const Skeleton s = skeleton(h, fsm);
    BaseEnc_commit_layer(BASE_ENC(TesselEnv_bool_enc(abstract)), ABSTRACTION_HYBRID_BA_LAYER);
    BaseEnc_commit_layer(BASE_ENC(abs_enc), ABSTRACTION_HYBRID_BA_LAYER);
    committed = true;
    // The order is settled before any BDD of the formulas is built, since their size depends on
    // it.
    if (const char* in = option_text(concrete, OPT_ABSTRACTION_HYBRID_INPUT_ORDER)) {
      // The fault is already reported; raising the error here leads to the common teardown.
      if (!read_order_file(h, in)) ErrorMgr_tessel_exit(errors, 1);
    } else {
      order_by_predicates(h);
    }
    Qe_utils_start_timer(concrete, running = ABSTRACTION_HYBRID_BA2BDD);
    tt = build_part(opts, abs_enc, s.trans);
    ti = build_part(opts, abs_enc, s.init);
    Qe_utils_stop_timer(concrete, ABSTRACTION_HYBRID_BA2BDD);
    running = nullptr;
    // Written after the BDDs are built, so the file shows the order in force at that point and not
    // merely the one requested.
    if (const char* out = option_text(concrete, OPT_ABSTRACTION_HYBRID_OUTPUT_ORDER))
      write_order_file(h, out);
    Qe_utils_start_timer(concrete, running = ABSTRACTION_HYBRID_QE);
    if (opts.backjumping) {
      declare_abstract_layers(h, true);
      // Set only after the declaration has returned, so the teardown does not remove layers that
      // were never completed.
      declared = true;
    }
    trans = eliminate(h, opts, s.trans, tt.bdd, tt.array);
    init = eliminate(h, opts, s.init, ti.bdd, ti.array);
    Qe_utils_stop_timer(concrete, ABSTRACTION_HYBRID_QE);
    running = nullptr;
  });
  // An error between start and stop would leave the timer running; the name kept in running says
  // which one to stop.
  if (running != nullptr) Qe_utils_stop_timer(concrete, running);
  if (declared) declare_abstract_layers(h, false);
  // The parts' BDDs range over the atom variables, so they are freed before clean_up takes the
  // atom layer out of the encoder. init and trans can outlive the layer because the elimination
  // leaves kept variables only.
  free_part(dd, ti);
  free_part(dd, tt);
  clean_up(h, committed);
  if (failed != 0) {
    // If the second elimination fails, trans already holds a result while init is null, so each is
    // checked separately.
    if (init != nullptr) bdd_free(dd, init);
    if (trans != nullptr) bdd_free(dd, trans);
    ErrorMgr_tessel_exit(errors, 1);
  }
  // Both BDDs pass to the new machine and are not freed here.
  return abstraction_bddfsm_taking_bdds(abstract, init, trans);
}
