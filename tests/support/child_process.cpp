#include "tests/support/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string Program() {
    const char* p = std::getenv("KORVALE_TEST_PROGRAM");
    return p != nullptr ? p : "";
}

std::string Fixture() {
    const char* p = std::getenv("KORVALE_FIXTURE_PROGRAM");
    return p != nullptr ? p : "";
}

double TimeScale() {
    const char* s = std::getenv("KORVALE_TEST_TIME_SCALE");
    const double v = s != nullptr ? std::atof(s) : 1.0;
    return v >= 1.0 ? v : 1.0;
}

Child Start(const std::vector<std::string>& argv, const std::string& dir, const std::vector<Env>& env,
            const std::string& tag) {
    Child child;
    child.out = dir + "/" + tag + ".out";
    child.err = dir + "/" + tag + ".err";
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        // A test that ignores SIGPIPE for itself hands the program the usual one.
        signal(SIGPIPE, SIG_DFL);
        if (chdir(dir.c_str()) != 0) _exit(120);
        for (const Env& e : env) {
            if (e.set) setenv(e.name.c_str(), e.value.c_str(), 1);
            else unsetenv(e.name.c_str());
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
    if (pid > 0) setpgid(pid, pid);
    child.pid = pid;
    return child;
}

int Wait(Child& child, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * TimeScale());
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(child.pid, &status, WNOHANG);
        if (r == child.pid) break;
        if (std::chrono::steady_clock::now() > end) {
            kill(-child.pid, SIGKILL);
            waitpid(child.pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!WIFEXITED(status)) return -2;
    return WEXITSTATUS(status);
}

void UseSmallScreen(const std::string& game) {
    const std::string path = game + "/Config/UserConfig.cfg";
    if (!std::filesystem::is_regular_file(path)) {
        Child fixture = Start({Fixture(), "sample-tree", game, "--config"}, game, {}, "config");
        ASSERT_EQ(Wait(fixture, 60), 0);
    }
    std::string config = ReadAll(path);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"Width=\"853\"", "Width=\"213\""},
                                   std::pair<std::string, std::string>{"Height=\"480\"", "Height=\"120\""}}) {
        if (config.find(to) != std::string::npos) continue;  // already small
        const size_t at = config.find(from);
        ASSERT_NE(at, std::string::npos) << config;
        config.replace(at, from.size(), to);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << config;
}
