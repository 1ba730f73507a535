// The record of one PSL check through the Boolean abstraction: the checked
// formula, its abstraction over SAT and theory atoms, the layer of the atom
// variables, the CPU-time limits and timer, the statistics, and the
// package's start and stop. The abstraction walks the Boolean connectives
// above the atoms with an explicit stack.
#include "caldra/core/bapsl/BaPsl.h"

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <sys/time.h>

// A single fixed name serves for creating the layer and for committing it to the encodings, so two
// records over the same symbol table would compete for it. A record holds its layer from the
// generation of the abstraction until it is destroyed.
const char* const BAPSL_BA_LAYER_NAME = "__BAPSL_BA_BA_LAYER";

namespace {

// Tells the walk what to do with a node: replace it by a SAT or theory atom, rebuild it from one
// or two abstracted operands, or reject it.
enum class Kind { PrimitiveSat, PrimitiveTheory, Unary, Binary, Other };

// Only the top operator counts. G (a & b) is one theory primitive, while (G a) & b is a binary
// node whose operands are classified in their turn.
Kind classify(node_ptr n) {
  switch (node_get_type(n)) {
  case TRUEEXP:
  case FALSEEXP:
  case ATOM:
  case DOT:
  case BIT:
  case ARRAY:
  case EQUAL:
  case NOTEQUAL:
  case PSL_EQ_EQ:
  case LT:
  case GT:
  case LE:
  case GE:
  case SETIN:
    return Kind::PrimitiveSat;
  // Temporal operators and SEREs are opaque to the abstraction: the whole subformula becomes one
  // atom, and connectives below it are never visited.
  case OP_NEXT:
  case OP_GLOBAL:
  case OP_FUTURE:
  case UNTIL:
  case PSL_ALWAYS:
  case PSL_NEVER:
  case PSL_EVENTUALLY_STRONG:
  case PSL_NEXT_STRONG:
  case PSL_NEXT:
  case PSL_NEXT_A_STRONG:
  case PSL_NEXT_A:
  case PSL_NEXT_E_STRONG:
  case PSL_NEXT_E:
  case PSL_NEXT_EVENT_STRONG:
  case PSL_NEXT_EVENT:
  case PSL_NEXT_EVENT_A_STRONG:
  case PSL_NEXT_EVENT_A:
  case PSL_NEXT_EVENT_E_STRONG:
  case PSL_NEXT_EVENT_E:
  case PSL_X_STRONG:
  case PSL_X:
  case PSL_BEFORE_STRONG:
  case PSL_BEFORE:
  case PSL_BEFORE_STRONG_INCL:
  case PSL_BEFORE_INCL:
  case PSL_UNTIL_STRONG:
  case PSL_UNTIL:
  case PSL_UNTIL_STRONG_INCL:
  case PSL_UNTIL_INCL:
  case PSL_W:
  case PSL_WITHIN_STRONG:
  case PSL_WITHIN:
  case PSL_WITHIN_STRONG_INCL:
  case PSL_WITHIN_INCL:
  case PSL_WHILENOT_STRONG:
  case PSL_WHILENOT:
  case PSL_WHILENOT_STRONG_INCL:
  case PSL_WHILENOT_INCL:
  case PSL_SUFFIX_IMPL_OVERLAP:
  case PSL_SUFFIX_IMPL_NEXT:
  case PSL_ABORT:
  case PSL_SERE:
    return Kind::PrimitiveTheory;
  case NOT:
  case PSL_TILDE:
    return Kind::Unary;
  case IMPLIES:
  case IFF:
  case OR:
  case XOR:
  case AND:
  case PSL_OR:
  case PSL_CARET:
    return Kind::Binary;
  // Covers, for instance, a bare number or a sum standing where a formula is expected; the walk
  // reports these as an internal error.
  default:
    return Kind::Other;
  }
}

// Built from constants only. A word constant, a unary minus or a case
// expression below a relation is not constant (it becomes an atom).
bool isConst(node_ptr n) {
  if (n == Nil) return false;
  switch (node_get_type(n)) {
  case TRUEEXP:
  case FALSEEXP:
  case NUMBER:
  case NUMBER_BIG:
  case NUMBER_REAL:
    return true;
  case EQUAL:
  case NOTEQUAL:
  case PSL_EQ_EQ:
  case LT:
  case GT:
  case LE:
  case GE:
  case SETIN:
  case MOD:
  case PLUS:
  case MINUS:
  case TIMES:
  case DIVIDE:
    // 1 + 2 < 4 is constant because each operand is; x < 4 is not, since an identifier falls to
    // the default.
    return isConst(car(n)) && isConst(cdr(n));
  default:
    return false;
  }
}

// User time of the whole process since its start, system time left out. Only differences between
// two readings measure a phase.
double userCpuSeconds() {
  struct rusage u {};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec) * 0.000001;
}

// Adds one percent, rounded up, in integers: 100 gives 10199 / 100 = 101 and 1 gives 200 / 100 =
// 2. Zero stays zero, which the activation functions rely on as "no limit". Valid while t * 101 +
// 99 fits in an unsigned.
unsigned plusOnePercent(unsigned t) {
  return (t * 101u + 99u) / 100u;
}

// The limit is absolute, counted from the start of the process, so callers add the time already
// used. Only the soft limit is changed; the hard one is read first and written back, since an
// unprivileged process could not raise it again.
void limitCpu(unsigned seconds) {
  struct rlimit r {};
  getrlimit(RLIMIT_CPU, &r);
  r.rlim_cur = seconds;
  setrlimit(RLIMIT_CPU, &r);
}

// Lives for one walk and keeps no results of its own: atoms, maps and the name counter are written
// straight into the record.
class Abstracter {
public:
  explicit Abstracter(BaPsl_Ba_ptr ba)
      : ba_(ba), env_(EnvObject_get_environment(ba)), nodes_(TesselEnv_nodes(env_)) {}

  // Explicit stack instead of recursion, so deep formulas do not exhaust the call stack. Each
  // visited node leaves exactly one abstracted node on done. For a | G b, a and G b leave a SAT
  // and a theory atom, and the second visit of the disjunction replaces both by their disjunction.
  node_ptr run(node_ptr root) {
    BaPslEntryExit trace{env_, "bapsl_ba_generate_ba_recur", true};
    // Post-order over the Boolean connectives; atoms and constants are leaves.
    struct Frame {
      node_ptr n;
      bool expanded;
    };
    std::vector<Frame> stack{{root, false}};
    std::vector<node_ptr> done;
    while (!stack.empty()) {
      Frame f = stack.back();
      stack.pop_back();
      const Kind k = classify(f.n);
      if (k == Kind::PrimitiveSat) {
        // Constants stay as they are: an atom in their place would be a free variable and lose the
        // known truth value.
        done.push_back(isConst(f.n) ? f.n : atom(f.n, "SAT", ba_->sat_atoms));
      } else if (k == Kind::PrimitiveTheory) {
        done.push_back(atom(f.n, "THEORY", ba_->theory_atoms));
      } else if (k == Kind::Other) {
        char* text = sprint_node(TesselEnv_wff_printer(env_), f.n);
        ErrorMgr_internal_error(TesselEnv_errors(env_),
                                "bapsl_generate_ba_recur: encountered unexpected expr\n%s\n", text);
      } else if (!f.expanded) {
        // The node goes back below its operands and is rebuilt after them. The left operand is
        // pushed last, so it is handled first and its atoms get the lower numbers.
        stack.push_back({f.n, true});
        if (k == Kind::Binary) stack.push_back({cdr(f.n), false});
        stack.push_back({car(f.n), false});
      } else if (k == Kind::Unary) {
        node_ptr l = done.back();
        done.pop_back();
        // The operator and the original right child are kept; only the operand is replaced.
        done.push_back(psl_new_node(nodes_, node_get_type(f.n), l, cdr(f.n)));
      } else {
        // The right operand was finished last and is on top. Swapping the two pops would turn a ->
        // b into b -> a.
        node_ptr r = done.back();
        done.pop_back();
        node_ptr l = done.back();
        done.pop_back();
        done.push_back(psl_new_node(nodes_, node_get_type(f.n), l, r));
      }
    }
    return done.back();
  }

private:
  // Gives the atom standing for expr, making it on first use and entering it in the list and in
  // both maps, which thus stay inverse to each other.
  node_ptr atom(node_ptr expr, const char* kind, std::vector<node_ptr>& list) {
    BaPslEntryExit trace{env_, "bapsl_ba_replace_expr_with_atom", true};
    // The key is the node pointer: a subformula that occurs twice as the same node shares one
    // atom, so the abstraction keeps the two occurrences equal.
    auto it = ba_->expr_to_atom.find(expr);
    if (it != ba_->expr_to_atom.end()) return it->second;
    BaPslEntryExit fresh{env_, "bapsl_ba_fresh_atom", true};
    char name[64];
    // SAT and theory atoms draw on one counter: with it at 4, a SAT atom is __BAPSL_BA__SAT00004
    // and a theory atom made next is __BAPSL_BA__THEORY00005. Five digits are a minimum width;
    // even a ten-digit counter fits the buffer.
    std::snprintf(name, sizeof name, "__BAPSL_BA__%s%05u", kind, ba_->atom_counter++);
    node_ptr a = psl_new_node(
        nodes_, ATOM,
        reinterpret_cast<node_ptr>(UStringMgr_find_string(TesselEnv_strings(env_), name)), Nil);
    list.push_back(a);
    ba_->atom_to_expr.emplace(a, expr);
    ba_->expr_to_atom.emplace(expr, a);
    return a;
  }

  BaPsl_Ba_ptr ba_;
  TesselEnv_ptr env_;
  NodeMgr_ptr nodes_;
};

} // namespace

// Encodings that are null are skipped, so a record also works when only some of them have been
// built.
void bapsl_commit_layer(BoolEnc_ptr bool_enc, BddEnc_ptr bdd_enc, BeEnc_ptr be_enc,
                        const char* name) {
  for (BaseEnc_ptr e : {BASE_ENC(bool_enc), BASE_ENC(bdd_enc), BASE_ENC(be_enc)})
    if (e != nullptr) BaseEnc_commit_layer(e, name);
}

// Goes through the encodings in the reverse of the commit order and drops the layer from the
// symbol table last, once no encoding given here uses it. A null layer is a no-op, and the
// occurrence test allows for encodings that never received it.
void bapsl_remove_layer(SymbTable_ptr st, BoolEnc_ptr bool_enc, BddEnc_ptr bdd_enc,
                        BeEnc_ptr be_enc, SymbLayer_ptr layer) {
  if (layer == nullptr) return;
  const char* name = SymbLayer_get_name(layer);
  for (BaseEnc_ptr e : {BASE_ENC(be_enc), BASE_ENC(bdd_enc), BASE_ENC(bool_enc)})
    if (e != nullptr && BaseEnc_layer_occurs(e, name)) BaseEnc_remove_layer(e, name);
  SymbTable_remove_layer(st, layer);
}

namespace {

void removeLayer(BaPsl_Ba_ptr ba) {
  BaPslEntryExit trace{EnvObject_get_environment(ba), "bapsl_ba_remove_ba_layer", true};
  bapsl_remove_layer(ba->symb_table, ba->bool_enc, ba->bdd_enc, ba->be_enc, ba->layer);
  // Clearing the pointer makes a second removal harmless.
  ba->layer = nullptr;
}

void logAbstraction(BaPsl_Ba_ptr ba) {
  TesselEnv_ptr env = EnvObject_get_environment(ba);
  if (!opt_verbose_level_ge(TesselEnv_options(env), 1)) return;
  Logger_ptr log = TesselEnv_logger(env);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  Logger_nlog(log, wff, "\n\nThe formula:\n\n%N\n\n", ba->checked_formula);
  Logger_nlog(log, wff, "has been abstracted to:\n\n%N\n\n\n", ba->abstraction);
  Logger_log(log, "The correspondence between ba variables and subformulas is as follows:\n\n");
  // The lists, unlike the hash maps, keep creation order, so the output follows the numbering
  // within each kind. The lookup cannot fail, as an atom is listed and mapped in the same step.
  for (const auto* list : {&ba->sat_atoms, &ba->theory_atoms})
    for (node_ptr a : *list)
      Logger_nlog(log, wff, "%N := %N\n\n", a, ba->atom_to_expr.at(a));
  Logger_log(log, "There are %d ba SAT variables.\n\n", static_cast<int>(ba->sat_atoms.size()));
  Logger_log(log, "There are %d ba theory variables.\n\n",
             static_cast<int>(ba->theory_atoms.size()));
  Logger_log(log, "\n");
}

} // namespace

// The pointers are read once, here. An encoding registered with the environment later is not seen
// by this record, so create the record after the encodings it should use.
BaPsl_Ba::BaPsl_Ba(TesselEnv_ptr env) : EnvObject(env) {
  symb_table = TesselEnv_symb_table(env);
  bool_enc = TesselEnv_bool_enc(env);
  bdd_enc = TesselEnv_bdd_enc(env);
  be_enc = TesselEnv_be_enc(env);
}

// The encodings and the symbol table are used here, so they must still be alive when the record is
// destroyed.
BaPsl_Ba::~BaPsl_Ba() {
  removeLayer(this);
}

BaPsl_Ba_ptr BaPsl_Ba_create(TesselEnv_ptr env) {
  BaPslEntryExit trace{env, "BaPsl_Ba_create"};
  return new BaPsl_Ba(env);
}

// The trace object is given the environment, not the record, because it outlives the delete.
void BaPsl_Ba_destroy(BaPsl_Ba_ptr ba) {
  BaPslEntryExit trace{EnvObject_get_environment(ba), "BaPsl_Ba_destroy"};
  delete ba;
}

// The body is negated under its original context: for a property p the formula checked is !p, so a
// model of it is a counterexample. The quantifier value 1 goes with this negated form.
void BaPsl_Ba_set_psl_prop(BaPsl_Ba_ptr ba, Prop_ptr prop) {
  BaPslEntryExit trace{EnvObject_get_environment(ba), "BaPsl_Ba_set_psl_prop"};
  NodeMgr_ptr nodes = TesselEnv_nodes(EnvObject_get_environment(ba));
  ba->property = prop;
  ba->path_quantifier = 1;
  node_ptr e = Prop_get_expr(prop);
  ba->checked_formula = PslNode_new_context(nodes, car(e), psl_new_node(nodes, NOT, cdr(e), Nil));
}

// Call after the property is set and before the abstraction is generated, which is not redone
// here. Leaving 1 strips the negation and any other change adds one: !p becomes p and, back at 1,
// !p again. This fits two values only, 1 and one other.
void BaPsl_Ba_set_path_quantifier(BaPsl_Ba_ptr ba, int q) {
  BaPslEntryExit trace{EnvObject_get_environment(ba), "BaPsl_Ba_set_path_quantifier"};
  if (q == ba->path_quantifier) return;
  NodeMgr_ptr nodes = TesselEnv_nodes(EnvObject_get_environment(ba));
  node_ptr f = ba->checked_formula;
  node_ptr body = ba->path_quantifier == 1 ? car(cdr(f)) : psl_new_node(nodes, NOT, cdr(f), Nil);
  ba->checked_formula = PslNode_new_context(nodes, car(f), body);
  ba->path_quantifier = q;
}

// Needs the property to be set, and is to be run once per record, since the layer pointer is
// assigned without removing an earlier layer.
void BaPsl_Ba_generate_ba(BaPsl_Ba_ptr ba) {
  BaPslEntryExit trace{EnvObject_get_environment(ba), "BaPsl_Ba_generate_ba"};
  TesselEnv_ptr env = EnvObject_get_environment(ba);
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  node_ptr context = car(ba->checked_formula);
  ba->abstraction =
      PslNode_new_context(nodes, context, Abstracter(ba).run(cdr(ba->checked_formula)));
  {
    BaPslEntryExit declare{env, "bapsl_ba_create_ba_layer_declare_vars", true};
    // The layer is created after the walk, when all atoms are known.
    ba->layer = SymbTable_create_layer(ba->symb_table, BAPSL_BA_LAYER_NAME, SYMB_LAYER_POS_DEFAULT);
    // Variables are declared under the formula's context, as context.atom, because the abstraction
    // names the bare atom inside that same context. All are declared before the commit, so that
    // the encodings receive the complete layer.
    for (const auto* list : {&ba->sat_atoms, &ba->theory_atoms})
      for (node_ptr a : *list)
        SymbLayer_declare_state_var(ba->layer, NodeMgr_find_node(nodes, DOT, context, a),
                                    SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
    bapsl_commit_layer(ba->bool_enc, ba->bdd_enc, ba->be_enc, BAPSL_BA_LAYER_NAME);
  }
  logAbstraction(ba);
}

node_ptr BaPsl_Ba_get_ba_formula(BaPsl_Ba_ptr ba) {
  BaPslEntryExit trace{EnvObject_get_environment(ba), "BaPsl_Ba_get_ba_formula"};
  return ba->abstraction;
}
const std::vector<node_ptr>& BaPsl_Ba_get_ba_sat_atoms(BaPsl_Ba_ptr ba) {
  BaPslEntryExit trace{EnvObject_get_environment(ba), "BaPsl_Ba_get_ba_sat_atoms"};
  return ba->sat_atoms;
}
const std::vector<node_ptr>& BaPsl_Ba_get_ba_theory_atoms(BaPsl_Ba_ptr ba) {
  BaPslEntryExit trace{EnvObject_get_environment(ba), "BaPsl_Ba_get_ba_theory_atoms"};
  return ba->theory_atoms;
}
const std::unordered_map<node_ptr, node_ptr>& BaPsl_Ba_get_ba_map_atom_expr(BaPsl_Ba_ptr ba) {
  BaPslEntryExit trace{EnvObject_get_environment(ba), "BaPsl_Ba_get_ba_map_atom_expr"};
  return ba->atom_to_expr;
}
const std::unordered_map<node_ptr, node_ptr>& BaPsl_Ba_get_ba_map_expr_atom(BaPsl_Ba_ptr ba) {
  BaPslEntryExit trace{EnvObject_get_environment(ba), "BaPsl_Ba_get_ba_map_expr_atom"};
  return ba->expr_to_atom;
}

// Only stores the value; no limit applies until the matching activation.
void BaPsl_Ba_set_construction_timeout(BaPsl_Ba_ptr ba, unsigned t) {
  BaPslEntryExit trace{EnvObject_get_environment(ba), "BaPsl_Ba_set_construction_timeout"};
  ba->construction_timeout = plusOnePercent(t);
}
void BaPsl_Ba_set_search_timeout(BaPsl_Ba_ptr ba, unsigned t) {
  BaPslEntryExit trace{EnvObject_get_environment(ba), "BaPsl_Ba_set_search_timeout"};
  ba->search_timeout = plusOnePercent(t);
}
void BaPsl_Ba_set_timeouts(BaPsl_Ba_ptr ba, unsigned construction, unsigned search) {
  BaPslEntryExit trace{EnvObject_get_environment(ba), "BaPsl_Ba_set_timeouts"};
  BaPsl_Ba_set_construction_timeout(ba, construction);
  BaPsl_Ba_set_search_timeout(ba, search);
}

// Elapsed times are measured from here until the next reset or the activation of a nonzero
// construction timeout, which also moves the start.
void BaPsl_Ba_reset_timer(BaPsl_Ba_ptr ba) {
  BaPslEntryExit trace{EnvObject_get_environment(ba), "BaPsl_Ba_reset_timer"};
  ba->timer_start = userCpuSeconds();
}

double BaPsl_Ba_get_elapsed_time(BaPsl_Ba_ptr ba) {
  BaPslEntryExit trace{EnvObject_get_environment(ba), "BaPsl_Ba_get_elapsed_time"};
  return userCpuSeconds() - ba->timer_start;
}

// With no timeout set, the function returns before touching the timer, so a caller that wants
// elapsed times must reset the timer itself.
void BaPsl_Ba_activate_construction_timeout(BaPsl_Ba_ptr ba) {
  BaPslEntryExit trace{EnvObject_get_environment(ba), "BaPsl_Ba_activate_construction_timeout"};
  if (ba->construction_timeout == 0) return;
  // Whole seconds, as the limit takes no fractions. With 12.7 s used and a requested timeout of
  // 100, stored as 101, the timer starts at 12 and the limit becomes 113.
  const auto whole = static_cast<unsigned>(userCpuSeconds());
  ba->timer_start = whole;
  limitCpu(whole + ba->construction_timeout);
}

// Leaves the timer alone, so elapsed time keeps counting from the earlier start. The limit
// replaces the one set for construction.
void BaPsl_Ba_activate_search_timeout(BaPsl_Ba_ptr ba) {
  BaPslEntryExit trace{EnvObject_get_environment(ba), "BaPsl_Ba_activate_search_timeout"};
  if (ba->search_timeout == 0) return;
  limitCpu(static_cast<unsigned>(userCpuSeconds()) + ba->search_timeout);
}

// Takes no record because the limit belongs to the process: it lifts whichever timeout is active
// by raising the soft limit to the hard one.
void BaPsl_Ba_reset_timeout() {
  struct rlimit r {};
  getrlimit(RLIMIT_CPU, &r);
  r.rlim_cur = r.rlim_max;
  setrlimit(RLIMIT_CPU, &r);
}

// The mode decides what a repeated node adds: 0 nothing, 1 one node, 2 its full count again. For x
// & x with x the shared node !a, the first x counts 2, and the totals are 3, 4 and 5.
int bapsl_node_count(TesselEnv_ptr env, node_ptr expr, int mode) {
  BaPslEntryExit trace{env, "bapsl_node_count", true};
  if (mode < 0 || mode > 2) {
    std::fprintf(stderr, "%s:%d:%s: reached invalid code\n", __FILE__, __LINE__, __func__);
    std::exit(4);
  }
  (void)env;
  std::unordered_map<node_ptr, int> memo;
  // Post-order with an explicit stack; a node's count is known when its
  // children's are.
  struct Frame {
    node_ptr n;
    bool expanded;
  };
  std::vector<Frame> stack{{expr, false}};
  std::vector<int> done;
  while (!stack.empty()) {
    Frame f = stack.back();
    stack.pop_back();
    // A missing child still pushes a zero, because the second visit always pops two counts.
    if (f.n == Nil) {
      done.push_back(0);
      continue;
    }
    if (!f.expanded) {
      auto it = memo.find(f.n);
      if (it != memo.end()) {
        done.push_back(mode == 0 ? 0 : mode == 1 ? 1 : it->second);
        continue;
      }
      const int t = node_get_type(f.n);
      // Leaves are not descended into: the left child of an ATOM is a string, not a node.
      if (t == ATOM || t == NUMBER) {
        memo.emplace(f.n, 1);
        done.push_back(1);
        continue;
      }
      stack.push_back({f.n, true});
      stack.push_back({cdr(f.n), false});
      stack.push_back({car(f.n), false});
      continue;
    }
    const int r = done.back();
    done.pop_back();
    const int l = done.back();
    done.pop_back();
    // Recorded only now, when both children are counted; the operands sit above their parent on
    // the stack, so later occurrences find the finished value.
    memo.emplace(f.n, 1 + l + r);
    done.push_back(1 + l + r);
  }
  return done.back();
}

void BaPsl_Ba_print_stat(BaPsl_Ba_ptr ba) {
  BaPslEntryExit trace{EnvObject_get_environment(ba), "BaPsl_Ba_print_stat"};
  TesselEnv_ptr env = EnvObject_get_environment(ba);
  BaPsl_Ba_Stat& s = ba->stat;
  // -1 marks statistics not computed yet. They are computed once, so print only after the
  // implicants are complete; later calls repeat the stored figures.
  if (s.number == -1) {
    s.number = static_cast<long>(ba->abstract_pis.size());
    float sum = 0;
    for (const auto& pi : ba->abstract_pis) {
      const int n = static_cast<int>(pi.size());
      sum += static_cast<float>(n);
      s.min_literals = std::min(s.min_literals, n);
      s.max_literals = std::max(s.max_literals, n);
    }
    if (s.number > 0) s.avg_literals = sum / static_cast<float>(s.number);
    float weights = 0;
    for (node_ptr f : ba->concrete_pis) {
      // Mode 1: a subformula shared within one implicant counts in full once and as a single node
      // after that.
      const int w = bapsl_node_count(env, f, 1);
      weights += static_cast<float>(w);
      s.min_weight = std::min(s.min_weight, w);
      s.max_weight = std::max(s.max_weight, w);
    }
    // Divides by the number of abstract implicants, so the average presumes one concrete formula
    // for each. With no implicants the averages keep their initial values.
    if (s.number > 0) s.avg_weight = weights / static_cast<float>(s.number);
  }
  StreamMgr_ptr sm = TesselEnv_streams(env);
  StreamMgr_print_error(sm, "Number of prime implicants:\t\t\t\t%ld\n", s.number);
  StreamMgr_print_error(sm, "Minimal number of literals in a prime implicant:\t%d\n",
                        s.min_literals);
  StreamMgr_print_error(sm, "Average number of literals in a prime implicant:\t%lf\n",
                        static_cast<double>(s.avg_literals));
  StreamMgr_print_error(sm, "Maximal number of literals in a prime implicant:\t%d\n",
                        s.max_literals);
  StreamMgr_print_error(sm, "Minimal weight (nodes) in a prime implicant:\t\t%d\n", s.min_weight);
  StreamMgr_print_error(sm, "Average weight (nodes) in a prime implicant:\t\t%lf\n",
                        static_cast<double>(s.avg_weight));
  StreamMgr_print_error(sm, "Maximal weight (nodes) in a prime implicant:\t\t%d\n", s.max_weight);
}

void BaPsl_Init(TesselEnv_ptr env) {
  if (opt_verbose_level_gt(TesselEnv_options(env), 0))
    Logger_log(TesselEnv_logger(env), "Initializing the BaPsl package... \n");
  TesselEnv_set_flag(env, "ba_psl_initialized", true);
}

void BaPsl_Quit(TesselEnv_ptr env) {
  TesselEnv_remove_flag(env, "ba_psl_initialized");
  if (opt_verbose_level_gt(TesselEnv_options(env), 0))
    Logger_log(TesselEnv_logger(env), "Quitting the BaPsl package... \n");
}

// Quit comes first, so the environment flag ends up set.
void BaPsl_Reset(TesselEnv_ptr env) {
  BaPsl_Quit(env);
  BaPsl_Init(env);
}

// The level is tested before any formatting, so messages above the current verbosity cost almost
// nothing.
void BaPsl_Log(TesselEnv_ptr env, int level, const char* format, ...) {
  OptsHandler_ptr opts = TesselEnv_options(env);
  if (!opt_verbose_level_ge(opts, level)) return;
  Logger_ptr log = TesselEnv_logger(env);
  // The stamp is written without a newline and so precedes the message on its line.
  if (opt_verbose_level_ge(opts, 3)) {
    char stamp[64];
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
    Logger_log(log, "%s", stamp);
  }
  // Holds 1001 characters and the terminator; vsnprintf cuts longer messages there.
  char buffer[1002];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // Passed as an argument, not as the format, so a percent sign in the finished text is not
  // interpreted again.
  Logger_log(log, "%s", buffer);
}

void BaPsl_Log_entryexit(TesselEnv_ptr env, const char* name, bool exiting, bool is_private) {
  if (!opt_verbose_level_ge(TesselEnv_options(env), 3)) return;
  char buffer[1023];
  const int n =
      std::snprintf(buffer, sizeof buffer, "%s %s function %s\n", exiting ? "exiting" : "entering",
                    is_private ? "private" : "public", name);
  if (n < 0) {
    std::fprintf(stderr, "%s:%d:%s: Error in buffer writing", __FILE__, __LINE__, __func__);
    std::exit(5);
  }
  // snprintf returns the length the full text needs: 1022 characters plus the terminator just fill
  // the buffer, and anything longer was cut.
  if (n > 1022) {
    std::fprintf(stderr, "%s:%d:%s: String buffer overflow", __FILE__, __LINE__, __func__);
    std::exit(5);
  }
  BaPsl_Log(env, 3, "%s", buffer);
}
