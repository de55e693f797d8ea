// The entry point of every test program. A folder's program holds the tests of
// all its files; each file is still run as a test of its own, in a process of
// its own:
//   KORVALE_TEST_FILE=tests-relative path   runs only the tests that file
//                                           defines (refused when it defines none)
//   KORVALE_TEST_FILES_CLAIMED=a,b,...      runs nothing: fails when the program
//                                           holds a test none of those files
//                                           defines (so no test goes unrun)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Whether the path a test was registered from names the tests-relative file.
bool DefinedIn(const char* registeredPath, const std::string& file) {
    const std::string path = registeredPath != nullptr ? registeredPath : "";
    return path.size() > file.size() && path.compare(path.size() - file.size(), file.size(), file) == 0 &&
           path[path.size() - file.size() - 1] == '/';
}

template <typename Visit>
void ForEachTest(Visit visit) {
    const ::testing::UnitTest& all = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < all.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *all.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) visit(*suite.GetTestInfo(t));
    }
}

std::vector<std::string> SplitOnCommas(const std::string& list) {
    std::vector<std::string> out;
    size_t from = 0;
    while (from <= list.size()) {
        const size_t comma = std::min(list.find(',', from), list.size());
        if (comma > from) out.push_back(list.substr(from, comma - from));
        from = comma + 1;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (const char* claimed = std::getenv("KORVALE_TEST_FILES_CLAIMED")) {
        const std::vector<std::string> files = SplitOnCommas(claimed);
        int unclaimed = 0;
        ForEachTest([&](const ::testing::TestInfo& test) {
            for (const std::string& file : files)
                if (DefinedIn(test.file(), file)) return;
            std::fprintf(stderr, "%s.%s (%s) belongs to no file of this program's tests\n", test.test_suite_name(),
                         test.name(), test.file());
            ++unclaimed;
        });
        return unclaimed == 0 ? 0 : 1;
    }
    if (const char* file = std::getenv("KORVALE_TEST_FILE")) {
        std::string filter;
        ForEachTest([&](const ::testing::TestInfo& test) {
            if (!DefinedIn(test.file(), file)) return;
            if (!filter.empty()) filter += ':';
            filter += std::string(test.test_suite_name()) + "." + test.name();
        });
        if (filter.empty()) {
            std::fprintf(stderr, "this program holds no test of %s\n", file);
            return 1;
        }
        GTEST_FLAG_SET(filter, filter);
    }
    return RUN_ALL_TESTS();
}
