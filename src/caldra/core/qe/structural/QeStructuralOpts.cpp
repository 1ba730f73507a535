// The options of structural elimination: their defaults, their registration
// in an option set, and the record read from it or from a string of option
// letters.
#include "caldra/core/qe/structural/QeStructuralInternal.h"

#include "caldra/core/qe/qrx/qrx.h"

#include "tessel/core/utils/OptsHandler.h"

#include <cstring>

// Fills the QeStructuralOpts record that steers the elimination, and keeps the matching names in
// the option handler. The record starts zeroed, so a flag not set here is off.
// qe_structural_init_opts has to register the names before Qe_Structural_get_opts reads them, and
// qe_structural_quit_opts removes them again. The letter reader does not use the handler and
// changes an existing record in place.
QeStructuralOpts Qe_Structural_get_default(OptsHandler_ptr opts) {
  QeStructuralOpts o{};
  o.core_engine = QE_STRUCTURAL_CORE_HYBRID;
  o.hybrid = Qe_Hybrid_get_default(opts);
  o.qrx = Qe_Qrx_get_default(opts);
  o.low_level = true;
  return o;
}

QeStructuralOpts Qe_Structural_get_opts(OptsHandler_ptr opts) {
  QeStructuralOpts o = Qe_Structural_get_default(opts);
  // The fields below are overwritten with the handler's values; the hybrid and qrx parts are read
  // by their own packages.
  o.core_engine = OptsHandler_get_enum_option_value(opts, OPT_QE_STRUCTURAL_CORE_ENGINE);
  o.hybrid = Qe_Hybrid_get_opts(opts);
  o.qrx = Qe_Qrx_get_opts(opts);
  auto flag = [&](const char* name) { return OptsHandler_get_bool_option_value(opts, name); };
  o.low_level = flag(OPT_QE_STRUCTURAL_LOW_LEVEL);
  o.analyze_conjuncts = flag(OPT_QE_STRUCTURAL_ANALYZE_CONJUNCTS);
  o.preassert_conjuncts = flag(OPT_QE_STRUCTURAL_PREASSERT_CONJUNCTS);
  o.incrementality = flag(OPT_QE_STRUCTURAL_INCREMENTALITY);
  o.inlining = flag(OPT_QE_STRUCTURAL_INLINING);
  o.inlining_value = OptsHandler_get_int_option_value(opts, OPT_QE_STRUCTURAL_INLINING_VALUE);
  o.genbdds = flag(OPT_QE_STRUCTURAL_GENBDDS);
  o.varsampling = flag(OPT_QE_STRUCTURAL_VARSAMPLING);
  o.dnf = flag(OPT_QE_STRUCTURAL_DNF);
  o.dagostino = flag(OPT_QE_STRUCTURAL_DAGOSTINO);
  o.assert_conjuncts = flag(OPT_QE_STRUCTURAL_ASSERT_CONJUNCTS);
  return o;
}

// Each letter sets its field both ways, so a missing letter switches the field off whatever it
// held before. "AI" turns on analyze_conjuncts and incrementality, clears the other lettered flags
// and selects the qrx core. Fields not assigned here, such as low_level and inlining_value, keep
// their values, so the record must be initialised first. The string must be non-null and order
// does not matter.
void Qe_Structural_read_opts(QeStructuralOpts* o, const char* letters) {
  auto has = [&](char c) { return std::strchr(letters, c) != nullptr; };
  o->analyze_conjuncts = has('A');
  o->preassert_conjuncts = has('P');
  o->incrementality = has('I');
  o->inlining = has('L');
  o->genbdds = has('B');
  o->dnf = has('D');
  o->dagostino = has('G');
  o->assert_conjuncts = has('C');
  o->core_engine = has('H') ? QE_STRUCTURAL_CORE_HYBRID : QE_STRUCTURAL_CORE_QRX;
  // One letter drives three fields: E selects the LW engine together with propagation and Boolean
  // simplifications, and its absence selects ALLSMT with both off.
  o->qrx.engine = has('E') ? QE_QRX_LW : QE_QRX_ALLSMT;
  o->qrx.toplevel_propagation = has('E');
  o->qrx.boolean_simplifications = has('E');
  o->hybrid.threshold_enabled = has('T');
  o->hybrid.backjumping = has('J');
  // These two have no letter and are forced off.
  o->varsampling = false;
  o->qrx.remove_redundant_constraints = false;
}

void qe_structural_init_opts(OptsHandler_ptr opts) {
  static const Opts_EnumRec cores[] = {{"qrx", QE_STRUCTURAL_CORE_QRX},
                                       {"hybrid", QE_STRUCTURAL_CORE_HYBRID}};
  // The default must be one of the names in cores, and the count 2 must follow the table's size.
  // The first registration that fails ends the function, leaving the later options unregistered.
  if (!OptsHandler_register_enum_option(opts, OPT_QE_STRUCTURAL_CORE_ENGINE, "hybrid", cores, 2,
                                        true))
    return;
  const struct {
    const char* name;
    bool value;
  } flags[] = {{OPT_QE_STRUCTURAL_LOW_LEVEL, true},
               {OPT_QE_STRUCTURAL_ANALYZE_CONJUNCTS, false},
               {OPT_QE_STRUCTURAL_PREASSERT_CONJUNCTS, false},
               {OPT_QE_STRUCTURAL_INCREMENTALITY, false},
               {OPT_QE_STRUCTURAL_INLINING, false}};
  for (const auto& f : flags)
    if (!OptsHandler_register_bool_option(opts, f.name, f.value, true)) return;
  if (!OptsHandler_register_int_option(opts, OPT_QE_STRUCTURAL_INLINING_VALUE, 0, true)) return;
  for (const char* name :
       {OPT_QE_STRUCTURAL_GENBDDS, OPT_QE_STRUCTURAL_VARSAMPLING, OPT_QE_STRUCTURAL_DNF,
        OPT_QE_STRUCTURAL_DAGOSTINO, OPT_QE_STRUCTURAL_ASSERT_CONJUNCTS})
    if (!OptsHandler_register_bool_option(opts, name, false, true)) return;
}

// Lists the same twelve names that qe_structural_init_opts registers; an option added there needs
// its name here too, and a read in Qe_Structural_get_opts to take effect.
void qe_structural_quit_opts(OptsHandler_ptr opts) {
  for (const char* name :
       {OPT_QE_STRUCTURAL_CORE_ENGINE, OPT_QE_STRUCTURAL_LOW_LEVEL,
        OPT_QE_STRUCTURAL_ANALYZE_CONJUNCTS, OPT_QE_STRUCTURAL_PREASSERT_CONJUNCTS,
        OPT_QE_STRUCTURAL_INCREMENTALITY, OPT_QE_STRUCTURAL_INLINING,
        OPT_QE_STRUCTURAL_INLINING_VALUE, OPT_QE_STRUCTURAL_GENBDDS, OPT_QE_STRUCTURAL_VARSAMPLING,
        OPT_QE_STRUCTURAL_DNF, OPT_QE_STRUCTURAL_DAGOSTINO, OPT_QE_STRUCTURAL_ASSERT_CONJUNCTS})
    OptsHandler_unregister_option(opts, name);
}
