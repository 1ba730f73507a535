// A test of the extended checker with the extended commands, a scratch
// directory of its own (removed afterwards) and a seeded generator for
// generated models, traces and formulas.
#pragma once

#include "../compile/caldra_env_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

class CaldraScratchTest : public CaldraEnvTest {
protected:
  explicit CaldraScratchTest(unsigned seed) : gen(seed) {}
  std::mt19937 gen;
  std::filesystem::path dir;
  // A number in [0, k).
  unsigned rnd(unsigned k) { return std::uniform_int_distribution<unsigned>(0, k - 1)(gen); }
  void SetUp() override {
    extended_commands = true;
    CaldraEnvTest::SetUp();
    dir = std::filesystem::temp_directory_path() /
          ("wardex_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    CaldraEnvTest::TearDown();
  }
  int exec(const std::string& cmd) { return Cmd_CommandExecute(env, cmd.c_str()); }
  std::string path(const char* name) { return (dir / name).string(); }
};
