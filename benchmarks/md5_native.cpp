// The MD5 core built for Linux: digests a file read in 256 KiB pieces and
// prints "<seconds> <digest>". Shows what the algorithm itself costs next to
// md5sum, without Wine. Built and run by md5_bench.sh.

#include <chrono>
#include <cstdio>
#include <vector>

#include "shell/common/Md5Context.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::FILE* file = std::fopen(argv[1], "rb");
    if (!file) return 1;
    std::vector<unsigned char> chunk(256 * 1024);
    auto start = std::chrono::steady_clock::now();
    Md5Context context;
    size_t read;
    while ((read = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) context.Update(chunk.data(), read);
    uint8_t digest[Md5Context::kDigestSize];
    context.Final(digest);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fclose(file);
    std::printf("%.3f %s\n", seconds, Md5ToHex(digest).c_str());
    return 0;
}
