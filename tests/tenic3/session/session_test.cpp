// Sessions keep their runs apart: several sessions with different engines
// and options, used in interleaved order in one thread or at once on
// several threads, hand out the same verdicts, witnesses, certificate checks, statistics (times
// aside), search bounds and messages as each run alone in a fresh process. A counter or a stream
// shared between sessions shows as a difference here.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/aiger_models.h"
#include "tenic3/aig/AigManager.h"
#include "tenic3/session/Session.h"

namespace {

using tenic3::Session;

// One run: the model, the property and the options.
struct Job {
  const char* family;
  unsigned n;
  bool safe;
  unsigned prop;
  std::vector<std::pair<const char*, const char*>> settings;
};

const std::vector<Job>& jobs() {
  static const std::vector<Job> all = {
      {"counter",
       5,
       true,
       0,
       {{"-a", "ic3"}, {"-verb", "1"}, {"-simpl", "2"}, {"-reduce-inv", "1"}}},
      {"shift", 4, false, 0, {{"-a", "bmc"}, {"-verb", "1"}, {"-simpl", "1"}, {"-maxdepth", "12"}}},
      {"arbiter", 3, true, 1, {{"-a", "ic3"}, {"-verb", "1"}, {"-simpl-live-extract", "1"}}},
      {"fifo", 3, false, 0, {{"-a", "ic3"}, {"-simpl", "3"}, {"-simpl-td", "5"}, {"-seed", "7"}}},
      {"counter", 4, false, 1, {{"-a", "l2s-ic3"}, {"-maxdepth", "12"}}},
      {"fifo", 3, true, 0, {{"-a", "ind"}, {"-verb", "1"}, {"-maxdepth", "12"}}},
      {"arbiter", 3, true, 1, {{"-a", "rlive"}, {"-verb", "1"}}},
      {"shift", 3, true, 0, {{"-a", "aic3"}, {"-verb", "2"}, {"-ic3-indgen-order", "1"}}},
  };
  return all;
}

// A session set up for the job, printing into its own text, and what it
// hands out in an order-independent text.
class EngineRun {
public:
  explicit EngineRun(const Job& job) : model_(test_support::generate(job.family, job.n, job.safe)) {
    session_.logger().set_streams(&log_, &log_);
    for (const auto& [name, value] : job.settings)
      session_.options().set(name, value);
    EXPECT_EQ(session_.init(model_.aig.get()), 0);
    session_.set_search_bound_callback(std::make_unique<Bounds>(this));
    prop_ = job.prop;
  }

  // Runs another job at this run's first search bound.
  void interleave(std::function<void()> other) { at_first_bound_ = std::move(other); }

  void prove() {
    text_ << "result " << session_.prove(prop_) << " " << session_.last_error() << "\n";
  }
  void finish() {
    const tenic3::Prover::Clauses* w = session_.witness();
    text_ << "witness loop " << session_.witness_loop() << "\n";
    if (w)
      for (const std::vector<unsigned long>& row : *w) {
        for (unsigned long l : row)
          text_ << " " << literal(l);
        text_ << "\n";
      }
    if (session_.result() == 0) text_ << "checked " << session_.check_witness(nullptr) << "\n";
    tenic3::Stats stats;
    if (session_.stats(&stats))
      for (const auto& [name, value] : stats) {
        const bool varies = name.find("time") != std::string::npos || name == "memory_used_mb";
        text_ << name << " " << (varies ? "-" : value) << "\n";
      }
    text_ << "bounds" << bounds_.str() << "\nlog\n" << log_.str();
  }
  std::string text() const { return text_.str(); }

private:
  // Literals are node addresses: a variable is told by its index, anything
  // else as a gate.
  static std::string literal(unsigned long l) {
    using tenic3::AigManager;
    if (!AigManager::aig_is_leaf(l)) return "gate";
    return (AigManager::aig_is_negated(l) ? "-" : "") +
           std::to_string(AigManager::aig_var_index(l));
  }

  class Bounds : public tenic3::Prover::SearchBoundCallback {
  public:
    explicit Bounds(EngineRun* run) : run_(run) {}
    void on_bound(unsigned bound) const override {
      run_->bounds_ << " " << bound;
      if (run_->at_first_bound_) std::exchange(run_->at_first_bound_, nullptr)();
    }

  private:
    EngineRun* run_;
  };

  test_support::GeneratedModel model_;
  std::ostringstream log_;
  Session session_;
  unsigned prop_ = 0;
  std::ostringstream text_;
  std::ostringstream bounds_;
  std::function<void()> at_first_bound_;
};

std::string run_alone(const Job& job) {
  EngineRun run(job);
  run.prove();
  run.finish();
  return run.text();
}

// Each job in a process of its own, forked before this one ran any engine.
std::vector<std::string> alone_in_fresh_processes() {
  std::vector<std::string> out;
  for (const Job& job : jobs()) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      std::string text;
      try {
        text = run_alone(job);
      } catch (const std::exception& e) {
        text = std::string("exception ") + e.what();
      }
      size_t done = 0;
      while (done < text.size()) {
        const ssize_t n = write(fds[1], text.data() + done, text.size() - done);
        if (n <= 0) _exit(1);
        done += static_cast<size_t>(n);
      }
      _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    out.push_back(text);
  }
  return out;
}

void expect_same(const std::vector<std::string>& expected, const std::vector<std::string>& got) {
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("job " + std::to_string(i) + ": " + jobs()[i].family + " -a " +
                 jobs()[i].settings[0].second);
    EXPECT_EQ(got[i], expected[i]);
  }
}

TEST(SessionTest, InterleavedRunsGiveWhatEachGivesAlone) {
  const std::vector<std::string> alone = alone_in_fresh_processes();
  // The runs differ from one another: the comparison below is not vacuous.
  for (const std::string& text : alone) {
    EXPECT_EQ(text.rfind("result ", 0), 0u) << text;
    EXPECT_EQ(text.find("result -1"), std::string::npos) << text;
  }
  ASSERT_NE(alone[0], alone[2]);

  // One thread: every run is set up first; then each run's first search
  // bound proves the next one, so that the engines' searches nest; the
  // witnesses, checks and statistics are fetched in reverse order.
  std::vector<std::unique_ptr<EngineRun>> runs;
  for (const Job& job : jobs())
    runs.push_back(std::make_unique<EngineRun>(job));
  std::vector<bool> proved(runs.size(), false);
  auto prove = [&](size_t i) {
    proved[i] = true;
    runs[i]->prove();
  };
  for (size_t i = 0; i + 1 < runs.size(); ++i)
    runs[i]->interleave([&, i] {
      if (!proved[i + 1]) prove(i + 1);
    });
  for (size_t i = 0; i < runs.size(); ++i)
    if (!proved[i]) prove(i);
  for (size_t i = runs.size(); i-- > 0;)
    runs[i]->finish();
  std::vector<std::string> interleaved;
  for (const auto& run : runs)
    interleaved.push_back(run->text());
  expect_same(alone, interleaved);

  // Several threads, each with a session of its own, at once.
  std::vector<std::string> threaded(jobs().size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < jobs().size(); ++i)
    threads.emplace_back([&, i] { threaded[i] = run_alone(jobs()[i]); });
  for (std::thread& t : threads)
    t.join();
  expect_same(alone, threaded);
}

// A caller silences a session without touching the verbosity, and the
// messages of one session never reach another's streams.
TEST(SessionTest, LoggerRedirectsAndSilencesOneSession) {
  const Job& job = jobs()[0];
  std::ostringstream first_log, second_log;
  test_support::GeneratedModel m1 = test_support::generate(job.family, job.n, job.safe);
  test_support::GeneratedModel m2 = test_support::generate(job.family, job.n, job.safe);
  Session first, second;
  first.logger().set_streams(&first_log, &first_log);
  second.logger().set_streams(nullptr, nullptr);
  for (Session* s : {&first, &second}) {
    s->options().set("-a", "ic3");
    s->options().set("-verb", "1");
  }
  ASSERT_EQ(first.init(m1.aig.get()), 0);
  ASSERT_EQ(second.init(m2.aig.get()), 0);
  EXPECT_EQ(first.prove(0), 0);
  const std::string printed = first_log.str();
  EXPECT_NE(printed.find("initialized model with"), std::string::npos) << printed;
  // The engine's frame line comes through the session too.
  EXPECT_NE(printed.find("   2 : 0 0\n"), std::string::npos) << printed;
  EXPECT_EQ(second.prove(0), 0);
  EXPECT_EQ(first_log.str(), printed);
}

} // namespace
