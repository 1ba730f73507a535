// The counters behind the names the extended checker generates (PSL
// normal-form modules and variables, sugar-automaton encodings, first-state
// variables of the simplified model). They live in the environment and start
// again from zero with every model (the record goes at the package's quit,
// which a reset runs), so the names a command generates do not depend on the
// commands that ran before it in the process.
//
//   CaldraNames& names = CaldraNames_of(env);   // made on first use
//   std::string n = "norm_psl_spec_" + std::to_string(++names.sonf_module);
//   CaldraNames_quit(env);                      // back to zero
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

struct CaldraNames {
  unsigned sonf_module = 0; // norm_psl_spec_<k>
  unsigned ltl_module = 0;  // ltl_spec_<k> of the modular LTL printing
  int date07 = 0;           // __date07_P<n>
  unsigned encoding = 0;    // N of the "qL_N_", "qR_N_" and "__Rempty__N" names
  int choice = 0;           // "_psldet_psl_" choice variables
  int fresh = 0;            // "_PN_" normal-form variables
  int alaska_offset = 0;    // first location number of the next Alaska printout
  int first_state = 0;      // __IS_INIT_STATE_<n>
};

// The environment's record, made on first use.
CaldraNames& CaldraNames_of(TesselEnv_ptr env);
// Frees the environment's record; the next use starts from zero.
void CaldraNames_quit(TesselEnv_ptr env);
