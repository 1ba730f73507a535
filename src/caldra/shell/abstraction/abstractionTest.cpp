// The abstraction tests. Each chosen abstractor gets a manager of its own
// holding the main manager's predicates and mirrors under the same names,
// so that the sets it computes port into one test environment, which
// declares the main manager's abstract symbols.
#include "caldra/shell/abstraction/abstractionTest.h"

#include "caldra/core/abstraction/AbstractionMgr.h"
#include "caldra/core/abstraction/abstraction.h"
#include "caldra/core/abstraction/utils/e2e/e2e.h"
#include "caldra/core/quorix/quorix.h"

#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trans/bdd/BddTrans.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Three bit masks set by _abs_test_config. In abstractors, bit t selects type t, the index into
// kLabels; triggers uses bit 0; in suites, bit 0 is reachability and bit 1 the machine comparison.
// With the zero defaults the trigger runs nothing.
struct TestConfig {
  unsigned abstractors = 0;
  unsigned triggers = 0;
  unsigned suites = 0;
};

// Indexed by abstractor type, in the same order as the engines table in opts_of, so the two must
// change together. The labels are padded to six characters to keep the result lines aligned.
const char* const kLabels[] = {" qrx  ", " bool ", " bdd  ", "bddarr", "struct"};
const char* const kTestLayer = "test_layer";

TestConfig* config(TesselEnv_ptr env) {
  return static_cast<TestConfig*>(TesselEnv_get_value(env, ABS_TEST_CONFIG_KEY));
}

StreamMgr_ptr streams(TesselEnv_ptr env) {
  return TesselEnv_streams(env);
}

// The engine and input mask of an abstractor type.
AbsOpts opts_of(TesselEnv_ptr env, int type) {
  // Starting from the current options is what lets type 3 keep the user's hybrid settings. The
  // type indexes the table unchecked and must lie in 0 to 4.
  AbsOpts o = Abstraction_get_opts(TesselEnv_options(env));
  static const AbsEngine engines[] = {ABS_ENGINE_QRX, ABS_ENGINE_BDD, ABS_ENGINE_HYBRID,
                                      ABS_ENGINE_HYBRID, ABS_ENGINE_STRUCTURAL};
  o.engine = engines[type];
  // "bdd" is the hybrid engine without partitioning, "bddarray" with it and
  // the current D'Agostino, threshold and backjumping settings.
  o.hybrid.partitioning = type == 3;
  if (type == 2) {
    o.hybrid.dagostino = false;
    o.hybrid.threshold_enabled = false;
    o.hybrid.backjumping = false;
  }
  return o;
}

// A manager with the main one's predicates and mirrors, named alike.
AbstractionMgr_ptr same_named_copy(AbstractionMgr_ptr main) {
  // The copy shares the main manager's concrete environment, and the caller has to destroy it.
  TesselEnv_ptr c = AbstractionMgr_get_concrete_environment(main);
  TesselEnv_ptr a = AbstractionMgr_get_abstract_environment(main);
  AbstractionMgr_ptr copy = AbstractionMgr_create(c);
  NodeList_ptr preds = abstractionmgr_get_predicates(main);
  for (ListIter_ptr it = NodeList_get_first_iter(preds); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr p = NodeList_get_elem_at(preds, it);
    // The name is the printed form of the main manager's abstract variable for this predicate.
    // Without equal names, sets from different copies could not be matched in the test
    // environment. The text is allocated by the printer and freed after use.
    char* name =
        sprint_node(TesselEnv_wff_printer(a), AbstractionMgr_get_abstract_variable(main, p));
    AbstractionMgr_add_predicate_with_name(copy, p, name);
    std::free(name);
  }
  NodeList_ptr mirrors = abstractionmgr_get_mirrors(main);
  for (ListIter_ptr it = NodeList_get_first_iter(mirrors); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    AbstractionMgr_add_mirror(copy, NodeList_get_elem_at(mirrors, it));
  return copy;
}

// The models each chosen abstractor needs.
bool models_ready(TesselEnv_ptr env, unsigned mask) {
  for (int t = 0; t < 5; ++t) {
    if ((mask & (1u << t)) == 0) continue;
    // Type 1 needs the model checked by Compile, and the others the Quorix one. This must agree
    // with the input masks run_suite sets: ABS_INPUT_BDD for type 1 and ABS_INPUT_SEXP for the
    // rest.
    if (t == 1 ? Compile_check_if_model_was_built(env, nullptr, false) != 0
               : Quorix_check_if_model_was_built(env, nullptr) != 0)
      return false;
  }
  return true;
}

// What one suite keeps of each abstractor's machine.
enum Suite { REACHABILITY, MACHINES };

// Runs one suite: each chosen abstractor builds its own machine, the sets of interest are ported
// into a common test environment, and they are then compared pair by pair. With no abstractor
// chosen or a model missing, it answers 1 before creating anything.
int run_suite(TesselEnv_ptr env, Suite suite) {
  StreamMgr_ptr s = streams(env);
  const unsigned mask = config(env)->abstractors;
  if ((mask & 31u) == 0 || !models_ready(env, mask)) {
    StreamMgr_print_output(s, "ABS_TEST_ERR\n");
    return 1;
  }
  AbstractionMgr_ptr main = Abstraction_get_mgr(env);
  TesselEnv_ptr test = abstraction_test_environment_create(env);
  SymbTable_ptr tst = TesselEnv_symb_table(test);
  SymbLayer_ptr layer = SymbTable_create_layer(tst, kTestLayer, SYMB_LAYER_POS_DEFAULT);
  E2E_declare_from_table(TesselEnv_symb_table(AbstractionMgr_get_abstract_environment(main)), tst,
                         layer);
  // The layer goes into the Boolean encoding and then the BDD encoding, and is removed in the
  // reverse order at the end. The ported sets need its variables there.
  BaseEnc_commit_layer(BASE_ENC(TesselEnv_bool_enc(test)), kTestLayer);
  BaseEnc_commit_layer(BASE_ENC(TesselEnv_bdd_enc(test)), kTestLayer);
  DDMgr_ptr dd = BddEnc_get_dd_manager(TesselEnv_bdd_enc(test));
  const char* what = suite == REACHABILITY ? "Reachability" : "FSM Comparison";
  StreamMgr_print_output(s, "*** EXECUTE %s ***\n", what);
  // Runs parallel to sets: chosen[i] is the type whose ported sets are in sets[i].
  std::vector<int> chosen;
  std::vector<std::vector<bdd_ptr>> sets; // per abstractor: reach, or init and trans
  bool failed = false;
  for (int t = 0; t < 5; ++t) {
    if ((mask & (1u << t)) == 0) continue;
    AbstractionMgr_ptr copy = same_named_copy(main);
    AbstractionMgr_set_input_mask(copy, t == 1 ? ABS_INPUT_BDD : ABS_INPUT_SEXP);
    StreamMgr_print_output(s, " %s START\n", kLabels[t]);
    // A failed make ends the loop, so the remaining abstractors are not tried. Sets ported earlier
    // stay in the vector and are still freed at the end.
    if (AbstractionMgr_make(copy, opts_of(env, t)) != 0) {
      AbstractionMgr_destroy(copy);
      failed = true;
      break;
    }
    StreamMgr_print_output(s, " %s MADE\n", kLabels[t]);
    TesselEnv_ptr a = AbstractionMgr_get_abstract_environment(copy);
    BddFsm_ptr fsm = TesselEnv_bdd_fsm(a);
    DDMgr_ptr add = BddEnc_get_dd_manager(TesselEnv_bdd_enc(a));
    std::vector<bdd_ptr> own;
    if (suite == REACHABILITY) {
      own.push_back(BddFsm_get_reachable_states(fsm));
    } else {
      own.push_back(BddFsm_get_init(fsm));
      own.push_back(BddTrans_get_monolithic_bdd(BddFsm_get_trans(fsm)));
    }
    std::vector<bdd_ptr> ported;
    // Porting has to happen while the copy is alive, since the original sets belong to its BDD
    // manager. Each original is freed there, and the ported one is freed later in the test
    // manager.
    for (bdd_ptr b : own) {
      ported.push_back(E2E_port_bdd(a, test, b));
      bdd_free(add, b);
    }
    AbstractionMgr_unmake(copy);
    AbstractionMgr_destroy(copy);
    chosen.push_back(t);
    sets.push_back(ported);
  }
  int result = 0;
  if (failed) {
    StreamMgr_print_output(s, "ABS_TEST_ERR\n");
    result = 1;
  } else {
    StreamMgr_print_output(s, "****************************\n");
    StreamMgr_print_output(s, "*** RESULTS %s ***\n", what);
    bool differ = false;
    // Visits each pair once: with types 0, 2 and 3 chosen it compares 0 with 2, 0 with 3 and 2
    // with 3. A single abstractor gives no pairs.
    for (size_t i = 0; i < chosen.size(); ++i)
      for (size_t j = i + 1; j < chosen.size(); ++j) {
        const char* l = kLabels[chosen[i]];
        const char* r = kLabels[chosen[j]];
        auto verdict = [&](size_t k) {
          // Comparing pointers is enough, because within one manager equal BDDs are the same node.
          // This is why both sides must first be ported into the test environment.
          const bool same = sets[i][k] == sets[j][k];
          differ = differ || !same;
          return same ? "ABS_TEST_OK " : "ABS_TEST_ERR";
        };
        if (suite == REACHABILITY) {
          StreamMgr_print_output(s, " %s = %s : %s\n", l, r, verdict(0));
        } else {
          StreamMgr_print_output(s, " INIT(%s)  = INIT(%s) : %s\n", l, r, verdict(0));
          StreamMgr_print_output(s, " TRANS(%s) = TRANS(%s) : %s\n", l, r, verdict(1));
        }
      }
    // On a mismatch the reachable sets of all chosen abstractors are printed as expressions, which
    // shows where they differ.
    if (differ && suite == REACHABILITY) {
      StreamMgr_print_output(s, "  ****************************\n");
      for (size_t i = 0; i < chosen.size(); ++i)
        StreamMgr_nprint_output(s, TesselEnv_wff_printer(test), "    %s: %N\n", kLabels[chosen[i]],
                                BddEnc_bdd_to_expr(TesselEnv_bdd_enc(test), sets[i][0]));
      StreamMgr_print_output(s, "  ****************************\n");
    }
    StreamMgr_print_output(s, "****************************\n");
  }
  // The ported sets must be released before their layer and the test environment go away. This
  // also runs after a failed make.
  for (auto& v : sets)
    for (bdd_ptr b : v)
      bdd_free(dd, b);
  BaseEnc_remove_layer(BASE_ENC(TesselEnv_bdd_enc(test)), kTestLayer);
  BaseEnc_remove_layer(BASE_ENC(TesselEnv_bool_enc(test)), kTestLayer);
  SymbTable_remove_layer(tst, layer);
  abstraction_test_environment_destroy(test);
  if (result == 0) StreamMgr_print_output(s, "ABS_TEST_OK \n");
  return result;
}

// The number of the word when it is a decimal in [0, max], else -1.
int bounded(const char* text, int max) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // "3" with max 3 gives 3, and "4" gives -1. Overflow needs no errno test, because strtol then
  // returns the largest or smallest long, which is out of range here.
  if (*text == '\0' || *end != '\0' || v < 0 || v > max) return -1;
  return static_cast<int>(v);
}

} // namespace

int Abstraction_test_run_reachability(TesselEnv_ptr env) {
  // Clearing the flag makes abstraction_test_trigger return at once, so the makes done by the
  // suite cannot start the tests again. The suites mask is not consulted here, but the abstractors
  // mask still is.
  TesselEnv_set_flag(env, ABS_TEST_TRIGGER_FLAG, false);
  const int r = run_suite(env, REACHABILITY);
  TesselEnv_set_flag(env, ABS_TEST_TRIGGER_FLAG, true);
  return r;
}

namespace {

// The base name of the input file.
const char* input_base(TesselEnv_ptr env) {
  const char* input = get_input_file(TesselEnv_options(env));
  const char* base = input == nullptr ? "" : std::strrchr(input, '/');
  // "dir/m.smv" gives "m.smv", and a name without a slash is returned whole.
  return base == nullptr ? input : base + 1;
}

// The selected suites, each between its title and a closing line.
int run_selected(TesselEnv_ptr env) {
  StreamMgr_ptr s = streams(env);
  int r = 0;
  // A mask of 3 runs both suites, reachability first; 0 runs neither and gives 0.
  const unsigned suites = config(env)->suites;
  if ((suites & 1u) != 0) {
    StreamMgr_print_output(s, "*** TEST Reachability ***\n");
    r = run_suite(env, REACHABILITY);
    StreamMgr_print_output(s, "*************************\n");
  }
  if ((suites & 2u) != 0) {
    StreamMgr_print_output(s, "*** TEST FSM Comparison ***\n");
    r = run_suite(env, MACHINES);
    StreamMgr_print_output(s, "*************************\n");
  }
  return r;
}

} // namespace

int Abstraction_test_run_all(TesselEnv_ptr env) {
  // Switched off for the duration, as in the reachability run, and switched on again whatever the
  // result.
  TesselEnv_set_flag(env, ABS_TEST_TRIGGER_FLAG, false);
  StreamMgr_print_output(streams(env), "*** RUN All: %s ***\n", input_base(env));
  const int r = run_selected(env);
  TesselEnv_set_flag(env, ABS_TEST_TRIGGER_FLAG, true);
  return r;
}

// The hook that Abstraction_test_init installs on the make step. It runs the selected suites if
// bit 0 of triggers is set, and their result is not passed on.
void abstraction_test_trigger(TesselEnv_ptr env, AbstractionMgr_make_fn trigger) {
  if (!TesselEnv_get_flag(env, ABS_TEST_TRIGGER_FLAG)) return;
  // The suites make abstractions themselves, so the flag must be down before they start, or the
  // hook could re-enter itself.
  TesselEnv_set_flag(env, ABS_TEST_TRIGGER_FLAG, false);
  // AbstractionMgr_make is the one trigger accepted; another function would need its own bit and
  // branch.
  if (trigger != &AbstractionMgr_make) error_unreachable_code();
  if ((config(env)->triggers & 1u) != 0) {
    StreamMgr_print_output(streams(env), "*** TRIGGER Abstraction_make: %s ***\n", input_base(env));
    run_selected(env);
  }
  TesselEnv_set_flag(env, ABS_TEST_TRIGGER_FLAG, true);
}

int Abstraction_test_cmd_config(TesselEnv_ptr env, int argc, char** argv) {
  // Options are applied to a copy that is stored only after the whole line has been accepted, so
  // an error leaves the old masks in place. Masks that are not named keep their values.
  TestConfig given = *config(env);
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int opt;
  while ((opt = Utils_getopt(&st, argc, argv, "t:a:s:")) != -1) {
    const char* what = nullptr;
    int max = 0;
    unsigned* field = nullptr;
    switch (opt) {
    case 't':
      what = "triggers", max = 1, field = &given.triggers;
      break;
    case 'a':
      what = "abstractors", max = 63, field = &given.abstractors;
      break;
    case 's':
      what = "suites", max = 3, field = &given.suites;
      break;
    default:
      return 1;
    }
    // The limit is the largest mask for the option: "-s 3" selects both suites, while "-t 2"
    // exceeds 1 and is reported as an invalid triggers mask.
    const int v = bounded(st.optarg, max);
    if (v < 0) {
      StreamMgr_print_error(streams(env), "Invalid %s mask: '%s'.\n", what, st.optarg);
      return 1;
    }
    *field = static_cast<unsigned>(v);
  }
  if (st.optind != argc) return 1;
  *config(env) = given;
  return 0;
}

int Abstraction_test_cmd_run(TesselEnv_ptr env, int argc, char** argv) {
  (void)argv;
  if (argc != 1) return 1;
  return Abstraction_test_run_all(env);
}

void Abstraction_test_init(TesselEnv_ptr env) {
  // The environment holds the configuration as an untyped value, and Abstraction_test_quit deletes
  // it. It is stored before the commands and the hook are registered because they read it.
  TesselEnv_set_value(env, ABS_TEST_CONFIG_KEY, new TestConfig());
  TesselEnv_set_flag(env, ABS_TEST_TRIGGER_FLAG, true);
  Cmd_CommandAdd(env, "_abs_test_config", Abstraction_test_cmd_config, 0, true);
  Cmd_CommandAdd(env, "_abs_test_run", Abstraction_test_cmd_run, 0, true);
  Abstraction_set_make_hook(env, abstraction_test_trigger);
}

void Abstraction_test_quit(TesselEnv_ptr env) {
  // The hook goes first, so that no make can reach the trigger once the flag and the configuration
  // it reads are gone.
  Abstraction_set_make_hook(env, nullptr);
  TesselEnv_remove_flag(env, ABS_TEST_TRIGGER_FLAG);
  // The cast restores the type that Abstraction_test_init allocated, which delete needs.
  delete static_cast<TestConfig*>(TesselEnv_remove_value(env, ABS_TEST_CONFIG_KEY));
  Cmd_CommandRemove(env, "_abs_test_run");
  Cmd_CommandRemove(env, "_abs_test_config");
}
