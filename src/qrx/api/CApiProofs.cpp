// The C interface's simplification, interpolation groups and interpolants,
// and the export of refutations.
#include "qrx/api/Records.h"
#include "qrx/proof/ProofManager.h"

#include <vector>

using qrx::Term_;
using qrx::api::env_guarded;
using qrx::api::guarded;
using qrx::api::handle;
using qrx::api::term_arg;
using qrx::api::term_args;

namespace {

// A NULL manager or proof (the failure value of the calls that give them)
// is refused.
qrx::ProofManager* manager_of(qrx_proof_manager pm) {
  if (pm == nullptr) throw qrx::Exception("no proof manager given (NULL)");
  return reinterpret_cast<qrx::ProofManager*>(pm);
}
const qrx::ExternalProof* proof_of(qrx_proof p) {
  if (p == nullptr) throw qrx::Exception("no proof given (NULL)");
  return reinterpret_cast<const qrx::ExternalProof*>(p);
}
qrx_proof handle(const qrx::ExternalProof* p) {
  return reinterpret_cast<qrx_proof>(const_cast<qrx::ExternalProof*>(p));
}

} // namespace

extern "C" {

qrx_term qrx_simplify(qrx_env env, qrx_term formula, qrx_term* to_protect, size_t count) {
  return env_guarded<qrx_term>(env, nullptr, [&] {
    const Term_* f = term_arg(env, formula);
    const std::vector<const Term_*> protect =
        to_protect != nullptr ? term_args(env, to_protect, count) : std::vector<const Term_*>{};
    return handle(env->environment->simplify(f, protect, to_protect != nullptr));
  });
}

int qrx_create_itp_group(qrx_env env) {
  return env_guarded(env, -1, [&] { return env->environment->new_interpolation_group(); });
}

int qrx_set_itp_group(qrx_env env, int group) {
  return env_guarded(env, -1, [&] {
    env->environment->set_interpolation_group(group);
    return 0;
  });
}

qrx_term qrx_get_interpolant(qrx_env env, int* groups_of_a, size_t count) {
  return env_guarded<qrx_term>(env, nullptr, [&] {
    if (groups_of_a == nullptr && count > 0) throw qrx::Exception("invalid group array");
    std::vector<int> groups;
    for (size_t i = 0; i < count; ++i)
      groups.push_back(groups_of_a[i]);
    return handle(env->environment->get_interpolant(groups));
  });
}

qrx_proof_manager qrx_get_proof_manager(qrx_env env) {
  return env_guarded<qrx_proof_manager>(env, nullptr, [&]() -> qrx_proof_manager {
    qrx::Environment& e = *env->environment;
    qrx::proof::Proof* refutation = e.get_dpll_solver()->get_unsat_proof();
    if (refutation == nullptr) return nullptr;
    auto* pm = new qrx::ProofManager(e.get_term_manager(), e.get_dpll_solver(),
                                     e.get_theory_manager(), refutation);
    return reinterpret_cast<qrx_proof_manager>(pm);
  });
}

void qrx_destroy_proof_manager(qrx_proof_manager pm) {
  guarded(nullptr, 0, [&] {
    delete reinterpret_cast<qrx::ProofManager*>(pm);
    return 0;
  });
}

qrx_proof qrx_get_proof(qrx_proof_manager pm) {
  return guarded<qrx_proof>(nullptr, nullptr, [&] { return handle(manager_of(pm)->get()); });
}

size_t qrx_proof_id(qrx_proof p) {
  return guarded<size_t>(nullptr, 0, [&] { return static_cast<size_t>(proof_of(p)->get_id()); });
}

int qrx_proof_is_term(qrx_proof p) {
  return guarded(nullptr, -1, [&] { return proof_of(p)->is_term() ? 1 : 0; });
}

qrx_term qrx_proof_get_term(qrx_proof p) {
  return guarded<qrx_term>(nullptr, QRX_ERROR_TERM,
                           [&] { return handle(proof_of(p)->get_term()); });
}

const char* qrx_proof_get_name(qrx_proof p) {
  return guarded<const char*>(nullptr, nullptr, [&] { return proof_of(p)->get_name(); });
}

int qrx_proof_get_arity(qrx_proof p) {
  return guarded(nullptr, -1, [&] { return static_cast<int>(proof_of(p)->get_arity()); });
}

qrx_proof qrx_proof_get_child(qrx_proof p, int i) {
  if (i < 0) return nullptr;
  return guarded<qrx_proof>(nullptr, nullptr, [&] {
    return handle(proof_of(p)->get_child(static_cast<std::size_t>(i)));
  });
}

} // extern "C"
