// The solver environment's statistics and configuration dump.
#include "qrx/env/Environment.h"

#include "qrx/dpll/DpllClauseSink.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/infrastructure/ConfigurationSetter.h"
#include "qrx/tmanager/TheoryManager.h"

#include <iostream>

namespace qrx {

// ---------------------------------------------------------------------------
// Statistics

Environment::stats Environment::get_raw_stats() const {
  stats raw;
  if (clause_sink_ != nullptr) {
    raw.cnf_variables = clause_sink_->num_vars();
    raw.cnf_literals = clause_sink_->num_literals();
    raw.cnf_clauses = clause_sink_->num_clauses();
  }
  if (dpll_ != nullptr) raw.engine = dpll_->get_stats();
  if (theory_manager_ != nullptr) raw.theories = theory_manager_->get_stats();
  return raw;
}

Environment::StatsText Environment::get_stats(const stats& raw) {
  const DpllSolver::Stats& e = raw.engine;
  StatsText out = {
      {":cnf-variables", std::to_string(raw.cnf_variables)},
      {":cnf-literals", std::to_string(raw.cnf_literals)},
      {":cnf-clauses", std::to_string(raw.cnf_clauses)},
      {":sat-checks", std::to_string(e.checks)},
      {":sat-restarts", std::to_string(e.restarts)},
      {":sat-decisions", std::to_string(e.decisions)},
      {":sat-random-decisions", std::to_string(e.random_decisions)},
      {":sat-propagations", std::to_string(e.propagations)},
      {":sat-theory-propagations", std::to_string(e.theory_propagations)},
      {":sat-watched-clauses-visited", std::to_string(e.watched_clauses_visited)},
      {":sat-binary-watched-clauses-visited", std::to_string(e.binary_watched_clauses_visited)},
      {":sat-conflicts", std::to_string(e.conflicts)},
      {":sat-theory-conflicts", std::to_string(e.theory_conflicts)},
  };
  for (const TheoryManager::StatsSection& group : raw.theories) {
    for (const auto& [name, value] : group.entries) {
      std::string key = ":" + (group.name.empty() ? std::string("theory") : group.name) + "-";
      for (char c : name)
        key += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      out.emplace_back(key, value);
    }
  }
  return out;
}

void Environment::print_stats(const StatsText& stats, std::ostream& out, const char* prefix) {
  for (const auto& [name, value] : stats)
    out << prefix << name << ' ' << value << '\n';
  out.flush();
}

void Environment::dump_config(std::ostream& out) const {
  ConfigurationSetter setter;
  setter.initialize_options();
  setter.dump(&config_, out, "");
}

void Environment::dump_config() const {
  dump_config(std::cout);
}

} // namespace qrx
