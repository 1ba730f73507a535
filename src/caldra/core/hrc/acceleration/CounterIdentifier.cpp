// Counter identification over the module hierarchy and the check of how the
// model uses the counters found.
#include "caldra/core/hrc/acceleration/CounterIdentifier.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/hrc/HrcNode.h"
#include "tessel/core/hrc/HrcPrefixUtils.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/utils/error_stops.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// ---- Counter --------------------------------------------------------------

void Counter::finalize(void*) {
  // The two constraint cells are the only nodes the counter owns, because set_constraint builds
  // each with cons. The value symbol, the limit, enabled and expired expressions and the
  // assignments inside the cells are borrowed and must not be freed here. The object deletes
  // itself last, so nothing may touch it afterwards.
  NodeMgr_ptr nm = TesselEnv_nodes(environment);
  if (init_constraint != Nil) NodeMgr_free_node(nm, init_constraint);
  if (next_constraint != Nil) NodeMgr_free_node(nm, next_constraint);
  delete this;
}

Counter_ptr Counter_create(TesselEnv_ptr env) {
  return new Counter(env);
}
void Counter_destroy(Counter_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

HrcNode_ptr Counter_get_hierarchy_node(const Counter* self) {
  return self->hierarchy_node;
}
void Counter_set_hierarchy_node(Counter_ptr self, HrcNode_ptr node) {
  self->hierarchy_node = node;
}
node_ptr Counter_get_value_symbol(const Counter* self) {
  return self->value_symbol;
}
// The symbol is the whole state-variable entry of the instance, a pair of name and declared type,
// and not the bare name. Counter_get_name takes its car, and the lookups by symbol compare this
// very node.
void Counter_set_value_symbol(Counter_ptr self, node_ptr symbol) {
  self->value_symbol = symbol;
}
int Counter_get_limit_value(const Counter* self) {
  return self->limit_value;
}
void Counter_set_limit_value(Counter_ptr self, int value) {
  self->limit_value = value;
}
int Counter_get_limit_value_width(const Counter* self) {
  return self->limit_value_width;
}
void Counter_set_limit_value_width(Counter_ptr self, int width) {
  self->limit_value_width = width;
}
node_ptr Counter_get_limit_expression(const Counter* self) {
  return self->limit_expression;
}
void Counter_set_limit_expression(Counter_ptr self, node_ptr expr) {
  self->limit_expression = expr;
}
node_ptr Counter_get_enabled_expression(const Counter* self) {
  return self->enabled_expression;
}
void Counter_set_enabled_expression(Counter_ptr self, node_ptr expr) {
  self->enabled_expression = expr;
}
node_ptr Counter_get_enabled_expression_define(const Counter* self) {
  return self->enabled_expression_define;
}
void Counter_set_enabled_expression_define(Counter_ptr self, node_ptr name) {
  self->enabled_expression_define = name;
}
node_ptr Counter_get_expired_expression(const Counter* self) {
  return self->expired_expression;
}
void Counter_set_expired_expression(Counter_ptr self, node_ptr expr) {
  self->expired_expression = expr;
}
node_ptr Counter_get_init_constraint(const Counter* self) {
  return self->init_constraint;
}
node_ptr Counter_get_next_constraint(const Counter* self) {
  return self->next_constraint;
}

namespace {

// Stores the assignment and its kind in a cell of the counter's own. An earlier cell is freed
// first, so setting a constraint again leaks nothing. The assignment itself is kept by pointer,
// and the usage check later relies on that identity to recognise the counter's own assignments.
void set_constraint(Counter_ptr self, node_ptr* cell, node_ptr assignment, node_ptr kind) {
  NodeMgr_ptr nm = TesselEnv_nodes(self->environment);
  if (*cell != Nil) NodeMgr_free_node(nm, *cell);
  *cell = NodeMgr_cons(nm, assignment, kind);
}

node_ptr word_constant(TesselEnv_ptr env, std::uint64_t value, int width) {
  WordNumber_ptr w = WordNumberMgr_integer_to_word_number(TesselEnv_words(env), value, width);
  return NodeMgr_find_node(TesselEnv_nodes(env), NUMBER_UNSIGNED_WORD, NODE_PTR(w), Nil);
}

} // namespace

void Counter_set_init_constraint(Counter_ptr self, node_ptr assignment, node_ptr kind) {
  set_constraint(self, &self->init_constraint, assignment, kind);
}
void Counter_set_next_constraint(Counter_ptr self, node_ptr assignment, node_ptr kind) {
  set_constraint(self, &self->next_constraint, assignment, kind);
}

// Valid only once the value symbol is set. For counters found by the identifier the name is local
// to the instance and carries no context.
node_ptr Counter_get_name(const Counter* self) {
  return car(self->value_symbol);
}

// Identification stores only limits from 0 to INT32_MAX that fit the width, so the cast to
// unsigned keeps the value. A negative limit set by hand would turn into a huge number here.
node_ptr Counter_get_limit_value_constant(const Counter* self) {
  return word_constant(self->environment, static_cast<std::uint64_t>(self->limit_value),
                       self->limit_value_width);
}
node_ptr Counter_get_word_zero(const Counter* self) {
  return word_constant(self->environment, 0, self->limit_value_width);
}
node_ptr Counter_get_word_one(const Counter* self) {
  return word_constant(self->environment, 1, self->limit_value_width);
}

// Rebuilds the next value as a three-branch case from the limit and enabled expressions: not
// enabled gives 0, name < limit gives name + 1, and anything else gives the limit. With limit 3
// and the counter enabled throughout, the values run 0, 1, 2, 3, 3. Both expressions must be set
// beforehand.
node_ptr Counter_get_canonical_next_constraint(const Counter* self) {
  TesselEnv_ptr env = self->environment;
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  ExprMgr_ptr em = TesselEnv_exprs(env);
  node_ptr name = Counter_get_name(self);
  node_ptr limit = self->limit_expression;
  // A chain of CASE nodes needs something after its last branch. The TRUE branch just before it
  // catches every remaining case, so this failure node only closes the chain. The chain is built
  // from its end towards its first branch.
  node_ptr failure = ErrorMgr_failure_make(
      TesselEnv_errors(env), "case conditions are not exhaustive", FAILURE_CASE_NOT_EXHAUSTIVE, 0);
  node_ptr third =
      NodeMgr_find_node(nm, CASE, NodeMgr_find_node(nm, COLON, ExprMgr_true(em), limit), failure);
  node_ptr second =
      NodeMgr_find_node(nm, CASE,
                        NodeMgr_find_node(nm, COLON, ExprMgr_lt(em, name, limit),
                                          ExprMgr_plus(em, name, Counter_get_word_one(self))),
                        third);
  return NodeMgr_find_node(nm, CASE,
                           NodeMgr_find_node(nm, COLON, ExprMgr_not(em, self->enabled_expression),
                                             Counter_get_word_zero(self)),
                           second);
}

namespace {

// The cell is the pair made by set_constraint, so its car is the assignment, whose car and cdr are
// the left and right sides. A constraint that was never set prints nothing after its label.
void print_assignment(MasterPrinter_ptr printer, FILE* file, node_ptr cell) {
  if (cell == Nil) return;
  node_ptr a = car(cell);
  print_node(printer, file, car(a));
  std::fputs(" := ", file);
  print_node(printer, file, cdr(a));
}

} // namespace

void Counter_dump_counter(FILE* file, const Counter* self) {
  MasterPrinter_ptr printer = TesselEnv_wff_printer(self->environment);
  std::fputs("Instance name: ", file);
  // An instance without a name, or a counter not yet tied to a node, leaves the rest of this line
  // blank.
  if (self->hierarchy_node != nullptr && HrcNode_get_instance_name(self->hierarchy_node) != Nil)
    print_node(printer, file, HrcNode_get_instance_name(self->hierarchy_node));
  std::fputs("\nCounter: ", file);
  print_node(printer, file, Counter_get_name(self));
  std::fprintf(file, "\nLimit value: %d - Limit width: %d\n", self->limit_value,
               self->limit_value_width);
  std::fputs("Limit expression: ", file);
  print_node(printer, file, self->limit_expression);
  std::fputs("\nEnabled expression: ", file);
  print_node(printer, file, self->enabled_expression);
  std::fputs("\nExpired expression: ", file);
  print_node(printer, file, self->expired_expression);
  std::fputs("\nInit constraint: ", file);
  print_assignment(printer, file, self->init_constraint);
  std::fputs("\nNext constraint: ", file);
  print_assignment(printer, file, self->next_constraint);
  std::fputs("\n", file);
}

// ---- Identification -------------------------------------------------------

namespace {

TesselEnv_ptr env_of(CounterIdentifier_ptr self) {
  return self->hierarchy->environment;
}

// The instances in visiting order (each before its children, the children in
// list order) with their contexts.
std::vector<std::pair<HrcNode_ptr, node_ptr>> instances_of(HrcNode_ptr root) {
  TesselEnv_ptr env = root->environment;
  std::vector<std::pair<HrcNode_ptr, node_ptr>> out;
  // An explicit stack replaces recursion, so a deep hierarchy cannot exhaust the call stack. The
  // root starts with the context Nil, and each child's context is its parent's extended by the
  // child's instance name.
  std::vector<std::pair<HrcNode_ptr, node_ptr>> todo{{root, Nil}};
  while (!todo.empty()) {
    auto [node, ctx] = todo.back();
    todo.pop_back();
    out.emplace_back(node, ctx);
    std::vector<HrcNode_ptr> kids;
    Slist_ptr children = HrcNode_get_child_hrc_nodes(node);
    for (Siter i = Slist_first(children); !Siter_is_end(i); i = Siter_next(i))
      kids.push_back(static_cast<HrcNode_ptr>(Siter_element(i)));
    // The stack hands back the last element pushed first, so the children go on in reverse. For
    // children a and b, b is pushed before a; a is then popped and its whole subtree is visited
    // before b.
    for (auto k = kids.rbegin(); k != kids.rend(); ++k)
      todo.emplace_back(*k,
                        hrc_prefix_utils_concat_context(env, ctx, HrcNode_get_instance_name(*k)));
  }
  return out;
}

bool is_word_constant(node_ptr n) {
  return n != Nil &&
         (node_get_type(n) == NUMBER_UNSIGNED_WORD || node_get_type(n) == NUMBER_SIGNED_WORD);
}

// The word constant the expression resolves to, or Nil.
node_ptr resolve_word(SymbTable_ptr st, node_ptr expr) {
  // The context passed on is Nil, so the expression must already be flattened or need no context.
  // An expression that resolves to something other than a word, such as a plain integer, also
  // gives Nil.
  if (expr == Nil) return Nil;
  node_ptr n = is_word_constant(expr) ? expr : CompileFlatten_resolve_number(st, expr, Nil);
  return is_word_constant(n) ? n : Nil;
}

// The argument must be a word constant, since its car holds a WordNumber pointer and not a node.
// Callers check with is_word_constant or resolve_word first.
std::uint64_t word_value(node_ptr w) {
  return WordNumber_get_unsigned_value(reinterpret_cast<WordNumber_ptr>(car(w)));
}

// A name in the normal form of flattened names (a DOT chain ending in nil),
// defines followed when the symbol table knows it.
node_ptr flattened_name(SymbTable_ptr st, NodeMgr_ptr nm, node_ptr name) {
  // An undeclared name comes back merely normalised, which still lets collect_candidates match its
  // context and report it as not found.
  node_ptr norm = hrc_prefix_utils_add_context(nm, Nil, name);
  if (!SymbTable_is_symbol_declared(st, norm)) return norm;
  return Compile_FlattenSexpExpandDefine(st, norm, Nil);
}

// The candidate of one instance being examined.
struct Candidate {
  Counter_ptr counter; // destroyed when the candidate fails
  node_ptr entry;      // its state-variable entry
  node_ptr name;       // the atom
  // Set only when the caller supplies limits; otherwise the limit is read from the next
  // assignment.
  node_ptr limit = Nil;
  bool init_ok = false;
  bool next_ok = false;
};

// Examines one instance: it gathers candidates, then looks for an init assignment to zero and for
// an acceptable next assignment. Candidates that pass both go to the identifier and the rest are
// destroyed. An object is meant for a single run, whose steps share cands_.
class InstanceExam {
public:
  InstanceExam(CounterIdentifier_ptr id, HrcNode_ptr node, node_ptr ctx, Set_t candidates,
               bool with_limits, FILE* report)
      : id_(id), node_(node), ctx_(ctx), candidates_(candidates), with_limits_(with_limits),
        report_(report), env_(env_of(id)), nm_(TesselEnv_nodes(env_)),
        st_(TesselEnv_symb_table(env_)), printer_(TesselEnv_wff_printer(env_)) {}

  // The order matters: check_nexts skips candidates whose init check failed. A candidate lacking
  // both assignments is therefore reported only as missing its init constraint.
  void run() {
    collect_candidates();
    check_inits();
    check_nexts();
    Olist_ptr found = Olist_create();
    std::vector<node_ptr> no_init, no_next, counters;
    for (Candidate& c : cands_) {
      if (!c.init_ok) {
        no_init.push_back(c.name);
      } else if (!c.next_ok) {
        no_next.push_back(c.name);
      } else {
        Olist_append(found, c.counter);
        counters.push_back(c.name);
        // Ownership has moved to the list, so the pointer is cleared to keep release_candidates
        // from destroying a counter the identifier still holds.
        c.counter = nullptr; // the identifier's now
      }
    }
    release_candidates();
    // The list is stored even when it is empty, so every node in visited has an entry in
    // counters_by_node and later loops can use it without a check.
    id_->counters_by_node[node_] = found;
    id_->visited.push_back(node_);
    if (report_ != nullptr) write_report(no_init, no_next, counters);
  }

  // An error that unwinds through the examination leaves no candidate behind.
  ~InstanceExam() { release_candidates(); }
  InstanceExam(const InstanceExam&) = delete;
  InstanceExam& operator=(const InstanceExam&) = delete;

private:
  // Runs at the end of a normal examination and again from the destructor. Clearing each pointer
  // makes the second call do nothing.
  void release_candidates() {
    for (Candidate& c : cands_) {
      if (c.counter != nullptr) Counter_destroy(c.counter);
      c.counter = nullptr;
    }
  }

  // Names are mapped to the manager's shared atom before being compared, so two nodes built
  // separately for the same name become the same pointer.
  node_ptr atom(node_ptr n) { return n == Nil ? Nil : NodeMgr_find_atom(nm_, n); }

  node_ptr state_var(node_ptr name) {
    for (Oiter i = HrcNode_get_state_variables_iter(node_); !Oiter_is_end(i); i = Oiter_next(i)) {
      auto e = static_cast<node_ptr>(Oiter_element(i));
      if (atom(car(e)) == atom(name)) return e;
    }
    return Nil;
  }

  // The counter's width, or -1 when its declared type is no unsigned word
  // of constant width.
  int width_of(node_ptr entry) {
    node_ptr type = cdr(entry);
    if (type == Nil || node_get_type(type) != UNSIGNED_WORD) return -1;
    // The width may be written as a constant expression of the module, so it is resolved in the
    // instance's context. A width that does not resolve to a positive integer rules the variable
    // out.
    node_ptr w = CompileFlatten_resolve_number(st_, car(type), ctx_);
    if (w == Nil || node_get_type(w) != NUMBER || node_get_int(w) <= 0) return -1;
    return node_get_int(w);
  }

  void add_candidate(node_ptr entry, node_ptr limit) {
    // A variable can be named more than once in the candidate set, for instance directly and
    // through a define when limits are given. Only the first mention makes a candidate, and its
    // limit is the one kept.
    for (const Candidate& c : cands_)
      if (c.entry == entry) return;
    const int width = width_of(entry);
    if (width < 0) return; // no word of constant width: never a counter
    Counter_ptr c = Counter_create(env_);
    c->value_symbol = entry;
    c->limit_value_width = width;
    cands_.push_back({c, entry, atom(car(entry)), limit});
  }

  void collect_candidates() {
    StreamMgr_ptr streams = TesselEnv_streams(env_);
    // Without a candidate set, the variables are chosen by name: the printed local name must start
    // with the identifier's prefix. With the prefix "counter_", counter_a is taken and
    // my_counter_a is not. Entries without a type are skipped.
    if (candidates_ == nullptr) {
      for (Oiter i = HrcNode_get_state_variables_iter(node_); !Oiter_is_end(i); i = Oiter_next(i)) {
        auto e = static_cast<node_ptr>(Oiter_element(i));
        if (cdr(e) == Nil) continue;
        char* printed = sprint_node(printer_, car(e));
        const bool match = std::strncmp(printed, id_->prefix.c_str(), id_->prefix.size()) == 0;
        std::free(printed);
        if (match) add_candidate(e, Nil);
      }
      return;
    }
    for (Set_Iterator_t it = Set_GetFirstIter(candidates_); !Set_IsEndIter(it);
         it = Set_GetNextIter(it)) {
      node_ptr member = Set_GetMember(candidates_, it);
      // With limits, each member is a pair of a name and its limit; without them, the member is
      // the name itself.
      node_ptr name = with_limits_ ? car(member) : member;
      node_ptr flat = with_limits_ ? flattened_name(st_, nm_, name)
                                   : hrc_prefix_utils_add_context(nm_, Nil, name);
      // The same set is passed to every instance, so a member is handled only where its context is
      // exactly this one. For a.b.x that is the instance a.b, and its local name x is looked up
      // among the state variables. Members of other instances are passed over silently.
      if (flat == Nil || node_get_type(flat) != DOT ||
          hrc_prefix_utils_pop_context(env_, flat) != ctx_)
        continue;
      node_ptr entry = state_var(cdr(flat));
      if (entry != Nil) {
        // The entry may still be refused by add_candidate when its type has no usable width.
        add_candidate(entry, with_limits_ ? cdr(member) : Nil);
      } else if (with_limits_) {
        // A name given with a limit is reported even when no report file was asked for, whereas a
        // plain name is reported only in the verbose form.
        StreamMgr_nprint_error(streams, printer_, "Candidate counter %N not found in %N\n", flat,
                               ctx_);
      } else if (report_ != nullptr) {
        StreamMgr_nprint_error(streams, printer_, "Variable %N not found in %N\n", member, ctx_);
      }
    }
  }

  // The candidate the left side of an assignment names, or null.
  Candidate* named(node_ptr lhs) {
    // The left side is flattened in the instance's context and then stripped of it, so that it
    // compares with the local atom. The pointer returned leads into cands_, which must not grow
    // while it is in use; no candidate is added after collect_candidates.
    node_ptr flat = Compile_FlattenSexpExpandDefine(st_, lhs, ctx_);
    node_ptr local = hrc_prefix_utils_remove_context(nm_, flat, ctx_);
    for (Candidate& c : cands_)
      if (local == c.name) return &c;
    return nullptr;
  }

  // Checks the node type before removing the context, because only names can carry one. The
  // expression examined has been flattened, so a reference to the counter appears with its full
  // context and must be reduced to the local name first.
  bool names_counter(node_ptr x, const Candidate& c) {
    if (x == Nil) return false;
    const int t = node_get_type(x);
    if (t != ATOM && t != DOT && t != ARRAY) return false;
    return hrc_prefix_utils_remove_context(nm_, x, ctx_) == c.name;
  }

  void check_inits() {
    for (Oiter i = HrcNode_get_init_assign_exprs_iter(node_); !Oiter_is_end(i); i = Oiter_next(i)) {
      auto a = static_cast<node_ptr>(Oiter_element(i));
      Candidate* c = named(car(a));
      // The first assignment that sets the counter to zero is kept. One that fails to resolve to
      // the word zero does not disqualify the candidate, which simply stays without an init
      // constraint.
      if (c == nullptr || c->init_ok) continue;
      node_ptr value = resolve_word(st_, Compile_FlattenSexpExpandDefine(st_, cdr(a), ctx_));
      if (value == Nil || word_value(value) != 0) continue;
      // Keeps the assignment node itself and not a copy, since the usage check exempts it by
      // pointer.
      Counter_set_init_constraint(c->counter, a, NODE_FROM_INT(ASSIGN));
      c->init_ok = true;
    }
  }

  // The first branch condition of the right side as written, the body of a
  // define followed; Nil when it is no case expression.
  node_ptr written_first_condition(node_ptr rhs) {
    // Works on the text before expansion, so the condition keeps the module's local names. Given
    // next(c) := d with d defined as a case expression, it follows d to that case. The bound of 64
    // steps ends the walk if defines refer to each other in a circle.
    for (int hops = 0; rhs != Nil && hops < 64; ++hops) {
      if (node_get_type(rhs) == CASE) {
        node_ptr branch = car(rhs);
        return branch != Nil && node_get_type(branch) == COLON ? car(branch) : Nil;
      }
      if (node_get_type(rhs) != ATOM) return Nil;
      node_ptr def = HrcNode_find_define(node_, rhs);
      if (def == Nil) return Nil;
      rhs = cdr(def);
    }
    return Nil;
  }

  // The limit when the expanded right side has the counter's shape, else Nil.
  node_ptr matched_limit(const Candidate& c, node_ptr e) {
    // Splits a CASE node into the condition and value of its first branch; the cdr of the node is
    // the rest of the case. It fails on anything that is not a well-formed branch, including the
    // end of the chain.
    auto branch = [](node_ptr n, node_ptr* cond, node_ptr* value) {
      if (n == Nil || node_get_type(n) != CASE || car(n) == Nil || node_get_type(car(n)) != COLON)
        return false;
      *cond = car(car(n));
      *value = cdr(car(n));
      return true;
    };
    node_ptr c0, v0, c1, v1, c2, v2;
    // The shape accepted is: any condition gives 0; c < L gives c + 1; TRUE gives L. For example
    // "case !en : 0; c < 10 : c + 1; TRUE : 10; esac" matches with limit 10. The operand order is
    // fixed, so 10 > c or 1 + c does not match.
    if (!branch(e, &c0, &v0)) return Nil;
    node_ptr zero = resolve_word(st_, v0);
    if (zero == Nil || word_value(zero) != 0) return Nil;
    if (!branch(cdr(e), &c1, &v1)) return Nil;
    if (c1 == Nil || node_get_type(c1) != LT || !names_counter(car(c1), c)) return Nil;
    node_ptr limit_written = cdr(c1);
    node_ptr limit = resolve_word(st_, limit_written);
    if (limit == Nil) return Nil;
    if (v1 == Nil || node_get_type(v1) != PLUS || !names_counter(car(v1), c)) return Nil;
    node_ptr one = resolve_word(st_, cdr(v1));
    if (one == Nil || word_value(one) != 1) return Nil;
    if (!branch(cdr(cdr(e)), &c2, &v2)) return Nil;
    if (c2 == Nil || node_get_type(c2) != TRUEEXP) return Nil;
    node_ptr last = resolve_word(st_, v2);
    // The two limits are compared by value, so they need not be the same node. A case that counts
    // while c < 10 but then holds 9 is refused.
    if (last == Nil || word_value(last) != word_value(limit)) return Nil;
    // Returns the limit as it stands in the expanded expression, not the constant it resolves to.
    // The caller resolves it again for the numeric value.
    return limit_written;
  }

  void check_nexts() {
    ExprMgr_ptr em = TesselEnv_exprs(env_);
    for (Oiter i = HrcNode_get_next_assign_exprs_iter(node_); !Oiter_is_end(i); i = Oiter_next(i)) {
      auto a = static_cast<node_ptr>(Oiter_element(i));
      Candidate* cp = named(car(a));
      // The first acceptable next assignment wins. A counter needs both constraints, so without a
      // valid init there is nothing to gain from looking at next.
      if (cp == nullptr || !cp->init_ok || cp->next_ok) continue;
      Candidate& c = *cp;
      Counter_ptr k = c.counter;
      // With limits given, the shape of the next assignment is not examined: the caller's limit is
      // taken and the assignment is accepted as it is. The limit must already be a word constant,
      // as defines are not followed here.
      if (with_limits_) {
        node_ptr l = c.limit;
        if (!is_word_constant(l))
          ErrorMgr_rpterr(TesselEnv_errors(env_),
                          "You specified a counter with an invalid limit type");
        WordNumber_ptr w = reinterpret_cast<WordNumber_ptr>(car(l));
        // A signed constant is read with its sign so that a negative limit is caught below. An
        // unsigned value too large for 64 signed bits turns negative in the cast and is refused by
        // the same test. For a width of 4, 15 is accepted and 16 is not; the width < 63 test keeps
        // the shift within range.
        const std::int64_t v = node_get_type(l) == NUMBER_SIGNED_WORD
                                   ? WordNumber_get_signed_value(w)
                                   : static_cast<std::int64_t>(WordNumber_get_unsigned_value(w));
        // A limit the counter's word cannot hold makes no counter of it.
        if (v < 0 ||
            (k->limit_value_width < 63 && v >= (std::int64_t{1} << k->limit_value_width)) ||
            v > INT32_MAX)
          ErrorMgr_rpterr(TesselEnv_errors(env_),
                          "You specified a counter with an invalid limit type");
        k->limit_value = static_cast<int>(v);
        // Since the case structure is unknown here, the counter counts as enabled whenever the
        // value assigned to its next state is not zero.
        k->enabled_expression = ExprMgr_notequal(em, cdr(a), Counter_get_word_zero(k), nullptr);
        k->limit_expression = l;
        // Uses >= and not equality because nothing has shown that the assignment stops at the
        // limit. In the matched shape below, the value starts at 0, grows by 1 and holds at the
        // limit, so equality is enough there.
        k->expired_expression = ExprMgr_ge(em, c.name, l, nullptr);
      } else {
        // Two forms of the right side are used: the expanded one to recognise the shape and find
        // the limit, and the written one for the first condition. Both must succeed, otherwise the
        // candidate is left without a next constraint.
        node_ptr rhs = Compile_FlattenSexpExpandDefine(st_, cdr(a), ctx_);
        node_ptr limit = matched_limit(c, rhs);
        if (limit == Nil) continue;
        node_ptr cond = written_first_condition(cdr(a));
        if (cond == Nil) continue;
        // The limit was resolved inside matched_limit already, so this second resolution cannot
        // yield Nil. The range check must come before the fields are set, because limit_value is
        // an int.
        const std::uint64_t v = word_value(resolve_word(st_, limit));
        // A limit the counter's word cannot hold makes no counter of it.
        if (v > static_cast<std::uint64_t>(INT32_MAX) ||
            (k->limit_value_width < 63 && v >= (std::uint64_t{1} << k->limit_value_width)))
          continue;
        k->limit_expression = limit;
        // The first branch resets the counter to 0, so the counter is enabled exactly when that
        // branch's condition is false.
        k->enabled_expression = ExprMgr_not(em, cond);
        k->expired_expression = NodeMgr_find_node(nm_, EQUAL, c.name, limit);
        k->limit_value = static_cast<int>(v);
      }
      Counter_set_next_constraint(k, a, NODE_FROM_INT(ASSIGN));
      k->hierarchy_node = node_;
      c.next_ok = true;
    }
  }

  void write_names(const std::vector<node_ptr>& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) std::fputs(", ", report_);
      print_node(printer_, report_, names[i]);
    }
  }
  void write_list(const std::vector<node_ptr>& names) {
    if (names.empty()) return;
    write_names(names);
    std::fputs("\n", report_);
  }

  void write_report(const std::vector<node_ptr>& no_init, const std::vector<node_ptr>& no_next,
                    const std::vector<node_ptr>& counters) {
    std::fputs("Module: ", report_);
    if (ctx_ == Nil)
      std::fputs("Main ", report_);
    else
      print_node(printer_, report_, ctx_);
    std::fputs("\nNot counter because of name:\n", report_);
    // Collects the state variables that never became candidates. Besides those whose name did not
    // fit, this takes in variables dropped because their type gives no constant unsigned width.
    std::vector<node_ptr> others;
    for (Oiter i = HrcNode_get_state_variables_iter(node_); !Oiter_is_end(i); i = Oiter_next(i)) {
      auto e = static_cast<node_ptr>(Oiter_element(i));
      bool candidate = false;
      // Compares entries only: by now the counter pointers in cands_ have all been cleared.
      for (const Candidate& c : cands_)
        candidate = candidate || c.entry == e;
      if (!candidate) others.push_back(car(e));
    }
    write_names(others);
    std::fputs("\nMisses init constraint:\n", report_);
    write_list(no_init);
    std::fputs("Misses next constraint:\n", report_);
    write_list(no_next);
    std::fputs("Found counters:\n", report_);
    write_list(counters);
    std::fputs("\n", report_);
  }

  CounterIdentifier_ptr id_;
  HrcNode_ptr node_;
  node_ptr ctx_;
  Set_t candidates_;
  bool with_limits_;
  FILE* report_;
  TesselEnv_ptr env_;
  NodeMgr_ptr nm_;
  SymbTable_ptr st_;
  MasterPrinter_ptr printer_;
  std::vector<Candidate> cands_;
};

// Destroys the counters before the lists that hold them and forgets the earlier identification
// entirely. Counter and list pointers obtained before this call are dangling afterwards. A null
// counter_vars stands for the empty set.
void clear_results(CounterIdentifier_ptr self) {
  for (auto& [node, list] : self->counters_by_node) {
    for (Oiter i = Olist_first(list); !Oiter_is_end(i); i = Oiter_next(i))
      Counter_destroy(static_cast<Counter_ptr>(Oiter_element(i)));
    Olist_destroy(list);
  }
  self->counters_by_node.clear();
  self->visited.clear();
  Set_ReleaseSet(self->counter_vars);
  self->counter_vars = nullptr;
}

// Each run starts from nothing, so results do not accumulate over calls. The set of counter
// variables is filled only after all instances have been examined.
void identify(CounterIdentifier_ptr self, Set_t candidates, FILE* file, bool with_limits) {
  clear_results(self);
  for (auto [node, ctx] : instances_of(self->hierarchy))
    InstanceExam(self, node, ctx, candidates, with_limits, file).run();
  // Goes through visited rather than the map, here and in the later loops, so that the counters
  // come in hierarchy order.
  for (HrcNode_ptr node : self->visited) {
    Olist_ptr list = self->counters_by_node[node];
    for (Oiter i = Olist_first(list); !Oiter_is_end(i); i = Oiter_next(i))
      self->counter_vars = Set_AddMember(self->counter_vars,
                                         static_cast<Counter_ptr>(Oiter_element(i))->value_symbol);
  }
}

} // namespace

// A null prefix selects "counter_". The hierarchy is borrowed: it must outlive the identifier,
// which does not release it.
CounterIdentifier_ptr CounterIdentifier_create(HrcNode_ptr hierarchy, const char* prefix) {
  auto* self = new CounterIdentifier;
  self->hierarchy = hierarchy;
  self->prefix = prefix == nullptr ? "counter_" : prefix;
  return self;
}

void CounterIdentifier_destroy(CounterIdentifier_ptr self) {
  clear_results(self);
  delete self;
}

void CounterIdentifier_identify_counters(CounterIdentifier_ptr self, Set_t candidates,
                                         bool with_limits) {
  identify(self, candidates, nullptr, with_limits);
}

void CounterIdentifier_identify_counters_verbose(CounterIdentifier_ptr self, Set_t candidates,
                                                 FILE* file, bool with_limits) {
  identify(self, candidates, file, with_limits);
}

// The list still belongs to the identifier and lasts until the next identification or its
// destruction. An instance that was examined but has no counters gives an empty list; a node never
// visited gives null.
Olist_ptr CounterIdentifier_get_counters_by_node(CounterIdentifier_ptr self, HrcNode_ptr node) {
  auto it = self->counters_by_node.find(node);
  return it == self->counters_by_node.end() ? nullptr : it->second;
}

Counter_ptr CounterIdentifier_get_counters_by_value_var(CounterIdentifier_ptr self,
                                                        HrcNode_ptr node, node_ptr value_symbol) {
  Olist_ptr list = CounterIdentifier_get_counters_by_node(self, node);
  if (list == nullptr) return nullptr;
  for (Oiter i = Olist_first(list); !Oiter_is_end(i); i = Oiter_next(i)) {
    auto c = static_cast<Counter_ptr>(Oiter_element(i));
    // Compares nodes by pointer, so the caller must pass the state-variable entry itself and not
    // the variable's name.
    if (c->value_symbol == value_symbol) return c;
  }
  return nullptr;
}

// Builds a new set of the Counter objects, not of their variables. The counters in it stay owned
// by the identifier, so the set must not be used after the next identification.
Set_t CounterIdentifier_get_all_counters(CounterIdentifier_ptr self) {
  Set_t all = Set_MakeEmpty();
  for (HrcNode_ptr node : self->visited) {
    Olist_ptr list = self->counters_by_node[node];
    for (Oiter i = Olist_first(list); !Oiter_is_end(i); i = Oiter_next(i))
      all = Set_AddMember(all, NODE_PTR(Oiter_element(i)));
  }
  return all;
}

// Takes the state-variable entry, like the lookup by value variable. A bare name is not found.
bool CounterIdentifier_is_var_counter(CounterIdentifier_ptr self, node_ptr value_symbol) {
  return Set_IsMember(self->counter_vars, value_symbol);
}

bool CounterIdentifier_is_empty(CounterIdentifier_ptr self) {
  return Set_IsEmpty(self->counter_vars);
}

// Finds the largest limit over all counters, along with the width of the counter that has it. The
// comparison is strict, so on a tie the first one visited decides: limits 10 of width 8 and then
// 10 of width 4 give 10 and 8. As limits are never negative, -1 remains only when there are no
// counters.
void CounterIdentifier_compute_big_step_value(CounterIdentifier_ptr self) {
  self->big_step_value = -1;
  self->big_step_width = -1;
  for (HrcNode_ptr node : self->visited) {
    Olist_ptr list = self->counters_by_node[node];
    for (Oiter i = Olist_first(list); !Oiter_is_end(i); i = Oiter_next(i)) {
      auto c = static_cast<Counter_ptr>(Oiter_element(i));
      if (c->limit_value > self->big_step_value) {
        self->big_step_value = c->limit_value;
        self->big_step_width = c->limit_value_width;
      }
    }
  }
}

// Gives the result of the last compute_big_step_value; identifying counters again does not refresh
// it.
int CounterIdentifier_get_big_step_value(CounterIdentifier_ptr self) {
  return self->big_step_value;
}
int CounterIdentifier_get_big_step_width(CounterIdentifier_ptr self) {
  return self->big_step_width;
}

void CounterIdentifier_print_counters(CounterIdentifier_ptr self, MasterPrinter_ptr printer,
                                      FILE* file) {
  std::fputs("Found counters: \n", file);
  for (HrcNode_ptr node : self->visited) {
    std::fputs("counters for instance: ", file);
    if (HrcNode_is_root(node))
      std::fputs("main", file);
    else
      print_node(printer, file, HrcNode_get_instance_name(node));
    std::fputs("\n", file);
    Olist_ptr list = self->counters_by_node[node];
    bool first = true;
    for (Oiter i = Olist_first(list); !Oiter_is_end(i); i = Oiter_next(i)) {
      if (!first) std::fputs("\n ", file);
      first = false;
      Counter_dump_counter(file, static_cast<Counter_ptr>(Oiter_element(i)));
    }
    std::fputs("\n", file);
  }
}

// ---- Usage check ----------------------------------------------------------

namespace {

// The kind must be one of the sections listed, as any other value ends in the unreachable-code
// stop.
const char* section_keyword(int kind) {
  switch (kind) {
  case TRANS:
    return "TRANS";
  case INIT:
    return "INIT";
  case INVAR:
    return "INVAR";
  case ASSIGN:
    return "ASSIGN";
  case FAIRNESS:
    return "FAIRNESS";
  case JUSTICE:
    return "JUSTICE";
  case COMPASSION:
    return "COMPASSION";
  case SPEC:
    return "SPEC";
  case LTLSPEC:
    return "LTLSPEC";
  case PSLSPEC:
    return "PSLSPEC";
  case INVARSPEC:
    return "INVARSPEC";
  default:
    error_unreachable_code();
  }
}

bool is_comparison(int t) {
  return t == EQUAL || t == NOTEQUAL || t == LT || t == GT || t == LE || t == GE;
}

// Looks through the constraints and invariant properties of every instance for counters used other
// than in a comparison with their own limit. It depends on a finished identification, whose
// counters it borrows, and changes nothing in them.
class UsageCheck {
public:
  explicit UsageCheck(CounterIdentifier_ptr id)
      : env_(env_of(id)), nm_(TesselEnv_nodes(env_)), st_(TesselEnv_symb_table(env_)) {
    for (HrcNode_ptr node : id->visited) {
      Olist_ptr list = id->counters_by_node[node];
      for (Oiter i = Olist_first(list); !Oiter_is_end(i); i = Oiter_next(i)) {
        auto c = static_cast<Counter_ptr>(Oiter_element(i));
        // The key is the counter's full name from the root, because the expressions searched are
        // flattened to such names. This also finds a counter that is used by a different instance.
        node_ptr flat = hrc_prefix_utils_concat_context(
            env_, HrcNode_get_flattened_instance_name(node), Counter_get_name(c));
        by_name_[flat] = c;
      }
    }
    root_ = id->hierarchy;
  }

  bool run() {
    bool improper = false;
    for (auto [node, ctx] : instances_of(root_)) {
      // The operator |= evaluates its right side even when improper is already true, so every
      // section of every instance is examined and reported. Replacing it with || would stop at the
      // first finding.
      improper |= list(node, ctx, HrcNode_get_init_assign_exprs_iter(node), ASSIGN, true);
      improper |= list(node, ctx, HrcNode_get_invar_assign_exprs_iter(node), ASSIGN, true);
      improper |= list(node, ctx, HrcNode_get_next_assign_exprs_iter(node), ASSIGN, true);
      improper |= list(node, ctx, HrcNode_get_init_exprs_iter(node), INIT, false);
      improper |= list(node, ctx, HrcNode_get_invar_exprs_iter(node), INVAR, false);
      improper |= list(node, ctx, HrcNode_get_trans_exprs_iter(node), TRANS, false);
      improper |= list(node, ctx, HrcNode_get_invar_properties_iter(node), INVARSPEC, false);
    }
    return improper;
  }

private:
  Counter_ptr counter_named(node_ptr n) {
    if (n == Nil || (node_get_type(n) != ATOM && node_get_type(n) != DOT)) return nullptr;
    auto it = by_name_.find(n);
    return it == by_name_.end() ? nullptr : it->second;
  }

  // Accepts a plain integer as well as a word constant, comparing by value and ignoring the width.
  // Anything not yet reduced to a constant counts as different from the limit.
  static bool equals_limit(node_ptr n, const Counter* c) {
    if (n == Nil) return false;
    if (node_get_type(n) == NUMBER) return node_get_int(n) == c->limit_value;
    if (is_word_constant(n)) return word_value(n) == static_cast<std::uint64_t>(c->limit_value);
    return false;
  }

  // The counters used improperly in the flattened expression.
  std::vector<Counter_ptr> improper_uses(node_ptr expr) {
    std::vector<Counter_ptr> found;
    // Walks the expression with a stack. A counter is used properly only as a direct operand of a
    // comparison whose other side equals its limit. With limit 10, c = 10 and c < 10 pass, while c
    // < 5, c + 1 = 10 and a bare c are improper. The same counter may be returned more than once.
    std::vector<node_ptr> todo{expr};
    while (!todo.empty()) {
      node_ptr n = todo.back();
      todo.pop_back();
      if (n == Nil) continue;
      const int t = node_get_type(n);
      if (t == ATOM || t == DOT) {
        if (Counter_ptr c = counter_named(n)) found.push_back(c);
        // A dotted name is looked up whole and its parts are not searched, since they are
        // components of one name and not operands.
        continue;
      }
      if (is_comparison(t)) {
        Counter_ptr c = counter_named(car(n));
        node_ptr other = cdr(n);
        // The counter may stand on either side, so 10 > c is treated like c < 10.
        if (c == nullptr) {
          c = counter_named(cdr(n));
          other = car(n);
        }
        if (c != nullptr) {
          if (!equals_limit(other, c)) found.push_back(c);
          // Going on into the operands would reach the counter's name and report a proper
          // comparison as a bare use. A comparison without a counter as direct operand falls
          // through to the general walk.
          continue;
        }
      }
      // The shape decides which fields hold expressions. Following the wrong one could treat a
      // name, bound or other non-expression field as an operand.
      switch (NodeType_operand_shape(t)) {
      case NodeShape::None:
      case NodeShape::Leaf:
        break;
      case NodeShape::Name: // an array element: the array and its index
        if (t == ARRAY) {
          todo.push_back(car(n));
          todo.push_back(cdr(n));
        }
        break;
      case NodeShape::Unary:
      case NodeShape::Bounded:
        todo.push_back(car(n));
        break;
      case NodeShape::Valued:
      case NodeShape::Arguments:
      case NodeShape::Context:
        todo.push_back(cdr(n));
        break;
      case NodeShape::List:
        for (node_ptr l = car(n); l != Nil; l = cdr(l))
          todo.push_back(node_get_type(l) == CONS ? car(l) : l);
        break;
      default:
        todo.push_back(car(n));
        todo.push_back(cdr(n));
        break;
      }
    }
    return found;
  }

  bool list(HrcNode_ptr node, node_ptr ctx, Oiter it, int kind, bool assignment) {
    for (; !Oiter_is_end(it); it = Oiter_next(it)) {
      auto element = static_cast<node_ptr>(Oiter_element(it));
      // For an assignment only the right side is searched, because naming the counter on the left
      // is not a use. An invariant property holds its expression in its car.
      node_ptr written = assignment ? cdr(element) : element;
      if (kind == INVARSPEC) written = car(element);
      node_ptr flat = Compile_FlattenSexpExpandDefine(st_, written, ctx);
      for (Counter_ptr c : improper_uses(flat)) {
        // The counter's own init and next assignments are exempt, since its next naturally
        // contains uses such as c + 1. They are recognised by pointer, which works because the
        // identification stored the very nodes these lists hold. Another counter used in the same
        // assignment is still reported.
        const bool own = (c->init_constraint != Nil && car(c->init_constraint) == element) ||
                         (c->next_constraint != Nil && car(c->next_constraint) == element);
        if (own) continue;
        report(c, ctx, element, kind, assignment);
        // Stops at the first improper use, so each section of an instance yields at most one
        // report.
        return true;
      }
    }
    (void)node;
    return false;
  }

  void report(Counter_ptr c, node_ptr ctx, node_ptr element, int kind, bool assignment) {
    StreamMgr_ptr streams = TesselEnv_streams(env_);
    MasterPrinter_ptr printer = TesselEnv_wff_printer(env_);
    StreamMgr_nprint_error(streams, printer,
                           "Counter %N is used improperly and cannot be accelerated.\n",
                           Counter_get_name(c));
    // This is the instance that holds the constraint, which need not be the one the counter
    // belongs to.
    StreamMgr_nprint_error(streams, printer, "Instance: %N", ctx);
    StreamMgr_print_error(streams, "\nConstraint: \n");
    if (assignment) {
      StreamMgr_nprint_error(streams, printer, "ASSIGN\n%N := %N", car(element), cdr(element));
    } else {
      // An invariant property is shown by its expression alone, the same part that was searched.
      node_ptr shown = kind == INVARSPEC ? car(element) : element;
      StreamMgr_nprint_error(streams, printer, "%s\n%N", section_keyword(kind), shown);
    }
    StreamMgr_print_error(streams, "\n\n");
  }

  TesselEnv_ptr env_;
  NodeMgr_ptr nm_;
  SymbTable_ptr st_;
  HrcNode_ptr root_ = nullptr;
  std::unordered_map<node_ptr, Counter_ptr> by_name_;
};

} // namespace

// Returns true when some counter is used improperly, after printing the reasons, and false when no
// improper use was found. With no counters identified the result is false.
bool CounterIdentifier_check_counters_usage(CounterIdentifier_ptr self) {
  return UsageCheck(self).run();
}
