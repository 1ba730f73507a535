// Which terms the bit-vector engines take as atoms and which they call
// alien (terms another theory must give a value to).
#pragma once

namespace qrx {
class Term_;
class TermManager;

namespace bv {

// An ordering of bit-vectors (unsigned or signed, strict or not) or an
// equality between bit-vectors; with connectives, also the Boolean
// constants and AND, OR, NOT and IFF.
bool is_bv_atom(const TermManager* tm, const Term_* t, bool connectives);

// An equality is alien when either side is. Concatenations, extractions,
// extensions and the conversions into bit-vectors are not; a bit-vector
// term is not when it is an uninterpreted constant, a term if-then-else or
// a numeral; AND, OR, NOT and IFF are not when connectives is set. Every
// other term is.
bool is_alien_to_bv(const TermManager* tm, const Term_* t, bool connectives);

} // namespace bv
} // namespace qrx
