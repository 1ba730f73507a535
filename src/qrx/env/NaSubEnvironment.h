// The separate environments of the non-linear solver's satisfiability
// checks: an Environment over a given configuration that shares the main
// problem's term manager, seen through the solver's SubEnvironment
// interface. Every environment puts this maker in its services, from which
// the non-linear solver takes it.
//
//   qrx::Services services;
//   services.make_subenvironment = qrx::make_na_subenvironment;
#pragma once

#include "qrx/na/SubEnvironment.h"

namespace qrx {

std::unique_ptr<na::SubEnvironment> make_na_subenvironment(const Configuration& config,
                                                           TermManager* tm);

} // namespace qrx
