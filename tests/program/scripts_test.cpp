// The set-up scripts a new user runs first: the bootstrap (which installs the
// Debian packages the build needs, and nothing when they are all there) and
// ./run.sh (which builds the game and its sample tree's writer, and runs it).
// Each runs from a scratch folder with stand-ins for the package tools, the
// build and the game on its PATH, which write down every call they get.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

void WriteScript(const fs::path& path, const std::string& body) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/usr/bin/env bash\n" << body;
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                    fs::perm_options::replace);
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// A machine's package tools, played by scripts: the machine is amd64 with i386
// added; every package is installed for amd64 (or, named with an architecture,
// for that one) unless the state file lists its lines ("name arch status").
// dpkg-query answers in the format it is given; sudo, apt-get and
// dpkg --add-architecture write their calls to the log.
struct FakeMachine {
    fs::path dir = MakeTempDir("bootstrap");
    fs::path bin = dir / "bin";
    fs::path state = dir / "state";
    fs::path log = dir / "log";

    FakeMachine() {
        WriteScript(bin / "dpkg-query", R"(fmt=; pkgs=()
for a in "$@"; do case "$a" in -W) ;; -f=*) fmt=${a#-f=} ;; *) pkgs+=("$a") ;; esac; done
rc=0
for p in "${pkgs[@]}"; do
  name=${p%%:*}; only=; [[ $p == *:* ]] && only=${p##*:}
  lines=$(grep "^$name " "$STATE" || true)
  [[ -n $lines ]] || lines="$name ${only:-amd64} install ok installed"
  hit=0
  while read -r n a st; do
    [[ -z $only || $a == "$only" ]] || continue
    out=${fmt//'${Package}'/$n}; out=${out//'${Architecture}'/$a}; out=${out//'${Status}'/$st}
    printf '%b' "$out"; hit=1
  done <<<"$lines"
  ((hit)) || { echo "dpkg-query: no packages found matching $p" >&2; rc=1; }
done
exit $rc
)");
        WriteScript(bin / "dpkg", R"(case "$1" in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) echo i386 ;;
  *) echo "dpkg $*" >>"$LOG" ;;
esac
)");
        WriteScript(bin / "apt-get", "echo \"apt-get $*\" >>\"$LOG\"\n");
        WriteScript(bin / "sudo", "echo \"sudo $*\" >>\"$LOG\"\nexec \"$@\"\n");
        WriteScript(bin / "id", "echo 1000\n");
        std::ofstream(log).close();
    }

    // Runs the bootstrap with the state's lines; returns its exit status.
    int Bootstrap(const std::string& stateLines, const std::string& argument) {
        std::ofstream(state) << stateLines;
        const std::string command = "PATH=" + Quote(bin.string()) + ":\"$PATH\" STATE=" + Quote(state.string()) +
                                    " LOG=" + Quote(log.string()) + " bash " +
                                    Quote(std::string(KORVALE_SOURCE_DIR) + "/scripts/bootstrap.sh") + " " + argument +
                                    " >/dev/null 2>&1";
        return std::system(command.c_str());
    }
};

struct BootstrapCase {
    const char* what;
    const char* state;     // lines that differ from "installed for amd64"
    const char* argument;  // "" or "i386"
    const char* log;       // the calls expected, in order
};

TEST(BootstrapScript, CallsThePackageManagerOnlyForWhatIsMissing) {
    const BootstrapCase cases[] = {
        {"everything installed, pkg-config for two architectures",
         "pkg-config amd64 install ok installed\n"
         "pkg-config i386 install ok installed\n",
         "i386", ""},
        {"everything installed, without the 32-bit flavour",
         "pkg-config amd64 install ok installed\n"
         "pkg-config i386 install ok installed\n",
         "", ""},
        {"a package removed with its settings kept", "libgtest-dev amd64 deinstall ok config-files\n", "",
         "sudo apt-get update -qq\napt-get update -qq\n"
         "sudo apt-get install -y -qq --no-install-recommends libgtest-dev\n"
         "apt-get install -y -qq --no-install-recommends libgtest-dev\n"},
        {"pkg-config only for the other architecture", "pkg-config i386 install ok installed\n", "",
         "sudo apt-get update -qq\napt-get update -qq\n"
         "sudo apt-get install -y -qq --no-install-recommends pkg-config\n"
         "apt-get install -y -qq --no-install-recommends pkg-config\n"},
        {"a 32-bit library missing, its native one installed",
         "libgl-dev amd64 install ok installed\nlibgl-dev i386 not-installed\n", "i386",
         "sudo apt-get update -qq\napt-get update -qq\n"
         "sudo apt-get install -y -qq --no-install-recommends libgl-dev:i386\n"
         "apt-get install -y -qq --no-install-recommends libgl-dev:i386\n"},
    };
    for (const BootstrapCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeMachine machine;
        EXPECT_EQ(machine.Bootstrap(c.state, c.argument), 0);
        EXPECT_EQ(ReadFile(machine.log), c.log);
    }
}

// ./run.sh from a clean clone builds the game and the sample tree's writer only
// (the tests and benchmarks are ./test.sh's), writes the sample tree where none
// is, and starts the game in the game folder.
TEST(RunScript, BuildsOnlyTheGameAndTheSampleTreeWriterThenRunsTheGame) {
    const fs::path root = MakeTempDir("runscript");
    const fs::path game = root / "game";
    const fs::path log = root / "log";
    fs::create_directories(game);
    fs::copy_file(fs::path(KORVALE_SOURCE_DIR) / "run.sh", root / "run.sh");
    WriteScript(root / "scripts" / "bootstrap.sh", "echo \"bootstrap $*\" >>\"$LOG\"\n");
    WriteScript(root / "scripts" / "build.sh", "echo \"build $*\" >>\"$LOG\"\n");
    WriteScript(root / "build" / "release" / "korvale-fixture",
                "echo \"fixture $*\" >>\"$LOG\"\nmkdir -p \"$2/resource/gd_PC\"\n");
    WriteScript(root / "build" / "release" / "korvale", "echo \"game in $PWD\" >>\"$LOG\"\n");
    const std::string command = "LOG=" + Quote(log.string()) + " bash " + Quote((root / "run.sh").string()) + " " +
                                Quote(game.string()) + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string gameDir = fs::canonical(game).string();
    EXPECT_EQ(ReadFile(log), "bootstrap \nbuild release korvale korvale-fixture\nfixture sample-tree " + gameDir +
                                 "\ngame in " + gameDir + "\n");

    // A second run finds the tree and writes nothing.
    fs::remove(log);
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadFile(log), "bootstrap \nbuild release korvale korvale-fixture\ngame in " + gameDir + "\n");
}

}  // namespace
