// Pattern properties, the compilation of each template into LTL and the
// filling of the property database with the model's patterns.
#include "caldra/core/prob/patterns/PropPattern.h"

#include "caldra/core/prob/patterns/PropPatDbAccessor.h"
#include "caldra/core/prob/patterns/patterns.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <vector>

namespace {

// The pattern without its context node, and that context (Nil when none).
node_ptr body_of(node_ptr pattern, node_ptr* context) {
  *context = Nil;
  if (pattern != Nil && node_get_type(pattern) == CONTEXT) {
    *context = car(pattern);
    // One CONTEXT layer is removed, so the callers can switch on the template's own node type.
    return cdr(pattern);
  }
  return pattern;
}

bool is_number(node_ptr n) {
  return n != Nil && node_get_type(n) == NUMBER;
}
bool is_delay(node_ptr n) {
  return n != Nil && node_get_type(n) == DELAY_EVENT;
}

// Does not return, which is why compile and the printers need no value or break after calling it.
[[noreturn]] void fatal(TesselEnv_ptr env, const char* text, int kind) {
  StreamMgr_print_error(TesselEnv_streams(env), text, kind);
  ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
}

constexpr const char* kUnknownKind = "\nUnknown property pattern type: %d\n";

// The LTL builder of the templates, over hash-consed nodes.
class Builder {
public:
  explicit Builder(TesselEnv_ptr env) : nm_(TesselEnv_nodes(env)) {}
  node_ptr X(node_ptr a) { return NodeMgr_find_node(nm_, OP_NEXT, a, Nil); }
  node_ptr G(node_ptr a) { return NodeMgr_find_node(nm_, OP_GLOBAL, a, Nil); }
  node_ptr Not(node_ptr a) { return NodeMgr_find_node(nm_, NOT, a, Nil); }
  node_ptr And(node_ptr a, node_ptr b) { return NodeMgr_find_node(nm_, AND, a, b); }
  node_ptr Or(node_ptr a, node_ptr b) { return NodeMgr_find_node(nm_, OR, a, b); }
  node_ptr Implies(node_ptr a, node_ptr b) { return NodeMgr_find_node(nm_, IMPLIES, a, b); }
  node_ptr Until(node_ptr a, node_ptr b) { return NodeMgr_find_node(nm_, UNTIL, a, b); }
  // An n of zero or less adds no X and returns a unchanged.
  node_ptr Xn(node_ptr a, int n) {
    for (int i = 0; i < n; ++i)
      a = X(a);
    return a;
  }
  // P at every (AND) or some (OR) step from l to u; l nested X around P when
  // u <= l.
  node_ptr window(node_ptr p, int op, int l, int u) {
    // Built from the last step inwards, then shifted by l. For l = 1 and u = 3 the loop runs
    // twice, giving p & X (p & X p), and Xn makes it X (p & X (p & X p)).
    node_ptr a = p;
    for (int i = 0; i < u - l; ++i)
      a = op == AND ? And(p, X(a)) : Or(p, X(a));
    return Xn(a, l);
  }
  // (!D U (D & B)) | G !D: B at the first D, or no D at all.
  node_ptr at_first(node_ptr d, node_ptr b) { return Or(Until(Not(d), And(d, b)), G(Not(d))); }

private:
  NodeMgr_ptr nm_;
};

// Expects the bare template, with its context already removed. The car of a template holds P, or
// the pair (P, S) in the AFTER kinds, and the cdr holds the pair of bounds. Number bounds are read
// with node_get_int, so PropPattern_is_compilable should have accepted the pattern first.
node_ptr compile(TesselEnv_ptr env, node_ptr e) {
  Builder b(env);
  const int kind = node_get_type(e);
  auto num = [](node_ptr n) { return node_get_int(n); };
  switch (kind) {
  case INITIALLY_HOLDS:
  case INITIALLY_OCCURS:
    return b.window(car(e), kind == INITIALLY_HOLDS ? AND : OR, num(car(cdr(e))), num(cdr(cdr(e))));
  case INITIALLY_HOLDS_AFTER:
  case INITIALLY_OCCURS_AFTER:
    // No G around the implication: S is tested in the initial state only, and the window counts
    // from there.
    return b.Implies(cdr(car(e)), b.window(car(car(e)), kind == INITIALLY_HOLDS_AFTER ? AND : OR,
                                           num(car(cdr(e))), num(cdr(cdr(e)))));
  case ALWAYS_HOLDS_AFTER:
  case ALWAYS_OCCURS_AFTER: {
    const bool holds = kind == ALWAYS_HOLDS_AFTER;
    node_ptr p = car(car(e));
    node_ptr s = cdr(car(e));
    node_ptr d = car(cdr(e));
    node_ptr end = cdr(cdr(e));
    // Both bounds must be numbers to give a step window. ALWAYS_HOLDS_AFTER(p, s, 1, 2) becomes G
    // (s -> X (p & X p)), so each state where s holds opens its own window.
    if (is_number(d) && is_number(end))
      return b.G(b.Implies(s, b.window(p, holds ? AND : OR, num(d), num(end))));
    if (is_delay(d) && is_delay(end)) {
      if (!holds)
        fatal(env,
              "\nALWAYS_OCCURS_AFTER pattern with delayed events DC(E,t) are not yet "
              "supported\n",
              kind);
      const int nd = num(cdr(d));
      const int ne = num(cdr(end));
      node_ptr w = ne < nd ? p : b.window(p, AND, 0, ne - nd + 1);
      node_ptr body = b.And(p, b.Or(b.Until(p, b.And(car(end), w)), b.G(p)));
      // The nd X operators sit inside at_first, so the delay counts from the first step where the
      // start event holds, not from S. If that event never comes after S, the G !D branch
      // satisfies the pattern.
      return b.G(b.Implies(s, b.at_first(car(d), b.Xn(body, nd))));
    }
    // In the holds case P is required at the first start event even if the end event is true in
    // that same step, while at a later end step P is no longer required. The G branch covers an
    // end event that never comes.
    node_ptr body =
        holds ? b.And(p, b.Or(b.Until(b.And(p, b.Not(end)), end), b.G(b.And(p, b.Not(end)))))
              : b.Or(p, b.Or(b.Until(b.And(b.Not(p), b.Not(end)), end),
                             b.G(b.And(b.Not(p), b.Not(end)))));
    return b.G(b.Implies(s, b.at_first(d, body)));
  }
  // A DELAY_EVENT on its own also lands here, since it is a bound and not a template.
  default:
    fatal(env, kUnknownKind, kind);
  }
}

// The pattern property of a pattern list element, named.
PropPattern_ptr property_of(TesselEnv_ptr env, node_ptr element) {
  // A list element is a pair of pattern and name. The caller owns the result, which has no
  // compiled formula yet.
  PropPattern_ptr p = PropPattern_create_partial(env, car(element));
  Prop_set_name(p, cdr(element));
  return p;
}

// Whether the database holds a pattern property of that pattern and name.
bool already_added(PropDbAccessor_ptr dba, node_ptr element) {
  // Patterns and names are compared as node pointers, not by structure. The cast gives null for
  // properties of other classes, which are skipped. The same pattern under a different name counts
  // as new.
  for (int i : ProblemDbAccessor_get_problem_indices(dba)) {
    auto* p = dynamic_cast<PropPattern_ptr>(ProblemDbAccessor_get_problem_at_index(dba, i));
    if (p != nullptr && p->pattern == car(element) && Prop_get_name(p) == cdr(element)) return true;
  }
  return false;
}

} // namespace

Prop* PropPattern::copy() const {
  // The default copy constructor copies the pattern pointer, so the original and the copy refer to
  // the same node.
  return new PropPattern(*this);
}

void PropPattern::print_formula(OStream_ptr out) {
  if (pattern == nullptr) {
    Prop::print_formula(out);
    return;
  }
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  node_ptr context = Nil;
  // The context is taken off first because the template is printed from its parts; it comes back
  // as the " IN " suffix after the closing parenthesis.
  node_ptr e = body_of(pattern, &context);
  const int kind = node_get_type(e);
  switch (kind) {
  case INITIALLY_HOLDS:
  case INITIALLY_OCCURS:
    OStream_printf(out, "%s(", Pattern_keyword(kind));
    OStream_nprintf(out, wff, "%N, %N, %N)", car(e), car(cdr(e)), cdr(cdr(e)));
    break;
  case INITIALLY_HOLDS_AFTER:
  case INITIALLY_OCCURS_AFTER:
    OStream_printf(out, "%s(", Pattern_keyword(kind));
    OStream_nprintf(out, wff, "%N, %N, %N, %N)", car(car(e)), cdr(car(e)), car(cdr(e)),
                    cdr(cdr(e)));
    break;
  case ALWAYS_HOLDS_AFTER:
  case ALWAYS_OCCURS_AFTER: {
    OStream_printf(out, "%s(", Pattern_keyword(kind));
    OStream_nprintf(out, wff, "%N, %N, ", car(car(e)), cdr(car(e)));
    node_ptr d = car(cdr(e));
    node_ptr end = cdr(cdr(e));
    // Delayed bounds are spelled out here as DELAY_EVENT(event, delay). Numbers and plain events
    // take the other branch.
    if (is_delay(d) && is_delay(end)) {
      OStream_nprintf(out, wff, "DELAY_EVENT(%N, %N), ", car(d), cdr(d));
      OStream_nprintf(out, wff, "DELAY_EVENT(%N, %N))", car(end), cdr(end));
    } else {
      OStream_nprintf(out, wff, "%N, %N)", d, end);
    }
    break;
  }
  default:
    fatal(env, kUnknownKind, kind);
  }
  if (context != Nil) OStream_nprintf(out, wff, " IN %N", context);
}

void PropPattern::print_truncated(OStream_ptr out) {
  if (pattern == nullptr) {
    Prop::print_truncated(out);
    return;
  }
  node_ptr context = Nil;
  const int kind = node_get_type(body_of(pattern, &context));
  // DELAY_EVENT has a keyword, so the null test alone would let it through as if it were a
  // template.
  if (kind == DELAY_EVENT || Pattern_keyword(kind) == nullptr) fatal(env, kUnknownKind, kind);
  OStream_printf(out, "%s( [...] )", Pattern_keyword(kind));
  if (context != Nil) OStream_nprintf(out, TesselEnv_wff_printer(env), " IN %N", context);
}

void PropPattern::print_db_tabular(OStream_ptr out) {
  OStream_printf(out, "%.3d :", index);
  Prop_print(this, out, PROP_PRINT_FMT_FORMATTED);
  OStream_printf(out, "\n");
  if (pattern != nullptr) {
    OStream_printf(out, "    :");
    // The qualified call bypasses the override above, so this line shows the compiled LTL formula
    // instead of the template.
    Prop::print_formula(out);
    OStream_printf(out, "\n");
  }
  Prop_print_db_tabular_status(this, out);
}

void PropPattern::print_db_xml(OStream_ptr out) {
  (void)out;
  StreamMgr_print_error(TesselEnv_streams(env), "\nDump in XML not yet implemented\n");
  ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
}

PropPattern_ptr PropPattern_create(TesselEnv_ptr env) {
  return new PropPattern(env);
}

// Only the pattern is set; the formula, type and status are filled in by
// PropPattern_CompilePattern.
PropPattern_ptr PropPattern_create_partial(TesselEnv_ptr env, node_ptr pattern) {
  PropPattern_ptr self = PropPattern_create(env);
  self->pattern = pattern;
  return self;
}

void PropPattern_destroy(PropPattern_ptr self) {
  Prop_destroy(self);
}

int PropPattern_get_kind(const PropPattern* self) {
  // Tested before body_of, so node_get_type is never reached without a pattern.
  if (self->pattern == nullptr) return -1;
  node_ptr context = Nil;
  return node_get_type(body_of(self->pattern, &context));
}

// Stricter than the type checker, which accepts Boolean or integer for either bound.
// INITIALLY_HOLDS(p, a, b) with Boolean a and b is well typed but refused here, because a window
// needs literal step counts.
bool PropPattern_is_compilable(PropPattern_ptr self) {
  if (self->pattern == nullptr) return false;
  node_ptr context = Nil;
  node_ptr e = body_of(self->pattern, &context);
  switch (node_get_type(e)) {
  case INITIALLY_HOLDS:
  case INITIALLY_OCCURS:
  case INITIALLY_HOLDS_AFTER:
  case INITIALLY_OCCURS_AFTER:
    return is_number(car(cdr(e))) && is_number(cdr(cdr(e)));
  case ALWAYS_HOLDS_AFTER:
  case ALWAYS_OCCURS_AFTER: {
    node_ptr d = car(cdr(e));
    node_ptr end = cdr(cdr(e));
    if (is_number(d) && is_number(end)) return true;
    // The delays must be NUMBER nodes because compile reads them as integers to place the X
    // operators.
    if (is_delay(d) && is_delay(end)) return is_number(cdr(d)) && is_number(cdr(end));
    TypeChecker_ptr tc = SymbTable_get_type_checker(TesselEnv_symb_table(self->env));
    // Reached when the bounds are neither two numbers nor two delayed events. Both must then be
    // Boolean in the pattern's context, so a number paired with an event, such as 2 and e, is
    // refused.
    for (node_ptr bound : {d, end}) {
      SymbType_ptr t = TypeChecker_get_expression_type(tc, bound, context);
      if (t == nullptr || !SymbType_is_boolean(t)) return false;
    }
    return true;
  }
  default:
    return false;
  }
}

// Needs a pattern to be set. An unsupported template leaves through fatal before any field is
// changed, so the property is never half updated.
int PropPattern_CompilePattern(PropPattern_ptr self) {
  node_ptr context = Nil;
  node_ptr e = body_of(self->pattern, &context);
  node_ptr formula = compile(self->env, e);
  // The CONTEXT node is built even when the context is Nil.
  self->expr = NodeMgr_find_node(TesselEnv_nodes(self->env), CONTEXT, context, formula);
  // The index stays -1 until PropPatDbAccessor_add puts the property into the database.
  self->index = -1;
  self->type = Prop_Ltl;
  self->status = Prop_Unchecked;
  return 0;
}

// Works in three passes: check every pattern, compile the new ones into a local list, then install
// them. The database is touched only in the last pass, so a failure in either of the first two
// leaves it as it was.
int PatternsCompile_AndUpdatePropertyDatabase(TesselEnv_ptr env) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  auto* fh = static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  // Without a flat hierarchy the list is empty, and the function still goes on to install the new
  // view.
  node_ptr patterns = fh == nullptr ? Nil : FlatHierarchy_get_property_patterns(fh);
  TypeChecker_ptr tc = SymbTable_get_type_checker(TesselEnv_symb_table(env));
  bool failed = false;
  for (node_ptr l = patterns; l != Nil; l = cdr(l)) {
    SymbType_ptr t = TypeChecker_get_expression_type(tc, car(car(l)), Nil);
    // This property serves only the check and the message, and is destroyed at the end of each
    // turn. The second pass creates its own.
    PropPattern_ptr p = property_of(env, car(l));
    if (t == nullptr || !SymbType_is_boolean(t) || !PropPattern_is_compilable(p)) {
      OStream_ptr err = StreamMgr_get_error_ostream(streams);
      OStream_printf(err, "Pattern \"");
      Prop_print(p, err, PROP_PRINT_FMT_FORMATTED);
      OStream_printf(err, "\" is not well typed.\n");
      StreamMgr_flush_streams(streams);
      // The loop goes on after a failure so that one run reports every bad pattern.
      failed = true;
    }
    PropPattern_destroy(p);
  }
  if (failed) {
    StreamMgr_print_error(streams, "Failing to compile the property patterns.\n");
    StreamMgr_flush_streams(streams);
    return 1;
  }
  PropDbAccessor_ptr old = TesselEnv_prop_db(env);
  std::vector<PropPattern_ptr> compiled;
  // Compilation can still stop through fatal after the check has passed: ALWAYS_OCCURS_AFTER with
  // two delayed bounds is accepted by PropPattern_is_compilable but ends in compile.
  const int stopped = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    for (node_ptr l = patterns; l != Nil; l = cdr(l)) {
      if (already_added(old, car(l))) continue;
      // Stored before it is compiled, so the cleanup below also reaches the property whose
      // compilation stopped.
      compiled.push_back(property_of(env, car(l)));
      PropPattern_CompilePattern(compiled.back());
    }
  });
  if (stopped != 0) {
    for (PropPattern_ptr p : compiled)
      PropPattern_destroy(p);
    return 1;
  }
  // The new view is made over the same problem database as the old one, so the properties already
  // stored there stay in place.
  PropPatDbAccessor_ptr dba = PropPatDbAccessor_create(ProblemDbAccessor_get_db(old));
  for (PropPattern_ptr p : compiled)
    PropPatDbAccessor_add(dba, p);
  TesselEnv_set_or_replace_value(env, ENV_PROP_DBA, static_cast<ProblemDbAccessor_ptr>(dba));
  // The old view is destroyed only after the environment holds its replacement, so the entry never
  // points to a deleted accessor.
  PropDbAccessor_destroy(old);
  return 0;
}
