// A model read from text and its BDD machine made by hand, with flattened
// expressions from text: for the tests of the BDD machine and of what
// prints and checks on it.
#pragma once

#include "../compile/model_fixture.h"
#include "support/bdd_fsm_model.h"

#include <memory>

class BddModelTest : public ModelTest {
protected:
  // Null (with the failure reported) when the model does not read.
  std::unique_ptr<test_support::ModelMachine> machine(const char* text,
                                                      TransType method = TRANS_TYPE_IWLS95CP) {
    if (!read_model(text)) return nullptr;
    return std::make_unique<test_support::ModelMachine>(env, method);
  }
};
