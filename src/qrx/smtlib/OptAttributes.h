// The attributes of one optimisation objective as the SMT-LIB 2 reader
// collects them: an identifier, a weight term and the signed flag.
//
//   qrx::opt::OptAttributes a;
//   a.set_id("cost");
//   a.set_signed(true);
#pragma once

#include "qrx/terms/TermBank.h"

#include <string>

namespace qrx::opt {

class OptAttributes {
public:
  OptAttributes() = default;

  const std::string& get_id() const { return id_; }
  const Term_* get_weight() const { return weight_; }
  bool get_signed() const { return signed_; }

  void set_id(const std::string& id) { id_ = id; }
  void set_weight(const Term_* weight) { weight_ = weight; }
  void set_signed(bool value) { signed_ = value; }

private:
  std::string id_;
  const Term_* weight_ = nullptr;
  bool signed_ = false;
};

} // namespace qrx::opt
