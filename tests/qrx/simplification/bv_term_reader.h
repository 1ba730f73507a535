// Reads bit-vector terms written in the notation of the rewrite rules, for
// the simplifier tests: operators by name with parameters as plain numbers
// ("extract(5, 2, x)", "zext(4, a)"), equalities "(s == t)", negations
// "~(f)", "true", "false", numerals as value_width ("255_8") and the
// variables of the reader, made in this order (so x is older than y):
//   x y z: width 8;  a b c d: width 4;  p q: width 1;  u: width 3;
//   v: width 5;  h: width 16;  g: width 100.
// Terms are made through the term manager's makers, so whether they come out
// plain or simplified depends on its simplification switch; rotations are
// made from their symbols, keeping amounts of the width or more.
#pragma once

#include "qrx/terms/TermManager.h"

#include <cctype>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace qrx_test {

class BvTermReader {
public:
  explicit BvTermReader(qrx::TermManager& tm) : tm_(tm) {
    const std::pair<const char*, unsigned long> decls[] = {
        {"x", 8}, {"y", 8}, {"z", 8}, {"a", 4}, {"b", 4},  {"c", 4},  {"d", 4},
        {"p", 1}, {"q", 1}, {"u", 3}, {"v", 5}, {"h", 16}, {"g", 100}};
    for (const auto& [name, w] : decls)
      vars_[name] = tm.make_constant(tm.make_symbol(name, tm.get_bv_type(w)));
  }

  const qrx::Term_* var(const std::string& name) const { return vars_.at(name); }

  const qrx::Term_* read(const std::string& text) {
    s_ = text;
    p_ = 0;
    const qrx::Term_* t = term();
    if (p_ != s_.size()) fail("trailing text");
    return t;
  }

private:
  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error(what + " at '" + s_.substr(p_) + "' in '" + s_ + "'");
  }
  bool eat(const char* tok) {
    if (s_.compare(p_, std::char_traits<char>::length(tok), tok) != 0) return false;
    p_ += std::char_traits<char>::length(tok);
    return true;
  }
  std::string word() {
    const std::size_t q = p_;
    while (p_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[p_])) || s_[p_] == '_'))
      ++p_;
    if (q == p_) fail("expected a word");
    return s_.substr(q, p_ - q);
  }
  const qrx::Term_* term() {
    if (eat("~(")) {
      const qrx::Term_* a = term();
      if (!eat(")")) fail("expected ')'");
      return tm_.make_not(a);
    }
    if (eat("(")) {
      const qrx::Term_* a = term();
      if (!eat(" == ")) fail("expected ' == '");
      const qrx::Term_* b = term();
      if (!eat(")")) fail("expected ')'");
      return tm_.make_equal(a, b);
    }
    const std::string w = word();
    if (w == "true") return tm_.get_true_term();
    if (w == "false") return tm_.get_false_term();
    if (std::isdigit(static_cast<unsigned char>(w[0]))) {
      const std::size_t us = w.find('_');
      if (us == std::string::npos) fail("a numeral is value_width");
      return tm_.make_bv_number(qrx::QNumber::from_str(w.substr(0, us)),
                                std::stoul(w.substr(us + 1)));
    }
    if (!eat("(")) {
      if (!vars_.count(w)) fail("unknown variable " + w);
      return vars_.at(w);
    }
    std::vector<unsigned long> params;
    std::vector<const qrx::Term_*> args;
    const std::size_t nparams = w == "extract"                                                 ? 2
                                : (w == "zext" || w == "sext" || w == "bvrol" || w == "bvror") ? 1
                                                                                               : 0;
    for (bool first = true; !eat(")"); first = false) {
      if (!first && !eat(", ")) fail("expected ', '");
      if (params.size() < nparams)
        params.push_back(std::stoul(word()));
      else
        args.push_back(term());
    }
    return apply(w, params, args);
  }
  const qrx::Term_* apply(const std::string& op, const std::vector<unsigned long>& k,
                          const std::vector<const qrx::Term_*>& a) {
    using TM = qrx::TermManager;
    static const std::map<std::string, const qrx::Term_* (TM::*)(const qrx::Term_*)> unary = {
        {"bvneg", &TM::make_bv_neg}, {"bvnot", &TM::make_bv_not}};
    static const std::map<std::string,
                          const qrx::Term_* (TM::*)(const qrx::Term_*, const qrx::Term_*)>
        binary = {{"bvadd", &TM::make_bv_add},   {"bvsub", &TM::make_bv_sub},
                  {"bvmul", &TM::make_bv_mul},   {"bvudiv", &TM::make_bv_udiv},
                  {"bvsdiv", &TM::make_bv_sdiv}, {"bvurem", &TM::make_bv_urem},
                  {"bvsrem", &TM::make_bv_srem}, {"bvlshl", &TM::make_bv_lshl},
                  {"bvlshr", &TM::make_bv_lshr}, {"bvashr", &TM::make_bv_ashr},
                  {"bvand", &TM::make_bv_and},   {"bvor", &TM::make_bv_or},
                  {"bvxor", &TM::make_bv_xor},   {"bvult", &TM::make_bv_ult},
                  {"bvule", &TM::make_bv_ule},   {"bvslt", &TM::make_bv_slt},
                  {"bvsle", &TM::make_bv_sle},   {"concat", &TM::make_bv_concat}};
    if (unary.count(op)) return (tm_.*unary.at(op))(a.at(0));
    if (binary.count(op)) return (tm_.*binary.at(op))(a.at(0), a.at(1));
    if (op == "extract") return tm_.make_bv_extract(k.at(0), k.at(1), a.at(0));
    if (op == "zext") return tm_.make_bv_zero_extend(k.at(0), a.at(0));
    if (op == "sext") return tm_.make_bv_sign_extend(k.at(0), a.at(0));
    if (op == "bvrol" || op == "bvror") {
      unsigned long w = 0;
      tm_.is_bv_type(qrx::TermManager::type_of(a.at(0)), &w);
      const qrx::Symbol* s = op == "bvrol" ? tm_.make_bv_rotate_left_symbol(k.at(0), w)
                                           : tm_.make_bv_rotate_right_symbol(k.at(0), w);
      return tm_.make_term(s, {a.at(0)});
    }
    fail("unknown operator " + op);
  }

  qrx::TermManager& tm_;
  std::map<std::string, const qrx::Term_*> vars_;
  std::string s_;
  std::size_t p_ = 0;
};

} // namespace qrx_test
