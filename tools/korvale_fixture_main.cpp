// Command-line front of the fixture builder.
//
//   korvale-fixture sample-tree DIR [--config]
//       writes the sample resource tree into DIR (see tools/fixture/sample_tree.h);
//       with --config also DIR/Config/UserConfig.cfg with the default settings
//   korvale-fixture fuzz-corpus DIR
//       writes the fuzz targets' seed corpora and reproducers into DIR/TARGET/
//       and the target names into DIR/targets.txt (see tools/fixture/fuzz_corpus.h)
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/fixture/fuzz_corpus.h"
#include "tools/fixture/sample_tree.h"

namespace {
int Usage() {
  std::fprintf(stderr, "usage: korvale-fixture sample-tree DIR [--config]\n"
                       "       korvale-fixture fuzz-corpus DIR\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "sample-tree") {
    if (argc < 3 || argc > 4) return Usage();
    SampleTreeOptions options;
    if (argc == 4) {
      if (std::strcmp(argv[3], "--config") != 0) return Usage();
      options.withConfig = true;
    }
    std::string error;
    if (!WriteSampleTree(argv[2], options, &error)) {
      std::fprintf(stderr, "korvale-fixture: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (command == "fuzz-corpus") {
    if (argc != 3) return Usage();
    std::string error;
    if (!fixture::WriteFuzzCorpus(argv[2], &error)) {
      std::fprintf(stderr, "korvale-fixture: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  return Usage();
}
