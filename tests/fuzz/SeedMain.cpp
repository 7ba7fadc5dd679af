// fuzz_seeds DIR: writes the fuzz seed corpus into DIR.
#include "SeedCorpus.h"

#include <cstdio>

// Passes its one argument to writeSeedCorpus and reports by exit code: 2 for a wrong argument
// count, 1 for an empty result, otherwise 0.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    const std::vector<SeedFile> seeds = writeSeedCorpus(QString::fromLocal8Bit(argv[1]));
    if (seeds.empty()) {
        std::fprintf(stderr, "cannot write the seed corpus into %s\n", argv[1]);
        return 1;
    }
    std::printf("%zu seed files in %s\n", seeds.size(), argv[1]);
    return 0;
}
