// nvx-install-builder <installation folder>
//
// Writes default.dat, the digest of the installation as shipped, over the
// files as they lie in the folder: data/config.xml, data/hotspots.csv,
// data/dashboard.zip and the program file nuvella-connect. Run it last,
// after everything else is in place; any later change to those files makes
// the program refuse to start.
#include <cstdio>
#include <string>

#include "base/paths.h"
#include "base/text.h"
#include "content/digest_checks.h"
#include "content/digest_file.h"

int main(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: nvx-install-builder <installation folder>\n");
        return 2;
    }
    std::u16string folder = FromUtf8(argv[1]);
    while (folder.size() > 1 && folder.back() == u'/')
        folder.pop_back();
    const std::u16string programFile = folder + u"/" + kProgramFileName;

    bool complete = true;
    for (const auto& file : InstallDigestFiles(folder, programFile)) {
        if (!FileExists(file)) {
            std::fprintf(stderr, "nvx-install-builder: missing %s\n", ToUtf8(file).c_str());
            complete = false;
        }
    }
    if (!complete)
        return 1;

    const std::u16string digestFile = folder + u"/default.dat";
    DigestValue written;
    DigestValue read;
    if (!WriteInstallDigest(folder) || !ComputeInstallDigest(folder, programFile, written) ||
        !ReadDigestFile(digestFile, read) || !(read == written)) {
        std::fprintf(stderr, "nvx-install-builder: cannot write %s\n", ToUtf8(digestFile).c_str());
        return 1;
    }
    std::printf("wrote %s\n", ToUtf8(digestFile).c_str());
    return 0;
}
