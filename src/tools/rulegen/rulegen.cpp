// rulegen: writes the C++ classes of the generated rewrite rules from their
// table. Run by the build:
//
//   rulegen rewrite_rules.tsv GeneratedRewriteRules.h GeneratedRewriteRules.cpp
//
// Each line of the table is "<number> TAB <head tag> TAB <rule text>", the
// text being "rewrite(" pattern ", " conditions ") >> " result, optionally
// followed by TAB and further conditions, in the notation of the text, that
// the matcher tests after those of the text. Every rule
// becomes a class qrx::GeneratedRewriteRule_<mangled text> deriving from
// qrx::TermNormalizer::norm_fun, whose matcher tests the pattern top-down,
// then the conditions in their written order, and only then builds the
// result with the term manager's makers. A text that the generator cannot
// read, or that names an unknown operator or an unbound variable, stops the
// build with a message naming the rule.
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& msg) {
  throw std::runtime_error(msg);
}

bool starts_with(const std::string& s, std::size_t p, const char* pre) {
  return s.compare(p, std::char_traits<char>::length(pre), pre) == 0;
}

// ---- the operators ---------------------------------------------------------

enum class Sort { BV, BOOL };

struct OpInfo {
  const char* tag;        // SymbolTag of the operator
  const char* recognizer; // TermManager recogniser
  const char* maker;      // TermManager maker
  int params;             // leading parameter arguments (amounts, bounds)
  int terms;              // term arguments after them
  int null_outs;          // trailing null out-pointers of the recogniser
  Sort sort;              // sort of the result
};

const std::map<std::string, OpInfo>& ops() {
  static const std::map<std::string, OpInfo> table = {
      {"bvneg", {"BV_NEG", "is_bv_neg", "make_bv_neg", 0, 1, 1, Sort::BV}},
      {"bvnot", {"BV_NOT", "is_bv_not", "make_bv_not", 0, 1, 1, Sort::BV}},
      {"bvadd", {"BV_ADD", "is_bv_add", "make_bv_add", 0, 2, 1, Sort::BV}},
      {"bvsub", {"BV_SUB", "is_bv_sub", "make_bv_sub", 0, 2, 1, Sort::BV}},
      {"bvmul", {"BV_MUL", "is_bv_mul", "make_bv_mul", 0, 2, 1, Sort::BV}},
      {"bvudiv", {"BV_UDIV", "is_bv_udiv", "make_bv_udiv", 0, 2, 1, Sort::BV}},
      {"bvsdiv", {"BV_SDIV", "is_bv_sdiv", "make_bv_sdiv", 0, 2, 1, Sort::BV}},
      {"bvurem", {"BV_UREM", "is_bv_urem", "make_bv_urem", 0, 2, 1, Sort::BV}},
      {"bvsrem", {"BV_SREM", "is_bv_srem", "make_bv_srem", 0, 2, 1, Sort::BV}},
      {"bvlshl", {"BV_LSHL", "is_bv_lshl", "make_bv_lshl", 0, 2, 1, Sort::BV}},
      {"bvlshr", {"BV_LSHR", "is_bv_lshr", "make_bv_lshr", 0, 2, 1, Sort::BV}},
      {"bvashr", {"BV_ASHR", "is_bv_ashr", "make_bv_ashr", 0, 2, 1, Sort::BV}},
      {"bvand", {"BV_AND", "is_bv_and", "make_bv_and", 0, 2, 1, Sort::BV}},
      {"bvor", {"BV_OR", "is_bv_or", "make_bv_or", 0, 2, 1, Sort::BV}},
      {"bvxor", {"BV_XOR", "is_bv_xor", "make_bv_xor", 0, 2, 1, Sort::BV}},
      {"bvult", {"BV_ULT", "is_bv_ult", "make_bv_ult", 0, 2, 1, Sort::BOOL}},
      {"bvule", {"BV_ULE", "is_bv_ule", "make_bv_ule", 0, 2, 1, Sort::BOOL}},
      {"bvslt", {"BV_SLT", "is_bv_slt", "make_bv_slt", 0, 2, 1, Sort::BOOL}},
      {"bvsle", {"BV_SLE", "is_bv_sle", "make_bv_sle", 0, 2, 1, Sort::BOOL}},
      {"bvrol", {"BV_ROL", "is_bv_rotate_left", "make_bv_rotate_left", 1, 1, 1, Sort::BV}},
      {"bvror", {"BV_ROR", "is_bv_rotate_right", "make_bv_rotate_right", 1, 1, 1, Sort::BV}},
      {"extract", {"BV_EXTRACT", "is_bv_extract", "make_bv_extract", 2, 1, 1, Sort::BV}},
      {"concat", {"BV_CONCAT", "is_bv_concat", "make_bv_concat", 0, 2, 2, Sort::BV}},
      {"zext", {"BV_ZEXT", "is_bv_zero_extend", "make_bv_zero_extend", 1, 1, 1, Sort::BV}},
      {"sext", {"BV_SEXT", "is_bv_sign_extend", "make_bv_sign_extend", 1, 1, 1, Sort::BV}},
      {"ite", {"ITE", "is_term_ite", "make_term_ite", 0, 3, 1, Sort::BV}},
  };
  return table;
}

// ---- patterns and results ----------------------------------------------------

struct Expr {
  enum Kind { APP, EQ, NOT, AND, LIT, TRUE, FALSE, VAR } kind = VAR;
  std::string name; // operator, literal text or variable
  std::vector<Expr> args;
};

class ExprParser {
public:
  explicit ExprParser(const std::string& s) : s_(s) {}
  Expr parse_all() {
    Expr e = parse();
    if (p_ != s_.size()) fail("unexpected text after the term: '" + s_.substr(p_) + "'");
    return e;
  }

private:
  void expect(const char* tok) {
    if (!starts_with(s_, p_, tok))
      fail(std::string("expected '") + tok + "' at '" + s_.substr(p_) + "'");
    p_ += std::char_traits<char>::length(tok);
  }
  Expr parse() {
    Expr e;
    if (starts_with(s_, p_, "~(")) {
      p_ += 2;
      e.kind = Expr::NOT;
      e.args.push_back(parse());
      expect(")");
      return e;
    }
    if (starts_with(s_, p_, "(")) {
      ++p_;
      Expr a = parse();
      if (starts_with(s_, p_, " == ")) {
        e.kind = Expr::EQ;
        p_ += 4;
      } else if (starts_with(s_, p_, " & ")) {
        e.kind = Expr::AND;
        p_ += 3;
      } else {
        fail("expected ' == ' or ' & ' at '" + s_.substr(p_) + "'");
      }
      e.args.push_back(a);
      e.args.push_back(parse());
      expect(")");
      return e;
    }
    std::size_t q = p_;
    if (q < s_.size() && s_[q] == '-') ++q;
    while (q < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[q])) || s_[q] == '_'))
      ++q;
    if (q == p_) fail("expected a term at '" + s_.substr(p_) + "'");
    e.name = s_.substr(p_, q - p_);
    p_ = q;
    if (e.name[0] == '-' || std::isdigit(static_cast<unsigned char>(e.name[0]))) {
      e.kind = Expr::LIT;
      return e;
    }
    if (p_ < s_.size() && s_[p_] == '(') {
      ++p_;
      e.kind = Expr::APP;
      for (;;) {
        e.args.push_back(parse());
        if (starts_with(s_, p_, ", ")) {
          p_ += 2;
          continue;
        }
        expect(")");
        break;
      }
      if (!ops().count(e.name)) fail("unknown operator '" + e.name + "'");
      const OpInfo& op = ops().at(e.name);
      if (static_cast<int>(e.args.size()) != op.params + op.terms)
        fail("wrong number of arguments of '" + e.name + "'");
      return e;
    }
    if (e.name == "true")
      e.kind = Expr::TRUE;
    else if (e.name == "false")
      e.kind = Expr::FALSE;
    else
      e.kind = Expr::VAR;
    return e;
  }

  const std::string& s_;
  std::size_t p_ = 0;
};

// ---- conditions ------------------------------------------------------------------

// An integer expression of a condition: a number, a name, size(name), or a
// sum or difference, written between underscores when compound.
struct IExpr {
  enum Kind { NUM, NAME, SIZE, ADD, SUB } kind = NUM;
  long num = 0;
  std::string name;
  std::vector<IExpr> args;
};

class IExprParser {
public:
  explicit IExprParser(const std::string& s) : s_(s) {}
  IExpr parse_all() {
    IExpr e = operand();
    if (p_ != s_.size()) fail("unexpected text in condition: '" + s_.substr(p_) + "'");
    return e;
  }

private:
  IExpr operand() {
    IExpr e;
    if (starts_with(s_, p_, "_")) {
      ++p_;
      e = operand();
      for (;;) {
        if (starts_with(s_, p_, " + ") || starts_with(s_, p_, " - ")) {
          IExpr sum;
          sum.kind = s_[p_ + 1] == '+' ? IExpr::ADD : IExpr::SUB;
          p_ += 3;
          sum.args.push_back(e);
          sum.args.push_back(operand());
          e = sum;
          continue;
        }
        if (!starts_with(s_, p_, "_")) fail("expected '_' at '" + s_.substr(p_) + "'");
        ++p_;
        return e;
      }
    }
    if (starts_with(s_, p_, "size(")) {
      p_ += 5;
      e.kind = IExpr::SIZE;
      e.name = ident();
      if (!starts_with(s_, p_, ")")) fail("expected ')' in size()");
      ++p_;
      return e;
    }
    if (p_ < s_.size() && (s_[p_] == '-' || std::isdigit(static_cast<unsigned char>(s_[p_])))) {
      std::size_t q = p_ + 1;
      while (q < s_.size() && std::isdigit(static_cast<unsigned char>(s_[q])))
        ++q;
      e.kind = IExpr::NUM;
      e.num = std::stol(s_.substr(p_, q - p_));
      p_ = q;
      return e;
    }
    e.kind = IExpr::NAME;
    e.name = ident();
    return e;
  }
  // letter (letter | digit)* ("_" digit+)?: an underscore is part of a
  // name only before digits, otherwise it closes an expression.
  std::string ident() {
    std::size_t q = p_;
    if (q >= s_.size() || !std::isalpha(static_cast<unsigned char>(s_[q])))
      fail("expected a name at '" + s_.substr(p_) + "'");
    while (q < s_.size() && std::isalnum(static_cast<unsigned char>(s_[q])))
      ++q;
    if (q + 1 < s_.size() && s_[q] == '_' && std::isdigit(static_cast<unsigned char>(s_[q + 1]))) {
      ++q;
      while (q < s_.size() && std::isdigit(static_cast<unsigned char>(s_[q])))
        ++q;
    }
    std::string r = s_.substr(p_, q - p_);
    p_ = q;
    return r;
  }

  const std::string& s_;
  std::size_t p_ = 0;
};

IExpr parse_iexpr(const std::string& s) {
  return IExprParser(s).parse_all();
}

// Splits at ", " outside parentheses.
std::vector<std::string> split_top(const std::string& s) {
  std::vector<std::string> out;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '(')
      ++depth;
    else if (s[i] == ')')
      --depth;
    else if (depth == 0 && s.compare(i, 2, ", ") == 0) {
      out.push_back(s.substr(start, i - start));
      start = i + 2;
      ++i;
    }
  }
  out.push_back(s.substr(start));
  return out;
}

// The arguments of "name(a, b)".
std::vector<std::string> call_args(const std::string& c, const char* name) {
  const std::size_t n = std::char_traits<char>::length(name);
  if (c.size() < n + 2 || c.back() != ')') fail("bad condition '" + c + "'");
  return split_top(c.substr(n + 1, c.size() - n - 2));
}

// ---- the rule ----------------------------------------------------------------------

struct Rule {
  int number = 0;
  std::string tag;
  std::string text;
  std::string pattern_text;
  std::vector<std::string> conditions;
  std::vector<std::string> extra; // tested after the text's conditions
  std::string result_text;
  Expr pattern;
  Expr result;
  std::string class_name;
};

std::string mangle_term(const std::string& s) {
  std::string r;
  for (std::size_t i = 0; i < s.size();) {
    if (starts_with(s, i, "-1")) {
      r += "ALL1";
      i += 2;
    } else if (starts_with(s, i, "true")) {
      r += "TRUE";
      i += 4;
    } else if (starts_with(s, i, "false")) {
      r += "FALSE";
      i += 5;
    } else if (starts_with(s, i, " == ")) {
      r += "_EQ_";
      i += 4;
    } else if (starts_with(s, i, " & ")) {
      r += "_AND_";
      i += 3;
    } else if (starts_with(s, i, "~(")) {
      r += "NOT_";
      i += 2;
    } else if (starts_with(s, i, ", ")) {
      r += "_";
      i += 2;
    } else if (s[i] == '(' || s[i] == ')') {
      r += "_";
      ++i;
    } else {
      r += s[i++];
    }
  }
  return r;
}

std::string mangle_condition(const std::string& c) {
  if (!starts_with(c, 0, "identity(")) return "";
  const auto a = call_args(c, "identity");
  if (a.size() != 2) fail("identity takes two names");
  return a[0] + "_ID_" + a[1];
}

Rule parse_rule(int number, const std::string& tag, const std::string& text) {
  Rule r;
  r.number = number;
  r.tag = tag;
  r.text = text;
  if (!starts_with(text, 0, "rewrite(")) fail("a rule text starts with 'rewrite('");
  const std::size_t arrow = text.rfind(") >> ");
  if (arrow == std::string::npos) fail("a rule text has ') >> '");
  r.result_text = text.substr(arrow + 5);
  auto parts = split_top(text.substr(8, arrow - 8));
  r.pattern_text = parts[0];
  for (std::size_t i = 1; i < parts.size(); ++i)
    if (!(parts.size() == 2 && parts[1].empty())) r.conditions.push_back(parts[i]);
  r.pattern = ExprParser(r.pattern_text).parse_all();
  r.result = ExprParser(r.result_text).parse_all();
  std::string conds;
  for (std::size_t i = 0; i < r.conditions.size(); ++i) {
    if (i) conds += "_";
    conds += mangle_condition(r.conditions[i]);
  }
  r.class_name = "GeneratedRewriteRule_" + mangle_term(r.pattern_text) + "_WITH_" + conds + "_TO_" +
                 mangle_term(r.result_text);
  const std::string top = r.pattern.kind == Expr::EQ    ? "EQ"
                          : r.pattern.kind == Expr::APP ? ops().at(r.pattern.name).tag
                                                        : "";
  if (top != tag)
    fail("the head tag " + tag + " is not the tag of the pattern's top (" + top + ")");
  return r;
}

// ---- the matcher ---------------------------------------------------------------------

class MatcherWriter {
public:
  explicit MatcherWriter(const Rule& r) : r_(r) {}

  std::string write() {
    pattern(r_.pattern, "e", true);
    for (const auto& c : r_.conditions)
      condition(c);
    for (const auto& c : r_.extra)
      condition(c);
    std::ostringstream build;
    const std::string res = result(r_.result, "w_matched", build);
    body_ << build.str();
    body_ << "  out = " << res << ";\n  return true;\n";
    return body_.str();
  }

private:
  struct Binding {
    bool term;       // bound to a term, else to an integer
    std::string cpp; // the C++ variable
  };

  std::string fresh(const char* base) { return base + std::to_string(++counter_); }

  void bind(const std::string& name, bool term, const std::string& cpp) {
    if (vars_.count(name)) fail("'" + name + "' is bound twice");
    vars_[name] = {term, cpp};
  }
  const Binding& lookup(const std::string& name) const {
    auto it = vars_.find(name);
    if (it == vars_.end()) fail("'" + name + "' is not bound");
    return it->second;
  }

  // ---- pattern: top-down, by position

  void pattern(const Expr& e, const std::string& at, bool root) {
    switch (e.kind) {
    case Expr::VAR: {
      const std::string v = "v_" + e.name;
      body_ << "  [[maybe_unused]] const Term_* " << v << " = " << at << ";\n";
      bind(e.name, true, v);
      return;
    }
    case Expr::LIT:
      if (e.name == "-1")
        body_ << "  if (!rules::numeral_all_ones(mgr, " << at << ")) return false;\n";
      else
        body_ << "  if (!rules::numeral_equals(mgr, " << at << ", " << e.name
              << ")) return false;\n";
      return;
    case Expr::TRUE:
    case Expr::FALSE:
      body_ << "  if (" << at << " != mgr->get_" << (e.kind == Expr::TRUE ? "true" : "false")
            << "_term()) return false;\n";
      return;
    case Expr::EQ:
      if (!root) body_ << "  if (!mgr->is_equality(" << at << "->get_symbol())) return false;\n";
      children(e.args, 0, at);
      return;
    case Expr::NOT:
    case Expr::AND:
      body_ << "  if (mgr->get_tag(" << at
            << "->get_symbol()) != SymbolTag::" << (e.kind == Expr::NOT ? "NOT" : "AND")
            << ") return false;\n";
      children(e.args, 0, at);
      return;
    case Expr::APP:
      break;
    }
    const OpInfo& op = ops().at(e.name);
    std::vector<std::string> outs;
    std::vector<std::pair<std::string, long>> literal_params;
    for (int i = 0; i < op.params; ++i) {
      const Expr& p = e.args[i];
      if (p.kind == Expr::VAR) {
        const std::string v = "p_" + p.name;
        body_ << "  [[maybe_unused]] unsigned long " << v << " = 0;\n";
        bind(p.name, false, v);
        outs.push_back("&" + v);
      } else if (p.kind == Expr::LIT && p.name != "-1") {
        const std::string v = fresh("k");
        body_ << "  unsigned long " << v << " = 0;\n";
        literal_params.emplace_back(v, std::stol(p.name));
        outs.push_back("&" + v);
      } else {
        fail("a parameter is a name or a number");
      }
    }
    if (!root || op.params > 0) {
      body_ << "  if (!mgr->" << op.recognizer << "(" << at << "->get_symbol()";
      for (const auto& o : outs)
        body_ << ", " << o;
      for (int i = 0; i < op.null_outs; ++i)
        body_ << ", nullptr";
      body_ << ")) return false;\n";
    }
    for (const auto& [v, k] : literal_params)
      body_ << "  if (" << v << " != " << k << "UL) return false;\n";
    children(e.args, op.params, at);
  }

  void children(const std::vector<Expr>& args, int first, const std::string& at) {
    std::vector<std::string> names;
    for (std::size_t i = first; i < args.size(); ++i) {
      const std::string child = at + "->get_child(" + std::to_string(i - first) + ")";
      if (args[i].kind == Expr::VAR) {
        pattern(args[i], child, false);
        names.push_back("");
      } else {
        const std::string a = fresh("a");
        body_ << "  const Term_* " << a << " = " << child << ";\n";
        names.push_back(a);
      }
    }
    for (std::size_t i = first; i < args.size(); ++i)
      if (args[i].kind != Expr::VAR) pattern(args[i], names[i - first], false);
  }

  // ---- widths and values, declared on first use

  std::string width_of(const std::string& name) {
    const std::string w = "w_" + name;
    if (declared_.insert(w).second) {
      body_ << "  unsigned long " << w << " = 0;\n";
      body_ << "  if (!rules::bv_width(mgr, " << lookup(name).cpp << ", " << w
            << ")) return false;\n";
    }
    return w;
  }
  std::string matched_width() {
    if (declared_.insert("w_matched").second) {
      body_ << "  unsigned long w_matched = 0;\n";
      body_ << "  if (!rules::bv_width(mgr, e, w_matched)) return false;\n";
    }
    return "w_matched";
  }
  std::string value_of(const std::string& name) {
    const Binding& b = lookup(name);
    if (!b.term) return "QNumber(static_cast<long>(" + b.cpp + "))";
    const std::string q = "q_" + name;
    if (declared_.insert(q).second) {
      body_ << "  QNumber " << q << ";\n";
      body_ << "  if (!rules::numeral_value(mgr, " << b.cpp << ", " << q << ")) return false;\n";
    }
    return q;
  }

  // An integer expression in unsigned 64-bit arithmetic.
  std::string int_code(const IExpr& e) {
    switch (e.kind) {
    case IExpr::NUM:
      if (e.num < 0) fail("a negative number in integer arithmetic");
      return std::to_string(e.num) + "UL";
    case IExpr::NAME: {
      const Binding& b = lookup(e.name);
      if (b.term) fail("'" + e.name + "' is a term, not an integer");
      return b.cpp;
    }
    case IExpr::SIZE:
      return width_of(e.name);
    case IExpr::ADD:
    case IExpr::SUB: {
      const std::string a = int_code(e.args[0]);
      const std::string b = int_code(e.args[1]);
      return "(" + a + (e.kind == IExpr::ADD ? " + " : " - ") + b + ")";
    }
    }
    fail("bad integer expression");
  }
  // An unbounded expression over numeral values.
  std::string value_code(const IExpr& e) {
    switch (e.kind) {
    case IExpr::NUM:
      return "QNumber(" + std::to_string(e.num) + "L)";
    case IExpr::NAME:
      return value_of(e.name);
    case IExpr::SIZE:
      return "QNumber(static_cast<long>(" + width_of(e.name) + "))";
    case IExpr::ADD:
    case IExpr::SUB: {
      const std::string a = value_code(e.args[0]);
      const std::string b = value_code(e.args[1]);
      return "(" + a + (e.kind == IExpr::ADD ? " + " : " - ") + b + ")";
    }
    }
    fail("bad value expression");
  }

  enum class Side { LIT, TERM, INT };
  Side side(const IExpr& e) const {
    if (e.kind == IExpr::NUM) return Side::LIT;
    if (e.kind == IExpr::NAME && lookup(e.name).term) return Side::TERM;
    return Side::INT;
  }

  static std::string mirror(const std::string& op) {
    if (op == "<") return ">";
    if (op == ">") return "<";
    if (op == "<=") return ">=";
    if (op == ">=") return "<=";
    return op;
  }

  // The test that a term numeral stands in relation op to a literal.
  std::string term_vs_literal(const IExpr& t, const std::string& op, long k) {
    const std::string v = lookup(t.name).cpp;
    if (op == "==") {
      if (k == -1) return "rules::numeral_all_ones(mgr, " + v + ")";
      return "rules::numeral_equals(mgr, " + v + ", " + std::to_string(k) + ")";
    }
    if (k < 0) fail("an order with -1");
    return "(" + value_of(t.name) + " " + op + " QNumber(" + std::to_string(k) + "L))";
  }
  // A machine integer against a numeral value: through == and < only.
  static std::string int_vs_value(const std::string& a, const std::string& op,
                                  const std::string& q) {
    const std::string eq = "(static_cast<long>(" + a + ") == " + q + ")";
    const std::string lt = "(static_cast<long>(" + a + ") < " + q + ")";
    if (op == "==") return eq;
    if (op == "<") return lt;
    if (op == "<=") return "(" + eq + " || " + lt + ")";
    if (op == ">") return "!(" + eq + " || " + lt + ")";
    return "!" + lt;
  }

  // The code of "(a op b)"; empty when it always holds.
  std::string comparison(const IExpr& a, const std::string& op, const IExpr& b) {
    const Side sa = side(a), sb = side(b);
    if (sa == Side::LIT && sb == Side::LIT) {
      if (op != "==" || a.num != b.num) fail("a comparison of two different numbers");
      return "";
    }
    if (sa == Side::TERM && sb == Side::LIT) return term_vs_literal(a, op, b.num);
    if (sa == Side::LIT && sb == Side::TERM) return term_vs_literal(b, mirror(op), a.num);
    if (sa == Side::TERM && sb == Side::TERM)
      return "(" + value_of(a.name) + " " + op + " " + value_of(b.name) + ")";
    if (sa == Side::TERM) return int_vs_value(int_code(b), mirror(op), value_of(a.name));
    if (sb == Side::TERM) return int_vs_value(int_code(a), op, value_of(b.name));
    return "(" + int_code(a) + " " + op + " " + int_code(b) + ")";
  }

  void require(const std::string& test) {
    if (!test.empty()) body_ << "  if (!(" << test << ")) return false;\n";
  }

  void condition(const std::string& c) {
    auto term_arg = [&](const std::string& n) {
      const Binding& b = lookup(n);
      if (!b.term) fail("'" + n + "' is not a term");
      return b.cpp;
    };
    if (starts_with(c, 0, "const(")) {
      require("rules::is_numeral(mgr, " + term_arg(call_args(c, "const")[0]) + ")");
    } else if (starts_with(c, 0, "~const(")) {
      require("!rules::is_numeral(mgr, " + term_arg(call_args(c, "~const")[0]) + ")");
    } else if (starts_with(c, 0, "identity(")) {
      const auto a = call_args(c, "identity");
      require(term_arg(a[0]) + " == " + term_arg(a[1]));
    } else if (starts_with(c, 0, "prec(")) {
      const auto a = call_args(c, "prec");
      require(term_arg(a[0]) + "->get_id() < " + term_arg(a[1]) + "->get_id()");
    } else if (starts_with(c, 0, "pow2(")) {
      const auto a = call_args(c, "pow2");
      const std::string v = "i_" + a[1];
      body_ << "  unsigned long " << v << " = 0;\n";
      require("rules::numeral_pow2(mgr, " + term_arg(a[0]) + ", " + v + ")");
      bind(a[1], false, v);
    } else if (starts_with(c, 0, "varvalue(")) {
      const auto a = call_args(c, "varvalue");
      require("rules::numeral_equals(mgr, " + term_arg(a[0]) + ", " +
              std::to_string(std::stol(a[1])) + ")");
    } else if (starts_with(c, 0, "fits(")) {
      const auto a = call_args(c, "fits");
      const std::string w = int_code(parse_iexpr(a[0]));
      require("rules::fits_width(" + w + ", " + value_code(parse_iexpr(a[1])) + ")");
    } else if (starts_with(c, 0, "~(")) {
      if (c.back() != ')') fail("bad condition '" + c + "'");
      const std::string inner = c.substr(2, c.size() - 3);
      const std::size_t eq = inner.find(" == ");
      if (inner.size() < 2 || inner.front() != '(' || eq == std::string::npos)
        fail("bad condition '" + c + "'");
      const IExpr a = parse_iexpr(inner.substr(1, eq - 1));
      const IExpr b = parse_iexpr(inner.substr(eq + 4, inner.size() - eq - 5));
      if (side(a) != Side::TERM) fail("'~(t == k)' needs a term on the left");
      require("rules::is_numeral(mgr, " + lookup(a.name).cpp + ") && !" + comparison(a, "==", b));
    } else if (c.front() == '(') {
      if (c.back() != ')') fail("bad condition '" + c + "'");
      const std::string inner = c.substr(1, c.size() - 2);
      static const char* kOps[] = {" == ", " <= ", " >= ", " < ", " > "};
      for (std::size_t i = 0; i < inner.size(); ++i)
        for (const char* op : kOps)
          if (starts_with(inner, i, op)) {
            const std::size_t n = std::char_traits<char>::length(op);
            const IExpr a = parse_iexpr(inner.substr(0, i));
            const IExpr b = parse_iexpr(inner.substr(i + n));
            require(comparison(a, std::string(op).substr(1, n - 2), b));
            return;
          }
      fail("no comparison in '" + c + "'");
    } else if (c.find('=') != std::string::npos) {
      const std::size_t eq = c.find('=');
      const std::string name = c.substr(0, eq);
      const std::string code = int_code(parse_iexpr(c.substr(eq + 1)));
      const std::string v = "i_" + name;
      body_ << "  [[maybe_unused]] const unsigned long " << v << " = " << code << ";\n";
      bind(name, false, v);
    } else {
      fail("unknown condition '" + c + "'");
    }
  }

  // ---- result: bottom-up, left to right

  // The width of a bit-vector result term, as code; empty when the term
  // does not fix one by itself (a numeral).
  std::string width_code(const Expr& e) {
    switch (e.kind) {
    case Expr::VAR: {
      const Binding& b = lookup(e.name);
      return b.term ? width_of(e.name) : "";
    }
    case Expr::APP:
      break;
    default:
      return "";
    }
    const OpInfo& op = ops().at(e.name);
    if (op.sort == Sort::BOOL) return "";
    if (e.name == "extract")
      return "(" + param_code(e.args[0]) + " - " + param_code(e.args[1]) + " + 1UL)";
    if (e.name == "concat") {
      const std::string a = width_code(e.args[0]), b = width_code(e.args[1]);
      if (a.empty() || b.empty()) return "";
      return "(" + a + " + " + b + ")";
    }
    if (e.name == "zext" || e.name == "sext") {
      const std::string a = width_code(e.args[1]);
      return a.empty() ? "" : "(" + param_code(e.args[0]) + " + " + a + ")";
    }
    for (std::size_t i = op.params; i < e.args.size(); ++i) {
      if (e.name == "ite" && i == 0) continue;
      const std::string w = width_code(e.args[i]);
      if (!w.empty()) return w;
    }
    return "";
  }

  std::string param_code(const Expr& p) {
    if (p.kind == Expr::LIT) {
      if (p.name[0] == '-') fail("a negative parameter");
      return p.name + "UL";
    }
    if (p.kind != Expr::VAR) fail("a parameter is a name or a number");
    auto it = vars_.find(p.name);
    if (it != vars_.end()) {
      if (it->second.term) fail("'" + p.name + "' is a term, not a parameter");
      return it->second.cpp;
    }
    // A fresh parameter that only the result names stands for 0.
    if (p.name.size() > 2 && p.name[0] == 'n' && p.name[1] == '_') return "0UL";
    fail("'" + p.name + "' is not bound");
  }

  // Writes the statements that build e into out and answers the variable
  // holding it; ctx is the width a numeral at this place takes.
  std::string result(const Expr& e, const std::string& ctx, std::ostringstream& out) {
    switch (e.kind) {
    case Expr::TRUE:
      return "mgr->get_true_term()";
    case Expr::FALSE:
      return "mgr->get_false_term()";
    case Expr::LIT:
    case Expr::VAR: {
      if (e.kind == Expr::VAR && lookup(e.name).term) return lookup(e.name).cpp;
      if (ctx.empty()) fail("no width for the numeral '" + e.name + "' of the result");
      const std::string w = ctx == "w_matched" ? matched_width() : ctx;
      const std::string value =
          e.kind == Expr::LIT ? e.name + "L" : "static_cast<long>(" + lookup(e.name).cpp + ")";
      const std::string r = fresh("r");
      out << "  const Term_* " << r << " = rules::make_numeral(mgr, " << value << ", " << w
          << ");\n";
      return r;
    }
    case Expr::NOT: {
      const std::string a = result(e.args[0], "", out);
      const std::string r = fresh("r");
      out << "  const Term_* " << r << " = mgr->make_not(" << a << ");\n";
      return r;
    }
    case Expr::AND:
    case Expr::EQ: {
      const std::string w0 = e.kind == Expr::EQ ? width_code(e.args[1]) : "";
      const std::string w1 = e.kind == Expr::EQ ? width_code(e.args[0]) : "";
      const std::string a = result(e.args[0], w0, out);
      const std::string b = result(e.args[1], w1, out);
      const std::string r = fresh("r");
      out << "  const Term_* " << r << " = mgr->"
          << (e.kind == Expr::EQ ? "make_equal" : "make_and") << "(" << a << ", " << b << ");\n";
      return r;
    }
    case Expr::APP:
      break;
    }
    const OpInfo& op = ops().at(e.name);
    std::string own = width_code(e);
    if (own.empty() && op.sort == Sort::BV) own = ctx;
    std::vector<std::string> args;
    for (int i = 0; i < op.params; ++i)
      args.push_back(param_code(e.args[i]));
    for (std::size_t i = op.params; i < e.args.size(); ++i) {
      std::string c;
      if ((e.name == "ite" && i == 0) || e.name == "concat")
        c = "";
      else if (op.sort == Sort::BOOL || op.terms == 2) {
        // A numeral beside another operand takes its width.
        const std::size_t other = i == static_cast<std::size_t>(op.params) ? i + 1 : i - 1;
        c = width_code(e.args[other]);
        if (c.empty() && op.sort == Sort::BV) c = own;
      } else if (op.params == 0) {
        c = own; // negation, complement
      }
      args.push_back(result(e.args[i], c, out));
    }
    const std::string r = fresh("r");
    out << "  const Term_* " << r << " = mgr->" << op.maker << "(";
    for (std::size_t i = 0; i < args.size(); ++i)
      out << (i ? ", " : "") << args[i];
    out << ");\n";
    return r;
  }

  const Rule& r_;
  std::ostringstream body_;
  std::map<std::string, Binding> vars_;
  std::set<std::string> declared_;
  int counter_ = 0;
};

std::string c_string(const std::string& s) {
  std::string r = "\"";
  for (char ch : s) {
    if (ch == '"' || ch == '\\') r += '\\';
    r += ch;
  }
  return r + "\"";
}

void write_files(const std::vector<Rule>& rules, const std::string& h_path,
                 const std::string& cpp_path) {
  std::ofstream h(h_path);
  h << "// Generated by rulegen from rewrite_rules.tsv; do not edit.\n"
       "#pragma once\n\n"
       "#include \"qrx/simplification/TermNormalizer.h\"\n\n"
       "#include <string>\n#include <vector>\n\n"
       "namespace qrx {\n\n";
  for (const Rule& r : rules) {
    h << "// " << r.number << ": " << r.text << "\n"
      << "class " << r.class_name << " : public TermNormalizer::norm_fun {\n"
      << "public:\n"
      << "  SymbolTag::tag head_tag() const override;\n"
      << "  bool operator()(TermManager& tm, const Term_* e, const Term_*& out) const override;\n"
      << "  std::string rule_text() const override;\n"
      << "  unsigned sort_class() const override;\n"
      << "};\n\n";
  }
  h << "// The rule of that number, made with new; null when no rule has it.\n"
       "TermNormalizer::norm_fun* make_generated_rewrite_rule(int number);\n"
       "// The numbers of the rules, in increasing order.\n"
       "const std::vector<int>& generated_rewrite_rule_numbers();\n\n"
       "} // namespace qrx\n";

  std::ofstream c(cpp_path);
  c << "// Generated by rulegen from rewrite_rules.tsv; do not edit.\n"
       "#include \"qrx/simplification/GeneratedRewriteRules.h\"\n\n"
       "#include \"qrx/simplification/RewriteRuleSupport.h\"\n"
       "#include \"qrx/terms/TermManager.h\"\n\n"
       "namespace qrx {\n\n";
  for (const Rule& r : rules) {
    const std::string body = MatcherWriter(r).write();
    c << "SymbolTag::tag " << r.class_name << "::head_tag() const {\n  return SymbolTag::" << r.tag
      << ";\n}\n\n"
      << "std::string " << r.class_name << "::rule_text() const {\n  return " << c_string(r.text)
      << ";\n}\n\n"
      << "unsigned " << r.class_name << "::sort_class() const {\n  return 2;\n}\n\n"
      << "bool " << r.class_name
      << "::operator()(TermManager& tm, const Term_* e, const Term_*& out) const {\n"
      << "  [[maybe_unused]] TermManager* mgr = &tm;\n"
      << body << "}\n\n";
  }
  c << "TermNormalizer::norm_fun* make_generated_rewrite_rule(int number) {\n  switch (number) {\n";
  for (const Rule& r : rules)
    c << "  case " << r.number << ":\n    return new " << r.class_name << "();\n";
  c << "  default:\n    return nullptr;\n  }\n}\n\n"
       "const std::vector<int>& generated_rewrite_rule_numbers() {\n"
       "  static const std::vector<int> numbers = {";
  for (std::size_t i = 0; i < rules.size(); ++i)
    c << (i ? ", " : "") << rules[i].number;
  c << "};\n  return numbers;\n}\n\n} // namespace qrx\n";
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: rulegen RULES.tsv OUT.h OUT.cpp\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "rulegen: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::vector<Rule> rules;
  std::set<std::string> names;
  std::string line;
  int line_no = 0;
  int last = 0;
  while (std::getline(in, line)) {
    ++line_no;
    if (line.empty() || line[0] == '#') continue;
    try {
      const std::size_t t1 = line.find('\t');
      const std::size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
      if (t2 == std::string::npos) fail("expected three or four tab-separated fields");
      const std::size_t t3 = line.find('\t', t2 + 1);
      const int number = std::stoi(line.substr(0, t1));
      if (number <= last) fail("rule numbers must increase");
      last = number;
      Rule r =
          parse_rule(number, line.substr(t1 + 1, t2 - t1 - 1), line.substr(t2 + 1, t3 - t2 - 1));
      if (t3 != std::string::npos) r.extra = split_top(line.substr(t3 + 1));
      if (!names.insert(r.class_name).second) fail("two rules give the class " + r.class_name);
      MatcherWriter(r).write(); // reports unbound names before anything is written
      rules.push_back(std::move(r));
    } catch (const std::exception& ex) {
      std::cerr << argv[1] << ":" << line_no << ": " << ex.what() << "\n";
      return 1;
    }
  }
  write_files(rules, argv[2], argv[3]);
  return 0;
}
