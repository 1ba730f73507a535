/*
 * Writes terms, types and symbols as SMT-LIB text, with smtlib1_ choosing between the two versions
 * of the language. The constructor fills tables of known names, and the to_smtlib overloads
 * consult and extend them. A document passes through hooks in a fixed order: start, declarations,
 * definitions, root, end; open_lets_ counts the lets opened on the way so that print_end can close
 * them. print_atom is a separate route that writes one term without the frame, picks the subterms
 * worth sharing and drives do_print_atom, which uses an explicit stack. Modes such as term_only_
 * and newlines_ are members, so entry points reset them through scope guards.
 */
#include "qrx/printer/SmtLibTermPrinter.h"

#include "qrx/infrastructure/IEEEFloat.h"
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/terms/TermWalk.h"

#include <gmp.h>

#include <algorithm>
#include <memory>
#include <sstream>

namespace qrx {

namespace {

// Taking the byte as unsigned makes everything from 128 up fail the ranges, so names with such
// bytes end up quoted. The length passed to find leaves out the array's closing null.
bool is_plain_char(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  static const char extra[] = "~!$%^&*_-+=<>.?/@";
  return c != '\0' && std::char_traits<char>::find(extra, sizeof(extra) - 1, char(c)) != nullptr;
}

// The words that a plain symbol cannot be: the reserved words and command
// names of SMT-LIB 2.6 and every other word the reader takes as a token of
// its own.
bool is_reserved_word(const std::string& name) {
  static const hsh::HashSet<std::string> words = {
      // SMT-LIB 2.6 reserved words.
      "!", "_", "as", "BINARY", "DECIMAL", "exists", "HEXADECIMAL", "forall", "let", "match",
      "NUMERAL", "par", "STRING",
      // SMT-LIB 2.6 command names.
      "assert", "check-sat", "check-sat-assuming", "declare-const", "declare-datatype",
      "declare-datatypes", "declare-fun", "declare-sort", "define-fun", "define-fun-rec",
      "define-funs-rec", "define-sort", "echo", "exit", "get-assertions", "get-assignment",
      "get-info", "get-model", "get-option", "get-proof", "get-unsat-assumptions", "get-unsat-core",
      "get-value", "pop", "push", "reset", "reset-assertions", "set-info", "set-logic",
      "set-option",
      // The reader's further commands.
      "declare-enum-sort", "define-const", "check-sat-assumptions", "get-interpolant",
      "check-allsat", ".internal-parse-terms", "minimize", "maximize", "minmax", "maxmin",
      "assert-soft", "get-objectives", "load-objective-model"};
  return words.find(name) != words.end();
}

// A name between bars, a bar inside written as "\|". The empty quoted
// symbol, which the term manager cannot name, stands for the name "||" that
// the reader gives it.
std::string barred(const std::string& name) {
  if (name == "||") return name;
  std::string text = "|";
  // The name a|b becomes |a\|b|.
  for (char c : name) {
    if (c == '|') text += '\\';
    text += c;
  }
  return text + "|";
}

} // namespace

SmtLibTermPrinter::SmtLibTermPrinter(bool smtlib1, TermManager* manager,
                                     const Configuration::Printer* config, const std::string& logic,
                                     const std::string& status)
    : TermPrinter(manager, config), smtlib1_(smtlib1), logic_(logic), status_(status) {
  type_names_[manager->get_real_type()] = "Real";
  type_names_[manager->get_int_type()] = "Int";
  // Version 1 gets no entry for Bool on purpose of the tables: to_smtlib for types then reaches
  // its own check and throws.
  if (!smtlib1) {
    type_names_[manager->get_bool_type()] = "Bool";
    type_names_[manager->get_fprounding_type()] = "RoundingMode";
  }
  const Signature* sig = manager->get_signature();
  auto builtin = [&](const char* name, const char* text) {
    // A builtin that the signature does not hold is passed over, so no null key enters the table.
    const Symbol* s = sig->get_symbol(name);
    if (s != nullptr) symbol_names_[s] = text;
  };
  builtin("`true`", "true");
  builtin("`false`", "false");
  builtin("`and`", "and");
  builtin("`or`", "or");
  builtin("`not`", "not");
  builtin("`iff`", smtlib1 ? "iff" : "=");
  builtin("`+_rat`", "+");
  builtin("`+_int`", "+");
  builtin("`*_rat`", "*");
  builtin("`*_int`", "*");
  builtin("`<=_rat`", "<=");
  builtin("`<=_int`", "<=");
  builtin("`/_rat`", "/");
  builtin("`floor`", "to_int");
  builtin("`pi`", "pi");
  if (!smtlib1) {
    symbol_names_[manager->get_fprounding_even()] = "RNE";
    symbol_names_[manager->get_fprounding_zero()] = "RTZ";
    symbol_names_[manager->get_fprounding_plus_inf()] = "RTP";
    symbol_names_[manager->get_fprounding_minus_inf()] = "RTN";
  }
  const std::pair<int, const char*> both[] = {{SymbolTag::ITE, "ite"},
                                              {SymbolTag::BV_CONCAT, "concat"},
                                              {SymbolTag::EQ, "="},
                                              {SymbolTag::BV_NOT, "bvnot"},
                                              {SymbolTag::BV_AND, "bvand"},
                                              {SymbolTag::BV_OR, "bvor"},
                                              {SymbolTag::BV_XOR, "bvxor"},
                                              {SymbolTag::BV_ULT, "bvult"},
                                              {SymbolTag::BV_SLT, "bvslt"},
                                              {SymbolTag::BV_ULE, "bvule"},
                                              {SymbolTag::BV_SLE, "bvsle"},
                                              {SymbolTag::BV_COMP, "bvcomp"},
                                              {SymbolTag::BV_NEG, "bvneg"},
                                              {SymbolTag::BV_ADD, "bvadd"},
                                              {SymbolTag::BV_SUB, "bvsub"},
                                              {SymbolTag::BV_MUL, "bvmul"},
                                              {SymbolTag::BV_UDIV, "bvudiv"},
                                              {SymbolTag::BV_SDIV, "bvsdiv"},
                                              {SymbolTag::BV_UREM, "bvurem"},
                                              {SymbolTag::BV_SREM, "bvsrem"},
                                              {SymbolTag::BV_LSHL, "bvshl"},
                                              {SymbolTag::BV_LSHR, "bvlshr"},
                                              {SymbolTag::BV_ASHR, "bvashr"},
                                              {SymbolTag::ARRAY_READ, "select"},
                                              {SymbolTag::ARRAY_WRITE, "store"},
                                              {SymbolTag::EXP, "exp"},
                                              {SymbolTag::SIN, "sin"},
                                              {SymbolTag::LOG, "log"},
                                              {SymbolTag::POW, "pow"},
                                              {SymbolTag::ASIN, "asin"},
                                              {SymbolTag::FORALL, "forall"},
                                              {SymbolTag::EXISTS, "exists"}};
  for (const auto& [tag, name] : both)
    tag_names_[tag] = name;
  // Version 1 stops here. Its floating-point operators stay without a name and end as unprintable
  // in to_smtlib.
  if (smtlib1) return;
  const std::pair<int, const char*> v2[] = {{SymbolTag::FP_EQ, "fp.eq"},
                                            {SymbolTag::FP_LT, "fp.lt"},
                                            {SymbolTag::FP_LE, "fp.leq"},
                                            {SymbolTag::FP_NEG, "fp.neg"},
                                            {SymbolTag::FP_ADD, "fp.add"},
                                            {SymbolTag::FP_SUB, "fp.sub"},
                                            {SymbolTag::FP_MUL, "fp.mul"},
                                            {SymbolTag::FP_DIV, "fp.div"},
                                            {SymbolTag::FP_SQRT, "fp.sqrt"},
                                            {SymbolTag::FP_ABS, "fp.abs"},
                                            {SymbolTag::FP_MIN, "fp.min"},
                                            {SymbolTag::FP_MAX, "fp.max"},
                                            {SymbolTag::FP_AS_IEEEBV, "fp.as_ieee_bv"},
                                            {SymbolTag::FP_ISNAN, "fp.isNaN"},
                                            {SymbolTag::FP_ISINF, "fp.isInfinite"},
                                            {SymbolTag::FP_ISZERO, "fp.isZero"},
                                            {SymbolTag::FP_ISSUBNORMAL, "fp.isSubnormal"},
                                            {SymbolTag::FP_ISNORMAL, "fp.isNormal"},
                                            {SymbolTag::FP_ISNEG, "fp.isNegative"},
                                            {SymbolTag::FP_ISPOS, "fp.isPositive"},
                                            {SymbolTag::FP_ROUND_TO_INT, "fp.roundToIntegral"},
                                            {SymbolTag::INT_FROM_SBV, "sbv_to_int"},
                                            {SymbolTag::INT_FROM_UBV, "ubv_to_int"}};
  for (const auto& [tag, name] : v2)
    tag_names_[tag] = name;
}

// ---- names ------------------------------------------------------------------

void SmtLibTermPrinter::unprintable(const Symbol* s) const {
  throw error("can't print interpreted symbol " + s->get_name() + " in SMT-LIB format");
}

// Tries the sources of a name from cheap to costly: the symbol table, then the tests for
// overloaded operators, then the tag table, and last the indexed operators, whose text is built
// from their parameters. Built texts are stored per symbol. An interpreted symbol that no case
// covers throws instead of yielding text a reader would misread.
std::string SmtLibTermPrinter::to_smtlib(const Symbol* s) {
  auto known = symbol_names_.find(s);
  if (known != symbol_names_.end()) return known->second;
  if (manager_->is_equality(s)) return symbol_names_[s] = "=";
  if (manager_->is_term_ite(s)) return symbol_names_[s] = "ite";
  // Variables carry one extra leading character in the manager's name, which is cut off. In
  // version 2 the rest still goes through quoting.
  if (manager_->is_variable(s))
    return smtlib1_ ? s->get_name().substr(1) : to_smtlib(s->get_name().substr(1));
  if (manager_->is_interpreted(s)) {
    const int tag = manager_->get_tag(s);
    auto named = tag_names_.find(tag);
    if (named != tag_names_.end()) return named->second;
    QNumber value;
    if (manager_->is_number(s, &value)) {
      std::string text = numeral_text(s, value);
      return symbol_names_[s] = text;
    }
    if (manager_->is_enum_value(s)) return symbol_names_[s] = barred(s->get_name());
    std::ostringstream text;
    unsigned long i = 0, j = 0, e = 0, m = 0, w = 0;
    QNumber k;
    const Type* index = nullptr;
    const Type* element = nullptr;
    switch (tag) {
    case SymbolTag::INT_MOD_CONGR:
      manager_->is_int_modular_congruence(s, &k);
      if (smtlib1_)
        text << "divisible[" << k << "]";
      else
        text << "(_ divisible " << k << ")";
      break;
    case SymbolTag::BV_EXTRACT:
      manager_->is_bv_extract(s, &i, &j);
      if (smtlib1_)
        text << "extract[" << i << ":" << j << "]";
      else
        text << "(_ extract " << i << " " << j << ")";
      break;
    case SymbolTag::BV_ROL:
    case SymbolTag::BV_ROR:
    case SymbolTag::BV_ZEXT:
    case SymbolTag::BV_SEXT: {
      const char* name = nullptr;
      if (tag == SymbolTag::BV_ROL) {
        manager_->is_bv_rotate_left(s, &i);
        name = "rotate_left";
      } else if (tag == SymbolTag::BV_ROR) {
        manager_->is_bv_rotate_right(s, &i);
        name = "rotate_right";
      } else if (tag == SymbolTag::BV_ZEXT) {
        manager_->is_bv_zero_extend(s, &i);
        name = "zero_extend";
      } else {
        manager_->is_bv_sign_extend(s, &i);
        name = "sign_extend";
      }
      if (smtlib1_)
        text << name << "[" << i << "]";
      else
        text << "(_ " << name << " " << i << ")";
      break;
    }
    case SymbolTag::ARRAY_CONST:
      manager_->is_array_const(s, &index, &element);
      // Version 2 names the whole array sort, as in (as const (Array Int Int)). Version 1 has a
      // form only for integer arrays and for bit-vector arrays, and other arrays throw.
      if (!smtlib1_) {
        text << "(as const " << to_smtlib(s->get_output_type()) << ")";
      } else if (index == manager_->get_int_type() && element == manager_->get_int_type()) {
        text << "const";
      } else if (manager_->is_bv_type(index, &i) && manager_->is_bv_type(element, &j)) {
        text << "const[" << i << ":" << j << "]";
      } else {
        unprintable(s);
      }
      break;
    case SymbolTag::FP_CAST:
    case SymbolTag::FP_FROM_SBV:
    case SymbolTag::FP_FROM_IEEEBV:
    case SymbolTag::FP_FROM_UBV:
      if (smtlib1_) unprintable(s);
      // SMT-LIB counts the hidden bit in the significand width while m does not, hence m + 1: e =
      // 11 and m = 52 print as (_ to_fp 11 53).
      if (tag == SymbolTag::FP_CAST)
        manager_->is_fp_cast(s, nullptr, nullptr, &e, &m);
      else if (tag == SymbolTag::FP_FROM_SBV)
        manager_->is_fp_from_sbv(s, nullptr, &e, &m);
      else if (tag == SymbolTag::FP_FROM_UBV)
        manager_->is_fp_from_ubv(s, nullptr, &e, &m);
      else
        manager_->is_fp_from_ieeebv(s, &e, &m);
      text << (tag == SymbolTag::FP_FROM_UBV ? "(_ to_fp_unsigned " : "(_ to_fp ") << e << " "
           << m + 1 << ")";
      break;
    case SymbolTag::FP_TO_SBV:
    case SymbolTag::FP_TO_UBV:
      if (smtlib1_) unprintable(s);
      if (tag == SymbolTag::FP_TO_SBV)
        manager_->is_fp_to_sbv(s, nullptr, nullptr, &w);
      else
        manager_->is_fp_to_ubv(s, nullptr, nullptr, &w);
      text << (tag == SymbolTag::FP_TO_SBV ? "(_ fp.to_sbv " : "(_ fp.to_ubv ") << w << ")";
      break;
    case SymbolTag::INT_TO_BV:
      if (smtlib1_) unprintable(s);
      manager_->is_int_to_bv(s, &w);
      // The integer modulo 2^w, under the name z3 and cvc5 read.
      text << "(_ int2bv " << w << ")";
      break;
    default:
      unprintable(s);
    }
    return symbol_names_[s] = text.str();
  }
  const std::string name = s->get_name();
  // A name that starts with @ is written together with its sort, as (as @c S). Other names go
  // through quoting alone.
  if (name.empty() || name[0] != '@') return to_smtlib(name);
  return "(as " + to_smtlib(name) + " " + to_smtlib(s->get_output_type()) + ")";
}

std::string SmtLibTermPrinter::numeral_text(const Symbol* s, const QNumber& value) {
  const Type* ty = s->get_output_type();
  unsigned long w = 0, e = 0, m = 0;
  // The value 5 at width 4 prints as #b0101 in format 1, #x5 in format 2 and (_ bv5 4) in the
  // others. A hex digit stands for four bits, so format 2 falls back to binary when the width is
  // no multiple of 4. Version 1 ignores the setting and writes bv5[4].
  if (manager_->is_bv_type(ty, &w)) {
    if (smtlib1_) return "bv" + value.to_str() + "[" + std::to_string(w) + "]";
    const int format = config_ == nullptr ? 1 : config_->bv_number_format;
    if (format == 1) return to_smtlib_bin(value, w);
    if (format == 2) return w % 4 == 0 ? to_smtlib_hex(value, w) : to_smtlib_bin(value, w);
    return "(_ bv" + value.to_str() + " " + std::to_string(w) + ")";
  }
  if (manager_->is_fp_type(ty, &e, &m)) {
    if (smtlib1_) unprintable(s);
    const std::string widths = std::to_string(e) + " " + std::to_string(m + 1);
    const IEEEFloat f = IEEEFloat::from_bits(value, IEEEFloat::format(e, m));
    // NaN and the infinities are settled before the format is looked at, as they have no decimal
    // text.
    if (f.is_nan()) return "(_ NaN " + widths + ")";
    if (f.is_inf()) return std::string(f.get_sign() ? "(_ -oo " : "(_ +oo ") + widths + ")";
    const int format = config_ == nullptr ? 1 : config_->fp_number_format;
    if (format == 0)
      return "((_ to_fp " + widths + ") (_ bv" + value.to_str() + " " + std::to_string(e + m + 1) +
             "))";
    if (format == 2) {
      // The sign is taken off and written as a minus term around the number, because SMT-LIB
      // decimals have no negative literals.
      IEEEFloat magnitude = f;
      magnitude.set_sign(false);
      std::string x = magnitude.to_float_str();
      if (f.get_sign()) x = "(- " + x + ")";
      return "((_ to_fp " + widths + ") RNE " + x + ")";
    }
    // The bit pattern is cut by halving: m steps drop the significand, e more drop the exponent.
    // With e = 3, m = 2 and the pattern 101110, which is 46, the first cut gives 11 and the second
    // 1. The result is (fp #b1 #b011 #b10); the sign bit still present in 11 disappears because
    // to_smtlib_bin writes only the lowest e bits.
    QNumber sign_bit = value;
    QNumber exponent = value;
    for (unsigned long k = 0; k < m; ++k)
      exponent /= 2;
    exponent = QNumber::floor(exponent);
    sign_bit = exponent;
    for (unsigned long k = 0; k < e; ++k)
      sign_bit /= 2;
    sign_bit = QNumber::floor(sign_bit);
    return "(fp " + to_smtlib_bin(sign_bit, 1) + " " + to_smtlib_bin(exponent, e) + " " +
           to_smtlib_bin(value, m) + ")";
  }
  // The overload for numbers overwrites its argument with the absolute value, so it is given a
  // copy.
  QNumber copy = value;
  return to_smtlib(copy);
}

// Array sorts are built from the texts of their index and element by recursion. Each result is
// kept in type_names_, which also holds the names that print_type_declaration has given to
// declared sorts.
std::string SmtLibTermPrinter::to_smtlib(const Type* t) {
  auto known = type_names_.find(t);
  if (known != type_names_.end()) return known->second;
  std::string text;
  const Type* index = nullptr;
  const Type* element = nullptr;
  unsigned long w = 0, e = 0, m = 0;
  std::vector<const Type*> args;
  const Type* result = nullptr;
  if (smtlib1_) {
    if (t == manager_->get_bool_type())
      throw error("SMT-LIB v1 format doesn't have an explicit Bool type");
    if (manager_->is_function_type(t, &args, &result)) {
      for (const Type* a : args)
        text += to_smtlib(a) + " ";
      // A Bool result is left out, since version 1 expresses it by declaring a predicate and has
      // no word for the sort.
      if (result != manager_->get_bool_type()) text += to_smtlib(result);
    } else if (manager_->is_array_type(t, &index, &element)) {
      unsigned long wi = 0, we = 0;
      // Only Int to Int and bit-vector to bit-vector have a version 1 form, for instance
      // Array[32:8]. The failing half is named in the error.
      if (index == manager_->get_int_type() && element == manager_->get_int_type()) {
        text = "Array";
      } else if (!manager_->is_bv_type(index, &wi)) {
        throw error("unsupported index type for Array: " + index->to_str());
      } else if (!manager_->is_bv_type(element, &we)) {
        throw error("unsupported element type for Array: " + element->to_str());
      } else {
        text = "Array[" + std::to_string(wi) + ":" + std::to_string(we) + "]";
      }
    } else if (manager_->is_bv_type(t, &w)) {
      text = "BitVec[" + std::to_string(w) + "]";
    } else if (manager_->is_fp_type(t) || t == manager_->get_fprounding_type()) {
      throw error("type " + t->to_str() + " unsupported in SMT-LIB v1");
    }
  } else if (manager_->is_array_type(t, &index, &element)) {
    text = "(Array " + to_smtlib(index) + " " + to_smtlib(element) + ")";
  } else if (manager_->is_bv_type(t, &w)) {
    text = "(_ BitVec " + std::to_string(w) + ")";
  } else if (manager_->is_fp_type(t, &e, &m)) {
    text = "(_ FloatingPoint " + std::to_string(e) + " " + std::to_string(m + 1) + ")";
  } else if (t->is_simple()) {
    text = barred(t->get_name());
  }
  return type_names_[t] = text;
}

std::string SmtLibTermPrinter::to_smtlib(const std::string& name) const {
  if (smtlib1_) {
    std::string text;
    const unsigned char first = name.empty() ? '\0' : static_cast<unsigned char>(name[0]);
    const bool letter = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
    // A version 1 name must start with a letter, so 1x becomes _1x. Characters outside letters,
    // digits, underscore and dot are replaced by their code: a-b becomes a_h45_b.
    if (!letter && first != '_') text += '_';
    for (char c : name) {
      const unsigned char u = static_cast<unsigned char>(c);
      if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '_' ||
          c == '.')
        text += c;
      else
        text += "_h" + std::to_string(static_cast<int>(static_cast<signed char>(c))) + "_";
    }
    return text;
  }
  if (name.empty()) return name;
  // A leading digit would read as a number and a reserved word as a token, so both need bars even
  // if each character is plain.
  bool bars = (name[0] >= '0' && name[0] <= '9') || is_reserved_word(name);
  for (char c : name)
    if (!is_plain_char(static_cast<unsigned char>(c))) bars = true;
  return bars ? barred(name) : name;
}

// Signs and fractions become operators: -1/2 is written (- (/ 1 2)), and version 1 uses ~ for the
// minus. On return q holds its absolute value, which callers must allow for.
std::string SmtLibTermPrinter::to_smtlib(QNumber& q) const {
  const bool negative = q.sign() < 0;
  q = QNumber::abs(q);
  std::string text = negative ? (smtlib1_ ? "(~ " : "(- ") : "";
  if (q.is_integer())
    text += q.to_str();
  else
    text += "(/ " + QNumber::num(q).to_str() + " " + QNumber::den(q).to_str() + ")";
  if (negative) text += ")";
  return text;
}

// Writes exactly w digits from bit w - 1 down to bit 0. Leading zeros therefore appear, and bits
// above w are dropped, which numeral_text uses to pick fields out of a pattern. The denominator is
// fetched but not used, so q has to be an integer.
std::string SmtLibTermPrinter::to_smtlib_bin(const QNumber& q, unsigned long w) {
  mpz_t num, den;
  mpz_init(num);
  mpz_init(den);
  q.get_mpz(num, den);
  std::string text = "#b";
  for (unsigned long k = w; k-- > 0;)
    text += mpz_tstbit(num, k) ? '1' : '0';
  mpz_clear(num);
  mpz_clear(den);
  return text;
}

std::string SmtLibTermPrinter::to_smtlib_hex(const QNumber& q, unsigned long w) {
  mpz_t num, den;
  mpz_init(num);
  mpz_init(den);
  q.get_mpz(num, den);
  // mpz_sizeinbase counts digits only; the two extra places are for a sign and the closing null
  // that mpz_get_str may write.
  std::unique_ptr<char[]> buf(new char[mpz_sizeinbase(num, 16) + 2]);
  mpz_get_str(buf.get(), 16, num);
  mpz_clear(num);
  mpz_clear(den);
  std::string digits(buf.get());
  // The digit count tells a reader the width, so zeros are put in front: 10 at width 8 is a, then
  // #x0a. Longer text is not cut, so the value must fit in w bits.
  if (digits.size() < w / 4) digits.insert(0, w / 4 - digits.size(), '0');
  return "#x" + digits;
}

// ---- declarations, definitions and the document frame ------------------------

void SmtLibTermPrinter::print_type_declaration(std::ostream& out, const Type* t) {
  if (term_only_) return;
  // Builtin sorts and sorts composed of others need no declaration; only plain named sorts go on.
  if (t == manager_->get_bool_type() || t == manager_->get_real_type() ||
      t == manager_->get_int_type() || t == manager_->get_fprounding_type() ||
      manager_->is_array_type(t) || manager_->is_bv_type(t) || manager_->is_fp_type(t) ||
      !t->is_simple())
    return;
  std::vector<const Symbol*> values;
  const bool is_enum = manager_->is_enum_type(t, &values);
  std::string name;
  if (smtlib1_) {
    if (is_enum) throw error("can't print enum type " + t->to_str() + " in SMT-LIB format");
    name = to_smtlib(t->get_name());
    // Every version 1 benchmark knows the sort U; declaring it again is an
    // error.
    if (name != "U") out << ":extrasorts (" << name << ")\n";
  } else {
    name = barred(t->get_name());
    if (is_enum) {
      // An enumeration becomes a datatype whose constructors take no arguments. A sort C with two
      // values a and b gives (declare-datatypes ((|C| 0)) (((|a|) (|b|)))).
      out << "(declare-datatypes ((" << name << " 0)) ((";
      for (std::size_t i = 0; i < values.size(); ++i)
        out << (i == 0 ? "(" : " (") << to_smtlib(values[i]) << ")";
      out << ")))\n";
    } else {
      out << "(declare-sort " << name << " 0)\n";
    }
  }
  // Later uses must repeat the declared text. For version 1, to_smtlib has no case of its own for
  // a plain sort, so its name there comes from this entry.
  type_names_[t] = name;
}

void SmtLibTermPrinter::print_symbol_declaration(std::ostream& out, const Symbol* s) {
  if (term_only_ || manager_->is_interpreted(s) || manager_->is_variable(s)) return;
  const std::string name = s->get_name();
  // The (as ...) form that to_smtlib gives for an @ symbol is fit for uses but not for a
  // declaration, which takes the bare name.
  const std::string text = !name.empty() && name[0] == '@' ? to_smtlib(name) : to_smtlib(s);
  if (smtlib1_) {
    const bool pred = s->get_output_type() == manager_->get_bool_type();
    out << (pred ? ":extrapreds ((" : ":extrafuns ((") << text;
    // A predicate without arguments has type Bool itself, and asking for its text would throw in
    // version 1. It is declared by name alone.
    if (s->get_type() != manager_->get_bool_type()) out << " " << to_smtlib(s->get_type());
    out << "))\n";
    return;
  }
  std::vector<const Type*> args;
  const Type* result = nullptr;
  out << "(declare-fun " << text << " (";
  if (manager_->is_function_type(s->get_type(), &args, &result)) {
    for (std::size_t i = 0; i < args.size(); ++i)
      out << (i == 0 ? "" : " ") << to_smtlib(args[i]);
    out << ") " << to_smtlib(result) << ")\n";
  } else {
    out << ") " << to_smtlib(s->get_type()) << ")\n";
  }
}

void SmtLibTermPrinter::print_single_term(std::ostream& out, const Term_* t, bool newlines) {
  const bool saved = newlines_;
  // Runs when print_formula throws as well, so that the next document gets its declarations and
  // line breaks back.
  ScopeExit restore([&] {
    newlines_ = saved;
    term_only_ = false;
  });
  term_only_ = true;
  newlines_ = newlines;
  print_formula(out, t);
}

std::string SmtLibTermPrinter::define_prefix() const {
  if (config_ != nullptr && !config_->defines_prefix.empty()) return config_->defines_prefix;
  // A version 1 variable is "?" or "$" followed by a letter.
  return smtlib1_ ? "def_" : ".def_";
}

std::uint64_t SmtLibTermPrinter::label_number(const Term_* t) {
  if (!number_in_order_) return t->get_id();
  auto it = label_numbers_.find(t);
  if (it != label_numbers_.end()) return it->second;
  // The number is read before the insertion enlarges the map, so the first term asked for gets 1,
  // the next 2, and a repeated request finds its old number.
  const std::uint64_t n = label_numbers_.size() + 1;
  label_numbers_[t] = n;
  return n;
}

// An empty label tells the caller that a leaf is written in place. Version 1 separates formula
// variables, marked $, from term variables, marked ?. Underscores are added until the signature
// knows no symbol of that name, since a binding would otherwise hide a user's symbol.
void SmtLibTermPrinter::get_define_label(const Term_* t, std::string& label) {
  label.clear();
  if (t->get_arity() == 0) return;
  if (smtlib1_) label += TermManager::type_of(t) == manager_->get_bool_type() ? "$" : "?";
  label += define_prefix() + std::to_string(label_number(t));
  while (manager_->get_signature()->get_symbol(label.c_str()) != nullptr)
    label += "_";
}

// Labels here are let variables, which take no arguments, so the free variables are ignored.
void SmtLibTermPrinter::print_label_application(std::ostream& out, const std::string& label,
                                                const Term_*, const std::vector<const Symbol*>&) {
  out << label;
}

bool SmtLibTermPrinter::needs_to_real(const Term_* t, std::uint64_t i) const {
  if (smtlib1_) return false;
  const Symbol* s = t->get_symbol();
  const std::vector<const Type*>& c = s->get_type()->get_components();
  // Component i + 1 of the operator's type is read as the type of argument i. An operator with
  // fewer components makes no demand on the argument, and the check also prevents a read past the
  // end.
  if (i + 1 >= c.size()) return false;
  return c[i + 1] == manager_->get_real_type() &&
         TermManager::type_of(t->get_child(i)) == manager_->get_int_type();
}

void SmtLibTermPrinter::print_term_and_children(std::ostream& out, const Term_* t,
                                                const std::vector<std::string>& children) {
  const std::string op = to_smtlib(t->get_symbol());
  const Type* var_type = nullptr;
  if (t->get_arity() == 0) {
    out << op;
  } else if (manager_->is_quantifier(t->get_symbol(), &var_type)) {
    out << "(" << op << " ((" << children[0] << " " << to_smtlib(var_type) << ")) " << children[1]
        << ")";
  } else if (manager_->get_tag(t->get_symbol()) == SymbolTag::INT_MOD_CONGR) {
    // The divisibility test takes one argument, so a congruence of a and b modulo 3 is written as
    // a test of their difference: ((_ divisible 3) (- a b)).
    out << "(" << op << " (- " << children[0] << " " << children[1] << "))";
  } else {
    out << "(" << op;
    // The manager orders an equality's arguments by when they were made,
    // oldest first, and a reader makes the last argument first: written
    // newest first, the equality reads back to the same order.
    const bool swap = number_in_order_ && t->get_arity() == 2 &&
                      manager_->get_tag(t->get_symbol()) == SymbolTag::EQ &&
                      t->get_child(0)->get_id() < t->get_child(1)->get_id();
    for (std::uint64_t k = 0; k < t->get_arity(); ++k) {
      const std::uint64_t i = swap ? 1 - k : k;
      // The conversion is asked for by the child's own index i, not by the place k it is written
      // in, so it stays with its child when the two are swapped.
      if (needs_to_real(t, i))
        out << " (to_real " << children[i] << ")";
      else
        out << " " << children[i];
    }
    out << ")";
  }
}

void SmtLibTermPrinter::print_define_section_start(std::ostream& out) {
  if (term_only_) return;
  out << (smtlib1_ ? "\n:formula\n" : "(assert\n");
}

void SmtLibTermPrinter::print_define_start(std::ostream& out, const std::string& label,
                                           const Term_* t) {
  // Version 2 wraps its bindings in a list, which takes one more parenthesis than version 1, and
  // version 1 uses flet for formulas. Only the count in open_lets_ remembers that this let still
  // has to be closed.
  if (!smtlib1_)
    out << "(let ((" << label << " ";
  else if (TermManager::type_of(t) == manager_->get_bool_type())
    out << "(flet (" << label << " ";
  else
    out << "(let (" << label << " ";
  ++open_lets_;
}

void SmtLibTermPrinter::print_define_end(std::ostream& out, const Term_*) {
  // Ends the binding but not the let: what follows is its body, either the next let or the root.
  out << (smtlib1_ ? ")" : "))") << (newlines_ ? "\n" : " ");
}

void SmtLibTermPrinter::print_start(std::ostream& out) {
  // The reset comes before the early return, because a bare term opens lets too and must not
  // inherit an old count.
  open_lets_ = 0;
  if (term_only_) return;
  if (smtlib1_) {
    out << "(benchmark unnamed\n";
    if (!status_.empty()) out << ":status " << status_ << "\n";
    if (!logic_.empty()) out << ":logic " << logic_ << "\n";
    out << ":source { printed by Quorix }\n";
  } else {
    if (!logic_.empty()) out << "(set-logic " << logic_ << ")\n";
    if (!status_.empty()) out << "(set-info :status " << status_ << ")\n";
    out << "(set-info :source |printed by Quorix|)\n";
  }
}

void SmtLibTermPrinter::print_end(std::ostream& out) {
  // The lets nest around the root, so all their closing parentheses gather here. Then comes the
  // one for the assert, or in version 1 for the benchmark, neither of which a bare term has
  // opened.
  for (int i = 0; i < open_lets_; ++i)
    out << ")";
  if (!term_only_) out << (smtlib1_ ? "\n)\n" : ")\n");
  open_lets_ = 0;
}

void SmtLibTermPrinter::print_formula_term(std::ostream& out, const std::string& root,
                                           const Term_*) {
  if (newlines_) {
    if (smtlib1_) out << "\n";
    out << root << "\n";
  } else {
    out << root;
  }
}

// ---- atoms --------------------------------------------------------------------

namespace {

// Functions repeated inline up to three uses before print_atom binds them.
bool is_cheap_function(int tag) {
  switch (tag) {
  case SymbolTag::PLUS:
  case SymbolTag::TIMES:
  case SymbolTag::DIVIDE:
  case SymbolTag::FLOOR:
  case SymbolTag::BV_NEG:
  case SymbolTag::BV_ADD:
  case SymbolTag::BV_SUB:
  case SymbolTag::BV_MUL:
  case SymbolTag::BV_UDIV:
  case SymbolTag::BV_SDIV:
  case SymbolTag::BV_UREM:
  case SymbolTag::BV_SREM:
  case SymbolTag::BV_LSHL:
  case SymbolTag::BV_LSHR:
  case SymbolTag::BV_ASHR:
  case SymbolTag::BV_ROL:
  case SymbolTag::BV_ROR:
  case SymbolTag::BV_ZEXT:
  case SymbolTag::BV_SEXT:
  case SymbolTag::FP_NEG:
  case SymbolTag::FP_ADD:
  case SymbolTag::FP_SUB:
  case SymbolTag::FP_MUL:
  case SymbolTag::FP_DIV:
  case SymbolTag::FP_SQRT:
  case SymbolTag::FP_ABS:
  case SymbolTag::FP_MIN:
  case SymbolTag::FP_MAX:
  case SymbolTag::FP_CAST:
  case SymbolTag::FP_ROUND_TO_INT:
  case SymbolTag::FP_FROM_SBV:
  case SymbolTag::FP_FROM_UBV:
  case SymbolTag::FP_TO_SBV:
  case SymbolTag::FP_TO_UBV:
  case SymbolTag::FP_AS_IEEEBV:
    return true;
  default:
    return false;
  }
}

// Ids grow as terms are made, so this order puts a subterm ahead of the terms built on it.
bool id_less(const Term_* a, const Term_* b) {
  return a->get_id() < b->get_id();
}

} // namespace

// Writes t on one line. With share set, it first counts how often each subterm is used, labels
// those used often enough, and writes their bindings in front in the order of id_less. Subterms
// over a bound variable get a label too, but their binding is left to do_print_atom, which places
// it inside the quantifier. Without share, texts stays empty and each subterm is written in full.
void SmtLibTermPrinter::print_atom(std::ostream& out, const Term_* t, bool share) {
  const bool saved = newlines_;
  ScopeExit restore([&] {
    free_var_set_map_.clear();
    term_only_ = false;
    newlines_ = saved;
  });
  term_only_ = true;
  newlines_ = false;
  // The free variables of an earlier document must not reach the bindings.
  free_var_map_.clear();
  TextMap texts;
  if (share) {
    hsh::HashMap<const Term_*, std::uint64_t> counts;
    std::vector<const Term_*> expanded;
    std::vector<bool> marks;
    {
      TermWalk walk(marks);
      walk.run(
          t,
          [&](const Term_* u) {
            expanded.push_back(u);
            // Counts uses as an argument, twice for a parent such as f(a, a). The root is nobody's
            // argument here and so never qualifies.
            for (std::uint64_t i = 0; i < u->get_arity(); ++i)
              ++counts[u->get_child(i)];
            return true;
          },
          [](const Term_*) {});
    }
    std::vector<const Term_*> selected;
    for (const Term_* u : expanded) {
      auto it = counts.find(u);
      // A term used twice is normally worth a label, but a cheap one needs four uses: g(x) is
      // bound at 2, x + y is still repeated at 3. Leaves are never bound, as a label would be no
      // shorter.
      if (it == counts.end() || it->second < 2 || u->get_arity() == 0) continue;
      if (it->second < 4 && is_cheap_function(manager_->get_tag(u->get_symbol()))) continue;
      selected.push_back(u);
    }
    std::sort(selected.begin(), selected.end(), id_less);
    if (!selected.empty()) free_var_set_map_ = manager_->get_free_variable_set_map(t);
    std::string label;
    for (const Term_* s : selected) {
      get_define_label(s, label);
      // The label is entered before the term is written. That is harmless, since do_print_atom
      // looks up only children and never its root.
      texts[s] = label;
      auto fv = free_var_set_map_.find(s);
      // A binding in front of the whole term would lie outside the quantifier and leave the
      // variable unbound. The entry in texts stays, and END_QUANTIFIER finds it.
      if (fv != free_var_set_map_.end() && !fv->second.empty()) continue;
      print_define_start(out, label, s);
      do_print_atom(s, out, texts);
      print_define_end(out, s);
    }
  }
  do_print_atom(t, out, texts);
  print_end(out);
}

// Writes root in full and replaces each descendant found in texts by its label. As the stack
// returns the newest step first, steps are pushed in the reverse of the order in which their text
// should appear. The table shrinks during the call, because binding a label under a quantifier
// removes its entry.
void SmtLibTermPrinter::do_print_atom(const Term_* root, std::ostream& base, TextMap& texts) {
  // The writing runs as a stack of steps instead of recursion; a quantifier
  // writes its body into a buffer of its own first, since the bindings of
  // the subterms over its variable come before the body text.
  enum Kind { WRITE_TERM, WRITE_TEXT, END_QUANTIFIER, BIND, END_BIND, CLOSE_QUANTIFIER };
  struct Step {
    Kind kind;
    const Term_* term;
    std::string text;
    int saved_lets;
  };
  std::vector<Step> steps{{WRITE_TERM, root, {}, 0}};
  std::vector<std::unique_ptr<std::ostringstream>> buffers;
  // The target changes whenever a quantifier starts or ends, so it is looked up anew at each step.
  // Nested quantifiers write to the innermost buffer.
  auto current = [&]() -> std::ostream& {
    return buffers.empty() ? base : static_cast<std::ostream&>(*buffers.back());
  };
  while (!steps.empty()) {
    Step step = std::move(steps.back());
    steps.pop_back();
    std::ostream& out = current();
    switch (step.kind) {
    case WRITE_TEXT:
      out << step.text;
      break;
    case WRITE_TERM: {
      const Term_* t = step.term;
      const Type* var_type = nullptr;
      if (t->get_arity() > 0) out << "(";
      out << to_smtlib(t->get_symbol());
      if (t->get_arity() > 0 && manager_->is_quantifier(t->get_symbol(), &var_type)) {
        out << " ((" << to_smtlib(t->get_child(0)->get_symbol()) << " " << to_smtlib(var_type)
            << ")) ";
        // The body and all steps it pushes lie above END_QUANTIFIER, so the buffer is complete
        // when that step runs. The head has already gone to the outer stream.
        steps.push_back({END_QUANTIFIER, t, {}, 0});
        steps.push_back({WRITE_TERM, t->get_child(1), {}, 0});
        buffers.push_back(std::make_unique<std::ostringstream>());
        break;
      }
      const bool congruence = manager_->get_tag(t->get_symbol()) == SymbolTag::INT_MOD_CONGR;
      if (t->get_arity() > 0) steps.push_back({WRITE_TEXT, nullptr, congruence ? "))" : ")", 0});
      // For (f a b) the closing parenthesis is pushed first, then b, a space, a, a space; popping
      // gives them back in reading order. A conversion adds its own closing step under the
      // argument and its opening in place of the space.
      for (std::uint64_t i = t->get_arity(); i-- > 0;) {
        const Term_* a = t->get_child(i);
        const bool wrap = needs_to_real(t, i);
        auto label = texts.find(a);
        if (wrap) steps.push_back({WRITE_TEXT, nullptr, ")", 0});
        if (label != texts.end())
          steps.push_back({WRITE_TEXT, nullptr, label->second, 0});
        else
          steps.push_back({WRITE_TERM, a, {}, 0});
        steps.push_back({WRITE_TEXT, nullptr, wrap ? " (to_real " : " ", 0});
      }
      // Written at once, before the pushed arguments run, so the minus follows the operator; the
      // doubled closing parenthesis above belongs to it.
      if (congruence) out << " (-";
      break;
    }
    case END_QUANTIFIER: {
      // The text is copied out before the buffer goes. From then on out refers to a destroyed
      // stream, so nothing in this case may write to it.
      std::string body = buffers.back()->str();
      buffers.pop_back();
      const Symbol* var = step.term->get_child(0)->get_symbol();
      std::vector<const Term_*> bound;
      for (const auto& [u, text] : texts) {
        auto fv = free_var_set_map_.find(u);
        if (fv != free_var_set_map_.end() && fv->second.find(var) != fv->second.end())
          bound.push_back(u);
      }
      // The table has no useful order. Unsorted, a larger term could be written with the label of
      // a smaller one that is not bound yet.
      std::sort(bound.begin(), bound.end(), id_less);
      // Popped, these steps give the bindings in order, then the saved body, then the close. The
      // count of outer lets travels in the closing step while open_lets_ restarts at 0, so that
      // only the lets of this quantifier are closed inside it.
      steps.push_back({CLOSE_QUANTIFIER, nullptr, {}, open_lets_});
      steps.push_back({WRITE_TEXT, nullptr, std::move(body), 0});
      for (std::size_t k = bound.size(); k-- > 0;) {
        steps.push_back({END_BIND, bound[k], {}, 0});
        steps.push_back({WRITE_TERM, bound[k], {}, 0});
        steps.push_back({BIND, bound[k], {}, 0});
      }
      open_lets_ = 0;
      break;
    }
    case BIND: {
      std::string label = texts[step.term];
      // The label is valid only inside this quantifier. With the entry gone, later uses elsewhere
      // write the term in full, and an enclosing quantifier does not bind it a second time.
      texts.erase(step.term);
      print_define_start(current(), label, step.term);
      break;
    }
    case END_BIND:
      print_define_end(out, step.term);
      break;
    case CLOSE_QUANTIFIER:
      // Closes the lets around the body, and only then is the outer count put back and the
      // quantifier's own parenthesis written.
      print_end(out);
      open_lets_ = step.saved_lets;
      out << ")";
      break;
    }
  }
}

} // namespace qrx
