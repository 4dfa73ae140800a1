/*
 * Hashes a fixed 16-byte namespace followed by the interface name with SHA-1 and shapes the digest
 * into a GUID, so changing the namespace would change every interface's GUID.
 */
#include "platform/wlan/interface_guid.h"

#include <openssl/evp.h>

#include <algorithm>
#include <string>

namespace {

// The namespace of Nuvella Connect interface names.
constexpr InterfaceGuid kNamespace = {0x01, 0x1e, 0x7e, 0x53, 0x84, 0x09, 0x48, 0x55,
                                      0xb7, 0xa1, 0x94, 0xcf, 0xcf, 0xf1, 0x7f, 0x91};

}  // namespace

InterfaceGuid InterfaceGuidFromName(std::string_view interfaceName)
{
    std::string input(kNamespace.begin(), kNamespace.end());
    input.append(interfaceName);
    unsigned char digest[EVP_MAX_MD_SIZE] = {};
    unsigned int size = 0;
    EVP_Digest(input.data(), input.size(), digest, &size, EVP_sha1(), nullptr);
    InterfaceGuid guid{};
    // SHA-1 gives 20 bytes; the last four are dropped.
    std::copy_n(digest, guid.size(), guid.begin());
    // The high four bits become version 5 (0xA7 turns into 0x57); below, the top two bits of byte
    // 8 become the variant, binary 10 (0xFF turns into 0xBF).
    guid[6] = static_cast<std::uint8_t>((guid[6] & 0x0F) | 0x50);
    guid[8] = static_cast<std::uint8_t>((guid[8] & 0x3F) | 0x80);
    return guid;
}
