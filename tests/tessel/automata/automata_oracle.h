// Automata over the Boolean variables a, b, c and d of a small model, with
// an explicit oracle over a and b: the words an automaton accepts, enumerated up to a length
// over the four letters, and the language operations done on those word
// sets. A word is a string of letters '0' to '3'; letter k has a = bit 0 of
// k and b = bit 1.
#pragma once

#include "../compile/model_fixture.h"

#include "tessel/core/automata/AutomataLoc.h"
#include "tessel/core/automata/AutomataManager.h"
#include "tessel/core/automata/AutomataTransition.h"
#include "tessel/core/automata/Automaton.h"
#include "tessel/core/automata/automata.h"
#include "tessel/core/automata/automata_label_creator.h"
#include "tessel/core/automata/labels/AutomataLabel.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/enc/enc.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/utils/Slist.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using Words = std::set<std::string>;

// A small automaton written out: locations 1..count (1 initial), the
// accepting ones, and transitions (from, to, label text).
struct AutomatonSpec {
  int count;
  std::vector<int> finals;
  std::vector<std::tuple<int, int, const char*>> transitions;
};

class AutomataLangTest : public ModelTest {
protected:
  static constexpr int kLetters = 4;

  AutomataLangTest() {
    if (!read_model("MODULE main\nVAR a : boolean; b : boolean; c : boolean; d : boolean;\n"))
      return;
    Enc_init_bool_encoding(env);
    BaseEnc_commit_layer(BASE_ENC(TesselEnv_bool_enc(env)), "model");
    Enc_init_bdd_encoding(env, nullptr);
    BaseEnc_commit_layer(BASE_ENC(TesselEnv_bdd_enc(env)), "model");
    manager = AutomataManager_create(env);
    for (int k = 0; k < kLetters; ++k) {
      const std::string text = std::string(k & 1 ? "a" : "!a") + " & " + (k & 2 ? "b" : "!b");
      letters.push_back(expr(text.c_str()));
    }
  }
  ~AutomataLangTest() override {
    for (Automaton_ptr a : owned)
      Automaton_destroy(a);
    if (manager != nullptr) AutomataManager_destroy(manager);
  }

  // The SERE of "sequence {text}" read by the PSL reader, its identifiers
  // made model names.
  node_ptr psl_sere(const std::string& text) {
    const std::string whole = "sequence {" + text + "}";
    const char* words[] = {whole.c_str()};
    node_ptr tree = Nil;
    EXPECT_EQ(0, Parser_read_psl_from_string(env, 1, words, &tree)) << text << errors_text();
    return model_names(tree);
  }
  node_ptr model_names(node_ptr n) {
    if (n == Nil) return n;
    if (node_get_type(n) == ATOM) return NodeMgr_find_node(nodes, DOT, Nil, n);
    if (psl_node_is_leaf(n)) return n;
    return NodeMgr_find_node(nodes, node_get_type(n), model_names(car(n)), model_names(cdr(n)));
  }

  // Keeps the automaton until the test ends.
  Automaton_ptr keep(Automaton_ptr a) {
    owned.push_back(a);
    return a;
  }

  Automaton_ptr build(const AutomatonSpec& spec) {
    Automaton_ptr a = keep(Automaton_create_empty(manager));
    std::set<int> finals(spec.finals.begin(), spec.finals.end());
    if (finals.count(1) != 0)
      automaton_set_location_final(a, Automaton_get_unique_init_loc(a), true);
    for (int id = 2; id <= spec.count; ++id)
      AbstractAutomaton_new_location(manager, ABSTRACT_AUTOMATON(a), finals.count(id) != 0);
    for (const auto& [from, to, label] : spec.transitions)
      Automaton_new_transition(manager, a, from, to, expr(label));
    return a;
  }

  // The letters a label holds.
  std::vector<int> letters_of(AutomataLabel_ptr label) {
    std::vector<int> r;
    for (int k = 0; k < kLetters; ++k)
      if (AutomataLabel_is_model(label, letters[k])) r.push_back(k);
    return r;
  }

  // The automaton read as an explicit one over the four letters: for each
  // location, its successors under each letter.
  using Steps = std::map<AutomataLoc_ptr, std::vector<std::set<AutomataLoc_ptr>>>;
  Steps explicit_steps(Automaton_ptr a) {
    Steps step;
    for (Siter it = Slist_first(AbstractAutomaton_get_location_list(a)); !Siter_is_end(it);
         it = Siter_next(it)) {
      AutomataLoc_ptr l = static_cast<AutomataLoc_ptr>(Siter_element(it));
      auto& succ = step[l];
      succ.resize(kLetters);
      for (Siter t = Slist_first(AutomataLoc_get_transitions(l)); !Siter_is_end(t);
           t = Siter_next(t)) {
        AutomataTransition_ptr tr = static_cast<AutomataTransition_ptr>(Siter_element(t));
        for (int k : letters_of(AutomataTransition_get_label(tr)))
          succ[k].insert(AutomataTransition_get_end_location(tr));
      }
    }
    return step;
  }

  // Every word of at most max_len letters the automaton accepts, by running
  // it on each word as a non-deterministic automaton.
  Words language(Automaton_ptr a, int max_len) {
    Words r;
    AutomataLoc_ptr init = Automaton_get_unique_init_loc(a);
    if (init == nullptr) return r;
    Steps step = explicit_steps(a);
    std::function<void(const std::string&, const std::set<AutomataLoc_ptr>&)> walk =
        [&](const std::string& w, const std::set<AutomataLoc_ptr>& now) {
          for (AutomataLoc_ptr l : now)
            if (AutomataLoc_is_final(l)) {
              r.insert(w);
              break;
            }
          if (static_cast<int>(w.size()) == max_len || now.empty()) return;
          for (int k = 0; k < kLetters; ++k) {
            std::set<AutomataLoc_ptr> next;
            for (AutomataLoc_ptr l : now)
              next.insert(step[l][k].begin(), step[l][k].end());
            walk(w + static_cast<char>('0' + k), next);
          }
        };
    walk("", {init});
    return r;
  }

  // The number of states of the minimal complete deterministic automaton of
  // the automaton's language (a dead state included when needed): subset
  // construction over the four letters, then partition refinement.
  int minimal_dfa_size(Automaton_ptr a) {
    Steps step = explicit_steps(a);
    using Subset = std::set<AutomataLoc_ptr>;
    std::map<Subset, int> index;
    std::vector<Subset> states;
    std::vector<std::vector<int>> next;
    auto state_of = [&](const Subset& s) {
      auto [it, fresh] = index.emplace(s, static_cast<int>(states.size()));
      if (fresh) states.push_back(s);
      return it->second;
    };
    state_of({Automaton_get_unique_init_loc(a)});
    for (std::size_t i = 0; i < states.size(); ++i) {
      std::vector<int> row;
      for (int k = 0; k < kLetters; ++k) {
        Subset t;
        for (AutomataLoc_ptr l : states[i])
          t.insert(step[l][k].begin(), step[l][k].end());
        row.push_back(state_of(t));
      }
      next.push_back(row);
    }
    std::vector<int> cls(states.size());
    for (std::size_t i = 0; i < states.size(); ++i) {
      cls[i] = 0;
      for (AutomataLoc_ptr l : states[i])
        if (AutomataLoc_is_final(l)) cls[i] = 1;
    }
    for (std::size_t count = 0;;) {
      std::map<std::vector<int>, int> sig;
      std::vector<int> refined(states.size());
      for (std::size_t i = 0; i < states.size(); ++i) {
        std::vector<int> key{cls[i]};
        for (int t : next[i])
          key.push_back(cls[t]);
        refined[i] = sig.emplace(key, static_cast<int>(sig.size())).first->second;
      }
      cls = refined;
      if (sig.size() == count) return static_cast<int>(count);
      count = sig.size();
    }
  }

  // The locations reachable from the initial one through transitions that
  // some letter enables; false in `deterministic` when some location has
  // two transitions a letter enables both.
  int live_size(Automaton_ptr a, bool& deterministic) {
    Steps step = explicit_steps(a);
    deterministic = true;
    std::set<AutomataLoc_ptr> seen{Automaton_get_unique_init_loc(a)};
    std::vector<AutomataLoc_ptr> todo(seen.begin(), seen.end());
    while (!todo.empty()) {
      AutomataLoc_ptr l = todo.back();
      todo.pop_back();
      for (int k = 0; k < kLetters; ++k) {
        if (step[l][k].size() > 1) deterministic = false;
        for (AutomataLoc_ptr t : step[l][k])
          if (seen.insert(t).second) todo.push_back(t);
      }
    }
    return static_cast<int>(seen.size());
  }

  // Every word of at most max_len letters.
  static Words all_words(int max_len) {
    Words r{""};
    Words last{""};
    for (int n = 1; n <= max_len; ++n) {
      Words next;
      for (const std::string& w : last)
        for (int k = 0; k < kLetters; ++k)
          next.insert(w + static_cast<char>('0' + k));
      r.insert(next.begin(), next.end());
      last = next;
    }
    return r;
  }

  // The letters that satisfy a label text.
  std::string letters_of(const char* text) {
    std::string r;
    AutomataLabel_ptr l = automata_create_label_from_expr(
        AUTOMATA_LABEL_BDD, AutomataManager_get_bdd_enc(manager), expr(text));
    for (int k : letters_of(l))
      r += static_cast<char>('0' + k);
    AutomataLabel_destroy(l);
    return r;
  }

  AutomataManager_ptr manager = nullptr;
  std::vector<node_ptr> letters;
  std::vector<Automaton_ptr> owned;
};

// ---- Language operations on word sets, exact up to the length bound ------

inline Words words_union(const Words& x, const Words& y) {
  Words r = x;
  r.insert(y.begin(), y.end());
  return r;
}
inline Words words_intersection(const Words& x, const Words& y) {
  Words r;
  for (const std::string& w : x)
    if (y.count(w) != 0) r.insert(w);
  return r;
}
inline Words words_difference(const Words& x, const Words& y) {
  Words r;
  for (const std::string& w : x)
    if (y.count(w) == 0) r.insert(w);
  return r;
}
inline Words words_concat(const Words& x, const Words& y, int max_len) {
  Words r;
  for (const std::string& u : x)
    for (const std::string& v : y)
      if (static_cast<int>(u.size() + v.size()) <= max_len) r.insert(u + v);
  return r;
}
// Words u x v with u x in X and x v in Y, for one letter x.
inline Words words_fusion(const Words& x, const Words& y, int max_len) {
  Words r;
  for (const std::string& u : x)
    for (const std::string& v : y)
      if (!u.empty() && !v.empty() && u.back() == v.front() &&
          static_cast<int>(u.size() + v.size()) - 1 <= max_len)
        r.insert(u + v.substr(1));
  return r;
}
// One or more words of X in a row.
inline Words words_plus(const Words& x, int max_len) {
  Words r = x;
  for (;;) {
    Words next = words_union(r, words_concat(r, x, max_len));
    if (next == r) return r;
    r = next;
  }
}
inline Words words_star(const Words& x, int max_len) {
  Words r = words_plus(x, max_len);
  r.insert("");
  return r;
}
