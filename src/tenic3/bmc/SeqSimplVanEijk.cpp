// Latch equivalence by induction: candidate classes from the initial
// values, split by random bit-parallel simulation, refined until the
// speculatively reduced model maps every class onto equal next-state
// functions (optionally proven equal by SAT sweeping).
#include <algorithm>
#include <iomanip>
#include <ostream>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "tenic3/aig/AigManager.h"
#include "tenic3/bmc/SeqSimpl.h"
#include "tenic3/cnf/CnfConv.h"
#include "tenic3/model/Coi.h"
#include "tenic3/sat/SatSolver.h"
#include "tenic3/utils/Utils.h"

namespace tenic3 {

namespace {

// Members are latch literals, negated when complementary to the class
// representative; classes are keyed by the representative's node id.
typedef std::map<unsigned long, std::vector<unsigned long>> Classes;

// A latch mapped to a negated representative is stored negated, so all members of a class stand
// for the same value: b mapped to !a gives the class {a, !b}. Sorting by node id removes the hash
// map's arbitrary order, which matters because map_group makes the first member the
// representative.
Classes build_classes(const SeqSimpl::Subst& cand) {
  Classes classes;
  for (const auto& [latch, rep] : cand)
    classes[AigManager::aig_id(rep)].push_back(latch ^ (rep & 1UL));
  for (auto& [id, members] : classes)
    std::sort(members.begin(), members.end(), [](unsigned long a, unsigned long b) {
      return AigManager::aig_id(a) < AigManager::aig_id(b);
    });
  return classes;
}

bool trivial(const Classes& classes) {
  for (const auto& [id, members] : classes)
    if (members.size() > 1) return false;
  return true;
}

// Maps every member of a group to the group's first member, negated when
// the two stand in opposite polarity to their common value.
void map_group(const std::vector<unsigned long>& group, SeqSimpl::Subst& cand) {
  // For the group {!b, c} this maps b to itself and c to !b.
  const unsigned long first = group.front();
  for (unsigned long m : group)
    cand[AigManager::aig_positive(m)] = AigManager::aig_positive(first) ^ ((m ^ first) & 1UL);
}

// Appends a member to the group of its key, opening the group on first use.
template <class Key>
void add_to_group(std::vector<std::pair<Key, std::vector<unsigned long>>>& groups, Key key,
                  unsigned long member) {
  auto g =
      std::find_if(groups.begin(), groups.end(), [key](const auto& gr) { return gr.first == key; });
  if (g == groups.end())
    groups.push_back({key, {member}});
  else
    g->second.push_back(member);
}

class Rng {
public:
  explicit Rng(std::uint64_t seed) : x_(seed) {}
  std::uint32_t draw() {
    x_ = x_ * 0x5DEECE66DULL + 11ULL;
    const std::uint32_t v = static_cast<std::uint32_t>((x_ >> 16) & 0xffffffffULL);
    return v == 0xffffffffU ? 0 : v;
  }
  std::uint64_t word() {
    // The high half is drawn in its own statement, because the operands of | have no fixed order
    // of evaluation and a seed has to give the same patterns on each run.
    const std::uint64_t hi = draw();
    return (hi << 32) | draw();
  }

private:
  std::uint64_t x_;
};

} // namespace

// Starts by copying in to out, so each return of false leaves a complete unsimplified model there;
// only the fixpoint exit replaces it. Classes are split but never joined, so the refinement ends
// at a fixpoint, at singletons or at the iteration limit.
bool SeqSimpl::do_simpl_vaneijk(Model* in, Model* out) {
  const double start = get_cpu_time_sec();
  auto elapsed = [start] { return std::max(0.0, get_cpu_time_sec() - start); };
  const bool talk = verbosity_ > 1;
  in->copy_to(*out);
  Model& target = *out;
  AigManager& m = *target.aig_mgr;
  const std::vector<unsigned long>& latches = target.statevars();

  Subst cand;
  std::vector<unsigned long> T, F;
  // A latch without a constant initial value stays alone in its class, since nothing here ties it
  // to another latch at step 0, the base case of the induction.
  for (unsigned long l : latches) {
    const unsigned long iv = target.init_value(l);
    if (iv == m.aig_true())
      T.push_back(l);
    else if (iv == m.aig_false())
      F.push_back(l);
    else
      cand[l] = l;
  }
  if (T.empty() && F.empty()) {
    if (talk) opts_.logger().out() << "vaneijk: no simplification possible" << std::endl;
    return false;
  }
  // All latches with a constant start share one class up to sign: with a starting false and b
  // starting true, b maps to !a. If no latch starts false, the first true one is the
  // representative and no sign is needed.
  const unsigned long r = F.empty() ? T.front() : F.front();
  for (unsigned long l : F)
    cand[l] = r;
  for (unsigned long l : T)
    cand[l] = F.empty() ? r : AigManager::aig_not(r);
  Classes classes = build_classes(cand);
  if (trivial(classes)) {
    if (talk) opts_.logger().out() << "vaneijk: reached trivial eq classes" << std::endl;
    return false;
  }

  // Random simulation, 64 patterns per word.
  if (talk)
    opts_.logger().out() << "vaneijk: refining initial eq classes with random simulation"
                         << std::endl;
  // Simulation only splits classes; whatever stays together still has to pass the induction below.
  Rng rng(static_cast<std::uint64_t>(opts_.seed));
  AigIdMap<std::uint64_t> words;
  std::vector<std::uint64_t> state;
  for (unsigned long l : latches)
    state.push_back(target.init_value(l) == m.aig_true() ? ~0ULL : 0ULL);
  auto value = [&words](unsigned long lit) {
    const std::uint64_t w = words.get(AigManager::aig_id(lit));
    return AigManager::aig_is_negated(lit) ? ~w : w;
  };
  for (int step = 1; step <= 100 && !trivial(classes); ++step) {
    words.clear();
    words[AigManager::aig_id(m.aig_true())] = ~0ULL;
    for (unsigned long v : target.inputs())
      words[AigManager::aig_id(v)] = rng.word();
    for (std::size_t j = 0; j < latches.size(); ++j)
      words[AigManager::aig_id(latches[j])] = state[j];
    // One ascending pass works only if operands have lower ids than the node that uses them. A
    // zero right operand marks nodes that are no AND; the words of constant, inputs and latches
    // were set above.
    for (unsigned long id = 1; id <= m.node_count(); ++id) {
      const AigManager::Aig_* n = m.node_at(id);
      if (n->right != 0) words[id] = value(n->left) & value(n->right);
    }
    // value() reads words, which still hold the current step, so state can be overwritten in
    // place.
    for (std::size_t j = 0; j < latches.size(); ++j)
      state[j] = value(target.next_value(latches[j]));
    std::unordered_map<unsigned long, std::size_t> pos;
    for (std::size_t j = 0; j < latches.size(); ++j)
      pos[latches[j]] = j;
    cand.clear();
    for (const auto& [id, members] : classes) {
      std::vector<std::pair<std::uint64_t, std::vector<unsigned long>>> groups;
      for (unsigned long mem : members) {
        // Members stay together only if all 64 runs agree once the sign is accounted for.
        std::uint64_t w = state[pos.at(AigManager::aig_positive(mem))];
        if (AigManager::aig_is_negated(mem)) w = ~w;
        add_to_group(groups, w, mem);
      }
      for (const auto& g : groups)
        map_group(g.second, cand);
    }
    classes = build_classes(cand);
  }
  if (trivial(classes)) {
    if (talk) {
      opts_.logger().out() << "vaneijk: reached trivial eq classes" << std::endl;
      opts_.logger().out() << "vaneijk: init time: " << std::fixed << std::setprecision(3)
                           << elapsed() << std::endl;
    }
    return false;
  }
  if (talk)
    opts_.logger().out() << "vaneijk: starting from " << classes.size() << " eq classes"
                         << std::endl;

  // Induction on the speculatively reduced model.
  const int sat_mode = opts_.simpl_ve_sat;
  long pairs = 0, good = 0;
  double sat_time = 0;
  auto report = [&] {
    if (!talk) return;
    opts_.logger().out() << "vaneijk: sat_eq_calls/good = " << pairs << "/" << good
                         << ", time = " << std::fixed << std::setprecision(3) << sat_time
                         << std::endl;
    opts_.logger().out() << "vaneijk: total time = " << std::fixed << std::setprecision(3)
                         << elapsed() << std::endl;
  };
  // Each round rebuilds target with next-state functions that read representatives in place of
  // members. This assumes that the classes hold in the current state, and the round tests whether
  // they then hold in the next. One split makes the assumption too strong, so the next round
  // starts again from the unreduced target and keeps nothing of work.
  for (int iter = 0;; ++iter) {
    if (opts_.simpl_ve_max_iter > 0 && iter == opts_.simpl_ve_max_iter) {
      if (talk) opts_.logger().out() << "vaneijk: reached iteration limit " << iter << std::endl;
      report();
      return false;
    }
    Model work(&opts_);
    Subst spec = cand;
    rebuild_model(&target, &work, spec, nullptr, nullptr, nullptr);
    cand.clear();
    std::unique_ptr<SatSolver> solver;
    std::unique_ptr<CnfConv> conv;
    if (sat_mode != 0) {
      SatSolverFactory* factory = opts_.sat_factory();
      if (!factory) throw Prover::error("unknown SAT solver `" + opts_.sat_solver + "'");
      solver.reset(factory->new_satsolver(false));
      conv = std::make_unique<CnfConv>(work.aig_mgr, solver.get(), false, false, false);
    }
    // In mode 1 the budget follows the model size up to 1000: 300 latches and 40 inputs give 300.
    const std::uint64_t budget =
        sat_mode <= 1 ? std::min<std::uint64_t>(
                            1000, std::max(target.statevars().size(), target.inputs().size()))
                      : 0;
    // Members are literals of target, and the variable index is what links them to work. Every
    // latch must survive the rebuild, or at() below throws.
    std::unordered_map<int, unsigned long> work_latch;
    for (unsigned long l : work.statevars())
      work_latch[AigManager::aig_var_index(l)] = l;
    bool changed = false;
    for (const auto& [id, members] : classes) {
      // Groups by next-state literal (polarity included), ordered by node id.
      std::vector<std::pair<unsigned long, std::vector<unsigned long>>> groups;
      for (unsigned long mem : members) {
        const unsigned long wl = work_latch.at(AigManager::aig_var_index(mem));
        // The member's sign is applied to its next state: in {a, !b} with next states x and !x,
        // both come out as x and share a group.
        const unsigned long n = work.next_value(wl) ^ (mem & 1UL);
        add_to_group(groups, n, mem);
      }
      // x and !x have the same id, and the stable sort keeps them in order of first use, so the
      // sequence of SAT calls is fixed.
      std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        return AigManager::aig_id(a.first) < AigManager::aig_id(b.first);
      });
      for (std::size_t a = 0; solver && a < groups.size(); ++a)
        for (std::size_t b = a + 1; solver && b < groups.size(); ++b) {
          if (groups[a].second.empty()) break;
          if (!groups[b].second.empty()) {
            ScopedTimer timer(&sat_time);
            // Clausified before push, so that pop removes only the two clauses below. Those demand
            // that la and lb differ, so unsatisfiability proves them equal.
            const SatLit la = conv->clausify(groups[a].first);
            const SatLit lb = conv->clausify(groups[b].first);
            solver->push();
            solver->add_clause({la, lb});
            solver->add_clause({-la, -lb});
            const SatValue res = solver->solve_approx({}, budget);
            solver->pop();
            // Any other result, such as running out of budget, leaves the groups apart, which only
            // costs a merge.
            if (res == SAT_FALSE) {
              ++good;
              auto& into = groups[a].second;
              into.insert(into.end(), groups[b].second.begin(), groups[b].second.end());
              groups[b].second.clear();
            }
          }
          ++pairs;
          // The count runs over all rounds, and 0 means no limit. With the solver gone, the
          // remaining groups are told apart by literal alone. conv goes first because it was built
          // on a pointer to the solver.
          if (opts_.simpl_ve_sat_max_calls != 0 && pairs >= opts_.simpl_ve_sat_max_calls) {
            conv.reset();
            solver.reset();
          }
        }
      int nonempty = 0;
      for (const auto& g : groups)
        if (!g.second.empty()) {
          ++nonempty;
          map_group(g.second, cand);
        }
      if (nonempty > 1) changed = true;
    }
    if (!changed) {
      Model merged(&opts_);
      // Reads in work already go to the representatives, so latches with the same next-state
      // literal and matching start can be merged here, and the cone cut drops those that nothing
      // reads.
      if (!merge_equivalent_latches(&work, &merged)) work.transfer_to(merged);
      Coi coi(&merged);
      Model reduced(&opts_);
      coi.simplify({})->transfer_to(reduced);
      reduced.transfer_to(target);
      report();
      return true;
    }
    classes = build_classes(cand);
    if (trivial(classes)) {
      if (talk) opts_.logger().out() << "vaneijk: reached trivial eq classes" << std::endl;
      report();
      return false;
    }
    if (talk)
      opts_.logger().out() << "vaneijk: refined to " << classes.size() << " eq classes"
                           << std::endl;
  }
}

} // namespace tenic3
