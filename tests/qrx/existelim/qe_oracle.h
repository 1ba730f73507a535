// z3 in process as the judge of quantifier elimination: terms of a term
// manager are written as SMT-LIB 2 text by the solver's printer, with a
// declaration for every uninterpreted constant they contain, and z3 decides
// whether a formula over them is valid.
//
//   qrx_test::QeOracle z3(tm);
//   z3.valid(z3.equiv(z3.exists({x}, f), r));   // ∃x. f ⇔ r
#pragma once

#include "qrx/env/random_formulas.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/printer/SmtLibTermPrinter.h"
#include "qrx/terms/SubtermWalk.h"
#include "qrx/terms/TermManager.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace qrx_test {

class QeOracle {
public:
  explicit QeOracle(qrx::TermManager& tm) : tm_(tm) {}

  // The term's text; its constants are declared for the next question.
  std::string text(const qrx::Term_* t) {
    qrx::walk_subterms({t}, [&](const qrx::Term_* u) {
      if (tm_.is_constant(u->get_symbol())) decls_[u->get_symbol()->get_name()] = sort(u);
      return true;
    });
    std::ostringstream out;
    qrx::SmtLibTermPrinter(false, &tm_, &config_.printer, "", "").print_atom(out, t, true);
    return without_divisible(out.str());
  }
  // z3 does not read ((_ divisible k) e): it gets (= (mod e k) 0).
  static std::string without_divisible(const std::string& s) {
    static const std::string head = "((_ divisible ";
    std::string r;
    std::size_t i = 0;
    while (i < s.size()) {
      if (s.compare(i, head.size(), head) != 0) {
        r += s[i++];
        continue;
      }
      i += head.size();
      const std::size_t k_end = s.find(')', i);
      const std::string k = s.substr(i, k_end - i);
      i = k_end + 2; // ") "
      const std::size_t e_begin = i;
      if (s[i] == '(') {
        int depth = 0;
        do {
          depth += s[i] == '(' ? 1 : s[i] == ')' ? -1 : 0;
          ++i;
        } while (depth > 0);
      } else {
        while (s[i] != ' ' && s[i] != ')')
          ++i;
      }
      const std::string e = without_divisible(s.substr(e_begin, i - e_begin));
      r += "(= (mod " + e + " " + k + ") 0)";
      ++i; // the closing parenthesis of the application
    }
    return r;
  }
  std::string exists(const std::vector<const qrx::Term_*>& vars, const qrx::Term_* f) {
    const std::string body = text(f);
    if (vars.empty()) return body;
    std::string binders;
    for (const qrx::Term_* v : vars)
      binders += "(" + v->get_symbol()->get_name() + " " + sort(v) + ")";
    return "(exists (" + binders + ") " + body + ")";
  }
  static std::string equiv(const std::string& a, const std::string& b) {
    return "(= " + a + " " + b + ")";
  }
  static std::string implies(const std::string& a, const std::string& b) {
    return "(=> " + a + " " + b + ")";
  }
  // 1 when z3 proves the formula valid, 0 when it finds a counter-model,
  // -1 when it cannot tell.
  int valid(const std::string& formula) {
    std::string script;
    for (const auto& [name, s] : decls_)
      script += "(declare-fun " + name + " () " + s + ")\n";
    script += "(assert (not " + formula + "))\n(check-sat)\n";
    const int r = z3_answer(script, 60000);
    return r == -1 ? -1 : 1 - r;
  }

private:
  std::string sort(const qrx::Term_* t) const {
    const qrx::Type* ty = qrx::TermManager::type_of(t);
    return ty == tm_.get_bool_type() ? "Bool" : ty == tm_.get_int_type() ? "Int" : "Real";
  }

  qrx::TermManager& tm_;
  qrx::Configuration config_;
  std::map<std::string, std::string> decls_;
};

} // namespace qrx_test
