// nvx-store-credentials <installation folder> <user name>
//
// Stores the user name and the password read from standard input (one
// line) in the machine store that the installation's settings name, with
// the program's own credential code. The password never appears on the
// command line, where any user could read it.
#include <cstdio>
#include <iostream>
#include <string>

#include "base/paths.h"
#include "base/text.h"
#include "credentials/credential_store.h"
#include "platform/protect_memory.h"

int main(int argc, char** argv)
{
    if (argc != 3 || argv[1][0] == '\0' || argv[2][0] == '\0') {
        std::fprintf(stderr, "usage: nvx-store-credentials <installation folder> <user name>  (password on stdin)\n");
        return 2;
    }
    SetExePathForTesting(FromUtf8(std::string(argv[1]) + "/nuvella-connect"));
    std::string password;
    std::getline(std::cin, password);
    std::u16string widePassword = FromUtf8(password);
    WipeString(password);
    const bool saved = SaveCredentials(kCredentialsKeyPath, FromUtf8(argv[2]), widePassword);
    WipeString(widePassword);
    if (!saved) {
        std::fprintf(stderr, "nvx-store-credentials: cannot store the credentials\n");
        return 1;
    }
    return 0;
}
