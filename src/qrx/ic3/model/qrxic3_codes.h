/* The numbers the SMT IC3 engine shares with its callers: the verdict of a
 * proof, the failures of a call and why a proof gave no answer, the
 * operating modes and the property kinds. The C interface
 * (qrx/ic3/api/qrxic3.h) passes them as int; the engine's C++ enums of
 * kinds and modes (qrx::ic3::Property, qrx::ic3::ProverMode and the
 * facade's) are defined from these, so each number is written once. The
 * engine's verdict (qrx::ic3::Verdict) has no numbers: the C interface
 * turns it into these. */
#ifndef WARDEX_QRX_IC3_MODEL_QRXIC3_CODES_H
#define WARDEX_QRX_IC3_MODEL_QRXIC3_CODES_H

/* The verdict of a proof. qrx_ic3_prove answers QRX_IC3_HOLDS or
 * QRX_IC3_VIOLATED; a search that stopped without an answer is
 * QRX_IC3_NO_ANSWER there, so QRX_IC3_UNKNOWN is never returned and stays
 * for callers that name the third verdict. */
typedef enum qrx_ic3_verdict {
  QRX_IC3_HOLDS = 0,
  QRX_IC3_VIOLATED = 1,
  QRX_IC3_UNKNOWN = 2
} qrx_ic3_verdict;

/* The failure values of qrx_ic3_prove, which are also the codes of the
 * engine's errors. */
typedef enum qrx_ic3_failure {
  QRX_IC3_ERROR = -1,
  QRX_IC3_INVALID_INDEX = -2,
  QRX_IC3_NOT_INITIALIZED = -3,
  QRX_IC3_NO_ANSWER = -4,
  QRX_IC3_REFINEMENT_FAILURE = -5,
  /* qrx_ic3_witness: the answer is violated, but no counterexample trace
   * could be computed. */
  QRX_IC3_NO_TRACE = -6
} qrx_ic3_failure;

/* Why qrx_ic3_prove gave QRX_IC3_NO_ANSWER (qrx_ic3_no_answer_reason). */
typedef enum qrx_ic3_stop_reason {
  /* The search stopped at its bound (the frame bound, say) with no reason
   * of the prover's own; the message is "selected algorithm returned
   * unknown". */
  QRX_IC3_SEARCH_STOPPED = 0,
  /* A bound or limit of the prover's own (refinement rounds, sizes, the K
   * of K-liveness), or an answer whose witness failed its check; the
   * message names it. */
  QRX_IC3_PROVER_REASON = 1
} qrx_ic3_stop_reason;

/* The operating modes of qrx_ic3_init. */
typedef enum qrx_ic3_mode {
  QRX_IC3_MODE_IC3 = 0,      /* IC3 on the concrete model */
  QRX_IC3_MODE_IC3_IA = 1,   /* IC3 with implicit predicate abstraction */
  QRX_IC3_MODE_PARAM = 2,    /* parameter synthesis with concrete IC3 */
  QRX_IC3_MODE_PARAM_IA = 3, /* parameter synthesis with implicit abstraction */
  QRX_IC3_MODE_BMC = 4,      /* bounded model checking */
  QRX_IC3_MODE_CTIGAR = 5,   /* abstraction refinement guided by counterexamples to induction */
  QRX_IC3_MODE_KIND = 6      /* k-induction */
} qrx_ic3_mode;

/* The kinds of property of qrx_ic3_add_property. */
typedef enum qrx_ic3_prop_kind { QRX_IC3_INVARIANT = 1, QRX_IC3_LIVENESS = 2 } qrx_ic3_prop_kind;

#endif
