/*
 * Helpers for the engines: one unwinds backtrack points, the other completes a model still in
 * state 0 before reading it.
 */
#include "qrx/opt/Engine.h"

#include "qrx/opt/OptEnvironment.h"

namespace qrx::opt {

void Engine::pop_to(std::size_t depth) {
  while (env_->num_backtrack_points() > depth)
    env_->pop_backtrack_point();
}

const Term_* Engine::model_value(const Term_* t) {
  ModelStore* m = env_->get_model_store();
  if (m != nullptr && m->state() == 0) env_->compute_model();
  return env_->get_model_value(t);
}

} // namespace qrx::opt
