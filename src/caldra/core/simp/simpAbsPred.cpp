// Predicate clusters, their report and restricted models, Boolean
// abstraction of next assignments and predicate abstraction of the
// clusters over inputs.
#include "caldra/core/simp/simp.h"
#include "caldra/core/simp/simpAbs.h"

#include "caldra/core/absbmc/absbmcAbstraction.h"
#include "caldra/core/simp/fsm/simpFsmNodes.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compileCheck.h"
#include "tessel/core/compile/compileDag.h"
#include "tessel/core/compile/compileWrite.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/pne/PredicateExtractor.h"
#include "tessel/core/compile/pne/PredicateNormaliser.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/FsmBuilder.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/array.h"
#include "tessel/core/node/printers/NodeText.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The model's predicates: those of the normalised sections and of every
// assignment of a variable of the table's default class.
Set_t collect_predicates(SymbTable_ptr st, FlatHierarchy_ptr fh) {
  TesselEnv_ptr env = SymbTable_get_environment(st);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  MasterCompilePredicateNormaliser_ptr pn = MasterCompilePredicateNormaliser_create(st);
  // The set is passed by address to each extraction and grows across the calls. The caller owns
  // what is returned and has to release it.
  Set_t preds = Set_MakeEmpty();
  // An empty section arrives as Nil and is skipped. Anything else is normalised first, so the
  // predicates collected are in normalised form.
  auto add = [&](node_ptr e) {
    if (e == Nil) return;
    node_ptr n = MasterCompilePredicateNormaliser_normalise_expr(pn, e, true);
    MasterCompilePredicateNormaliser_get_predicates_only(pn, &preds, n);
  };
  for (node_ptr s : {FlatHierarchy_get_init(fh), FlatHierarchy_get_invar(fh),
                     FlatHierarchy_get_trans(fh), FlatHierarchy_get_input(fh),
                     FlatHierarchy_get_justice(fh), FlatHierarchy_get_compassion(fh)}) {
    add(s);
  }
  array_t* layers = SymbTable_get_class_layer_names(st, nullptr);
  for (int i = 0; layers != nullptr && i < array_n(layers); ++i) {
    SymbLayer_ptr layer = SymbTable_get_layer(st, array_fetch(char*, layers, i));
    if (layer == nullptr) continue;
    SymbLayerIter it;
    for (SymbLayer_gen_iter(layer, &it, STT_VAR); !SymbLayer_iter_is_end(layer, &it);
         SymbLayer_iter_next(layer, &it)) {
      node_ptr v = SymbLayer_iter_get_symbol(layer, &it);
      // A variable may be assigned directly, at its initial state or at the next state, so the
      // assignment is looked up under v, init(v) and next(v).
      for (node_ptr name :
           {v, NodeMgr_find_node(nm, SMALLINIT, v, Nil), NodeMgr_find_node(nm, NEXT, v, Nil)}) {
        node_ptr a = FlatHierarchy_lookup_assign(fh, name);
        // The name and its right side are joined in one EQDEF node, so extraction sees the
        // left-hand variable as well as what is assigned to it.
        if (a != Nil) add(NodeMgr_find_node(nm, EQDEF, name, a));
      }
    }
  }
  MasterCompilePredicateNormaliser_destroy(pn);
  return preds;
}

// Conjuncts that are assignments become TRUE.
node_ptr remove_assignments(TesselEnv_ptr env, node_ptr e) {
  // A missing section stays Nil rather than becoming TRUE. As an example, "x := 1 & y > 0" comes
  // back as "TRUE & y > 0".
  if (e == Nil) return Nil;
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  ExprMgr_ptr em = TesselEnv_exprs(env);
  node_ptr r = Nil;
  for (node_ptr c : simp_conjuncts(e)) {
    node_ptr kept = c != Nil && node_get_type(c) == EQDEF ? ExprMgr_true(em) : c;
    // The first conjunct is taken as it is and later ones are joined to the left, so the order of
    // the conjuncts is preserved.
    r = r == Nil ? kept : NodeMgr_find_node(nm, AND, r, kept);
  }
  return r;
}

void declare_bool(TesselEnv_ptr env, SymbLayer_ptr layer, node_ptr var) {
  SymbLayer_declare_state_var(layer, var, SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
}

// Boolean abstraction of the right sides of next assignments.
class BooleanAbstraction {
public:
  // The table, layer and hierarchy should belong together, because a new variable is declared in
  // the layer and also added to the hierarchy. None of the pointers is released by this class.
  BooleanAbstraction(TesselEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer,
                     FlatHierarchy_ptr copy, Set_t kept)
      : env_(env), nm_(TesselEnv_nodes(env)), em_(TesselEnv_exprs(env)), st_(st), layer_(layer),
        copy_(copy), kept_(kept), tc_(SymbTable_get_type_checker(st)) {}

  // Works from the top down and replaces the largest Boolean subexpression that depends on a
  // variable outside the kept set. With x kept and y an integer outside it, "x > y + 1" becomes
  // one __AA_ variable, and so does "y > 3". A kept operand inside a replaced expression
  // disappears with it.
  node_ptr aggressive(node_ptr n) {
    if (n == Nil) return n;
    const int t = node_get_type(n);
    if (simp_is_constant_leaf(t) || simp_is_name(t)) return n;
    auto hit = memo_.find(n);
    if (hit != memo_.end()) return hit->second;
    node_ptr r = n;
    // COLON pairs a case condition with its value and is not an expression of its own, so it is
    // excluded before the type checker is asked.
    if (t != COLON && is_bool(n)) {
      Set_t vars = Formula_GetDependencies(st_, n, Nil);
      bool outside = false;
      for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it);
           it = Set_GetNextIter(it)) {
        if (!Set_IsMember(kept_, Set_GetMember(vars, it))) outside = true;
      }
      const int count = Set_GiveCardinality(vars);
      // The count is tested first, so the type lookup runs only when the set has exactly one
      // member to fetch.
      const bool single_bool = count == 1 && SymbType_is_boolean(SymbTable_get_var_type(
                                                 st_, Set_GetMember(vars, Set_GetFirstIter(vars))));
      Set_ReleaseSet(vars);
      // A Boolean expression over a single Boolean variable, such as "!b", stays even if b is not
      // kept. An expression over kept variables alone also stays whole, because r is still n.
      if (outside && (count > 1 || !single_bool)) r = fresh("__AA_", n);
    } else if (t == CASE || t == IFTHENELSE) {
      // The node's left child holds the condition and its value, and its right child holds the
      // remaining branches. The three parts are abstracted separately and joined again.
      r = ExprMgr_ite(em_, aggressive(car(car(n))), aggressive(cdr(car(n))), aggressive(cdr(n)),
                      st_);
    } else {
      // Operators that are not Boolean, such as sums, are rebuilt around their abstracted
      // operands. A missing operand passes through as Nil.
      r = NodeMgr_find_node(nm_, t, aggressive(car(n)), aggressive(cdr(n)));
    }
    memo_[n] = r;
    return r;
  }

  // The new expression; *free tells it depends on no kept variable.
  node_ptr weak(node_ptr n, bool* free) {
    *free = true;
    // Works from the bottom up and replaces an expression only where a part without kept variables
    // meets a sibling that has one. With x kept, "(x = 1) & (y < z)" keeps the left side, and "y <
    // z" becomes a __BA_ variable. A Nil operand counts as free, so it does not force a
    // replacement.
    if (n == Nil) return n;
    const int t = node_get_type(n);
    if (simp_is_constant_leaf(t)) return n;
    // The declaration test also catches symbols whose node type is not one of the plain name
    // types. For these the kept set alone decides the flag.
    if (simp_is_name(t) || SymbTable_is_symbol_declared(st_, n)) {
      *free = !Set_IsMember(kept_, n);
      return n;
    }
    auto hit = weak_memo_.find(n);
    if (hit != weak_memo_.end()) {
      *free = hit->second.second;
      return hit->second.first;
    }
    node_ptr r = Nil;
    if (t == CASE || t == IFTHENELSE) {
      // The original parts are held beside the rewritten ones because introduce() takes the type
      // from the first and the dependencies from the second.
      node_ptr parts[3] = {car(car(n)), cdr(car(n)), cdr(n)};
      node_ptr done[3];
      bool flags[3];
      for (int i = 0; i < 3; ++i)
        done[i] = weak(parts[i], &flags[i]);
      // When no part depends on a kept variable, nothing is introduced yet and the result stays
      // free. An enclosing expression can then replace the whole conditional by one variable
      // instead of several.
      if (flags[0] && flags[1] && flags[2]) {
        r = ExprMgr_ite(em_, done[0], done[1], done[2], st_);
      } else {
        // At least one part depends on a kept variable here, so the free ones are offered for
        // replacement. A free branch value that is not Boolean comes back from introduce()
        // unchanged.
        for (int i = 0; i < 3; ++i)
          if (flags[i]) done[i] = introduce(parts[i], done[i]);
        r = ExprMgr_ite(em_, done[0], done[1], done[2], st_);
        *free = false;
      }
    } else {
      // The flags of both operands have to be known before either is replaced. If both are free,
      // the decision is left to the enclosing expression.
      bool fa = true;
      bool fb = true;
      node_ptr a = weak(car(n), &fa);
      node_ptr b = weak(cdr(n), &fb);
      if (!(fa && fb)) {
        // An operand that holds a kept variable is not replaced as a whole, since its own free
        // parts were already dealt with in the recursion.
        if (fa) a = introduce(car(n), a);
        if (fb) b = introduce(cdr(n), b);
        *free = false;
      }
      r = NodeMgr_find_node(nm_, t, a, b);
    }
    // The flag is stored with the node because a later hit must report the same dependency to its
    // caller as the first visit did.
    weak_memo_[n] = {r, *free};
    return r;
  }

  // The variables introduced, with what they replace, in order.
  std::vector<std::pair<node_ptr, node_ptr>> introduced;

private:
  bool is_bool(node_ptr e) {
    // An expression for which the checker yields no type counts as not Boolean, so it is not
    // replaced.
    SymbType_ptr t = TypeChecker_get_expression_type(tc_, e, Nil);
    return t != nullptr && SymbType_is_boolean(t);
  }

  // Equal expressions share one variable, even across the next assignments of different variables,
  // because the same object serves all of them. Without the lookup the same condition could take
  // different values in two assignments of one step.
  node_ptr fresh(const char* prefix, node_ptr replaced) {
    auto hit = map_.find(replaced);
    if (hit != map_.end()) return hit->second;
    node_ptr v = SymbTable_get_fresh_symbol_name(st_, prefix);
    // The variable is declared as a state variable and gets no assignment here. Its link to the
    // replaced expression is recorded only in the map and in the introduced list.
    declare_bool(env_, layer_, v);
    FlatHierarchy_add_var(copy_, v);
    map_[replaced] = v;
    introduced.push_back({v, replaced});
    return v;
  }

  node_ptr introduce(node_ptr before, node_ptr done) {
    // The key is the rewritten expression, so a repeat returns the existing variable before any
    // type or dependency check.
    auto hit = map_.find(done);
    if (hit != map_.end()) return hit->second;
    if (done == Nil || before == Nil) return done;
    const int t = node_get_type(before);
    // COLON pairs, plain symbols and expressions that are not Boolean cannot be represented by a
    // Boolean variable or would gain nothing from one, so they are returned as they are.
    if (t == COLON || SymbTable_is_symbol_declared(st_, done) || !is_bool(before)) return done;
    Set_t vars = Formula_GetDependencies(st_, done, Nil);
    const int count = Set_GiveCardinality(vars);
    const bool single_bool = count == 1 && SymbType_is_boolean(SymbTable_get_var_type(
                                               st_, Set_GetMember(vars, Set_GetFirstIter(vars))));
    Set_ReleaseSet(vars);
    // A constant, or an expression over one Boolean variable, is no more complex than the variable
    // that would replace it, so it is left in place.
    if (count == 0 || single_bool) return done;
    return fresh("__BA_", done);
  }

  TesselEnv_ptr env_;
  NodeMgr_ptr nm_;
  ExprMgr_ptr em_;
  SymbTable_ptr st_;
  SymbLayer_ptr layer_;
  FlatHierarchy_ptr copy_;
  // Variables whose dependencies are to be preserved. The memo tables below hold results computed
  // against this set, so it must not change while the object is in use.
  Set_t kept_;
  TypeChecker_ptr tc_;
  // Results of the aggressive mode, keyed by node. Shared subexpressions are visited once, and a
  // repeated one gets the same result.
  std::unordered_map<node_ptr, node_ptr> memo_;
  std::unordered_map<node_ptr, std::pair<node_ptr, bool>> weak_memo_;
  // Maps a replaced expression to its Boolean variable. Both modes go through it, while each has
  // its own memo table.
  std::unordered_map<node_ptr, node_ptr> map_;
};

void print_dashes(Logger_ptr logger) {
  Logger_log(logger, "%s\n", std::string(70, '-').c_str());
}

void log_cone(TesselEnv_ptr env, SymbTable_ptr st, const char* what, node_ptr e) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  Logger_ptr logger = TesselEnv_logger(env);
  Set_t vars = Formula_GetDependencies(st, e, Nil);
  // The caller's text is used as the format string, so it must contain exactly one %d, which
  // receives the number of variables.
  Logger_log(logger, what, Set_GiveCardinality(vars));
  if (opt_verbose_level_gt(opts, 2)) {
    std::string list;
    for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      if (!list.empty()) list += ", ";
      list += Node_wff_text(env, Set_GetMember(vars, it));
    }
    Logger_log(logger, "Cone: [%s]\n", list.c_str());
  }
  Set_ReleaseSet(vars);
}

void write_map(TesselEnv_ptr env, SymbTable_ptr st, FILE* out,
               const std::vector<std::pair<node_ptr, node_ptr>>& introduced) {
  if (introduced.empty()) {
    std::fprintf(out, "-- No boolean abstraction performed\n");
    return;
  }
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  hash_ptr occurrences = new_assoc();
  hash_ptr defines = new_assoc();
  // Occurrences are counted over all expressions before any is converted, so a subexpression
  // shared between two assignments is recognised as shared.
  for (const auto& [v, e] : introduced)
    Compile_make_dag_info(env, e, occurrences);
  SymbTableIter iter;
  // The loop covers the variables of the whole table, including the introduced ones, because they
  // were declared in a layer of it.
  SYMB_TABLE_FOREACH(st, iter, STT_VAR) {
    node_ptr v = SymbTable_iter_get_symbol(st, &iter);
    std::fprintf(out, "VAR %s : ", Node_wff_text(env, v).c_str());
    SymbType_print(SymbTable_get_var_type(st, v), wff, out);
    std::fprintf(out, ";\n");
  }
  std::fprintf(out, "\n");
  for (const auto& [v, e] : introduced) {
    // Conversion replaces repeated subexpressions by define names and records those defines in the
    // table, which therefore is complete only after this loop.
    node_ptr d = Compile_convert_to_dag(env, st, e, occurrences, defines);
    std::fprintf(out, "ASSIGN %s := %s;\n", Node_wff_text(env, v).c_str(),
                 Node_wff_text(env, d).c_str());
  }
  std::fprintf(out, "\n");
  // The defines are written after the assignments that use them, once the conversions have filled
  // the table.
  Compile_write_dag_defines(env, out, defines);
  Compile_destroy_dag_info(env, occurrences, defines);
  free_assoc(occurrences);
  free_assoc(defines);
}

// Every mapped predicate becomes its variable.
class PredicateRewriter {
public:
  PredicateRewriter(NodeMgr_ptr nm, hash_ptr map) : nm_(nm), map_(map) {}
  node_ptr rewrite(node_ptr n) {
    if (n == Nil) return n;
    // The map is consulted before descending, so the outermost mapped predicate wins over
    // predicates nested in it. Lookup is by node, so an expression has to be in the same
    // normalised form as the map's keys to match.
    node_ptr v = find_assoc(map_, n);
    if (v != Nil) return v;
    const int t = node_get_type(n);
    if (simp_is_constant_leaf(t) || simp_is_name(t)) return n;
    auto hit = memo_.find(n);
    if (hit != memo_.end()) return hit->second;
    // Both children are rewritten, and nodes such as list cells are handled like operators. This
    // lets one method serve formulas and property lists.
    node_ptr r = NodeMgr_find_node(nm_, t, rewrite(car(n)), rewrite(cdr(n)));
    memo_[n] = r;
    return r;
  }

private:
  NodeMgr_ptr nm_;
  hash_ptr map_;
  std::unordered_map<node_ptr, node_ptr> memo_;
};

// Calling it again for the same name returns the existing layer, so callers may use it inside a
// loop.
SymbLayer_ptr top_layer(SymbTable_ptr st, const char* name) {
  SymbLayer_ptr layer = SymbTable_get_layer(st, name);
  if (layer != nullptr) return layer;
  layer = SymbTable_create_layer(st, name, SYMB_LAYER_POS_TOP);
  // Joining the default class makes the layer's variables visible to code that takes its layer
  // names from that class, such as the model writer.
  SymbTable_layer_add_to_class(st, name, SymbTable_get_default_layers_class_name(st));
  return layer;
}

} // namespace

// Variables that occur together in a predicate end up in one cluster, also through a chain of
// predicates. Predicates over {a, b}, {c, d} and then {b, c} first give two clusters, and the
// third merges them into {a, b, c, d}.
Set_t Simp_Abs_compute_clusters(FlatHierarchy_ptr hierarchy) {
  SymbTable_ptr st = FlatHierarchy_get_symb_table(hierarchy);
  Set_t preds = collect_predicates(st, hierarchy);
  std::unordered_map<node_ptr, Set_t> cluster_of;
  std::vector<Set_t> result;
  // A predicate without variables leaves the inner loop unentered and adds no cluster.
  for (Set_Iterator_t it = Set_GetFirstIter(preds); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    Set_t vars = Formula_GetDependencies(st, Set_GetMember(preds, it), Nil);
    Set_t current = nullptr;
    for (Set_Iterator_t v = Set_GetFirstIter(vars); !Set_IsEndIter(v); v = Set_GetNextIter(v)) {
      node_ptr var = Set_GetMember(vars, v);
      auto found = cluster_of.find(var);
      // The first variable selects the cluster for this predicate: the one it already belongs to,
      // or a new singleton. The remaining variables are then merged into it.
      if (current == nullptr) {
        if (found != cluster_of.end()) {
          current = found->second;
        } else {
          current = Set_MakeSingleton(var);
          cluster_of[var] = current;
          result.push_back(current);
        }
        continue;
      }
      // The variable already belongs to a different cluster, so the two are joined. The members of
      // the current cluster move into the other one, which then becomes the current cluster.
      if (found != cluster_of.end() && found->second != current) {
        Set_t other = found->second;
        for (Set_Iterator_t m = Set_GetFirstIter(current); !Set_IsEndIter(m);
             m = Set_GetNextIter(m)) {
          other = Set_AddMember(other, Set_GetMember(current, m));
        }
        // The entries of the moved variables still point to the cluster about to be released, so
        // they are redirected first.
        for (Set_Iterator_t m = Set_GetFirstIter(other); !Set_IsEndIter(m);
             m = Set_GetNextIter(m)) {
          cluster_of[Set_GetMember(other, m)] = other;
        }
        // The absorbed cluster is taken out of the result before its release, otherwise the final
        // loop would return a released set.
        result.erase(std::remove(result.begin(), result.end(), current), result.end());
        Set_ReleaseSet(current);
        current = other;
      } else if (found == cluster_of.end()) {
        current = Set_AddMember(current, var);
        cluster_of[var] = current;
      }
    }
    Set_ReleaseSet(vars);
  }
  Set_ReleaseSet(preds);
  // The members of the returned set are themselves sets, stored as node pointers. A reader has to
  // cast them back to Set_t.
  Set_t clusters = Set_MakeEmpty();
  for (Set_t c : result)
    clusters = Set_AddMember(clusters, NODE_PTR(c));
  return clusters;
}

Set_t Simp_Abs_get_clusters_and_predicates(TesselEnv_ptr env, FlatHierarchy_ptr hierarchy) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  MasterCompilePredicateExtractor_ptr pe =
      MasterCompilePredicateExtractor_create(FlatHierarchy_get_symb_table(hierarchy), true);
  MasterCompilePredicateExtractor_compute_preds_from_hierarchy(pe, hierarchy);
  Set_t clusters = MasterCompilePredicateExtractor_get_all_clusters(pe);
  Set_t pairs = Set_MakeEmpty();
  for (Set_Iterator_t it = Set_GetFirstIter(clusters); !Set_IsEndIter(it);
       it = Set_GetNextIter(it)) {
    Set_t c = reinterpret_cast<Set_t>(Set_GetMember(clusters, it));
    Set_t preds = MasterCompilePredicateExtractor_get_preds_of_a_cluster(pe, c);
    // Both sets are copied because the extractor that supplies them is destroyed before the
    // return. A cluster without predicates gets an empty set, so both halves of a pair can later
    // be released in the same way.
    pairs = Set_AddMember(
        pairs, NodeMgr_cons(nm, NODE_PTR(Set_Copy(c)),
                            NODE_PTR(preds == nullptr ? Set_MakeEmpty() : Set_Copy(preds))));
  }
  MasterCompilePredicateExtractor_destroy(pe);
  return pairs;
}

void Simp_Abs_free_clusters_and_predicates(TesselEnv_ptr env, Set_t pairs) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  for (Set_Iterator_t it = Set_GetFirstIter(pairs); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr pair = Set_GetMember(pairs, it);
    // The sets are released before the pair that holds their pointers is freed. The outer set goes
    // last because the loop is still walking it.
    Set_ReleaseSet(reinterpret_cast<Set_t>(car(pair)));
    Set_ReleaseSet(reinterpret_cast<Set_t>(cdr(pair)));
    NodeMgr_free_node(nm, pair);
  }
  Set_ReleaseSet(pairs);
}

FlatHierarchy_ptr Simp_Abs_ComputeClusterFlatHierarchy(SymbTable_ptr st, FsmBuilder_ptr builder,
                                                       FlatHierarchy_ptr hierarchy, Set_t cluster) {
  TesselEnv_ptr env = SymbTable_get_environment(st);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  // The machine built for the cluster supplies the restricted sections and assignments. Its
  // hierarchy is only read, and the result is a separate one.
  SexpFsm_ptr fsm = FsmBuilder_create_scalar_sexp_fsm(builder, hierarchy, cluster);
  FlatHierarchy_ptr mh = SexpFsm_get_hierarchy(fsm);
  // Assignments are taken out of these four sections because they are inserted on their own
  // further down, and leaving them in would state them twice.
  FlatHierarchy_ptr r = FlatHierarchy_create_from_members_timed(
      st, remove_assignments(env, FlatHierarchy_get_init(mh)),
      remove_assignments(env, FlatHierarchy_get_invar(mh)),
      remove_assignments(env, FlatHierarchy_get_trans(mh)),
      remove_assignments(env, FlatHierarchy_get_urgent(mh)), FlatHierarchy_get_input(mh),
      FlatHierarchy_get_justice(mh), FlatHierarchy_get_compassion(mh));
  // The variables are collected from the sections before assignments were removed. Variables that
  // occur only in such an assignment, including ones outside the cluster, are therefore added too.
  for (node_ptr s : {FlatHierarchy_get_init(mh), FlatHierarchy_get_trans(mh),
                     FlatHierarchy_get_invar(mh), FlatHierarchy_get_input(mh),
                     FlatHierarchy_get_justice(mh), FlatHierarchy_get_compassion(mh)}) {
    if (s == Nil) continue;
    Set_t deps = Formula_GetDependencies(st, s, Nil);
    for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it))
      FlatHierarchy_add_var(r, Set_GetMember(deps, it));
    Set_ReleaseSet(deps);
  }
  for (Set_Iterator_t it = Set_GetFirstIter(cluster); !Set_IsEndIter(it);
       it = Set_GetNextIter(it)) {
    node_ptr v = Set_GetMember(cluster, it);
    FlatHierarchy_add_var(r, v);
    // A direct assignment fixes the variable in every state, so when one exists the initial and
    // next assignments are not looked up.
    node_ptr a = FlatHierarchy_lookup_assign(mh, v);
    if (a != Nil) {
      FlatHierarchy_insert_assign(r, v, a);
      continue;
    }
    for (node_ptr name :
         {NodeMgr_find_node(nm, SMALLINIT, v, Nil), NodeMgr_find_node(nm, NEXT, v, Nil)}) {
      node_ptr b = FlatHierarchy_lookup_assign(mh, name);
      if (b != Nil) FlatHierarchy_insert_assign(r, name, b);
    }
  }
  // The machine is destroyed only after the last lookup in the hierarchy obtained from it.
  SexpFsm_destroy(fsm);
  return r;
}

FlatHierarchy_ptr Simp_Abs_boolean_abstract(TesselEnv_ptr env, FlatHierarchy_ptr hierarchy,
                                            Set_t kept, bool aggressive, FILE* map_file) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  OptsHandler_ptr opts = TesselEnv_options(env);
  Logger_ptr logger = TesselEnv_logger(env);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  SymbTable_ptr st = FlatHierarchy_get_symb_table(hierarchy);
  FlatHierarchy_ptr copy = FlatHierarchy_copy(hierarchy);
  // The copy gets its own symbol table so the new Boolean variables do not appear in the original
  // model. The caller has to destroy both the returned hierarchy and this table.
  SymbTable_ptr cst = SymbTable_copy(st, nullptr);
  FlatHierarchy_set_symb_table(copy, cst);
  SymbLayer_ptr layer = top_layer(cst, "boolean_abstraction");

  // One object handles all assignments of the model, which is what lets them share introduced
  // variables.
  BooleanAbstraction ba(env, cst, layer, copy, kept);
  MasterCompilePredicateNormaliser_ptr pn = MasterCompilePredicateNormaliser_create(cst);
  Set_t vars = Set_Copy(FlatHierarchy_get_vars(hierarchy));
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = Set_GetMember(vars, it);
    // Variables that are not state variables are passed over, as are state variables without a
    // next assignment. What the copy holds for them is left as it was.
    if (!SymbTable_is_symbol_state_var(st, v)) continue;
    node_ptr name = NodeMgr_find_node(nm, NEXT, v, Nil);
    node_ptr rhs = FlatHierarchy_lookup_assign(hierarchy, name);
    if (rhs == Nil) continue;
    // Right sides are normalised before abstraction, so that Boolean conditions buried in terms
    // can be seen as predicates.
    node_ptr n = MasterCompilePredicateNormaliser_normalise_expr(pn, rhs, true);
    bool free = true;
    // The flag from the weak mode is not used at the top level. A right side that depends on no
    // kept variable therefore stays unabstracted, since it has no dependent sibling to be
    // separated from.
    node_ptr abs = aggressive ? ba.aggressive(n) : ba.weak(n, &free);
    FlatHierarchy_insert_assign(copy, name, abs);
    if (opt_verbose_level_gt(opts, 1)) {
      print_dashes(logger);
      Logger_nlog(
          logger, wff, "%s%N\n",
          aggressive ? "Aggressive Boolean Abstraction:" : "Weak Boolean Abstraction:", name);
      log_cone(env, cst, "Original cone depth one size: %d\n", n);
      log_cone(env, cst, "Abstracted cone depth one size: %d\n", abs);
      print_dashes(logger);
    }
  }
  Set_ReleaseSet(vars);
  MasterCompilePredicateNormaliser_destroy(pn);
  // The map is written after the loop, when the list of introduced variables is complete. The file
  // stays open for the caller to close.
  if (map_file != nullptr) write_map(env, cst, map_file, ba.introduced);
  simp_cleanup_hierarchy(env, copy, true);
  return copy;
}

void Simp_Abs_compute_clusters_and_write(TesselEnv_ptr env, SymbTable_ptr st,
                                         FsmBuilder_ptr builder, FlatHierarchy_ptr hierarchy,
                                         FILE* out, bool print_preds, Set_t numbers, Set_t vars,
                                         const char* model_prefix, bool boolean_abs,
                                         bool aggressive, const char* map_prefix,
                                         const char* test_prefix) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  OptsHandler_ptr opts = TesselEnv_options(env);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  if (out == nullptr) out = StreamMgr_get_output_stream(streams);
  FILE* err = StreamMgr_get_error_stream(streams);

  MasterCompilePredicateExtractor_ptr pe = MasterCompilePredicateExtractor_create(st, true);
  const std::clock_t t0 = std::clock();
  MasterCompilePredicateExtractor_compute_preds_from_hierarchy(pe, hierarchy);
  const std::clock_t t1 = std::clock();
  Set_t clusters = MasterCompilePredicateExtractor_get_all_clusters(pe);
  const std::clock_t t2 = std::clock();
  if (opt_verbose_level_gt(opts, 1)) {
    Logger_log(TesselEnv_logger(env),
               "\nPredicateExtractor compute done:\n  %d preds (done in %.2f sec), %d cluster "
               "(done in %.2f sec)\n",
               Set_GiveCardinality(MasterCompilePredicateExtractor_get_all_preds(pe)),
               static_cast<double>(t1 - t0) / CLOCKS_PER_SEC, Set_GiveCardinality(clusters),
               static_cast<double>(t2 - t1) / CLOCKS_PER_SEC);
  }
  std::fprintf(out, "------------ Predicate Clustering Information ------------\n");
  // The aggressive mode is a form of Boolean abstraction, so asking for it turns the abstraction
  // on.
  if (aggressive) boolean_abs = true;

  // These predicates are needed only for the test models. Without a test prefix the pointer stays
  // null, and the release at the end is skipped.
  Set_t preds_all = test_prefix != nullptr ? collect_predicates(st, hierarchy) : nullptr;
  array_t* layers = SymbTable_get_class_layer_names(st, nullptr);
  int number = -1;
  bool cancelled = false;
  for (Set_Iterator_t it = Set_GetFirstIter(clusters); !Set_IsEndIter(it) && !cancelled;
       it = Set_GetNextIter(it)) {
    // Counting comes before the filters, so a cluster keeps its number whatever is selected.
    // Selecting only cluster 2 still prints "Cluster 2" and uses 2 in the file names.
    ++number;
    Set_t c = reinterpret_cast<Set_t>(Set_GetMember(clusters, it));
    // The selection holds NUMBER nodes, so the counter is turned into such a node for the lookup.
    // A null selection lets every number pass.
    if (numbers != nullptr &&
        !Set_IsMember(numbers, NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(number), Nil)))
      continue;
    // One shared variable is enough to select a cluster. When both filters are given, a cluster
    // must pass both.
    if (vars != nullptr && !Set_Intersects(vars, c)) continue;
    std::fprintf(out,
                 "\n--------------------------------------------------\n---- Cluster %d \n \t [\n",
                 number);
    for (Set_Iterator_t v = Set_GetFirstIter(c); !Set_IsEndIter(v); v = Set_GetNextIter(v)) {
      node_ptr var = Set_GetMember(c, v);
      std::fprintf(out, " \t   %s : ", Node_wff_text(env, var).c_str());
      SymbType_print(SymbTable_get_var_type(st, var), wff, out);
      std::fprintf(out, "\n");
    }
    std::fprintf(out, " \t ]\n");
    if (print_preds) {
      std::fprintf(out, " \t Predicates for Cluster %d\n \t (\n", number);
      Set_t preds = MasterCompilePredicateExtractor_get_preds_of_a_cluster(pe, c);
      for (Set_Iterator_t p = Set_GetFirstIter(preds); !Set_IsEndIter(p); p = Set_GetNextIter(p))
        std::fprintf(out, " \t   %s\n", Node_wff_text(env, Set_GetMember(preds, p)).c_str());
      std::fprintf(out, " \t )\n\n");
    }
    if (model_prefix != nullptr) {
      // With prefix "out", cluster 3 is written to "out_3.smv".
      const std::string name = std::string(model_prefix) + "_" + std::to_string(number) + ".smv";
      std::fprintf(out, "---- Printing FSM SMV model for Cluster %d on file \"%s\"\n", number,
                   name.c_str());
      FILE* f = std::fopen(name.c_str(), "w");
      if (f == nullptr) {
        std::fprintf(err, "Error: unable to open file '%s'.\nFSM SVM model output is cancelled\n",
                     name.c_str());
        // A model file that cannot be opened ends the work on the remaining clusters too, but the
        // cleanup after the loop still runs.
        cancelled = true;
        break;
      }
      FlatHierarchy_ptr ch = Simp_Abs_ComputeClusterFlatHierarchy(st, builder, hierarchy, c);
      if (boolean_abs) {
        FILE* map = nullptr;
        if (map_prefix != nullptr) {
          const std::string mname = std::string(map_prefix) + "_" + std::to_string(number) + ".map";
          map = std::fopen(mname.c_str(), "w");
          // A missing map is only a warning: the abstraction accepts a null file and the model is
          // still written.
          if (map == nullptr) {
            std::fprintf(err,
                         "Warning: unable to open file '%s'.\nThe boolean abstraction map will "
                         "not be produced.\n",
                         mname.c_str());
          }
        }
        // The cluster itself is the kept set, so abstraction targets dependencies on variables
        // outside it.
        FlatHierarchy_ptr abs = Simp_Abs_boolean_abstract(env, ch, c, aggressive, map);
        if (map != nullptr) std::fclose(map);
        // The table is fetched while the abstracted hierarchy still exists, because it has to be
        // destroyed separately after it.
        SymbTable_ptr ast = FlatHierarchy_get_symb_table(abs);
        // The layer names come from the copied table, since the layer with the introduced
        // variables was set up there and not in the original table.
        Compile_WriteRestrictedFlattenModel(
            env, f, ast, SymbTable_get_class_layer_names(ast, nullptr), "MODULE main", abs, true);
        FlatHierarchy_destroy(abs);
        SymbTable_destroy(ast);
      } else {
        Compile_WriteRestrictedFlattenModel(env, f, st, layers, "MODULE main", ch, true);
      }
      FlatHierarchy_destroy(ch);
      std::fclose(f);
    }
    if (test_prefix != nullptr) {
      const std::string name = std::string(test_prefix) + "_" + std::to_string(number) + ".smv";
      std::fprintf(out, "---- Printing CEGAR test model for Cluster %d on file \"%s\"\n", number,
                   name.c_str());
      FILE* f = std::fopen(name.c_str(), "w");
      if (f == nullptr) {
        std::fprintf(err,
                     "Error: unable to open file '%s'.\nCegar Test Model output is cancelled\n",
                     name.c_str());
        cancelled = true;
        break;
      }
      std::fprintf(f, "MODULE main\nVAR\n");
      for (Set_Iterator_t v = Set_GetFirstIter(c); !Set_IsEndIter(v); v = Set_GetNextIter(v)) {
        node_ptr var = Set_GetMember(c, v);
        std::fprintf(f, "%s : ", Node_wff_text(env, var).c_str());
        SymbType_print(SymbTable_get_var_type(st, var), wff, f);
        std::fprintf(f, ";\n");
      }
      std::fprintf(f, "\n");
      TypeChecker_ptr tc = SymbTable_get_type_checker(st);
      // The whole model's predicates are filtered anew for each cluster, leaving those that speak
      // only about its variables in the current state.
      for (Set_Iterator_t p = Set_GetFirstIter(preds_all); !Set_IsEndIter(p);
           p = Set_GetNextIter(p)) {
        node_ptr entry = pred_create(env, Nil, Set_GetMember(preds_all, p), 0);
        node_ptr e = pred_get_expr(entry);
        SymbType_ptr type = nullptr;
        bool nexts = false;
        // The checks may raise an error, and the guard turns that into a nonzero result so that
        // report generation can go on.
        const int caught = ErrorMgr_protect(TesselEnv_errors(env), [&] {
          Compile_check_next(st, e, Nil, true);
          type = TypeChecker_get_expression_type(tc, e, Nil);
        });
        // The first predicate that fails the checks ends the list for this cluster. The file is
        // still completed and closed below.
        if (caught != 0 || type == nullptr || SymbType_is_error(type)) break;
        if (!SymbType_is_boolean(type)) {
          StreamMgr_nprint_error(streams, wff, "Error: found non boolean predicate\n%N\n", e);
          break;
        }
        // Here next and init forms are kept apart from plain variables, so a predicate that
        // mentions either can be recognised and left out.
        Set_t deps = Formula_GetDependenciesByType(st, e, Nil, VFT_CNIF, true);
        for (Set_Iterator_t d = Set_GetFirstIter(deps); !Set_IsEndIter(d); d = Set_GetNextIter(d)) {
          const int t = node_get_type(Set_GetMember(deps, d));
          if (t == NEXT || t == SMALLINIT) nexts = true;
        }
        Set_ReleaseSet(deps);
        if (nexts) continue;
        Set_t flat = Formula_GetDependencies(st, e, Nil);
        // For a cluster {x, y}, the predicate "x < y" is written, while "y = z" is skipped because
        // z lies outside.
        const bool inside = Set_Contains(c, flat);
        Set_ReleaseSet(flat);
        if (inside) std::fprintf(f, "PRED (%s);\n", Node_wff_text(env, e).c_str());
      }
      std::fprintf(f, "\nINVARSPEC TRUE;\n");
      std::fclose(f);
    }
  }
  if (preds_all != nullptr) Set_ReleaseSet(preds_all);
  std::fprintf(out, "--------------------------------------------------\n");
  // The clusters being walked come from the extractor, so it is destroyed only after the loop.
  MasterCompilePredicateExtractor_destroy(pe);
}

FlatHierarchy_ptr Simp_Abs_predicate_abstraction_rewrite(TesselEnv_ptr env, FsmBuilder_ptr builder,
                                                         FlatHierarchy_ptr hierarchy, Set_t pairs,
                                                         BddEnc_ptr enc, hash_ptr* map) {
  (void)builder;
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  OptsHandler_ptr opts = TesselEnv_options(env);
  SymbTable_ptr st = FlatHierarchy_get_symb_table(hierarchy);
  FlatHierarchy_ptr e = simp_expand_hierarcy(hierarchy);
  FlatHierarchy_ptr r = FlatHierarchy_create(st);
  hash_ptr pmap = new_assoc();
  MasterCompilePredicateNormaliser_ptr pn = MasterCompilePredicateNormaliser_create(st);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BoolEnc_ptr benc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
  // Records whether the layer was there before this call, which decides at the end whether it may
  // be removed from the original table.
  const bool had_layer = SymbTable_has_layer(st, "Predicate_Abstraction");
  // The fresh variables stand for predicates over inputs, so they are
  // inputs too, and the combinations the inputs allow constrain each
  // transition: as state variables they would split every state by the
  // predicates' values and change what the branching-time properties see.
  node_ptr trans = FlatHierarchy_get_trans(e);

  for (Set_Iterator_t it = Set_GetFirstIter(pairs); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr pair = Set_GetMember(pairs, it);
    Set_t cvars = reinterpret_cast<Set_t>(car(pair));
    Set_t cpreds = reinterpret_cast<Set_t>(cdr(pair));
    // An empty cluster does not qualify, and a single variable that is not an input disqualifies
    // the whole cluster. Such clusters get no new variables.
    bool inputs_only = !Set_IsEmpty(cvars);
    for (Set_Iterator_t v = Set_GetFirstIter(cvars); !Set_IsEndIter(v); v = Set_GetNextIter(v))
      if (!SymbTable_is_symbol_input_var(st, Set_GetMember(cvars, v))) inputs_only = false;
    if (!inputs_only) continue;
    SymbLayer_ptr layer = top_layer(st, "Predicate_Abstraction");
    std::vector<node_ptr> constraints;
    std::vector<node_ptr> fresh;
    for (Set_Iterator_t p = Set_GetFirstIter(cpreds); !Set_IsEndIter(p); p = Set_GetNextIter(p)) {
      // Normalised with the same settings as the formulas rewritten below, so that the keys in the
      // map match the nodes found there.
      node_ptr pred =
          MasterCompilePredicateNormaliser_normalise_expr(pn, Set_GetMember(cpreds, p), true);
      // An assignment gets no variable of its own. It is added as a plain equality that limits
      // which input values are considered.
      if (node_get_type(pred) == EQDEF) {
        constraints.push_back(NodeMgr_find_node(nm, EQUAL, car(pred), cdr(pred)));
        continue;
      }
      // A predicate already mapped reuses its variable, and only newly made ones are later added
      // to the result's variables.
      node_ptr a = find_assoc(pmap, pred);
      if (a == Nil) {
        a = SymbTable_get_fresh_symbol_name(st, "PA_");
        SymbLayer_declare_input_var(layer, a, SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
        insert_assoc(pmap, pred, a);
        fresh.push_back(a);
      }
      // Ties the variable to the truth of its predicate. For an input i in 0..3 with predicates "i
      // < 2" and "i = 3", the two variables then follow the value of i.
      constraints.push_back(NodeMgr_find_node(nm, IFF, a, pred));
    }
    // The layer goes into the Boolean encoding before the BDD encoding, which builds on it, and is
    // removed below in the opposite order. Without this step the constraints could not be turned
    // into BDDs, as they mention the new variables.
    BaseEnc_commit_layer(BASE_ENC(benc), "Predicate_Abstraction");
    BaseEnc_commit_layer(BASE_ENC(enc), "Predicate_Abstraction");
    // The combinations of the new variables that some input values allow.
    bdd_ptr image = bdd_true(dd);
    for (node_ptr c : constraints) {
      bdd_ptr b = BddEnc_expr_to_bdd(enc, c, Nil);
      bdd_and_accumulate(dd, &image, b);
      bdd_free(dd, b);
    }
    // Quantifying away the cluster's inputs leaves a condition on the new variables alone. In the
    // example with "i < 2" and "i = 3", it allows every combination except both being true.
    bdd_ptr cube = BddEnc_get_vars_cube(enc, cvars, VFT_CNIF);
    bdd_ptr some = bdd_forsome(dd, image, cube);
    bdd_free(dd, cube);
    bdd_free(dd, image);
    // The condition is turned back into an expression while the layer is still committed, because
    // the BDD refers to variables that the encoding is about to drop.
    node_ptr allowed = BddEnc_bdd_to_expr(enc, some);
    bdd_free(dd, some);
    if (opt_verbose_level_gt(opts, 1)) {
      Logger_ptr logger = TesselEnv_logger(env);
      MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
      Logger_log(logger, "Cluster vars: ");
      Set_PrintSet(wff, Logger_get_stream(logger), cvars, nullptr, nullptr);
      Logger_log(logger, "\n");
      Set_PrintSet(wff, Logger_get_stream(logger), cpreds, nullptr, nullptr);
      Logger_log(logger, "\n");
      Logger_nlog(logger, wff, "%N\n", allowed);
    }
    for (node_ptr a : fresh)
      FlatHierarchy_add_var(r, a);
    // The conditions of successive clusters accumulate in the transition relation, which starts as
    // the expanded model's own and may be Nil.
    trans = trans == Nil ? allowed : NodeMgr_find_node(nm, AND, trans, allowed);
    // The layer leaves both encodings after each cluster, since the next one may declare further
    // variables in it before it is committed again.
    BaseEnc_remove_layer(BASE_ENC(enc), "Predicate_Abstraction");
    BaseEnc_remove_layer(BASE_ENC(benc), "Predicate_Abstraction");
  }

  PredicateRewriter rw(nm, pmap);
  // Normalising comes first because the rewriter recognises a predicate only in its normalised
  // form. A Nil section stays Nil.
  auto norm = [&](node_ptr x) {
    return x == Nil ? Nil
                    : rw.rewrite(MasterCompilePredicateNormaliser_normalise_expr(pn, x, true));
  };
  FlatHierarchy_set_init(r, norm(FlatHierarchy_get_init(e)));
  // Uses the accumulated relation rather than the expanded model's own, so the allowed
  // combinations are part of the result.
  FlatHierarchy_set_trans(r, norm(trans));
  FlatHierarchy_set_input(r, norm(FlatHierarchy_get_input(e)));
  FlatHierarchy_set_invar(r, norm(FlatHierarchy_get_invar(e)));
  // Properties are rewritten without being normalised here, so a predicate in them is replaced
  // only where its node already equals a key of the map.
  FlatHierarchy_set_spec(r, rw.rewrite(FlatHierarchy_get_spec(e)));
  FlatHierarchy_set_ltlspec(r, rw.rewrite(FlatHierarchy_get_ltlspec(e)));
  FlatHierarchy_set_invarspec(r, rw.rewrite(FlatHierarchy_get_invarspec(e)));
  FlatHierarchy_set_pslspec(r, rw.rewrite(FlatHierarchy_get_pslspec(e)));
  FlatHierarchy_set_justice(r, norm(FlatHierarchy_get_justice(e)));
  FlatHierarchy_set_compassion(r, norm(FlatHierarchy_get_compassion(e)));

  SymbTableIter iter;
  SYMB_TABLE_FOREACH(st, iter, STT_STATE_VAR | STT_FROZEN_VAR) {
    node_ptr v = SymbTable_iter_get_symbol(st, &iter);
    for (node_ptr name :
         {v, NodeMgr_find_node(nm, NEXT, v, Nil), NodeMgr_find_node(nm, SMALLINIT, v, Nil)}) {
      node_ptr a = FlatHierarchy_lookup_assign(e, name);
      if (a == Nil) continue;
      // E's right sides are normalised already.
      FlatHierarchy_insert_assign(r, name, rw.rewrite(a));
    }
  }
  MasterCompilePredicateNormaliser_destroy(pn);

  // The table is copied after the new inputs were declared and before their layer is removed from
  // the original. The result therefore keeps the declarations that the original table loses below.
  SymbTable_ptr copy = SymbTable_copy(st, nullptr);
  FlatHierarchy_set_symb_table(r, copy);
  Set_t evars = FlatHierarchy_get_vars(e);
  // The expanded model's variables join the new inputs before cleanup runs on the result, and they
  // are read before that model is destroyed.
  for (Set_Iterator_t it = Set_GetFirstIter(evars); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    FlatHierarchy_add_var(r, Set_GetMember(evars, it));
  simp_cleanup_hierarchy(env, r, true);
  FlatHierarchy_destroy(e);
  // The model in the environment keeps the layers it had.
  if (!had_layer && SymbTable_has_layer(st, "Predicate_Abstraction")) {
    SymbTable_remove_layer(st, SymbTable_get_layer(st, "Predicate_Abstraction"));
  }
  // A caller that asks for the map takes ownership of it. It leads from each normalised predicate
  // to its PA_ variable, which is what is needed to relate results back to the original inputs.
  if (map != nullptr) {
    *map = pmap;
  } else {
    free_assoc(pmap);
  }
  return r;
}
