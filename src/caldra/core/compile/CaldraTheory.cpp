// The theory check over the type tags of a machine's symbol table.
#include "caldra/core/compile/CaldraTheory.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdint>

namespace {

// Releases the tag set on every way out, an internal error included.
struct HeldSet {
  Set_t set;
  ~HeldSet() { Set_ReleaseSet(set); }
};

int time_domain(TesselEnv_ptr env) {
  return Caldra_time_domain(env);
}

enum class Kind { Boolean, Integer, Real, Function, Word, Array, BoundedArray };

Kind kind_of(TesselEnv_ptr env, int tag) {
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  switch (tag) {
  // Enumerations and the set types count as Boolean, integer sets included, so the Boolean bit
  // alone admits them.
  case SYMB_TYPE_BOOLEAN:
  case SYMB_TYPE_ENUM:
  case SYMB_TYPE_SET_BOOL:
  case SYMB_TYPE_SET_INT:
  case SYMB_TYPE_SET_SYMB:
  case SYMB_TYPE_SET_INT_SYMB:
    return Kind::Boolean;
  case SYMB_TYPE_INTEGER:
    return Kind::Integer;
  case SYMB_TYPE_REAL:
  case SYMB_TYPE_CONTINUOUS:
    return Kind::Real;
  // A clock has no theory of its own: it counts as an integer in discrete time (2) and as a real
  // in continuous time (3). Untimed and unknown domains end in an internal error.
  case SYMB_TYPE_CLOCK: {
    const int domain = time_domain(env);
    if (domain == 2) return Kind::Integer;
    if (domain == 3) return Kind::Real;
    if (domain == 1)
      ErrorMgr_internal_error(errors, "Language should not allow clock in untimed model; %d\n",
                              tag);
    ErrorMgr_internal_error(errors, "Unkown time domain: %d\n", domain);
  }
  case SYMB_TYPE_NFUNCTION:
    return Kind::Function;
  case SYMB_TYPE_SIGNED_WORD:
  case SYMB_TYPE_UNSIGNED_WORD:
    return Kind::Word;
  case SYMB_TYPE_WORDARRAY:
  case SYMB_TYPE_INTARRAY:
    return Kind::Array;
  case SYMB_TYPE_ARRAY:
    return Kind::BoundedArray;
  default:
    ErrorMgr_internal_error(errors, "Unhandled type tag: %d\n", tag);
  }
}

// Walks the type tags once and returns at the first one the accepted set does not cover, so the
// code names one theory even when several are unaccepted. With accepted = 5 (Boolean and LRA), a
// Boolean tag passes and an integer tag gives 2.
int check(TesselEnv_ptr env, SexpFsm_ptr fsm, int accepted) {
  HeldSet tags{SymbTable_get_type_tags(SexpFsm_get_symb_table(fsm))};
  bool integer_seen = false;
  bool real_seen = false;
  const bool mixed_refused = (accepted & CALDRA_THEORY_LIRA) != 0;
  for (Set_Iterator_t it = Set_GetFirstIter(tags.set); !Set_IsEndIter(it);
       it = Set_GetNextIter(it)) {
    // The set stores each tag as an integer packed into a node pointer, so it has to be unpacked
    // before kind_of can switch on it.
    const int tag = NODE_TO_INT(Set_GetMember(tags.set, it));
    switch (kind_of(env, tag)) {
    case Kind::Boolean:
      if ((accepted & CALDRA_THEORY_BOOLEAN) == 0) return CALDRA_THEORY_BOOLEAN;
      break;
    case Kind::Integer:
      // Either the integer bit or the mixed bit admits an integer. With accepted = 25, 25 & (2 |
      // 8) is 8 and the tag passes; with 17 the result is 0 and the check gives 2.
      if ((accepted & (CALDRA_THEORY_LIA | CALDRA_THEORY_LIRA)) == 0) return CALDRA_THEORY_LIA;
      if (mixed_refused && real_seen) return CALDRA_THEORY_LIRA;
      integer_seen = true;
      break;
    case Kind::Real:
      if ((accepted & (CALDRA_THEORY_LRA | CALDRA_THEORY_LIRA)) == 0) return CALDRA_THEORY_LRA;
      if (mixed_refused && integer_seen) return CALDRA_THEORY_LIRA;
      real_seen = true;
      break;
    case Kind::Function:
      if ((accepted & CALDRA_THEORY_UF) == 0) return CALDRA_THEORY_UF;
      break;
    case Kind::Word:
      if ((accepted & CALDRA_THEORY_BV) == 0) return CALDRA_THEORY_BV;
      break;
    case Kind::Array:
      if ((accepted & CALDRA_THEORY_AR) == 0) return CALDRA_THEORY_AR;
      break;
    // Bounded arrays are reported whatever the accepted set holds, the array bit included, unlike
    // the word and integer arrays above.
    case Kind::BoundedArray:
      return CALDRA_THEORY_AR;
    }
  }
  return 0;
}

int report(TesselEnv_ptr env, int code) {
  // Code 0 passes through silently; every other code is printed and folded into 1, so callers of
  // the report variants cannot tell from the result which theory was met.
  if (code == 0) return 0;
  const char* text = CaldraFlagTheoryType_to_explanation(code);
  // The explanation is null for a value outside the enumeration, and a null must not reach %s.
  StreamMgr_print_error(TesselEnv_streams(env),
                        "FSM language is not compatible with expected types: found unexpected %s\n",
                        text != nullptr ? text : "");
  return 1;
}

} // namespace

int Caldra_time_domain(TesselEnv_ptr env) {
  void* v = TesselEnv_get_value(env, ENV_TIME_DOMAIN_TYPE);
  // The domain is stored in the pointer value itself, not in memory it points to, so it must not
  // be dereferenced or freed. An absent key reads as 0, which becomes 1.
  const auto d = static_cast<int>(reinterpret_cast<std::intptr_t>(v));
  return d == 0 ? 1 : d;
}

const char* CaldraFlagTheoryType_to_explanation(int code) {
  switch (code) {
  case CALDRA_THEORY_NONE:
    return "";
  case CALDRA_THEORY_BOOLEAN:
    return "Pure Boolean";
  case CALDRA_THEORY_LIA:
    return "Linear Integer Arithmetic (LIA)";
  case CALDRA_THEORY_LRA:
    return "Linear Real Arithmetic (LRA)";
  case CALDRA_THEORY_LIRA:
    return "mixed Linear Integer Arithmetic (LIA) and Linear Real Arithmetic (LRA)";
  case CALDRA_THEORY_BV:
    return "Bit Vector (BV)";
  case CALDRA_THEORY_UF:
    return "Uninterpreted Function (UF)";
  case CALDRA_THEORY_AR:
    return "Arrays (AR)";
  default:
    return nullptr;
  }
}

int Caldra_compile_check_theory_fsm_language(TesselEnv_ptr env, SexpFsm_ptr fsm, int accepted) {
  return check(env, fsm, accepted);
}

int Caldra_compile_check_theory_fsm_constraints(TesselEnv_ptr env, SexpFsm_ptr fsm, int accepted) {
  // Runs the same check over the same symbol table as the language variant, so both give the same
  // code for one machine and one accepted set.
  return check(env, fsm, accepted);
}

int Caldra_compile_check_theory_fsm_language_report(TesselEnv_ptr env, SexpFsm_ptr fsm,
                                                    int accepted) {
  return report(env, check(env, fsm, accepted));
}

int Caldra_compile_check_theory_fsm_constraints_report(TesselEnv_ptr env, SexpFsm_ptr fsm,
                                                       int accepted) {
  return report(env, check(env, fsm, accepted));
}
