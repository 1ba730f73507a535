// The bit-blaster interface: terms to bit vectors and clauses of a sink.
#pragma once

#include "qrx/bv/BvLit.h"
#include "qrx/infrastructure/Exception.h"

#include <vector>

namespace qrx {
class Logger;
class TerminationTest;
class FpBvCombination;
class Term_;

namespace bv {

class WordClausifierInterface {
public:
  class error : public Exception {
  public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  virtual ~WordClausifierInterface() = default;
  // Logs through the given logger (not owned) from now on.
  virtual void set_logger(Logger* logger) = 0;
  // Polled before each term is encoded; may throw.
  virtual void set_termination_test(const TerminationTest* test) = 0;
  virtual bool has_bits(const Term_* t) const = 0;
  // The term's bits as literals, when available.
  virtual bool get_bits(const Term_* t, std::vector<BvLit>& out) = 0;
  // Encodes t and its sub-terms without bits; the literal of t's bit 0.
  virtual BvLit bit_blast(const Term_* t, ClauseSink* sink) = 0;
  // Makes the given literals t's bits, tying them to existing bits.
  virtual void set_bits(const Term_* t, ClauseSink* sink, const std::vector<BvLit>& bits) = 0;
  // Forgets the bits of t and of every term encoded after it.
  virtual void retract_upto(const Term_* t) = 0;
  // lit <-> (a = b); false, adding nothing, when the equality cannot hold.
  virtual bool bit_blast_theory_eq(BvLit lit, const Term_* a, const Term_* b, ClauseSink* sink) = 0;
  virtual void notify_interface_term(const Term_* t, ClauseSink* sink) = 0;
  // Whether t is a leaf with bits of its own.
  virtual bool is_terminal(const Term_* t) const = 0;
  virtual void push_backtrack_point() = 0;
  virtual void pop_backtrack_point() = 0;
  virtual unsigned num_backtrack_points() const = 0;
  virtual void set_fp_combination(FpBvCombination* hub) = 0;
  virtual bool get_new_fp_terms(std::vector<const Term_*>& out) = 0;
  // t's own bits as literals of the sink's solver, written as clauses
  // where they have none yet (t must have bits).
  virtual bool make_bits(const Term_* t, std::vector<BvLit>& out, ClauseSink* sink) = 0;
};

} // namespace bv
} // namespace qrx
