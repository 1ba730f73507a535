// The matcher helpers of the generated rewrite rules (the classes made from
// rewrite_rules.tsv at build time). A generated matcher tests its pattern and
// conditions with these and only then builds its result:
//
//   unsigned long w;
//   if (!qrx::rules::bv_width(mgr, t, w)) return false;       // not a bit-vector
//   if (!qrx::rules::numeral_equals(mgr, c, 0)) return false; // c is the numeral 0
//   *out = mgr->make_equal(t, qrx::rules::make_numeral(mgr, -1, w));
//
// Numeral values are the unsigned values of bit-vector numerals; "-1" stands
// for the numeral of all ones at the width in question.
#pragma once

#include "qrx/infrastructure/QNumber.h"

namespace qrx {

class TermManager;
class Term_;

// Copies value into out and, when it is negative, adds 2^w: the value of the
// numeral of width w that value stands for.
void bv_unsigned_value(const QNumber& value, unsigned long w, QNumber& out);
QNumber bv_unsigned_value(const QNumber& value, unsigned long w);

// Whether a machine integer equals a rational.
bool operator==(long a, const QNumber& b);
// Whether a rational is below a machine integer.
bool operator<(const QNumber& a, long b);

namespace rules {

// t is a numeral (a number constant of the term manager).
bool is_numeral(const TermManager* mgr, const Term_* t);
// t is a numeral; its value goes to out.
bool numeral_value(const TermManager* mgr, const Term_* t, QNumber& out);
// t is a numeral of exactly that value.
bool numeral_equals(const TermManager* mgr, const Term_* t, long value);
// t is a bit-vector numeral whose value is 2^w - 1 for its own width w.
bool numeral_all_ones(const TermManager* mgr, const Term_* t);
// t is a numeral whose value is a power of two 2^n; n goes to out.
bool numeral_pow2(const TermManager* mgr, const Term_* t, unsigned long& n);
// t has a bit-vector type; its width goes to w.
bool bv_width(const TermManager* mgr, const Term_* t, unsigned long& w);
// The integer value x is below 2^w.
bool fits_width(unsigned long w, const QNumber& x);
// The numeral of width w for the value k ("-1" gives all ones).
const Term_* make_numeral(TermManager* mgr, long k, unsigned long w);

} // namespace rules
} // namespace qrx
