// IC3 steps of the hybrid interpolation engine: the property context is
// rebuilt around "frame i-1 or interpolant i-1" so that IC3's bad-cube
// search and recursive blocking make frame i safe against it, then the
// blocked cubes are propagated forward. Everything else is IC3 unchanged
// (IC3Block.cpp, IC3Prove.cpp).
#include "tenic3/ic3/AvyIC3.h"

#include <ostream>

namespace tenic3 {

AvyIC3::AvyIC3(const Options& opts, Model* m, std::uint64_t p) : IC3(opts, m, p) {
  options.ic3_unroll = 0;
  options.ic3_single_trans_solver = true;
  if (verbosity > 0) --verbosity;
}

unsigned long AvyIC3::frame(int k) {
  AigManager& mgr = *model->aig_mgr;
  if (k == 0) return model->init_relation();
  unsigned long result = mgr.aig_true();
  const std::vector<Frame>& frames = lemma_frames();
  for (std::size_t j = static_cast<std::size_t>(k); j < frames.size(); ++j)
    for (const FrameCube& fc : frames[j]) {
      if (!fc.active) continue;
      unsigned long cube = mgr.aig_true();
      for (unsigned long l : fc.lits)
        cube = mgr.aig_and(cube, l);
      result = mgr.aig_and(result, AigManager::aig_not(cube));
    }
  return result;
}

void AvyIC3::reset_prop_solver(int i, const std::vector<unsigned long>& interpolants) {
  AigManager& mgr = *model->aig_mgr;
  const unsigned long a = frame(i - 1);
  const unsigned long b = interpolants.at(static_cast<std::size_t>(i - 1));
  const unsigned long target =
      AigManager::aig_not(mgr.aig_and(AigManager::aig_not(a), AigManager::aig_not(b)));
  Property& property = model->properties().at(prop);
  const unsigned long saved = property.formula;
  property.formula = target;
  IC3Solver& ctx = prop_context();
  IC3Solver::reset(ctx, model->aig_mgr, factory, options, false);
  send_statevars(ctx);
  send_inputvars(ctx);
  // The constraint goes in under its label, as in IC3's own property
  // context: lifting a bad cube switches it off and asks for it instead, so
  // that the lifted cube keeps only states where it holds.
  const SatLit constraint = get_prop_constraint_label(ctx);
  send_constraint(ctx, unroll_depth(), nullptr, constraint);
  set_prop_literals(get_prop(ctx, &unroll, unroll_depth(), true, constraint), constraint);
  IC3Solver::new_label(ctx);
  const std::vector<Frame>& frames = lemma_frames();
  for (std::size_t l = static_cast<std::size_t>(i); l < frames.size(); ++l)
    send_frame(ctx, frames[l], ctx.labels[0]);
  ctx.conv->gc();
  property.formula = saved;
  set_top_frame(i);
  refresh_property_cone();
}

bool AvyIC3::mksafe(Frames& avy_frames, int j0, const std::vector<unsigned long>& interpolants) {
  const std::vector<Frame>& frames = lemma_frames();
  while (frames.size() < avy_frames.size()) {
    const std::size_t i = frames.size();
    new_frame();
    set_top_frame(0);
    for (const Cube& c : avy_frames[i])
      add_frame_clause(static_cast<int>(i), FrameCube(c));
  }
  const int top = static_cast<int>(avy_frames.size()) - 1;
  bool ok = true;
  for (int i = j0 + 1; i <= top; ++i) {
    reset_prop_solver(i, interpolants);
    Cube cube;
    while (get_bad_cube(&cube))
      if (!rec_block_cube(cube, i)) {
        ok = false;
        break;
      }
    strengthen(i, top);
  }
  for (int l = 1; l <= top; ++l) {
    std::vector<Cube>& out = avy_frames[static_cast<std::size_t>(l)];
    out.clear();
    for (const FrameCube& fc : frames[static_cast<std::size_t>(l)])
      if (fc.active) out.push_back(fc.lits);
  }
  return ok;
}

void AvyIC3::strengthen(int a, int top) {
  if (verbosity >= 2) options.logger().out() << "forward propagation" << std::endl;
  set_top_frame(top);
  const std::vector<Frame>& frames = lemma_frames();
  for (int l = a; l < top; ++l) {
    std::vector<std::pair<Cube, int>> kept;
    const std::size_t entries = frames[static_cast<std::size_t>(l)].size();
    for (std::size_t k = 0; k < entries; ++k) {
      const FrameCube& fc = frames[static_cast<std::size_t>(l)][k];
      if (!fc.active) continue;
      const Cube c = fc.lits;
      Cube out;
      int out_level = 0;
      if (try_blocking(c, l + 1, &out, &out_level, false, nullptr, false))
        kept.emplace_back(std::move(out), out_level);
    }
    if (verbosity >= 2 && !kept.empty())
      options.logger().out() << "propagating " << kept.size() << "/" << entries << " cubes from "
                             << l << " to " << (l + 1) << std::endl;
    for (auto& [c, level] : kept)
      add_blocked_cube(c, level);
  }
}

} // namespace tenic3
