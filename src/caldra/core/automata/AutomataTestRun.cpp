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

// Builds automata for SEREs in two ways, compares them and times the work in user CPU seconds of
// the process, leaving system time out. Templates and mappings are first merged into a list of
// concrete SEREs. Both constructions use the same explicit-stack walk and the same operand helper,
// but differ in ownership: sugar operations consume their operands, apart from the complement and
// the subset construction, while framework operations leave theirs to the caller. A sugar
// automaton must be converted before the framework's emptiness check, complement or intersection
// can take it.
double user_seconds() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec) / 1e6;
}

// Maps a parser token to the node type that the trees carry; comparing node_get_type with the bare
// token would test a different numbering.
int kind(TesselEnv_ptr env, int token) {
  return psl_conv_op(env, TOK2PSL, token);
}

[[noreturn]] void fail(TesselEnv_ptr env, const std::string& message) {
  StreamMgr_print_error(TesselEnv_streams(env), "%s", message.c_str());
  ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
}

// A braced SERE whose innermost content is propositional.
bool braced_propositional(TesselEnv_ptr env, node_ptr e) {
  // Peels nested braces down to the innermost pair: for {{{a}}} the loop stops at {a}, whose
  // content is no longer a brace, and that node is tested. A node that is not a brace is tested as
  // it stands.
  while (e != Nil && node_get_type(e) == kind(env, TKSERE) && car(e) != Nil &&
         node_get_type(car(e)) == kind(env, TKSERE))
    e = car(e);
  return e != Nil && psl_node_sere_is_propositional(e);
}

SugarAutomaton_ptr true_star() {
  // A null name stands for TRUE, as label_of reads it in the conversion. This loop serves as the
  // value of a bare "[*]" and as the padding after the shorter operand of a non-length-matching
  // and.
  return SugarAutomatonSelfLoopIdentifier(nullptr, 0);
}

// A walk of a tree with an explicit stack, so that deeply nested SEREs do
// not exhaust the call stack. Each occurrence is evaluated (an automaton is
// consumed by the operation that takes it): expand gives a node's value at
// once (true) or the operands to evaluate first, in order; combine makes
// the node's value from theirs.
template <typename V, typename Expand, typename Combine>
V walk_tree(node_ptr root, Expand expand, Combine combine) {
  // A node is visited twice: first unexpanded, to ask for its value or operands, then expanded,
  // when its operands have left their values on the value stack. The operand count is meaningful
  // only on the second visit.
  struct Frame {
    node_ptr n;
    std::size_t kids;
    bool expanded;
  };
  std::vector<Frame> todo{{root, 0, false}};
  std::vector<V> values;
  std::vector<node_ptr> kids;
  while (!todo.empty()) {
    // Copied, not referenced, because the pop and the pushes below would invalidate a reference
    // into the vector.
    const Frame f = todo.back();
    todo.pop_back();
    if (!f.expanded) {
      kids.clear();
      V v{};
      if (expand(f.n, kids, v)) {
        values.push_back(v);
        continue;
      }
      // The node goes back below its operands, so it is popped again only after they are done. For
      // "x ; y" the stack is [concat, y, x]: the values grow to [x], then [x, y], and concat
      // replaces both with its result.
      todo.push_back({f.n, kids.size(), true});
      // Pushed in reverse so that the first operand is evaluated first and the values end up in
      // operand order.
      for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        todo.push_back({*it, 0, false});
      continue;
    }
    // The last f.kids values belong to this node; values below them are finished operands of nodes
    // further up and must stay.
    std::vector<V> args(values.end() - static_cast<std::ptrdiff_t>(f.kids), values.end());
    values.resize(values.size() - f.kids);
    values.push_back(combine(f.n, args));
  }
  // Each expanded node replaces its operands' values with one, so the root's value is the single
  // one left.
  return values.back();
}

// Whether a SERE node is negated: a NOT, or braces around a NOT.
bool negated_sere(TesselEnv_ptr env, node_ptr sere) {
  const int t = node_get_type(sere);
  // Braces around a NOT are folded into the NOT. sere_operands and both combine steps rely on this
  // same test: for {!a} the operand is a, and the complement is applied once, at the brace.
  return t == kind(env, TKBANG) || (t == kind(env, TKSERE) && car(sere) != Nil &&
                                    node_get_type(car(sere)) == kind(env, TKBANG));
}

// Whether a repetition is a "[+" (else a "[*"); a counted "[*" is unreachable.
bool repetition_is_plus(TesselEnv_ptr env, node_ptr sere) {
  // Layout of a repetition: the operator node is car(sere), the repeated SERE is car(car(sere)),
  // which is Nil for a bare "[*]" or "[+]", and cdr(sere) holds the count.
  const bool plus = node_get_type(car(sere)) == kind(env, TKLBPLUSRB);
  if (!plus && cdr(sere) != Nil) error_unreachable_code();
  return plus;
}

// The operands of a SERE operator node, in order, as both constructions
// take them; false for an operator the test SEREs do not have.
bool sere_operands(TesselEnv_ptr env, node_ptr sere, std::vector<node_ptr>& kids) {
  const int t = node_get_type(sere);
  if (t == kind(env, TKBANG)) {
    kids.push_back(car(sere));
  } else if (t == kind(env, TKSERE)) {
    // For a negated brace this steps over the NOT as well, so the NOT node itself is not visited
    // by the walk.
    kids.push_back(negated_sere(env, sere) ? car(car(sere)) : car(sere));
  } else if (t == kind(env, TKSERECONCAT) || t == kind(env, TKSEREFUSION)) {
    kids.push_back(car(sere));
    kids.push_back(cdr(sere));
  } else if (t == kind(env, TKSERECOMPOUND)) {
    // A compound keeps its operator as a node in car(sere), and the two operands hang below that
    // node. Refusing other operators here lets the combine steps treat their last branch as the
    // one that remains.
    const int o = node_get_type(car(sere));
    if (o != kind(env, TKAMPERSANDAMPERSAND) && o != kind(env, TKAMPERSAND) &&
        o != kind(env, TKPIPE))
      return false;
    kids.push_back(car(car(sere)));
    kids.push_back(cdr(car(sere)));
  } else if (t == kind(env, TKSEREREPEATED)) {
    // Called for its check on the count alone; the result is not needed here.
    repetition_is_plus(env, sere);
    kids.push_back(car(car(sere)));
  } else {
    return false;
  }
  return true;
}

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

// The sugar automaton of a SERE, flushed when minimised and pruned at every
// operand. The non-length-matching and builds each operand twice.
SugarAutomaton_ptr sugar_of(TesselEnv_ptr env, node_ptr root, bool minimize) {
  // Applied to leaves and combined values alike, so an operation always receives operands that are
  // already pruned. Flush and prune change the automaton in place, and the same pointer is passed
  // on.
  auto finish = [&](SugarAutomaton_ptr a) {
    if (minimize) SugarAutomatonFlush(a);
    SugarAutomatonPruneLocs(a);
    return a;
  };
  auto expand = [&](node_ptr sere, std::vector<node_ptr>& kids, SugarAutomaton_ptr& out) {
    const int t = node_get_type(sere);
    // A propositional brace is a leaf and is built in one go. The test for negation comes first,
    // so that {!a} is taken apart and complemented rather than built as a leaf.
    if (t == kind(env, TKSERE) && !negated_sere(env, sere) &&
        psl_node_sere_is_propositional(sere)) {
      out = finish(SugarTesselAutomatonSere(env, sere));
      return true;
    }
    // Repetitions of a bare or propositional body are built here without walking into the body.
    // With a more complex body, such as {a;b}[*], a stays null and the body is evaluated as an
    // ordinary operand.
    if (t == kind(env, TKSEREREPEATED)) {
      const bool plus = repetition_is_plus(env, sere);
      node_ptr body = car(car(sere));
      SugarAutomaton_ptr a = nullptr;
      if (body == Nil) {
        // A missing body means TRUE: "[+]" is one or more steps of the null identifier, "[*]" is
        // the ready-made loop.
        a = plus ? SugarAutomatonPlus(SugarAutomatonIdentifier(nullptr, 0, 0)) : true_star();
      } else if (psl_node_sere_is_propositional(body) || braced_propositional(env, body)) {
        a = SugarTesselAutomatonSere(env, body);
        a = plus ? SugarAutomatonPlus(a) : SugarAutomatonStar(a);
      }
      if (a != nullptr) {
        out = finish(a);
        return true;
      }
    }
    if (!sere_operands(env, sere, kids)) fail(env, "automata sere test: unknown SERE operator\n");
    // An automaton is used up by the operation that takes it, and the formula for "&" needs both
    // operands twice, so the operand list a, b becomes a, b, a, b. The cost doubles with each
    // nesting level: the innermost operands of three nested "&" are built eight times.
    if (t == kind(env, TKSERECOMPOUND) && node_get_type(car(sere)) == kind(env, TKAMPERSAND)) {
      // each operand is built twice
      kids.push_back(kids[0]);
      kids.push_back(kids[1]);
    }
    return false;
  };
  auto combine = [&](node_ptr sere, const std::vector<SugarAutomaton_ptr>& v) {
    const int t = node_get_type(sere);
    SugarAutomaton_ptr a = nullptr;
    if (t == kind(env, TKBANG) || t == kind(env, TKSERE)) {
      // Plain braces add nothing, so the operand's automaton is handed on as the result.
      a = negated_sere(env, sere) ? complement(v[0]) : v[0];
    } else if (t == kind(env, TKSERECONCAT) || t == kind(env, TKSEREFUSION)) {
      // The last argument is 0 for a concatenation and 1 for a fusion, in which the last step of
      // the left side is also the first step of the right.
      a = SugarAutomatonConcat(v[0], v[1], t == kind(env, TKSERECONCAT) ? 0 : 1);
    } else if (t == kind(env, TKSERECOMPOUND)) {
      const int o = node_get_type(car(sere));
      if (o == kind(env, TKAMPERSANDAMPERSAND)) {
        // The product goes through the subset construction before anything else uses it. Later
        // steps follow just the first destination of an edge, and the conversion refuses an
        // initial conjunction of several nodes.
        a = subset(SugarAutomatonAndEq(v[0], v[1]));
      } else if (o == kind(env, TKPIPE)) {
        a = SugarAutomatonOr(v[0], v[1]);
      } else {
        // "l & r" is built as (l && {r;TRUE[*]}) | ({l;TRUE[*]} && r): the side that ends first is
        // padded until the lengths match. If l matches 2 steps and r matches 5, the second half
        // accepts. This half uses operands 0 and 1, the other the copies 2 and 3.
        SugarAutomaton_ptr x =
            subset(SugarAutomatonAndEq(v[0], SugarAutomatonConcat(v[1], true_star(), 0)));
        SugarAutomaton_ptr y =
            subset(SugarAutomatonAndEq(SugarAutomatonConcat(v[2], true_star(), 0), v[3]));
        a = SugarAutomatonOr(x, y);
      }
    } else { // a repetition of a SERE that is not propositional
      // Only bodies that expand did not build itself arrive here, so v[0] is the finished
      // automaton of the body.
      a = node_get_type(car(sere)) == kind(env, TKLBPLUSRB) ? SugarAutomatonPlus(v[0])
                                                            : SugarAutomatonStar(v[0]);
    }
    return finish(a);
  };
  return walk_tree<SugarAutomaton_ptr>(root, expand, combine);
}

// Copies the item pointers into a vector, so that callers can use a plain loop and the list
// generator is released in one place. The items still belong to the list.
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

// A depth-first search from the initial nodes: the automaton is empty when no accepting node can
// be reached. It works on the sugar automaton itself, without converting it.
bool automata_sere_test_is_graz_automaton_empty(SugarAutomaton_ptr a) {
  std::map<SugarAutomatonNode_ptr, bool> accepting, seen;
  for (int i = 0; i < array_n(a->accepting); ++i)
    accepting[array_fetch(SugarAutomatonNode_ptr, a->accepting, i)] = true;
  std::vector<SugarAutomatonNode_ptr> todo;
  for (int i = 0; i < array_n(a->initial); ++i) {
    array_t* conj = array_fetch(array_t*, a->initial, i);
    for (int k = 0; k < array_n(conj); ++k) {
      SugarAutomatonNode_ptr n = array_fetch(SugarAutomatonNode_ptr, conj, k);
      // An accepting initial node means that the empty word is accepted, so the search can stop at
      // once.
      if (accepting.count(n) != 0) return false;
      todo.push_back(n);
    }
  }
  while (!todo.empty()) {
    SugarAutomatonNode_ptr n = todo.back();
    todo.pop_back();
    // A node can be pushed several times before it is first popped; this check drops the repeats
    // and makes the search end on cycles.
    if (seen[n]) continue;
    seen[n] = true;
    if (accepting.count(n) != 0) return false;
    for (void* e : items(n->out_edges)) {
      auto* edge = static_cast<SugarAutomatonEdge_ptr>(e);
      // An edge without destinations leads nowhere. It has to be skipped before the first item is
      // read.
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
  // The sugar automaton is only read and stays with the caller, who also owns the returned
  // automaton. Nodes become locations, edge labels become expressions, and the several possible
  // initial nodes are merged into the one initial location of the framework automaton.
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
    // An empty conjunction names no node to start from and is passed over.
    if (array_n(conj) == 0) continue;
    // Several nodes in one conjunction would all have to accept together, which a nondeterministic
    // automaton with a single current location cannot express, so the command ends.
    if (array_n(conj) > 1)
      fail(env, "Found two initial location in AND. The automaton is not an NFA, so it cannot be "
                "converted!\n");
    initials.push_back(array_fetch(SugarAutomatonNode_ptr, conj, 0));
  }
  // Creates the location when a node is first met and returns the same id afterwards, so a node
  // never gets two locations. The accepting flag is fixed at creation, which is why the accepting
  // map is filled before this is used.
  auto id_of = [&](SugarAutomatonNode_ptr n) {
    auto hit = ids.find(n);
    if (hit != ids.end()) return hit->second;
    const int id =
        AbstractAutomaton_new_location(m, ABSTRACT_AUTOMATON(r), accepting.count(n) != 0);
    ids[n] = id;
    return id;
  };
  bool init_final = false;
  // One accepting initial node is enough: the merged initial location must then be final, or the
  // empty word would be lost.
  for (SugarAutomatonNode_ptr n : initials)
    init_final = init_final || accepting.count(n) != 0;
  if (init_final) automaton_set_location_final(r, Automaton_get_unique_init_loc(r), true);
  auto label_of = [&](SugarAutomatonEdge_ptr e) {
    // A label is the conjunction of its literals: the entries a and negated b give a & !b.
    // Starting from true makes an empty label hold in every step.
    node_ptr g = ExprMgr_true(em);
    for (int i = 0; i < array_n(e->label); ++i) {
      SugarLabel_ptr l = array_fetch(SugarLabel_ptr, e->label, i);
      node_ptr lit = Nil;
      if (l->name == nullptr) {
        // A literal without a name is a constant: TRUE, or FALSE when negated.
        lit = l->negated != 0 ? ExprMgr_false(em) : ExprMgr_true(em);
      } else {
        node_ptr parsed = Nil;
        if (Parser_ReadSimpExprFromString(env, l->name, &parsed) != 0 || parsed == Nil)
          fail(env, std::string("Parsing error: label ") + l->name +
                        " must be \"simple expressions\".\n");
        // The reader wraps the expression in a node, hence the car. It is flattened in the
        // outermost context, Nil, so that names resolve from the top level.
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
    // This label exists only for the satisfiability test and is destroyed right after; the
    // transition is created from the expression. An edge labelled a & !a is dropped, and id_of is
    // not called for its destination, so that edge creates no location for it.
    AutomataLabel_ptr probe = automata_create_label_from_expr(AutomataManager_get_label_type(m),
                                                              AutomataManager_get_bdd_enc(m), g);
    const bool sat = AutomataLabel_is_sat(probe);
    AutomataLabel_destroy(probe);
    if (sat)
      Automaton_new_transition(m, r, from, id_of(static_cast<SugarAutomatonNode_ptr>(first)), g);
  };
  // The out edges of the initial nodes are copied onto location 1, the merged start. The loop
  // below adds the same edges again from the nodes' own locations, so a path that returns to an
  // initial node continues there and not in the merged start, which may be final for another
  // node's sake.
  for (SugarAutomatonNode_ptr n : initials)
    for (void* e : items(n->out_edges))
      add(1, static_cast<SugarAutomatonEdge_ptr>(e));
  // Sources get a location here even if nothing leads to them, which is one reason why the result
  // is pruned at the end.
  for (void* e : items(a->edges)) {
    auto* edge = static_cast<SugarAutomatonEdge_ptr>(e);
    add(id_of(edge->source), edge);
  }
  // Pruning returns a separate automaton, so the unpruned one still has to be destroyed.
  Automaton_ptr pruned = Automaton_prune(m, r);
  Automaton_destroy(r);
  return pruned;
}

namespace {

Automaton_ptr framework_by_operations(TesselEnv_ptr env, AutomataManager_ptr m, node_ptr root) {
  auto expand = [&](node_ptr sere, std::vector<node_ptr>& kids, Automaton_ptr& out) {
    const int t = node_get_type(sere);
    // The same leaf rule as in sugar_of, with the negated brace excluded first; the two
    // constructions should split a SERE at the same places to stay comparable.
    if (t == kind(env, TKSERE) && !negated_sere(env, sere) &&
        psl_node_sere_is_propositional(sere)) {
      out = Automaton_create_from_sere(m, sere);
      return true;
    }
    // Only a repetition without a body is special here. A propositional body is walked like any
    // other operand, unlike in sugar_of.
    if (t == kind(env, TKSEREREPEATED) && car(car(sere)) == Nil) {
      const bool plus = repetition_is_plus(env, sere);
      NodeMgr_ptr nm = TesselEnv_nodes(env);
      // The missing body is TRUE for one step, made as a propositional SERE node so that the
      // normal constructor can build it.
      Automaton_ptr body = Automaton_create_from_sere(
          m, psl_node_make_sere_propositional(nm, psl_node_make_true(nm)));
      out = (plus ? Automaton_kleene_plus : Automaton_kleene_star)(m, body);
      // The repetition does not consume its operand, so the one-step automaton is released here.
      Automaton_destroy(body);
      return true;
    }
    if (!sere_operands(env, sere, kids)) fail(env, "automata sere test: unknown SERE operator\n");
    return false;
  };
  // every operand is destroyed once used
  auto combine = [&](node_ptr sere, const std::vector<Automaton_ptr>& v) {
    const int t = node_get_type(sere);
    Automaton_ptr r = nullptr;
    if (t == kind(env, TKBANG) || t == kind(env, TKSERE)) {
      // Must return before the loop at the end: v[0] is the result itself, and the loop would
      // destroy it.
      if (!negated_sere(env, sere)) return v[0];
      r = Automaton_complement(m, v[0]);
    } else if (t == kind(env, TKSERECONCAT)) {
      r = Automaton_concatenation(m, v[0], v[1]);
    } else if (t == kind(env, TKSEREFUSION)) {
      r = Automaton_fusion(m, v[0], v[1]);
    } else if (t == kind(env, TKSERECOMPOUND)) {
      const int o = node_get_type(car(sere));
      // The last case is the union: sere_operands lets only "&&", "&" and "|" through. The
      // framework has its own operation for "&", so the operands are not built twice as in
      // sugar_of.
      r = o == kind(env, TKAMPERSANDAMPERSAND) ? Automaton_intersection(m, v[0], v[1])
          : o == kind(env, TKAMPERSAND)        ? Automaton_and(m, v[0], v[1])
                                               : Automaton_union(m, v[0], v[1]);
    } else {
      r = node_get_type(car(sere)) == kind(env, TKLBPLUSRB) ? Automaton_kleene_plus(m, v[0])
                                                            : Automaton_kleene_star(m, v[0]);
    }
    for (Automaton_ptr a : v)
      Automaton_destroy(a);
    return r;
  };
  return walk_tree<Automaton_ptr>(root, expand, combine);
}

// The SERE with each pattern ATOM replaced by its mapped SERE.
node_ptr instantiate(TesselEnv_ptr env, node_ptr root, const std::map<std::string, node_ptr>& map) {
  auto expand = [&](node_ptr e, std::vector<node_ptr>& kids, node_ptr& out) {
    // Nil turns up as the end of a list and as the unused side of an operator, and it is kept as
    // it is.
    if (e == Nil) {
      out = Nil;
      return true;
    }
    const int t = node_get_type(e);
    if (t == kind(env, TKATOM)) {
      // The atom's full text is the key, with its "~" marks. Mapping lines are not trimmed, so
      // "~p~ ;{a}" defines "~p~ " with a trailing space and does not match the atom ~p~.
      const std::string name = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(e)));
      auto hit = map.find(name);
      if (hit == map.end()) fail(env, "No association found for pattern!\n");
      // Occurrences of the same pattern share this one node; the SERE is not copied.
      out = hit->second;
      return true;
    }
    // Numbers and infinity are leaves and are reused, as their contents are not child nodes to
    // rebuild.
    if (t == kind(env, TKNUMBER) || t == kind(env, TKINF)) {
      out = e;
      return true;
    }
    kids.push_back(car(e));
    kids.push_back(cdr(e));
    return false;
  };
  auto combine = [&](node_ptr e, const std::vector<node_ptr>& v) {
    // Rebuilds the node with its old type over the replaced children, so the template tree itself
    // is left unchanged.
    return psl_new_node(TesselEnv_nodes(env), node_get_type(e), v[0], v[1]);
  };
  return walk_tree<node_ptr>(root, expand, combine);
}

} // namespace

Automaton_ptr automata_test_run_create_aut_from_sere(TesselEnv_ptr env, AutomataManager_ptr m,
                                                     node_ptr sere) {
  Automaton_ptr a = framework_by_operations(env, m, sere);
  // The reduction returns a new automaton and leaves its input, which is destroyed here. In both
  // cases the caller owns what is returned.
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
    // Split at the first ";" only, since a SERE may contain more of them: "~p~;{a;b}" maps ~p~ to
    // {a;b}.
    const size_t semi = line.find(';');
    if (semi == std::string::npos) fail(env, "Pattern not found in " + line + "!\n");
    // A later line for the same pattern replaces the earlier one.
    map[line.substr(0, semi)] =
        automata_sere_test_util_parse_sere(env, line.substr(semi + 1).c_str());
  }
  node_ptr out = instantiate(env, list, map);
  if (!rewrite) return out;
  std::vector<node_ptr> elems;
  // The SEREs are rewritten one by one, not as a whole list, because the COMMA nodes that link
  // them are not SERE operators.
  for (node_ptr l = out; l != Nil; l = cdr(l))
    elems.push_back(PSL_rewrite_sere(env, car(l)));
  node_ptr r = Nil;
  // Built from the back, since a new cell goes in front of the list; this restores the original
  // order.
  for (auto it = elems.rbegin(); it != elems.rend(); ++it)
    r = psl_new_node(TesselEnv_nodes(env), kind(env, TKCOMMA), *it, r);
  return r;
}

int AutomataTestRun_check_correctness(TesselEnv_ptr env, FILE* template_file, FILE* mapping_file,
                                      FILE* out, bool rewrite, AutomataManager_ptr m,
                                      int test_type) {
  node_ptr list = AutomataTestRun_read_test_sere(env, template_file, mapping_file, rewrite);
  // The manager's setting also steers the sugar construction, so both sides are minimised or
  // neither is.
  const bool minimize = AutomataManager_is_minimize_automaton(m);
  int result = 0;
  for (node_ptr l = list; l != Nil; l = cdr(l)) {
    node_ptr sere = car(l);
    int r = 0;
    switch (test_type) {
    // Both types start with the framework's own construction and emptiness check; type 0 then
    // prints its line and leaves the switch before any sugar work is done.
    case 0:
    case 2: {
      double t0 = user_seconds();
      Automaton_ptr a = Automaton_create_from_sere(m, sere);
      double t1 = user_seconds();
      const bool e1 = Automaton_emptyness_check(m, a);
      double t2 = user_seconds();
      if (test_type == 0) {
        // Columns: construction time, emptiness time, 1 if empty, locations, transitions.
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
      // The conversion lies inside the timed span, so the sugar construction time in this type
      // includes it. In type 1 it does not, as nothing is converted there.
      Automaton_ptr c = automata_sere_test_convert_graz_automaton(env, m, s);
      double s1 = user_seconds();
      const bool e2 = Automaton_emptyness_check(m, c);
      double s2 = user_seconds();
      Sugar_AutomatonFree(s);
      Automaton_destroy(c);
      // Columns: the framework's construction time, emptiness time and verdict, the same three for
      // sugar, then 1 if the verdicts agree.
      std::fprintf(out, "%lf\t%lf\t%d\t%lf\t%lf\t%d\t%d\n", t1 - t0, t2 - t1, e1 ? 1 : 0, s1 - s0,
                   s2 - s1, e2 ? 1 : 0, e1 == e2 ? 1 : 0);
      r = e1 == e2 ? 1 : 0;
      break;
    }
    case 1: {
      double t0 = user_seconds();
      SugarAutomaton_ptr s = automata_sere_test_sugar_graz_from_sere(env, sere, minimize);
      double t1 = user_seconds();
      // Uses the search on the sugar automaton itself, so the framework plays no part in this
      // type.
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
      // Built by the framework's language operations, not by the direct constructor that types 0
      // and 2 use.
      Automaton_ptr f = automata_test_run_create_aut_from_sere(env, m, sere);
      double t2 = user_seconds();
      Automaton_ptr ns = Automaton_complement(m, s);
      double t3 = user_seconds();
      Automaton_ptr nf = Automaton_complement(m, f);
      double t4 = user_seconds();
      // x1 holds the words of the framework automaton that the sugar one lacks, x2 the reverse.
      // When the languages are equal, both are empty.
      Automaton_ptr x1 = Automaton_intersection(m, f, ns);
      Automaton_ptr x2 = Automaton_intersection(m, s, nf);
      const bool e1 = Automaton_emptyness_check(m, x1), e2 = Automaton_emptyness_check(m, x2);
      // The complements and intersections left their operands intact, so all six automata are
      // released here.
      for (Automaton_ptr a : {s, f, ns, nf, x1, x2})
        Automaton_destroy(a);
      // The framework's figures come first although sugar was built first: construction,
      // complement, and whether x1 is empty; then the same for sugar, with the conversion in its
      // construction time, and x2. The last column is 1 if the two flags are equal.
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
  // Destroys the manager when the function is left. The automata are destroyed explicitly before
  // that, so the manager outlives them.
  struct Release {
    AutomataManager_ptr m;
    ~Release() { AutomataManager_destroy(m); }
  } release{m};
  AutomataManager_set_minimize_automaton(m, minimize);
  // Shared by the direct and the converted automaton, whose graphs therefore follow one another in
  // the same dot file. Negative seconds mean that there is no time to report, and that line is
  // left out.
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
  // The elapsed time is taken before counts runs, so writing the graph is not included in it.
  counts(a, user_seconds() - t0);
  Automaton_destroy(a);
  StreamMgr_print_output(streams, "Creating sugar\n");
  SugarAutomaton_ptr s = automata_sere_test_sugar_graz_from_sere(env, sere, minimize);
  // These figures describe the sugar automaton before its conversion; counts prints those of the
  // converted one further down, so the two can be compared.
  StreamMgr_print_output(streams, "Tot locations: %d\n",
                         automata_sere_test_sugar_util_get_number_of_locations(s));
  StreamMgr_print_output(streams, "Tot trans: %d\n",
                         automata_sere_test_sugar_util_get_number_of_transitions(s));
  StreamMgr_print_error(streams, "Empty: %d\n",
                        automata_sere_test_is_graz_automaton_empty(s) ? 1 : 0);
  StreamMgr_print_output(streams, "Transforming sugar\n");
  Automaton_ptr c = automata_sere_test_convert_graz_automaton(env, m, s);
  // The conversion only reads the sugar automaton, so it is freed here, once nothing needs it any
  // more.
  Sugar_AutomatonFree(s);
  counts(c, -1);
  Automaton_destroy(c);
}
