// Digest files: any file reads as its first 66 bytes or not at all, and the
// digest read, written back with the file's own seeds, gives those bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "content/digest_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DigestValue value;
    const bool read = ReadDigestFile(WriteScratchFile("digest.dat", data, size), value);
    Require(read == (size >= 2), "a digest file read when shorter than its seeds, or refused when not");
    if (!read)
        return 0;
    const size_t used = std::min(size, kMaxDigestFileSize);
    Require(value.length == used - 2, "a digest length other than the bytes after the seeds");

    const std::u16string written = ScratchPath("written.dat");
    Require(WriteDigestFileWithSeeds(written, value, data[0], data[1]), "a digest read that cannot be written");
    std::ifstream in(ScratchFolder() / "written.dat", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Require(bytes.size() == used && std::memcmp(bytes.data(), data, used) == 0,
            "the digest written back differs from the file read");
    return 0;
}
