// The ad-hoc calculators: when the model store replays the elimination of
// an operator application whose arguments were unconstrained, the
// calculator filed under the operator's tag gives the eliminated (free)
// arguments witness values such that the application takes the wanted
// value. A calculator keeps no state; everything it changes is in the
// model store.
//
//   qrx::adhoccalculator::BVAddAdHocCalculator add(&tm, &store, &coder);
//   add(app, tm.make_bv_number(5, 8));   // assigns the free operands
//
// A calculator that cannot give a witness throws AdHocCalculator::error
// before its first assignment; constants that argument resolution gave
// values to keep them.
#pragma once

#include "qrx/infrastructure/Exception.h"
#include "qrx/simplification/BVSimplifications.h"
#include "qrx/terms/TermManager.h"

#include <string>

namespace qrx {
class ModelStore;
class FreeCoder;
} // namespace qrx

namespace qrx::adhoccalculator {

// The messages of the calculators' errors.
extern const char* const kNotFree;         // arguments needed for a witness are bound
extern const char* const kUnsupportedType; // equality witness for a type without one
extern const char* const kArrays;          // a different value for a free array
extern const char* const kNoValue;         // no witness in the free argument's range
extern const char* const kNeverFree;       // operator that is never eliminated
extern const char* const kAddNotFree;      // addition with no free argument

class AdHocCalculator {
public:
  class error : public Exception {
  public:
    explicit error(const std::string& msg) : Exception(msg, true) {}
  };

  AdHocCalculator(TermManager* mgr, ModelStore* store, FreeCoder* coder)
      : mgr_(mgr), store_(store), coder_(coder) {}
  virtual ~AdHocCalculator() = default;
  AdHocCalculator(const AdHocCalculator&) = delete;
  AdHocCalculator& operator=(const AdHocCalculator&) = delete;

  // Gives the free arguments of term values such that term evaluates to value.
  virtual void operator()(const Term_* term, const Term_* value) = 0;

  // Enters term := value into the model (checked by the store).
  void assign_value(const Term_* term, const Term_* value);

protected:
  // One argument after resolution: free (its side is the argument itself)
  // or bound (its side is its value).
  struct Side {
    bool free;
    const Term_* term;
  };
  Side resolve(const Term_* arg);
  // The operands of a two-argument bit-vector application: the width of its
  // output, the number of the wanted value, and both arguments resolved.
  struct Operands {
    unsigned long w;
    QNumber n;
    Side x, y;
  };
  Operands resolve_two(const Term_* term, const Term_* value);
  // When both operands are free: x := a, then y := b; otherwise the
  // not-free error.
  void assign_both_free(const Operands& o, const Term_* a, const Term_* b) {
    if (!o.x.free || !o.y.free) fail(kNotFree);
    assign_both(o.x.term, a, o.y.term, b);
  }
  // x := a, then y := b.
  void assign_both(const Term_* x, const Term_* a, const Term_* y, const Term_* b) {
    assign_value(x, a);
    assign_value(y, b);
  }
  bool is_true(const Term_* value) const;
  // The number of a numeral, 0 for any other term.
  QNumber number_of(const Term_* t) const;
  // The width of a bit-vector type, 0 for any other type.
  unsigned long bv_width(const Type* t) const;
  const Term_* bv(const QNumber& n, unsigned long w) { return mgr_->make_bv_number(n, w); }
  // The folding of op on s applied to args (the plain term when an
  // argument is not a numeral).
  const Term_* fold(termsimpl::BVFold op, const Symbol* s, std::vector<const Term_*> args) {
    return termsimpl::fold_bv(op, *mgr_, s, args);
  }
  [[noreturn]] static void fail(const char* msg) { throw error(msg); }

  TermManager* mgr_;
  ModelStore* store_;
  FreeCoder* coder_;
};

#define QRX_ADHOC_CALCULATOR(Name)                                                                 \
  class Name : public AdHocCalculator {                                                            \
  public:                                                                                          \
    using AdHocCalculator::AdHocCalculator;                                                        \
    void operator()(const Term_* term, const Term_* value) override;                               \
  }

QRX_ADHOC_CALCULATOR(AndAdHocCalculator);
QRX_ADHOC_CALCULATOR(OrAdHocCalculator);
QRX_ADHOC_CALCULATOR(NotAdHocCalculator);
QRX_ADHOC_CALCULATOR(IffAdHocCalculator);
QRX_ADHOC_CALCULATOR(IteAdHocCalculator);

class EqAdHocCalculator : public AdHocCalculator {
public:
  using AdHocCalculator::AdHocCalculator;
  void operator()(const Term_* term, const Term_* value) override;
  // Builds no witness: always the null term.
  const Term_* create_witness(const Term_*, const Term_*) { return nullptr; }
};

QRX_ADHOC_CALCULATOR(BVUltAdHocCalculator);
QRX_ADHOC_CALCULATOR(BVSltAdHocCalculator);
QRX_ADHOC_CALCULATOR(BVUleAdHocCalculator);
QRX_ADHOC_CALCULATOR(BVSleAdHocCalculator);
QRX_ADHOC_CALCULATOR(BVCompAdHocCalculator);
QRX_ADHOC_CALCULATOR(BVNotAdHocCalculator);
QRX_ADHOC_CALCULATOR(BVAndAdHocCalculator);
QRX_ADHOC_CALCULATOR(BVOrAdHocCalculator);
QRX_ADHOC_CALCULATOR(BVXorAdHocCalculator);
QRX_ADHOC_CALCULATOR(BVConcatAdHocCalculator);
QRX_ADHOC_CALCULATOR(BVSelectAdHocCalculator);
QRX_ADHOC_CALCULATOR(BVZextAdHocCalculator);
QRX_ADHOC_CALCULATOR(BVSextAdHocCalculator);

QRX_ADHOC_CALCULATOR(BVNegAdHocCalculator);
QRX_ADHOC_CALCULATOR(BVAddAdHocCalculator);
QRX_ADHOC_CALCULATOR(BVSubAdHocCalculator);
QRX_ADHOC_CALCULATOR(BVMulAdHocCalculator);
QRX_ADHOC_CALCULATOR(BVUdivAdHocCalculator);
QRX_ADHOC_CALCULATOR(BVSdivAdHocCalculator);
QRX_ADHOC_CALCULATOR(BVUremAdHocCalculator);
QRX_ADHOC_CALCULATOR(BVSremAdHocCalculator);

QRX_ADHOC_CALCULATOR(BVLslAdHocCalculator);
QRX_ADHOC_CALCULATOR(BVLsrAdHocCalculator);
QRX_ADHOC_CALCULATOR(BVAsrAdHocCalculator);
QRX_ADHOC_CALCULATOR(BVRolAdHocCalculator);
QRX_ADHOC_CALCULATOR(BVRorAdHocCalculator);

#undef QRX_ADHOC_CALCULATOR

} // namespace qrx::adhoccalculator
