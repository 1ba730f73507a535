// The objectives' backtrack points of the optimising environment.
#include "qrx/opt/OptEnvironment.h"

namespace qrx::opt {

OptEnvironment::OptEnvironment(const Configuration* config) : Environment(config, false) {}

OptEnvironment::OptEnvironment(const Configuration* config, TermManager* terms)
    : Environment(config, terms, false) {}

OptEnvironment::~OptEnvironment() = default;

void OptEnvironment::push_obj_backtrack_point() {
  ++obj_backtrack_points;
}

void OptEnvironment::pop_obj_backtrack_point() {
  if (obj_backtrack_points > 0) --obj_backtrack_points;
}

} // namespace qrx::opt
