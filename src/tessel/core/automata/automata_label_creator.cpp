// Labels and combinators made by label kind.
#include "tessel/core/automata/automata_label_creator.h"

#include "tessel/core/automata/automata.h"
#include "tessel/core/automata/labels/AutomataBddLabel.h"
#include "tessel/core/automata/labels/AutomataHybridLabel.h"
#include "tessel/core/automata/labels/AutomataLabelCombinator.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdio>

namespace {

// Picks the label or combinator implementation from an integer kind. The kinds are matched in
// switches whose default ends here, in a report that does not return, so those functions need no
// value after the switch. The error manager is reached through the encoder's environment, which
// means the encoder matters even when the kind is wrong.
[[noreturn]] void unknown_kind(BddEnc_ptr enc, int label_type) {
  automata_error_unknown_label_type(TesselEnv_errors(EnvObject_get_environment(ENV_OBJECT(enc))),
                                    label_type);
}

} // namespace

// The encoder goes to BDD labels; a hybrid label is created without it.
AutomataLabel_ptr automata_create_label(int label_type, BddEnc_ptr enc) {
  switch (label_type) {
  case AUTOMATA_LABEL_HYBRID:
    return AutomataHybridLabel_create();
  case AUTOMATA_LABEL_BDD:
    return AutomataBddLabel_create(enc);
  default:
    unknown_kind(enc, label_type);
  }
}

AutomataLabel_ptr automata_create_label_from_expr(int label_type, BddEnc_ptr enc, node_ptr expr) {
  AutomataLabel_ptr label = automata_create_label(label_type, enc);
  try {
    AutomataLabel_set_expr(label, expr);
  } catch (...) { // an expression the encoder cannot read unwinds from here
    // The label has no other owner yet, so it is destroyed before the exception travels on; on
    // success it passes to the caller.
    AutomataLabel_destroy(label);
    throw;
  }
  return label;
}

AutomataLabelCombinator_ptr automata_create_combinator(int label_type, BddEnc_ptr enc) {
  switch (label_type) {
  case AUTOMATA_LABEL_BDD:
    return AutomataBddLabelCombinator_create(EnvObject_get_environment(ENV_OBJECT(enc)));
  case AUTOMATA_LABEL_HYBRID:
    std::printf("Feature not available.\n");
    // Flushed so that the message is out before the next call stops the program.
    std::fflush(stdout);
    error_unreachable_code_at("core/automata/automata_label_creator", __LINE__,
                              "automata_create_combinator");
  default:
    unknown_kind(enc, label_type);
  }
}
