/*
 * Joins whichever of vendor and product is present; a null or empty one leaves no stray space, so
 * "Vendor" alone gives "Vendor (wlp2s0)".
 */
#include "platform/wlan/networkmanager/interface_description.h"

std::string DescribeInterface(const char* vendor, const char* product, const std::string& interfaceName)
{
    std::string description = vendor ? vendor : "";
    if (product && *product) {
        if (!description.empty())
            description += ' ';
        description += product;
    }
    return description.empty() ? interfaceName : description + " (" + interfaceName + ")";
}
