#pragma once
// A test installation for provisioning the secure network: a third provider
// (the given id, realm "OakCell.Example", whose users give their encoded
// name), the shipped settings and keys with the machine store in a folder of
// its own inside and any extra settings lines, and the shipped profile
// template.
// The WLAN provider is the test's to add.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/content_manager.h"
#include "platform/wlan/interface_guid.h"
#include "support/installation.h"

inline constexpr char16_t kOakcellUser[] = u"alice@OakCell.Example";

class ProvisioningInstallation {
public:
    explicit ProvisioningInstallation(const std::string& oakcellId = "oakcell", const std::string& extraSettings = "");

    std::filesystem::path Template() const;
    // The GUIDs the service reports, in its order.
    std::vector<InterfaceGuid> Guids() const;

    TestInstallation installation;
    CContentManager content;
};

// The shipped profile template, and the same as the service receives it:
// its lines joined.
std::string ShippedProfileTemplate();
std::string JoinedLines(std::string text);

// The user name and password in the machine store, as the store gives them
// back; none when none are stored.
using StoredCredentials = std::pair<std::u16string, std::u16string>;
std::optional<StoredCredentials> SavedCredentials();
