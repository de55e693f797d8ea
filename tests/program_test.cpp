// Runs the built program and the fixture builder's command line as separate
// processes (paths in KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/game_dir.h"

namespace {

namespace fs = std::filesystem;

struct Env {
  std::string name;
  const char* value;  // null: removed
};

struct Child {
  pid_t pid = -1;
  std::string out, err;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Starts argv in dir with the given environment changes; stdout and stderr go to
// files in dir.
Child Start(const std::vector<std::string>& argv, const std::string& dir, const std::vector<Env>& env,
            const std::string& tag) {
  Child child;
  child.out = dir + "/" + tag + ".out";
  child.err = dir + "/" + tag + ".err";
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    for (const Env& e : env) {
      if (e.value != nullptr)
        setenv(e.name.c_str(), e.value, 1);
      else
        unsetenv(e.name.c_str());
    }
    const int out = open(child.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(child.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0) _exit(121);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(122);
  }
  child.pid = pid;
  return child;
}

// Waits for the child; -1 when it did not end in time (it is then killed).
int Wait(Child& child, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(child.pid, &status, WNOHANG);
    if (r == child.pid) break;
    if (std::chrono::steady_clock::now() > end) {
      kill(child.pid, SIGKILL);
      waitpid(child.pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!WIFEXITED(status)) return -2;
  return WEXITSTATUS(status);
}

std::string Program() {
  const char* p = std::getenv("KORVALE_TEST_PROGRAM");
  return p != nullptr ? p : "";
}

std::string Fixture() {
  const char* p = std::getenv("KORVALE_FIXTURE_PROGRAM");
  return p != nullptr ? p : "";
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Program().empty() || Fixture().empty()) GTEST_SKIP() << "program paths not given";
    game_ = MakeTempDir("program");
    runtime_ = MakeTempDir("xdg");
    chmod(runtime_.c_str(), 0700);
    Child fixture = Start({Fixture(), "sample-tree", game_}, game_, {}, "fixture");
    ASSERT_EQ(Wait(fixture, 60), 0);
  }
  std::vector<Env> HeadlessEnv(const char* frames) const {
    return {{"DISPLAY", nullptr},
            {"WAYLAND_DISPLAY", nullptr},
            {"KORVALE_HEADLESS", nullptr},
            {"KORVALE_FRAMES", frames},
            {"KORVALE_FRONTEND", nullptr},
            {"KORVALE_EXIT_REPORT", "1"},
            {"XDG_RUNTIME_DIR", runtime_.c_str()}};
  }
  std::string game_, runtime_;
};

TEST_F(ProgramTest, FixtureWritesTheSampleTreeAndRefusesBadUsage) {
  EXPECT_TRUE(fs::is_directory(game_ + "/resource/gd_PC/SAVEDATA"));
  EXPECT_TRUE(fs::is_regular_file(game_ + "/resource/gd_PC/ADVERTISED.REL"));
  EXPECT_TRUE(fs::is_regular_file(game_ + "/resource/gd_PC/stg03D.REL"));
  EXPECT_TRUE(fs::is_regular_file(game_ + "/resource/gd_PC/POMUMAIN.REL"));
  EXPECT_FALSE(fs::exists(game_ + "/Config"));
  const std::vector<std::vector<std::string>> bad = {
      {Fixture()}, {Fixture(), "sample-tree"}, {Fixture(), "unknown", game_},
      {Fixture(), "sample-tree", game_, "--nonsense"}};
  for (const auto& argv : bad) {
    Child c = Start(argv, game_, {}, "bad");
    EXPECT_EQ(Wait(c, 30), 2);
  }
}

TEST_F(ProgramTest, HeadlessStartWithoutConfigRuns600FramesAndLeavesNoGameBlock) {
  Child c = Start({Program()}, game_, HeadlessEnv(nullptr), "run");
  ASSERT_EQ(Wait(c, 120), 0) << ReadAll(c.err);
  EXPECT_EQ(ReadAll(c.out),
            "window=0 frames=600 blocks=0 shutdown=game movie sound-players controllers metrics "
            "client leaderboards renderer execution-state screen-saver\n");
}

TEST_F(ProgramTest, SampleConfigHoldsTheDefaultsTheProgramTakes) {
  Child fixture = Start({Fixture(), "sample-tree", game_, "--config"}, game_, {}, "config");
  ASSERT_EQ(Wait(fixture, 60), 0);
  ASSERT_TRUE(fs::is_regular_file(game_ + "/Config/UserConfig.cfg"));
  const std::string config = ReadAll(game_ + "/Config/UserConfig.cfg");
  for (const char* attribute : {"Width=\"853\"", "Height=\"480\"", "Language=\"1\"", "FullScreen=\"0\""})
    EXPECT_NE(config.find(attribute), std::string::npos) << attribute;
  Child c = Start({Program()}, game_, HeadlessEnv("10"), "configured");
  ASSERT_EQ(Wait(c, 120), 0) << ReadAll(c.err);
  EXPECT_EQ(ReadAll(c.out).rfind("window=0 frames=10 blocks=0 ", 0), 0u) << ReadAll(c.out);
}

TEST_F(ProgramTest, HeadlessRunReachesPlayAndBack) {
  std::vector<Env> env = HeadlessEnv("400");
  env.push_back({"KORVALE_FRONTEND", "stage:3:5"});
  Child c = Start({Program()}, game_, env, "play");
  ASSERT_EQ(Wait(c, 120), 0) << ReadAll(c.err);
  EXPECT_EQ(ReadAll(c.out).rfind("window=0 frames=400 blocks=0 ", 0), 0u) << ReadAll(c.out);
}

TEST_F(ProgramTest, SecondInstanceExitsAtOnceAndTheFirstKeepsRunning) {
  Child first = Start({Program()}, game_, HeadlessEnv("0"), "first");  // no frame limit
  // Wait until the first instance holds the guard.
  const std::string lock = runtime_ + "/MUTEX_PROCESS_KORVALE.lock";
  bool held = false;
  for (int i = 0; i < 1000 && !held; ++i) {
    const int fd = open(lock.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      held = flock(fd, LOCK_EX | LOCK_NB) != 0;
      if (!held) flock(fd, LOCK_UN);
      close(fd);
    }
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(held);

  const auto started = std::chrono::steady_clock::now();
  Child second = Start({Program()}, game_, HeadlessEnv("0"), "second");
  EXPECT_EQ(Wait(second, 30), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(ReadAll(second.out), "");
  EXPECT_EQ(ReadAll(second.err), "");

  int status = 0;
  EXPECT_EQ(waitpid(first.pid, &status, WNOHANG), 0);  // still running
  kill(first.pid, SIGKILL);
  waitpid(first.pid, &status, 0);
}

TEST_F(ProgramTest, OpensAWindowUnderADisplayAndEndsThroughTheFrontEndsQuit) {
  if (access("/usr/bin/xvfb-run", X_OK) != 0) GTEST_SKIP() << "no xvfb-run";
  std::vector<Env> env = {{"KORVALE_HEADLESS", nullptr},
                          {"KORVALE_FRAMES", nullptr},
                          {"KORVALE_FRONTEND", "quit:30"},
                          {"KORVALE_EXIT_REPORT", "1"},
                          {"KORVALE_MSGBOX_ANSWER", "ok"},
                          {"SDL_AUDIODRIVER", "dummy"},
                          // The display's client libraries keep memory to the end of
                          // the process; the program's own blocks are checked by the
                          // headless runs.
                          {"ASAN_OPTIONS", "detect_leaks=0"},
                          {"XDG_RUNTIME_DIR", runtime_.c_str()}};
  Child c = Start({"/usr/bin/xvfb-run", "-a", Program()}, game_, env, "xvfb");
  ASSERT_EQ(Wait(c, 120), 0) << ReadAll(c.err);
  const std::string out = ReadAll(c.out);
  EXPECT_EQ(out.rfind("window=1 frames=", 0), 0u) << out << ReadAll(c.err);
  EXPECT_NE(out.find(" blocks=0 "), std::string::npos) << out;
}

}  // namespace
