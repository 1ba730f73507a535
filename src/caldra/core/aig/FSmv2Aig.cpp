// The functional-model writer. Literals: 0 FALSE, 1 TRUE, then 2 per input,
// latch and gate as they are met; DEFINEs stand for the literal of their
// body.
#include "caldra/core/aig/FSmv2Aig.h"

#include "caldra/core/aig/aigGates.h"

#include "libs/aiger/aiger.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/array.h"

#include <cstdlib>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// A model outside the functional form: the message is printed, nothing is
// written.
struct NotFunctional {};

} // namespace

// Turns a functional model into one AIGER record and writes it on request. FSmv2Aig_create copies
// the machine and parses the controllable names. The first FSmv2Aig_write_aig runs build, which
// gives each Boolean variable a literal, converts next-state bodies and the property through
// convert, and adds latches and the output. Both share the memo lits, so variables must be entered
// there before any expression is converted. A model that does not fit leaves build by an
// exception, which the write call turns into the result 1.
class FSmv2Aig {
public:
  BoolSexpFsm_ptr fsm;
  BddEnc_ptr enc;
  SymbTable_ptr st;
  TesselEnv_ptr env;
  FlatHierarchy_ptr fh;
  aiger* aig;
  // Keyed by node address, so an expression is converted once only where its node is shared. Holds
  // variables, DEFINEs, constants and operator nodes alike.
  std::unordered_map<node_ptr, unsigned> lits;
  std::set<std::string> controllables;
  bool built = false;
  unsigned next_lit = 2;

  // Steps by two because the odd literal after each even one is its negation: with two inputs and
  // one latch, the inputs get 2 and 4, the latch 6 and the first gate 8.
  unsigned fresh() {
    const unsigned l = next_lit;
    next_lit += 2;
    return l;
  }
  std::string name_of(node_ptr n) const {
    char* s = sprint_node(TesselEnv_wff_printer(env), n);
    std::string r = s;
    std::free(s);
    return r;
  }
  // Never returns: the exception unwinds to FSmv2Aig_write_aig before the output file is opened,
  // so an existing file at that path is not truncated.
  [[noreturn]] void refuse(const char* fmt, node_ptr n) const {
    StreamMgr_nprint_error(TesselEnv_streams(env), TesselEnv_wff_printer(env), fmt, n);
    throw NotFunctional{};
  }
  unsigned gate(unsigned a, unsigned b) {
    const unsigned g = fresh();
    aiger_add_and(aig, g, a, b);
    return g;
  }
  unsigned convert(node_ptr root);
  void build();
};

// Post-order over an explicit stack: expressions may be deep.
unsigned FSmv2Aig::convert(node_ptr root) {
  std::vector<std::pair<node_ptr, bool>> stack{{root, false}};
  auto known = [&](node_ptr e) { return e == Nil || lits.count(e) != 0; };
  // An absent operand, such as the second one of NOT, counts as literal 0.
  auto lit = [&](node_ptr e) { return e == Nil ? 0u : lits.at(e); };
  while (!stack.empty()) {
    auto [e, ready] = stack.back();
    // A shared expression can be pushed by two parents before it is converted; the later frame
    // finds the literal here and is dropped.
    if (lits.count(e) != 0) {
      stack.pop_back();
      continue;
    }
    const int kind = node_get_type(e);
    switch (kind) {
    case FALSEEXP:
    // FAILURE, as in the last branch of a case without a default, is taken as FALSE.
    case FAILURE:
      lits[e] = 0;
      stack.pop_back();
      continue;
    case TRUEEXP:
      lits[e] = 1;
      stack.pop_back();
      continue;
    case ATOM:
    case DOT:
    case BIT: {
      if (SymbTable_is_symbol_define(st, e)) {
        node_ptr body = SymbTable_get_define_flatten_body(st, e);
        if (!ready) {
          // The frame is marked before the push, as emplace_back may move the stack's storage. On
          // the second visit the body has its literal and the DEFINE takes it over without a gate
          // of its own.
          stack.back().second = true;
          stack.emplace_back(body, false);
        } else {
          lits[e] = lits.at(body);
          stack.pop_back();
        }
        continue;
      }
      // Inputs and latches have their literals before any conversion.
      refuse("fsmv2aig: '%N' is neither an input, a state variable nor a DEFINE\n", e);
    }
    case NOT:
    case AND:
    case OR:
    case IMPLIES:
    case IFF:
    case XNOR:
    case XOR:
      break;
    case CASE:
    case IFTHENELSE:
      if (car(e) == Nil || node_get_type(car(e)) != COLON)
        refuse("fsmv2aig: unsupported expression '%N'\n", e);
      break;
    default:
      refuse("fsmv2aig: unsupported expression '%N'\n", e);
    }
    // A conditional is CASE(COLON(condition, value), rest), so a, b and r become condition, value
    // and rest; for the other operators they are the two operands and Nil.
    node_ptr a = kind == CASE || kind == IFTHENELSE ? car(car(e)) : car(e);
    node_ptr b = kind == CASE || kind == IFTHENELSE ? cdr(car(e)) : cdr(e);
    node_ptr r = kind == CASE || kind == IFTHENELSE ? cdr(e) : Nil;
    if (!ready) {
      stack.back().second = true;
      for (node_ptr c : {a, b, r})
        if (!known(c)) stack.emplace_back(c, false);
      continue;
    }
    stack.pop_back();
    lits[e] = aig_operator_lit(kind, lit(a), lit(b), lit(r),
                               [&](unsigned x, unsigned y) { return gate(x, y); });
  }
  return lits.at(root);
}

void FSmv2Aig::build() {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  BoolEnc_ptr benc = BoolEncClient_get_bool_enc(enc);
  // The layers of "Model Class" committed to the encoder, each followed by
  // its Boolean layer.
  std::vector<SymbLayer_ptr> layers;
  // Skips a layer that is not committed, and one already listed: a variable met twice would get a
  // second literal and be added to the record twice.
  auto add_layer = [&](const char* name) {
    SymbLayer_ptr l = SymbTable_get_layer(st, name);
    if (l == nullptr || !BaseEnc_layer_occurs(benc, name)) return;
    for (SymbLayer_ptr k : layers)
      if (k == l) return;
    layers.push_back(l);
  };
  if (array_t* names = SymbTable_get_class_layer_names(st, "Model Class")) {
    for (int i = 0; i < array_n(names); ++i) {
      const char* name = array_fetch(const char*, names, i);
      add_layer(name);
      if (!BoolEnc_is_bool_layer(name)) add_layer(BoolEnc_scalar_layer_to_bool_layer(benc, name));
    }
  }
  std::vector<node_ptr> inputs, latches;
  for (SymbLayer_ptr l : layers) {
    SymbLayerIter it;
    SYMB_LAYER_FOREACH(l, it, STT_VAR) {
      node_ptr v = SymbLayer_iter_get_symbol(l, &it);
      // Non-Boolean variables get no literal, so an expression that still mentions one is refused
      // by convert.
      if (!SymbTable_is_symbol_bool_var(st, v)) continue;
      if (SymbTable_is_symbol_input_var(st, v))
        inputs.push_back(v);
      else
        latches.push_back(v);
    }
  }
  node_ptr invarspecs = FlatHierarchy_get_invarspec(fh);
  if (invarspecs == Nil) {
    StreamMgr_print_error(TesselEnv_streams(env), "fsmv2aig: the model has no INVARSPEC\n");
    throw NotFunctional{};
  }

  // All literals are given out before the first conversion, since a latch's next() may read any
  // input or any latch, including one that comes later in the list.
  for (node_ptr v : inputs)
    lits[v] = fresh();
  for (node_ptr v : latches)
    lits[v] = fresh();
  for (node_ptr v : inputs) {
    std::string name = name_of(v);
    // The list is matched against the printed name; only the name in the record changes, not the
    // literal.
    if (controllables.count(name) != 0) name = "controllable_" + name;
    aiger_add_input(aig, lits[v], name.c_str());
  }
  ExprMgr_ptr em = TesselEnv_exprs(env);
  for (node_ptr v : latches) {
    // These defaults fit a frozen variable: it keeps its value, and a reset equal to the latch's
    // own literal means uninitialised in AIGER.
    unsigned next = lits[v];
    unsigned reset = lits[v];
    if (!SymbTable_is_symbol_frozen_var(st, v)) {
      node_ptr n = FlatHierarchy_lookup_assign(fh, NodeMgr_find_node(nm, NEXT, v, Nil));
      if (n == Nil) refuse("fsmv2aig: state variable '%N' has no next() assignment\n", v);
      next = convert(Compile_FlattenSexp(st, n, Nil));
      node_ptr i = FlatHierarchy_lookup_assign(fh, NodeMgr_find_node(nm, SMALLINIT, v, Nil));
      if (i != Nil) {
        i = Compile_FlattenSexp(st, i, Nil);
        // Compared by node with the shared constants: nothing is evaluated beyond the flattening.
        if (i == ExprMgr_true(em))
          reset = 1;
        else if (i == ExprMgr_false(em))
          reset = 0;
        else
          refuse("fsmv2aig: init() of state variable '%N' is not a constant\n", v);
      }
    }
    aiger_add_latch(aig, lits[v], next, name_of(v).c_str());
    // The latch must already be in the record when its reset is set.
    aiger_add_reset(aig, lits[v], reset);
  }
  node_ptr spec = car(invarspecs);
  const unsigned p = convert(Compile_FlattenSexp(st, car(spec), Nil));
  // The output is 1 exactly where the invariant fails: a property with literal 8 gives output 9.
  aiger_add_output(aig, aiger_not(p), nullptr);
  if (const char* msg = aiger_check(aig))
    ErrorMgr_internal_error(TesselEnv_errors(env), "Aiger reported an error: '%s'\n", msg);
  // Set once the record is complete, so later writes reuse it.
  built = true;
}

FSmv2Aig_ptr FSmv2Aig_create(BddEnc_ptr enc, BoolSexpFsm_ptr fsm, const char* controllables) {
  auto* self = new FSmv2Aig();
  self->fsm = BoolSexpFsm_copy(fsm);
  // The encoder is borrowed and must outlive the first write; the machine's copy and the AIGER
  // record are owned and freed by FSmv2Aig_destroy.
  self->enc = enc;
  self->st = SexpFsm_get_symb_table(self->fsm);
  self->env = SymbTable_get_environment(self->st);
  self->fh = SexpFsm_get_hierarchy(self->fsm);
  self->aig = aiger_init();
  if (controllables != nullptr) {
    std::string list = controllables;
    // Empty items are skipped and blanks are kept: "a,,b" gives "a" and "b", while "a, b" gives
    // "a" and " b".
    for (size_t start = 0; start <= list.size();) {
      size_t end = list.find(',', start);
      if (end == std::string::npos) end = list.size();
      if (end > start) self->controllables.insert(list.substr(start, end - start));
      start = end + 1;
    }
  }
  return self;
}

void FSmv2Aig_destroy(FSmv2Aig_ptr self) {
  aiger_reset(self->aig);
  BoolSexpFsm_destroy(self->fsm);
  delete self;
}

int FSmv2Aig_write_aig(FSmv2Aig_ptr self, const char* path, bool binary) {
  if (!self->built) {
    try {
      self->build();
    } catch (const NotFunctional&) {
      return 1;
    }
  }
  FILE* out = path != nullptr ? std::fopen(path, "w") : stdout;
  if (out == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(self->env), "File %s cannot be opened for writing\n",
                          path);
    return 1;
  }
  const bool ok =
      aiger_write_to_file(self->aig, binary ? aiger_binary_mode : aiger_ascii_mode, out);
  if (path != nullptr) {
    // Buffered data may fail to reach the file only on closing, so that counts as a failed write.
    // The standard output is flushed but left open.
    if (std::fclose(out) != 0) return 1;
  } else {
    std::fflush(out);
  }
  return ok ? 0 : 1;
}
