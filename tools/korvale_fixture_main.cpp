// Command-line front of the fixture builder.
//
//   korvale-fixture sample-tree DIR [--config]
//       writes the sample resource tree into DIR (see tools/fixture/sample_tree.h);
//       with --config also DIR/Config/UserConfig.cfg with the default settings;
//       the movies resource/gd_PC/sample.sfd and loop.sfd when ffmpeg is there; a copy of the
//       tree in KORVALE_SAMPLE_TREE_TEMPLATE when that names a directory (the
//       test runs write the tree once and copy it for each test)
//   korvale-fixture fuzz-corpus DIR
//       writes the fuzz targets' seed corpora and reproducers into DIR/TARGET/
//       and the target names into DIR/targets.txt (see tools/fixture/fuzz_corpus.h)
//   korvale-fixture movie FILE [1|2]
//       writes the first test movie (320 x 240, 90 pictures, 48 kHz stereo sound;
//       stream header layout 2, or 1) into FILE; needs ffmpeg for the video
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/fixture/fuzz_corpus.h"
#include "tools/fixture/movie_writer.h"
#include "tools/fixture/sample_tree.h"

namespace {
int Usage() {
    std::fprintf(stderr,
                 "usage: korvale-fixture sample-tree DIR [--config]\n"
                 "       korvale-fixture fuzz-corpus DIR\n"
                 "       korvale-fixture movie FILE [1|2]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "sample-tree") {
        if (argc < 3 || argc > 4) return Usage();
        SampleTreeOptions options;
        options.withMovie = true;
        if (argc == 4) {
            if (std::strcmp(argv[3], "--config") != 0) return Usage();
            options.withConfig = true;
        }
        std::string error;
        const std::string from = SampleTreeTemplateDir();
        if (!(from.empty() ? WriteSampleTree(argv[2], options, &error)
                           : CopySampleTree(from, argv[2], options, &error))) {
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
    if (command == "movie") {
        if (argc < 3 || argc > 4) return Usage();
        const int layout = argc == 4 ? std::atoi(argv[3]) : 2;
        if (layout != 1 && layout != 2) return Usage();
        const fixture::MuxedMovie movie = fixture::MakeMv320(layout);
        if (movie.file.empty()) {
            std::fprintf(stderr, "korvale-fixture: ffmpeg could not encode the video\n");
            return 1;
        }
        FILE* out = std::fopen(argv[2], "wb");
        const bool written =
            out != nullptr && std::fwrite(movie.file.data(), 1, movie.file.size(), out) == movie.file.size();
        if (out != nullptr && std::fclose(out) != 0) return 1;
        if (!written) {
            std::fprintf(stderr, "korvale-fixture: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    return Usage();
}
