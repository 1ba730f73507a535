// The test run of the automata harness: templates instantiated with the
// SEREs of a mapping file, each built as a framework automaton and as a
// sugar automaton (converted to a framework automaton to compare them), with
// the construction and emptiness times and the verdicts, one line per SERE.
#include "caldra/core/automata/AutomataTest.h"

#include "caldra/core/sugar/sugarAutomaton.h"
#include "caldra/core/sugar/sugarNormalize.h"
#include "caldra/core/sugar/sugarTessel.h"

#include "tessel/core/automata/AbstractAutomaton.h"
#include "tessel/core/automata/AutomataManager.h"
#include "tessel/core/automata/Automaton.h"
#include "tessel/core/automata/AutomatonSere.h"
#include "tessel/core/automata/automata_label_creator.h"
#include "tessel/core/automata/labels/AutomataLabel.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/parser/psl/psl_conv.h"
#include "tessel/core/parser/psl/psl_tokens.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/error_stops.h"

#include <map>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

double user_seconds() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec) / 1e6;
}

int kind(TesselEnv_ptr env, int token) {
  return psl_conv_op(env, TOK2PSL, token);
}

[[noreturn]] void fail(TesselEnv_ptr env, const std::string& message) {
  StreamMgr_print_error(TesselEnv_streams(env), "%s", message.c_str());
  ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
}

// A braced SERE whose innermost content is propositional.
bool braced_propositional(TesselEnv_ptr env, node_ptr e) {
  while (e != Nil && node_get_type(e) == kind(env, TKSERE) && car(e) != Nil &&
         node_get_type(car(e)) == kind(env, TKSERE))
    e = car(e);
  return e != Nil && psl_node_sere_is_propositional(e);
}

SugarAutomaton_ptr true_star() {
  return SugarAutomatonSelfLoopIdentifier(nullptr, 0);
}

SugarAutomaton_ptr sugar_of(TesselEnv_ptr env, node_ptr sere, bool minimize);

// The complement and the subset construction leave their argument to the
// caller: it is freed here.
SugarAutomaton_ptr complement(SugarAutomaton_ptr a) {
  SugarAutomaton_ptr c = SugarAutomatonNegate(a);
  Sugar_AutomatonFree(a);
  return c;
}
SugarAutomaton_ptr subset(SugarAutomaton_ptr a) {
  SugarAutomaton_ptr s = Sugar_AutomatonSubsetConstruction(a);
  Sugar_AutomatonFree(a);
  return s;
}

SugarAutomaton_ptr sugar_build(TesselEnv_ptr env, node_ptr sere, bool minimize) {
  const int t = node_get_type(sere);
  if (t == kind(env, TKBANG)) return complement(sugar_of(env, car(sere), minimize));
  if (t == kind(env, TKSERE)) {
    if (car(sere) != Nil && node_get_type(car(sere)) == kind(env, TKBANG))
      return complement(sugar_of(env, car(car(sere)), minimize));
    if (psl_node_sere_is_propositional(sere)) return SugarTesselAutomatonSere(env, sere);
    return sugar_of(env, car(sere), minimize);
  }
  if (t == kind(env, TKSERECONCAT) || t == kind(env, TKSEREFUSION))
    return SugarAutomatonConcat(sugar_of(env, car(sere), minimize),
                                sugar_of(env, cdr(sere), minimize),
                                t == kind(env, TKSERECONCAT) ? 0 : 1);
  if (t == kind(env, TKSERECOMPOUND)) {
    node_ptr op = car(sere);
    const int o = node_get_type(op);
    node_ptr l = car(op), r = cdr(op);
    if (o == kind(env, TKAMPERSANDAMPERSAND))
      return subset(SugarAutomatonAndEq(sugar_of(env, l, minimize), sugar_of(env, r, minimize)));
    if (o == kind(env, TKAMPERSAND)) {
      SugarAutomaton_ptr a = subset(
          SugarAutomatonAndEq(sugar_of(env, l, minimize),
                              SugarAutomatonConcat(sugar_of(env, r, minimize), true_star(), 0)));
      SugarAutomaton_ptr b = subset(
          SugarAutomatonAndEq(SugarAutomatonConcat(sugar_of(env, l, minimize), true_star(), 0),
                              sugar_of(env, r, minimize)));
      return SugarAutomatonOr(a, b);
    }
    if (o == kind(env, TKPIPE))
      return SugarAutomatonOr(sugar_of(env, l, minimize), sugar_of(env, r, minimize));
  }
  if (t == kind(env, TKSEREREPEATED)) {
    node_ptr op = car(sere);
    node_ptr body = car(op);
    const bool plus = node_get_type(op) == kind(env, TKLBPLUSRB);
    if (!plus && cdr(sere) != Nil) error_unreachable_code();
    SugarAutomaton_ptr a = nullptr;
    if (body == Nil)
      a = plus ? SugarAutomatonIdentifier(nullptr, 0, 0) : true_star();
    else if (psl_node_sere_is_propositional(body) || braced_propositional(env, body))
      a = SugarTesselAutomatonSere(env, body);
    else
      a = sugar_of(env, body, minimize);
    if (body == Nil && !plus) return a;
    return plus ? SugarAutomatonPlus(a) : SugarAutomatonStar(a);
  }
  fail(env, "automata sere test: unknown SERE operator\n");
}

SugarAutomaton_ptr sugar_of(TesselEnv_ptr env, node_ptr sere, bool minimize) {
  SugarAutomaton_ptr a = sugar_build(env, sere, minimize);
  if (minimize) SugarAutomatonFlush(a);
  SugarAutomatonPruneLocs(a);
  return a;
}

std::vector<void*> items(lsList l) {
  std::vector<void*> out;
  lsGen g = lsStart(l);
  lsGeneric d;
  while (lsNext(g, &d, LS_NH) == LS_OK)
    out.push_back(d);
  lsFinish(g);
  return out;
}

// The framework automaton of the SERE by the framework's operations.
Automaton_ptr framework_by_operations(TesselEnv_ptr env, AutomataManager_ptr m, node_ptr sere);

} // namespace

SugarAutomaton_ptr automata_sere_test_sugar_graz_from_sere(TesselEnv_ptr env, node_ptr sere,
                                                           bool minimize) {
  return sugar_of(env, sere, minimize);
}

int automata_sere_test_sugar_util_get_number_of_locations(SugarAutomaton_ptr a) {
  return lsLength(a->nodes);
}
int automata_sere_test_sugar_util_get_number_of_transitions(SugarAutomaton_ptr a) {
  return lsLength(a->edges);
}

bool automata_sere_test_is_graz_automaton_empty(SugarAutomaton_ptr a) {
  std::map<SugarAutomatonNode_ptr, bool> accepting, seen;
  for (int i = 0; i < array_n(a->accepting); ++i)
    accepting[array_fetch(SugarAutomatonNode_ptr, a->accepting, i)] = true;
  std::vector<SugarAutomatonNode_ptr> todo;
  for (int i = 0; i < array_n(a->initial); ++i) {
    array_t* conj = array_fetch(array_t*, a->initial, i);
    for (int k = 0; k < array_n(conj); ++k) {
      SugarAutomatonNode_ptr n = array_fetch(SugarAutomatonNode_ptr, conj, k);
      if (accepting.count(n) != 0) return false;
      todo.push_back(n);
    }
  }
  while (!todo.empty()) {
    SugarAutomatonNode_ptr n = todo.back();
    todo.pop_back();
    if (seen[n]) continue;
    seen[n] = true;
    if (accepting.count(n) != 0) return false;
    for (void* e : items(n->out_edges)) {
      auto* edge = static_cast<SugarAutomatonEdge_ptr>(e);
      if (lsLength(edge->dests) == 0) continue;
      lsGeneric first;
      lsFirstItem(edge->dests, &first, LS_NH);
      todo.push_back(static_cast<SugarAutomatonNode_ptr>(first));
    }
  }
  return true;
}

Automaton_ptr automata_sere_test_convert_graz_automaton(TesselEnv_ptr env, AutomataManager_ptr m,
                                                        SugarAutomaton_ptr a) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  Automaton_ptr r = Automaton_create_empty(m);
  std::map<SugarAutomatonNode_ptr, int> ids;
  std::map<SugarAutomatonNode_ptr, bool> accepting;
  for (int i = 0; i < array_n(a->accepting); ++i)
    accepting[array_fetch(SugarAutomatonNode_ptr, a->accepting, i)] = true;
  std::vector<SugarAutomatonNode_ptr> initials;
  for (int i = 0; i < array_n(a->initial); ++i) {
    array_t* conj = array_fetch(array_t*, a->initial, i);
    if (array_n(conj) == 0) continue;
    if (array_n(conj) > 1)
      fail(env, "Found two initial location in AND. The automaton is not an NFA, so it cannot be "
                "converted!\n");
    initials.push_back(array_fetch(SugarAutomatonNode_ptr, conj, 0));
  }
  auto id_of = [&](SugarAutomatonNode_ptr n) {
    auto hit = ids.find(n);
    if (hit != ids.end()) return hit->second;
    const int id =
        AbstractAutomaton_new_location(m, ABSTRACT_AUTOMATON(r), accepting.count(n) != 0);
    ids[n] = id;
    return id;
  };
  bool init_final = false;
  for (SugarAutomatonNode_ptr n : initials)
    init_final = init_final || accepting.count(n) != 0;
  if (init_final) automaton_set_location_final(r, Automaton_get_unique_init_loc(r), true);
  auto label_of = [&](SugarAutomatonEdge_ptr e) {
    node_ptr g = ExprMgr_true(em);
    for (int i = 0; i < array_n(e->label); ++i) {
      SugarLabel_ptr l = array_fetch(SugarLabel_ptr, e->label, i);
      node_ptr lit = Nil;
      if (l->name == nullptr) {
        lit = l->negated != 0 ? ExprMgr_false(em) : ExprMgr_true(em);
      } else {
        node_ptr parsed = Nil;
        if (Parser_ReadSimpExprFromString(env, l->name, &parsed) != 0 || parsed == Nil)
          fail(env, std::string("Parsing error: label ") + l->name +
                        " must be \"simple expressions\".\n");
        lit = Compile_FlattenSexp(st, car(parsed), Nil);
        if (l->negated != 0) lit = ExprMgr_not(em, lit);
      }
      g = ExprMgr_and(em, g, lit);
    }
    return g;
  };
  auto add = [&](int from, SugarAutomatonEdge_ptr e) {
    if (lsLength(e->dests) == 0) return;
    lsGeneric first;
    lsFirstItem(e->dests, &first, LS_NH);
    node_ptr g = label_of(e);
    AutomataLabel_ptr probe = automata_create_label_from_expr(AutomataManager_get_label_type(m),
                                                              AutomataManager_get_bdd_enc(m), g);
    const bool sat = AutomataLabel_is_sat(probe);
    AutomataLabel_destroy(probe);
    if (sat)
      Automaton_new_transition(m, r, from, id_of(static_cast<SugarAutomatonNode_ptr>(first)), g);
  };
  for (SugarAutomatonNode_ptr n : initials)
    for (void* e : items(n->out_edges))
      add(1, static_cast<SugarAutomatonEdge_ptr>(e));
  for (void* e : items(a->edges)) {
    auto* edge = static_cast<SugarAutomatonEdge_ptr>(e);
    add(id_of(edge->source), edge);
  }
  Automaton_ptr pruned = Automaton_prune(m, r);
  Automaton_destroy(r);
  return pruned;
}

namespace {

Automaton_ptr framework_by_operations(TesselEnv_ptr env, AutomataManager_ptr m, node_ptr sere) {
  const int t = node_get_type(sere);
  auto sub = [&](node_ptr e) { return framework_by_operations(env, m, e); };
  auto binary = [&](Automaton_ptr (*op)(AutomataManager_ptr, Automaton_ptr, Automaton_ptr),
                    node_ptr l, node_ptr r) {
    Automaton_ptr a = sub(l), b = sub(r);
    Automaton_ptr c = op(m, a, b);
    Automaton_destroy(a);
    Automaton_destroy(b);
    return c;
  };
  auto unary = [&](Automaton_ptr (*op)(AutomataManager_ptr, Automaton_ptr), Automaton_ptr a) {
    Automaton_ptr c = op(m, a);
    Automaton_destroy(a);
    return c;
  };
  if (t == kind(env, TKBANG)) return unary(Automaton_complement, sub(car(sere)));
  if (t == kind(env, TKSERE)) {
    if (car(sere) != Nil && node_get_type(car(sere)) == kind(env, TKBANG))
      return unary(Automaton_complement, sub(car(car(sere))));
    if (psl_node_sere_is_propositional(sere)) return Automaton_create_from_sere(m, sere);
    return sub(car(sere));
  }
  if (t == kind(env, TKSERECONCAT)) return binary(Automaton_concatenation, car(sere), cdr(sere));
  if (t == kind(env, TKSEREFUSION)) return binary(Automaton_fusion, car(sere), cdr(sere));
  if (t == kind(env, TKSERECOMPOUND)) {
    const int o = node_get_type(car(sere));
    node_ptr l = car(car(sere)), r = cdr(car(sere));
    if (o == kind(env, TKAMPERSANDAMPERSAND)) return binary(Automaton_intersection, l, r);
    if (o == kind(env, TKAMPERSAND)) return binary(Automaton_and, l, r);
    if (o == kind(env, TKPIPE)) return binary(Automaton_union, l, r);
  }
  if (t == kind(env, TKSEREREPEATED)) {
    node_ptr op = car(sere);
    const bool plus = node_get_type(op) == kind(env, TKLBPLUSRB);
    if (!plus && cdr(sere) != Nil) error_unreachable_code();
    Automaton_ptr body =
        car(op) == Nil ? Automaton_create_from_sere(
                             m, psl_node_make_sere_propositional(
                                    TesselEnv_nodes(env), psl_node_make_true(TesselEnv_nodes(env))))
                       : sub(car(op));
    return unary(plus ? Automaton_kleene_plus : Automaton_kleene_star, body);
  }
  fail(env, "automata sere test: unknown SERE operator\n");
}

// The SERE with each pattern ATOM replaced by its mapped SERE.
node_ptr instantiate(TesselEnv_ptr env, node_ptr e, const std::map<std::string, node_ptr>& map) {
  if (e == Nil) return Nil;
  const int t = node_get_type(e);
  if (t == kind(env, TKATOM)) {
    const std::string name = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(e)));
    auto hit = map.find(name);
    if (hit == map.end()) fail(env, "No association found for pattern!\n");
    return hit->second;
  }
  if (t == kind(env, TKNUMBER) || t == kind(env, TKINF)) return e;
  return psl_new_node(TesselEnv_nodes(env), t, instantiate(env, car(e), map),
                      instantiate(env, cdr(e), map));
}

} // namespace

Automaton_ptr automata_test_run_create_aut_from_sere(TesselEnv_ptr env, AutomataManager_ptr m,
                                                     node_ptr sere) {
  Automaton_ptr a = framework_by_operations(env, m, sere);
  if (AutomataManager_is_minimize_automaton(m)) {
    Automaton_ptr r = Automaton_nfa_reduction(m, a);
    Automaton_destroy(a);
    a = r;
  }
  return a;
}

node_ptr AutomataTestRun_read_test_sere(TesselEnv_ptr env, FILE* template_file, FILE* mapping_file,
                                        bool rewrite) {
  node_ptr list = automata_sere_test_util_parse_test_sere_file(env, template_file);
  if (list == Nil) fail(env, "Parsing error of SERE test file.");
  std::map<std::string, node_ptr> map;
  std::string line;
  while (automata_sere_test_util_read_line(mapping_file, &line)) {
    const size_t semi = line.find(';');
    if (semi == std::string::npos) fail(env, "Pattern not found in " + line + "!\n");
    map[line.substr(0, semi)] =
        automata_sere_test_util_parse_sere(env, line.substr(semi + 1).c_str());
  }
  node_ptr out = instantiate(env, list, map);
  if (!rewrite) return out;
  std::vector<node_ptr> elems;
  for (node_ptr l = out; l != Nil; l = cdr(l))
    elems.push_back(PSL_rewrite_sere(env, car(l)));
  node_ptr r = Nil;
  for (auto it = elems.rbegin(); it != elems.rend(); ++it)
    r = psl_new_node(TesselEnv_nodes(env), kind(env, TKCOMMA), *it, r);
  return r;
}

int AutomataTestRun_check_correctness(TesselEnv_ptr env, FILE* template_file, FILE* mapping_file,
                                      FILE* out, bool rewrite, AutomataManager_ptr m,
                                      int test_type) {
  node_ptr list = AutomataTestRun_read_test_sere(env, template_file, mapping_file, rewrite);
  const bool minimize = AutomataManager_is_minimize_automaton(m);
  int result = 0;
  for (node_ptr l = list; l != Nil; l = cdr(l)) {
    node_ptr sere = car(l);
    int r = 0;
    switch (test_type) {
    case 0:
    case 2: {
      double t0 = user_seconds();
      Automaton_ptr a = Automaton_create_from_sere(m, sere);
      double t1 = user_seconds();
      const bool e1 = Automaton_emptyness_check(m, a);
      double t2 = user_seconds();
      if (test_type == 0) {
        std::fprintf(
            out, "%lf\t%lf\t%d\t%d\t%ld\n", t1 - t0, t2 - t1, e1 ? 1 : 0,
            AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(a)),
            static_cast<long>(AbstractAutomaton_get_transitions_count(ABSTRACT_AUTOMATON(a))));
        Automaton_destroy(a);
        r = e1 ? 1 : 0;
        break;
      }
      Automaton_destroy(a);
      double s0 = user_seconds();
      SugarAutomaton_ptr s = automata_sere_test_sugar_graz_from_sere(env, sere, minimize);
      Automaton_ptr c = automata_sere_test_convert_graz_automaton(env, m, s);
      double s1 = user_seconds();
      const bool e2 = Automaton_emptyness_check(m, c);
      double s2 = user_seconds();
      Sugar_AutomatonFree(s);
      Automaton_destroy(c);
      std::fprintf(out, "%lf\t%lf\t%d\t%lf\t%lf\t%d\t%d\n", t1 - t0, t2 - t1, e1 ? 1 : 0, s1 - s0,
                   s2 - s1, e2 ? 1 : 0, e1 == e2 ? 1 : 0);
      r = e1 == e2 ? 1 : 0;
      break;
    }
    case 1: {
      double t0 = user_seconds();
      SugarAutomaton_ptr s = automata_sere_test_sugar_graz_from_sere(env, sere, minimize);
      double t1 = user_seconds();
      const bool e = automata_sere_test_is_graz_automaton_empty(s);
      double t2 = user_seconds();
      std::fprintf(out, "%lf\t%lf\t%d\t%d\t%ld\n", t1 - t0, t2 - t1, e ? 1 : 0,
                   automata_sere_test_sugar_util_get_number_of_locations(s),
                   static_cast<long>(automata_sere_test_sugar_util_get_number_of_transitions(s)));
      Sugar_AutomatonFree(s);
      r = e ? 1 : 0;
      break;
    }
    case 3: {
      double t0 = user_seconds();
      SugarAutomaton_ptr sg = automata_sere_test_sugar_graz_from_sere(env, sere, minimize);
      Automaton_ptr s = automata_sere_test_convert_graz_automaton(env, m, sg);
      Sugar_AutomatonFree(sg);
      double t1 = user_seconds();
      Automaton_ptr f = automata_test_run_create_aut_from_sere(env, m, sere);
      double t2 = user_seconds();
      Automaton_ptr ns = Automaton_complement(m, s);
      double t3 = user_seconds();
      Automaton_ptr nf = Automaton_complement(m, f);
      double t4 = user_seconds();
      Automaton_ptr x1 = Automaton_intersection(m, f, ns);
      Automaton_ptr x2 = Automaton_intersection(m, s, nf);
      const bool e1 = Automaton_emptyness_check(m, x1), e2 = Automaton_emptyness_check(m, x2);
      for (Automaton_ptr a : {s, f, ns, nf, x1, x2})
        Automaton_destroy(a);
      std::fprintf(out, "%lf\t%lf\t%d\t%lf\t%lf\t%d\t%d\n", t2 - t1, t4 - t3, e1 ? 1 : 0, t1 - t0,
                   t3 - t2, e2 ? 1 : 0, e1 == e2 ? 1 : 0);
      r = e1 == e2 ? 1 : 0;
      break;
    }
    default:
      error_unreachable_code();
    }
    result = result == 1 || r == 1 ? 1 : 0;
  }
  std::fflush(out);
  return result;
}

void AutomataTestRun_print_automaton(TesselEnv_ptr env, const char* sere_text, bool minimize,
                                     FILE* dot_file) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  node_ptr sere = automata_sere_test_util_parse_sere(env, sere_text);
  AutomataManager_ptr m = AutomataManager_create(env);
  struct Release {
    AutomataManager_ptr m;
    ~Release() { AutomataManager_destroy(m); }
  } release{m};
  AutomataManager_set_minimize_automaton(m, minimize);
  auto counts = [&](Automaton_ptr a, double seconds) {
    AbstractAutomaton_print_dot(ABSTRACT_AUTOMATON(a), env, dot_file);
    if (seconds >= 0) StreamMgr_print_output(streams, "Construction time: %f\n", seconds);
    StreamMgr_print_output(
        streams, "Duplicated trans: %d\n",
        AbstractAutomaton_get_transitions_duplicate_count(ABSTRACT_AUTOMATON(a)));
    StreamMgr_print_output(streams, "Tot locations: %d\n",
                           AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(a)));
    StreamMgr_print_output(
        streams, "Tot trans: %ld\n",
        static_cast<long>(AbstractAutomaton_get_transitions_count(ABSTRACT_AUTOMATON(a))));
    StreamMgr_print_error(streams, "Empty: %d\n", Automaton_emptyness_check(m, a) ? 1 : 0);
  };
  const double t0 = user_seconds();
  Automaton_ptr a = Automaton_create_from_sere(m, sere);
  counts(a, user_seconds() - t0);
  Automaton_destroy(a);
  StreamMgr_print_output(streams, "Creating sugar\n");
  SugarAutomaton_ptr s = automata_sere_test_sugar_graz_from_sere(env, sere, minimize);
  StreamMgr_print_output(streams, "Tot locations: %d\n",
                         automata_sere_test_sugar_util_get_number_of_locations(s));
  StreamMgr_print_output(streams, "Tot trans: %d\n",
                         automata_sere_test_sugar_util_get_number_of_transitions(s));
  StreamMgr_print_error(streams, "Empty: %d\n",
                        automata_sere_test_is_graz_automaton_empty(s) ? 1 : 0);
  StreamMgr_print_output(streams, "Transforming sugar\n");
  Automaton_ptr c = automata_sere_test_convert_graz_automaton(env, m, s);
  Sugar_AutomatonFree(s);
  counts(c, -1);
  Automaton_destroy(c);
}
