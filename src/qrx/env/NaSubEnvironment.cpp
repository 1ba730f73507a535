// A solver environment as the non-linear solver's sub-environment.
#include "qrx/env/NaSubEnvironment.h"

#include "qrx/env/Environment.h"
#include "qrx/model/ModelStore.h"

namespace qrx {

namespace {

class EnvironmentAdapter : public na::SubEnvironment {
public:
  EnvironmentAdapter(const Configuration& config, TermManager* tm) : env(&config, tm, true) {
    env.push_backtrack_point();
  }
  // Each refinement is asserted inside one backtrack point, so that the
  // next one only pops it instead of rebuilding the whole solver.
  void reset_assertions() override {
    env.pop_backtrack_point();
    env.push_backtrack_point();
  }
  void set_termination_test(const TerminationTest* t) override { env.set_termination_test(t); }
  void assert_formula(const Term_* f) override { env.assert_formula(f); }
  int check() override { return env.check(); }
  const Term_* get_model_value(const Term_* t) override {
    try {
      return env.get_model_value(t);
    } catch (const ModelStore::error& e) {
      throw model_error(e.what());
    }
  }

private:
  Environment env;
};

} // namespace

std::unique_ptr<na::SubEnvironment> make_na_subenvironment(const Configuration& config,
                                                           TermManager* tm) {
  return std::make_unique<EnvironmentAdapter>(config, tm);
}

} // namespace qrx
