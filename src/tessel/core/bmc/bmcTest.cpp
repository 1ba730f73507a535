// The tableau self-test: random formulas, the tableau read back as a
// temporal formula, and the model files that a BDD-based check verifies.
#include "tessel/core/bmc/bmcTest.h"

#include "tessel/core/bmc/bmcConv.h"
#include "tessel/core/bmc/bmcTableau.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/wff/w2w.h"
#include "tessel/core/wff/wff.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The environment entry of the run counter (a plain integer).
constexpr const char* kCounterKey = "bmc_test_tableau_counter";
constexpr const char* kTestPath = "tessel/core/bmc/bmcTest";

// The number is kept in the pointer value itself, so the entry owns no memory and must not be
// dereferenced.
int counter(TesselEnv_ptr env) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(TesselEnv_get_value(env, kCounterKey)));
}
void set_counter(TesselEnv_ptr env, int n) {
  TesselEnv_set_or_replace_value(env, kCounterKey, reinterpret_cast<void*>(std::intptr_t{n}));
}

// The untimed state variables of the encoder, in encoder order.
std::vector<int> state_indexes(BeEnc_ptr enc) {
  // The place of an index in this list is the number in its variable's written name: open_output
  // declares p0, p1, ... from the list's size and write_wff numbers atoms from the same list, so
  // both must keep using this order.
  std::vector<int> res;
  for (int i = BeEnc_get_first_untimed_var_index(enc, BE_VAR_TYPE_CURR); i != -1;
       i = BeEnc_get_next_var_index(enc, i, BE_VAR_TYPE_CURR))
    res.push_back(i);
  return res;
}

double draw() {
  // The divisor is 2^31, so with a RAND_MAX of at most 2^31 - 1 the result lies in [0, 1) and
  // draw() * m, truncated, is at most m - 1.
  return static_cast<double>(std::rand()) / 2147483648.0;
}

// Builds a formula top down by recursion. Both limits drop by one at each operator and the first
// to go below 0 ends the branch with a variable: with limits 0 and 1 an operator may still be
// drawn, but its operands, called with -1 and 0, are plain variables.
node_ptr random_wff(BeEnc_ptr enc, NodeMgr_ptr nm, int max_depth, int max_conns, bool use_past) {
  const std::vector<int> vars = state_indexes(enc);
  const int n = static_cast<int>(vars.size());
  // Draws 0 .. n + 14: the first 15 values pick an operator, the others a variable. With n = 3,
  // 15, 16 and 17 name vars[0], vars[1] and vars[2]. Without use_past the past operators, 10 to
  // 14, are drawn again; the values 0 to 9 remain even when n is 0, so the loop can end.
  int d = 0;
  do {
    d = static_cast<int>(draw() * (n + 15));
  } while (!use_past && d >= 10 && d <= 14);
  // Without state variables there is nothing to draw: the formula is TRUE.
  if (n == 0) return Wff_make_truth(nm);
  auto var_at = [&](int pos) { return BeEnc_index_to_name(enc, vars[pos]); };
  if (max_depth < 0 || max_conns < 0) {
    const float scaled = static_cast<float>(n) * static_cast<float>(std::rand());
    return var_at(static_cast<int>(scaled / 2147483648.0));
  }
  auto sub = [&] { return random_wff(enc, nm, max_depth - 1, max_conns - 1, use_past); };
  node_ptr p = Nil;
  switch (d) {
  case 0:
    return Wff_make_not(nm, sub());
  case 5:
    return Wff_make_opnext(nm, sub());
  case 6:
    return Wff_make_eventually(nm, sub());
  case 7:
    return Wff_make_globally(nm, sub());
  case 10:
    return Wff_make_opprec(nm, sub());
  case 11:
    return Wff_make_once(nm, sub());
  case 12:
    return Wff_make_historically(nm, sub());
  case 1:
  case 2:
  case 3:
  case 4:
  case 8:
  case 9:
  case 13:
  case 14:
    p = sub();
    break;
  default:
    return var_at(d - 15);
  }
  // Only the two-operand cases get here. Drawing p and q in separate statements fixes the order of
  // the rand calls, which the order of evaluation of function arguments would not.
  node_ptr q = sub();
  switch (d) {
  case 1:
    return Wff_make_or(nm, p, q);
  case 2:
    return Wff_make_and(nm, p, q);
  case 3:
    return Wff_make_implies(nm, p, q);
  case 4:
    return Wff_make_iff(nm, p, q);
  case 8:
    return Wff_make_until(nm, p, q);
  case 9:
    return Wff_make_releases(nm, p, q);
  case 13:
    return Wff_make_since(nm, p, q);
  default:
    return Wff_make_triggered(nm, p, q);
  }
}

// X^l G (v_1 <-> X^(k-l) v_1 & ...): from l on, every state equals the one
// k - l steps later.
node_ptr loop_condition(BeEnc_ptr enc, NodeMgr_ptr nm, int k, int l) {
  node_ptr e = Nil;
  for (int i : state_indexes(enc)) {
    // For k = 3 and l = 1 each conjunct is v <-> X X v and the result is X G of them all: state 1
    // equals state 3, state 2 equals state 4, and so on.
    node_ptr v = BeEnc_index_to_name(enc, i);
    node_ptr eq = Wff_make_iff(nm, v, Wff_make_opnext_times(nm, v, k - l));
    e = e == Nil ? eq : Wff_make_and(nm, e, eq);
  }
  // With no state variables there is nothing to equate, and G still needs an operand.
  if (e == Nil) e = Wff_make_truth(nm);
  return Wff_make_opnext_times(nm, Wff_make_globally(nm, e), l);
}

// Writes the formula with the variables named p<position>.
void write_wff(TesselEnv_ptr env, BeEnc_ptr enc, FILE* out, node_ptr wff) {
  // An explicit stack of texts and formulas still to write.
  struct Item {
    // A non-null text is printed as it stands and wff is then ignored; otherwise wff is the
    // formula to expand.
    node_ptr wff;
    const char* text;
  };
  // Maps an encoder index to a position; -1 marks an index that is not in the state variable list,
  // which the atom case below rejects.
  std::vector<int> positions(static_cast<std::size_t>(BeEnc_get_max_var_index(enc)) + 1, -1);
  const std::vector<int> vars = state_indexes(enc);
  for (std::size_t p = 0; p < vars.size(); ++p)
    positions[static_cast<std::size_t>(vars[p])] = static_cast<int>(p);
  std::vector<Item> todo{{wff, nullptr}};
  while (!todo.empty()) {
    const Item it = todo.back();
    todo.pop_back();
    if (it.text != nullptr) {
      std::fputs(it.text, out);
      continue;
    }
    node_ptr f = it.wff;
    if (f == Nil) continue;
    const char* binary = nullptr;
    const char* unary = nullptr;
    switch (node_get_type(f)) {
    case FALSEEXP:
      std::fputs("FALSE", out);
      continue;
    case TRUEEXP:
      std::fputs("TRUE", out);
      continue;
    case IMPLIES:
      binary = " -> ";
      break;
    case IFF:
      binary = " <-> ";
      break;
    case OR:
      binary = " | ";
      break;
    case AND:
      binary = " & ";
      break;
    case SINCE:
      binary = " S ";
      break;
    case UNTIL:
      binary = " U ";
      break;
    case TRIGGERED:
      binary = " T ";
      break;
    case RELEASES:
      binary = " V ";
      break;
    case NOT:
      unary = "!(";
      break;
    case OP_NEXT:
      unary = "X(";
      break;
    case OP_PREC:
      unary = "Y(";
      break;
    case OP_NOTPRECNOT:
      unary = "Z(";
      break;
    case OP_GLOBAL:
      unary = "G(";
      break;
    case OP_FUTURE:
      unary = "F(";
      break;
    case OP_HISTORICAL:
      unary = "H(";
      break;
    case OP_ONCE:
      unary = "O(";
      break;
    default: {
      // Any other node is taken as a variable name and resolved from name to BE variable to index
      // to position. The print after the check indexes the table unguarded, so it relies on the
      // error call not returning.
      be_ptr v = BeEnc_name_to_untimed(enc, f);
      const int index = v == nullptr ? -1 : BeEnc_var_to_index(enc, v);
      if (index < 0 || static_cast<std::size_t>(index) >= positions.size() ||
          positions[static_cast<std::size_t>(index)] < 0)
        ErrorMgr_internal_error(TesselEnv_errors(env),
                                "bmc_test_bexpr_output: given wff atom isn' in BE environ\n");
      std::fprintf(out, "p%d", positions[static_cast<std::size_t>(index)]);
      continue;
    }
    }
    // The stack is last in, first out, so the pieces are pushed in reverse: for p0 U p1 the
    // closing parenthesis goes in first and p0 last, which prints (p0 U p1). Every operator gets
    // its own parentheses, so the output does not depend on the reader's precedences.
    if (binary != nullptr) {
      std::fputs("(", out);
      todo.push_back({nullptr, ")"});
      todo.push_back({cdr(f), nullptr});
      todo.push_back({nullptr, binary});
      todo.push_back({car(f), nullptr});
    } else {
      // The unary texts already contain their opening parenthesis.
      std::fputs(unary, out);
      todo.push_back({nullptr, ")"});
      todo.push_back({car(f), nullptr});
    }
  }
}

// Returns a stream the caller must close, or null after printing the reason.
FILE* open_output(TesselEnv_ptr env, BeEnc_ptr enc, const char* name, bool fresh) {
  FILE* f = std::fopen(name, fresh ? "w" : "a");
  if (f == nullptr) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "Error: cannot open file \"%s\" for writing: %s\n", name,
                          std::strerror(errno));
    return nullptr;
  }
  if (fresh) {
    // Only a fresh file gets the module header and declarations; an appended property relies on
    // those already there.
    std::fputs("MODULE main\nVAR\n", f);
    const int n = static_cast<int>(state_indexes(enc).size());
    for (int i = 0; i < n; ++i)
      std::fprintf(f, "p%d: boolean;\n", i);
  }
  return f;
}

} // namespace

int Bmc_Test_test_tableau(TesselEnv_ptr env, node_ptr wff, int op, int max_depth, int max_conns,
                          bool use_past, bool cross_comparison, int k, int l) {
  BeFsm_ptr fsm = TesselEnv_be_fsm(env);
  BeEnc_ptr enc = BeFsm_get_be_encoding(fsm);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  // A given formula is used as it is; op, use_past and the random generator matter only when there
  // is none.
  if (wff == Nil) {
    auto rnd = [&] { return random_wff(enc, nm, max_depth, max_conns, use_past); };
    node_ptr p = rnd();
    switch (op) {
    case BMC_TEST_OP_NONE:
      wff = p;
      break;
    case BMC_TEST_OP_GLOBALLY:
      wff = Wff_make_globally(nm, p);
      break;
    case BMC_TEST_OP_EVENTUALLY:
      wff = Wff_make_eventually(nm, p);
      break;
    case BMC_TEST_OP_UNTIL:
      wff = Wff_make_until(nm, p, rnd());
      break;
    case BMC_TEST_OP_RELEASES:
      wff = Wff_make_releases(nm, p, rnd());
      break;
    case BMC_TEST_OP_HISTORICALLY:
      wff = Wff_make_historically(nm, p);
      break;
    case BMC_TEST_OP_ONCE:
      wff = Wff_make_once(nm, p);
      break;
    case BMC_TEST_OP_SINCE:
      wff = Wff_make_since(nm, p, rnd());
      break;
    case BMC_TEST_OP_TRIGGERED:
      wff = Wff_make_triggered(nm, p, rnd());
      break;
    default:
      error_unreachable_code_at(kTestPath, __LINE__, "Bmc_Test_test_tableau");
    }
    // The generator may produce implications and negations of whole formulas, while the past-time
    // tableau has no case for IMPLIES and reads the operand of NOT as a variable name.
    wff = Wff2Nnf(env, wff);
  }
  char loop_text[16];
  Bmc_Utils_ConvertLoopFromInteger(l, loop_text, sizeof loop_text);
  const bool loop = !Bmc_Utils_IsNoLoopback(l);
  // The run number serves both as the property number and, when 0, as the request to create the
  // file anew.
  const int run = counter(env);
  const char* header = "\n\n-- Property %d (k=%d, l=%s, max_depth=%d, max_conns=%d): \n";

  if (!cross_comparison) {
    const bool pltl = !isPureFuture(wff) || OptsHandler_get_bool_option_value(
                                                TesselEnv_options(env), "bmc_force_pltl_tableau");
    be_ptr tableau = pltl ? Bmc_TableauPLTL_GetTableau(enc, wff, k, l)
                          : BmcInt_Tableau_GetAtTime(enc, wff, 0, k, l);
    node_ptr t = Bmc_Conv_Be2Bexp(enc, tableau);
    // A tableau for a loop takes state k to be state l, so the implication can be expected only of
    // paths that really loop. For G p0 with k = 3 and l = 1 the past-time tableau asks for p0 at
    // 0, 1 and 2; a path with p0 false at 3 would meet it and still violate the formula.
    if (loop) t = Wff_make_and(nm, t, loop_condition(enc, nm, k, l));
    node_ptr property = Wff_make_implies(nm, t, wff);
    FILE* out = open_output(env, enc, "Bmc_TestTableau.smv", run == 0);
    if (out == nullptr) return 1;
    std::fprintf(out, header, run, k, loop_text, max_depth, max_conns);
    std::fputs("LTLSPEC ", out);
    // The counter moves only once the file is open, so a failed first run leaves the next one
    // still creating it.
    set_counter(env, run + 1);
    std::fputs("\n", out);
    write_wff(env, enc, out, property);
    std::fputs("\n\n", out);
    std::fclose(out);
    return 0;
  }

  // This mode builds no tableau: k and l go into the header lines, and into the loop condition of
  // the second file. Both files must open before anything is counted.
  FILE* bmc = open_output(env, enc, "Bmc_TestTableau_BMC.smv", run == 0);
  if (bmc == nullptr) return 1;
  FILE* bdd = open_output(env, enc, "Bmc_TestTableau_BDD.smv", run == 0);
  if (bdd == nullptr) {
    std::fclose(bmc);
    return 1;
  }
  // Both files get the same header, so a property can be matched across them by its number.
  for (FILE* f : {bmc, bdd}) {
    std::fprintf(f, header, run, k, loop_text, max_depth, max_conns);
    std::fputs("LTLSPEC ", f);
  }
  set_counter(env, run + 1);
  for (FILE* f : {bmc, bdd})
    std::fputs("\n", f);
  write_wff(env, enc, bmc, wff);
  // Only this copy is restricted to paths that loop from k back to l; the first file holds the
  // bare formula.
  write_wff(env, enc, bdd, loop ? Wff_make_implies(nm, loop_condition(enc, nm, k, l), wff) : wff);
  for (FILE* f : {bmc, bdd}) {
    std::fputs("\n\n", f);
    std::fclose(f);
  }
  return 0;
}

void Bmc_TestReset(TesselEnv_ptr env) {
  // The files themselves stay untouched until a run opens them again.
  set_counter(env, 0);
}
