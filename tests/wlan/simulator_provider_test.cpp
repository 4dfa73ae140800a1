// The simulator provider called straight through its C interface, as the
// binding's provisioning calls it: interfaces, profiles and their EAP user
// data, errors, and the state file it keeps.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/text.h"
#include "platform/wlan/nvxwlan.h"
#include "support/simulated_wlan.h"
#include "support/temp_folder.h"
#include "support/wlan_provider_entries.h"

namespace fs = std::filesystem;

namespace {

using Guid = std::array<std::uint8_t, 16>;

// The profile name sits inside the document: Set passes no name of its own, so the tests find this
// profile again as "Davidudi". A change here must be carried into those lookups.
constexpr char kProfileXml[] =
    "<?xml version=\"1.0\"?><WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\">"
    "<name>Davidudi</name><SSIDConfig><SSID><name>Davidudi</name></SSID></SSIDConfig></WLANProfile>";
// The escaped characters check that the text is stored as given: the test reads it back from the
// state file and expects the same entities, not their decoded form.
constexpr char kEapXml[] =
    "<?xml version=\"1.0\"?><EapHostUserCredentials><Credentials>p&lt;&amp;ss</Credentials></EapHostUserCredentials>";

std::u16string Wide(std::string_view text)
{
    return FromUtf8(text);
}

// The pointer borrows the string's buffer. Units(Wide(x)) is sound only as an argument inside a
// call, because the temporary string lives until the full expression ends; storing the pointer
// would leave it dangling.
const uint16_t* Units(const std::u16string& text)
{
    return reinterpret_cast<const uint16_t*>(text.c_str());
}

// Gives a connected interface described as "Adapter " plus its name, with the remaining members
// empty. Tests that need an association or profiles fill those in before they write the state
// file.
SimulatedInterface Interface(std::string name, std::uint32_t state = wlan_interface_state_connected)
{
    return {name, "Adapter " + name, state, std::nullopt, {}, {}};
}

// The provider copied into a fresh folder and loaded from there.
class SimulatorProviderTest : public ::testing::Test, protected WlanProviderEntries {
protected:
    void SetUp() override
    {
        InstallSimulatedWlan(NVX_WLAN_SIMULATOR, folder.Path(), {Interface("wlan0"), Interface("wlan1")});
        module = ::dlopen((folder.Path() / NVXWLAN_LIBRARY_NAME).c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << ::dlerror();
        ResolveEntries(module);
    }
    void TearDown() override
    {
        if (module)
            ::dlclose(module);
    }

    void* Open()
    {
        uint32_t version = 0;
        void* handle = nullptr;
        EXPECT_EQ(openHandle(1, nullptr, &version, &handle), NVXWLAN_ERROR_SUCCESS);
        EXPECT_EQ(version, 1u);
        return handle;
    }
    std::vector<WLAN_INTERFACE_INFO> Interfaces(void* handle)
    {
        WLAN_INTERFACE_INFO_LIST* list = nullptr;
        EXPECT_EQ(enumInterfaces(handle, nullptr, &list), NVXWLAN_ERROR_SUCCESS);
        if (!list)
            return {};
        EXPECT_EQ(list->dwIndex, 0u);
        std::vector<WLAN_INTERFACE_INFO> records(list->InterfaceInfo, list->InterfaceInfo + list->dwNumberOfItems);
        freeMemory(list);
        return records;
    }
    Guid GuidOf(void* handle, size_t index)
    {
        const auto records = Interfaces(handle);
        Guid guid{};
        if (index < records.size())
            std::copy(std::begin(records[index].InterfaceGuid), std::end(records[index].InterfaceGuid), guid.begin());
        return guid;
    }
    uint32_t Set(void* handle, const Guid& guid, std::string_view xml, bool overwrite, uint32_t* reason = nullptr)
    {
        uint32_t reasonCode = 12345;
        const uint32_t result =
            setProfile(handle, guid.data(), 0, Units(Wide(xml)), nullptr, overwrite ? 1 : 0, nullptr, &reasonCode);
        if (reason)
            *reason = reasonCode;
        return result;
    }
    uint32_t Get(void* handle, const Guid& guid, std::string_view name, std::u16string* xml = nullptr)
    {
        uint16_t* text = nullptr;
        uint32_t flags = 99;
        uint32_t access = 0;
        const uint32_t result = getProfile(handle, guid.data(), Units(Wide(name)), nullptr, &text, &flags, &access);
        if (result == NVXWLAN_ERROR_SUCCESS) {
            EXPECT_EQ(flags, 0u);
            EXPECT_EQ(access, NVXWLAN_WRITE_ACCESS);
            if (xml) {
                xml->clear();
                for (const uint16_t* unit = text; *unit; ++unit)
                    *xml += static_cast<char16_t>(*unit);
            }
            freeMemory(text);
        }
        return result;
    }
    uint32_t Delete(void* handle, const Guid& guid, std::string_view name)
    {
        return deleteProfile(handle, guid.data(), Units(Wide(name)), nullptr);
    }
    uint32_t SetEap(void* handle, const Guid& guid, std::string_view name, std::string_view eap)
    {
        return setEapUserData(handle, guid.data(), Units(Wide(name)), 0, Units(Wide(eap)), nullptr);
    }
    std::string StateText() const { return ReadWholeFile(SimulatedWlanStateFile(folder.Path())); }

    TempFolder folder;
    void* module = nullptr;
};

}  // namespace

TEST_F(SimulatorProviderTest, InterfacesInFileOrderWithGuidsFromTheirNames)
{
    SimulatedInterface second = Interface("wlan1", wlan_interface_state_disconnected);
    second.description = "Zweiter Adapter \xC3\xBC \xF0\x9F\x93\xB6";
    WriteSimulatedWlanState(folder.Path(), {second, Interface("wlan0")});
    void* handle = Open();
    const auto records = Interfaces(handle);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(records[0].strInterfaceDescription)),
              u"Zweiter Adapter \u00FC \U0001F4F6");
    EXPECT_EQ(records[0].isState, static_cast<uint32_t>(wlan_interface_state_disconnected));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(records[1].strInterfaceDescription)), u"Adapter wlan0");
    EXPECT_EQ(records[1].isState, static_cast<uint32_t>(wlan_interface_state_connected));

    const Guid wlan1 = GuidOf(handle, 0);
    const Guid wlan0 = GuidOf(handle, 1);
    EXPECT_NE(wlan0, wlan1);
    // Name-based UUIDs (version 5, RFC 4122 variant).
    for (const Guid& guid : {wlan0, wlan1}) {
        EXPECT_EQ(guid[6] >> 4, 5);
        EXPECT_EQ(guid[8] >> 6, 2);
    }
    // The GUID follows the name, wherever the interface is listed.
    WriteSimulatedWlanState(folder.Path(), {Interface("wlan0"), Interface("eth-usb"), Interface("wlan1")});
    EXPECT_EQ(GuidOf(handle, 0), wlan0);
    EXPECT_EQ(GuidOf(handle, 2), wlan1);
    EXPECT_EQ(closeHandle(handle, nullptr), NVXWLAN_ERROR_SUCCESS);
}

TEST_F(SimulatorProviderTest, DescriptionsAreCutToTheRecord)
{
    // At most 255 units are reported. 254 units plus a surrogate pair make 256, so the whole pair
    // is dropped and 254 remain; 253 plus a pair make exactly 255 and fit.
    const std::pair<std::string, std::u16string> cases[] = {
        {std::string(255, 'a'), std::u16string(255, u'a')},
        {std::string(300, 'b'), std::u16string(255, u'b')},
        // A pair of surrogates at units 254 and 255 does not fit and is not cut in half.
        {std::string(254, 'c') + "\xF0\x9F\x93\xB6", std::u16string(254, u'c')},
        {std::string(253, 'd') + "\xF0\x9F\x93\xB6", std::u16string(253, u'd') + u"\U0001F4F6"},
    };
    void* handle = Open();
    for (const auto& [description, reported] : cases) {
        SimulatedInterface wlan0 = Interface("wlan0");
        wlan0.description = description;
        WriteSimulatedWlanState(folder.Path(), {wlan0});
        const auto records = Interfaces(handle);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(records[0].strInterfaceDescription)), reported);
    }
    closeHandle(handle, nullptr);
}

TEST_F(SimulatorProviderTest, ProfileSetGetEapDataAndDelete)
{
    void* handle = Open();
    const Guid wlan0 = GuidOf(handle, 0);
    const Guid wlan1 = GuidOf(handle, 1);
    // Taken before anything is set, so the later success can only come from the Set call.
    EXPECT_EQ(Get(handle, wlan1, "Davidudi"), NVXWLAN_ERROR_NOT_FOUND);

    uint32_t reason = 1;
    ASSERT_EQ(Set(handle, wlan1, kProfileXml, true, &reason), NVXWLAN_ERROR_SUCCESS);
    EXPECT_EQ(reason, NVXWLAN_REASON_CODE_SUCCESS);
    std::u16string xml;
    ASSERT_EQ(Get(handle, wlan1, "Davidudi", &xml), NVXWLAN_ERROR_SUCCESS);
    EXPECT_EQ(xml, Wide(kProfileXml));
    // Only on the interface it was set on.
    EXPECT_EQ(Get(handle, wlan0, "Davidudi"), NVXWLAN_ERROR_NOT_FOUND);
    // Names match exactly.
    EXPECT_EQ(Get(handle, wlan1, "davidudi"), NVXWLAN_ERROR_NOT_FOUND);

    ASSERT_EQ(SetEap(handle, wlan1, "Davidudi", kEapXml), NVXWLAN_ERROR_SUCCESS);
    // Reads the file itself rather than asking the provider, so this checks what was stored.
    // Entries 0 and 1 are wlan0 and wlan1, as SetUp wrote them.
    auto state = ReadSimulatedWlanState(folder.Path());
    ASSERT_EQ(state.size(), 2u);
    EXPECT_TRUE(state[0].profiles.empty());
    ASSERT_EQ(state[1].profiles.size(), 1u);
    EXPECT_EQ(state[1].profiles[0].name, "Davidudi");
    EXPECT_EQ(state[1].profiles[0].xml, kProfileXml);
    EXPECT_EQ(state[1].profiles[0].eapUserData, kEapXml);

    // Another handle sees the same service.
    void* other = Open();
    EXPECT_EQ(Get(other, wlan1, "Davidudi"), NVXWLAN_ERROR_SUCCESS);
    // Closing one handle must not disturb the other: the first one is still used for the deletion
    // below.
    EXPECT_EQ(closeHandle(other, nullptr), NVXWLAN_ERROR_SUCCESS);

    ASSERT_EQ(Delete(handle, wlan1, "Davidudi"), NVXWLAN_ERROR_SUCCESS);
    EXPECT_EQ(Get(handle, wlan1, "Davidudi"), NVXWLAN_ERROR_NOT_FOUND);
    // Deleting a missing profile is reported as an error, not accepted as already done.
    EXPECT_EQ(Delete(handle, wlan1, "Davidudi"), NVXWLAN_ERROR_NOT_FOUND);
    state = ReadSimulatedWlanState(folder.Path());
    EXPECT_TRUE(state[1].profiles.empty());
    EXPECT_EQ(closeHandle(handle, nullptr), NVXWLAN_ERROR_SUCCESS);
}

TEST_F(SimulatorProviderTest, AnUndeletableProfileStays)
{
    SimulatedInterface wlan0 = Interface("wlan0");
    // The last member marks the profile as one that refuses deletion. The provider must answer
    // with access denied and leave the profile readable.
    wlan0.profiles = {{"Davidudi", kProfileXml, kEapXml, true}};
    WriteSimulatedWlanState(folder.Path(), {wlan0});
    const std::string before = StateText();
    void* handle = Open();
    EXPECT_EQ(Delete(handle, GuidOf(handle, 0), "Davidudi"), NVXWLAN_ERROR_ACCESS_DENIED);
    EXPECT_EQ(Get(handle, GuidOf(handle, 0), "Davidudi"), NVXWLAN_ERROR_SUCCESS);
    EXPECT_EQ(StateText(), before);
    EXPECT_EQ(closeHandle(handle, nullptr), NVXWLAN_ERROR_SUCCESS);
}

TEST_F(SimulatorProviderTest, ReplacingAProfileDropsItsEapData)
{
    const std::string replacement =
        std::string(kProfileXml)
            .insert(std::string(kProfileXml).find("</WLANProfile>"), "<MSM>\r\n\tcaf\xC3\xA9 %41</MSM>");
    void* handle = Open();
    const Guid wlan0 = GuidOf(handle, 0);
    ASSERT_EQ(Set(handle, wlan0, kProfileXml, false), NVXWLAN_ERROR_SUCCESS);
    ASSERT_EQ(SetEap(handle, wlan0, "Davidudi", kEapXml), NVXWLAN_ERROR_SUCCESS);
    const std::string before = StateText();
    EXPECT_EQ(Set(handle, wlan0, replacement, false), NVXWLAN_ERROR_ALREADY_EXISTS);
    EXPECT_EQ(StateText(), before);
    ASSERT_EQ(Set(handle, wlan0, replacement, true), NVXWLAN_ERROR_SUCCESS);
    std::u16string xml;
    ASSERT_EQ(Get(handle, wlan0, "Davidudi", &xml), NVXWLAN_ERROR_SUCCESS);
    EXPECT_EQ(xml, Wide(replacement));
    const auto state = ReadSimulatedWlanState(folder.Path());
    ASSERT_EQ(state[0].profiles.size(), 1u);
    EXPECT_EQ(state[0].profiles[0].xml, replacement);
    EXPECT_EQ(state[0].profiles[0].eapUserData, "");
    closeHandle(handle, nullptr);
}

TEST_F(SimulatorProviderTest, DocumentsThatAreNoProfileAreRefused)
{
    const std::string xmlns = "xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\"";
    // Among the cases are text that is not well-formed, a wrong root element, a name that is
    // empty, absent or not the first child, and a name supplied through a DOCTYPE entity.
    const std::string cases[] = {
        "",
        "not XML",
        "<WLANProfile><name>Davidudi</name>",
        // A tag split across two lines, joined without a space.
        "<WLANProfile" + xmlns + "><name>Davidudi</name></WLANProfile>",
        "<OtherProfile><name>Davidudi</name></OtherProfile>",
        "<WLANProfile><name></name></WLANProfile>",
        "<WLANProfile><SSIDConfig/><name>Davidudi</name></WLANProfile>",
        "<WLANProfile/>",
        "<!DOCTYPE WLANProfile [<!ENTITY n \"Davidudi\">]><WLANProfile><name>&n;</name></WLANProfile>",
    };
    void* handle = Open();
    const Guid wlan0 = GuidOf(handle, 0);
    const std::string before = StateText();
    for (const auto& xml : cases) {
        // Adds the current document to any failure message, since the assertions in the loop look
        // alike.
        SCOPED_TRACE(xml);
        uint32_t reason = 0;
        EXPECT_EQ(Set(handle, wlan0, xml, true, &reason), NVXWLAN_ERROR_BAD_PROFILE);
        EXPECT_NE(reason, NVXWLAN_REASON_CODE_SUCCESS);
    }
    EXPECT_EQ(StateText(), before);
    // The profile must exist first; otherwise the EAP calls below would fail with "not found"
    // before saying anything about their documents.
    ASSERT_EQ(Set(handle, wlan0, kProfileXml, true), NVXWLAN_ERROR_SUCCESS);
    for (const std::string eap : {"<a>p<ss</a>", "<a>", "no XML", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>"})
        EXPECT_EQ(SetEap(handle, wlan0, "Davidudi", eap), NVXWLAN_ERROR_BAD_PROFILE) << eap;
    // Empty EAP text counts as a bad argument, unlike malformed text, which is reported as a bad
    // profile.
    EXPECT_EQ(SetEap(handle, wlan0, "Davidudi", ""), NVXWLAN_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ReadSimulatedWlanState(folder.Path())[0].profiles.at(0).eapUserData, "");
    closeHandle(handle, nullptr);
}

TEST_F(SimulatorProviderTest, UnknownInterfacesAndProfilesAreNotFound)
{
    void* handle = Open();
    const Guid wlan0 = GuidOf(handle, 0);
    Guid unknown = wlan0;
    unknown[15] ^= 1;
    uint32_t size = 0;
    void* data = nullptr;
    EXPECT_EQ(
        queryInterface(handle, unknown.data(), wlan_intf_opcode_current_connection, nullptr, &size, &data, nullptr),
        NVXWLAN_ERROR_NOT_FOUND);
    EXPECT_EQ(Set(handle, unknown, kProfileXml, true), NVXWLAN_ERROR_NOT_FOUND);
    EXPECT_EQ(Get(handle, unknown, "Davidudi"), NVXWLAN_ERROR_NOT_FOUND);
    EXPECT_EQ(Delete(handle, unknown, "Davidudi"), NVXWLAN_ERROR_NOT_FOUND);
    EXPECT_EQ(SetEap(handle, unknown, "Davidudi", kEapXml), NVXWLAN_ERROR_NOT_FOUND);
    EXPECT_EQ(SetEap(handle, wlan0, "Davidudi", kEapXml), NVXWLAN_ERROR_NOT_FOUND);
    EXPECT_EQ(data, nullptr);
    closeHandle(handle, nullptr);
}

TEST_F(SimulatorProviderTest, CurrentConnectionOfAnInterface)
{
    SimulatedInterface wlan0 = Interface("wlan0", wlan_interface_state_disconnected);
    SimulatedInterface wlan1 = Interface("wlan1");
    // Longer than the 32 bytes of SSID data checked below, to exercise the case where length and
    // stored bytes disagree.
    wlan1.ssid = std::string(40, 'z');
    wlan1.bssid = {1, 2, 3, 4, 5, 6};
    WriteSimulatedWlanState(folder.Path(), {wlan0, wlan1});
    void* handle = Open();
    uint32_t size = 0;
    void* data = nullptr;
    uint32_t valueType = 99;
    // No association at all.
    EXPECT_EQ(queryInterface(handle, GuidOf(handle, 0).data(), wlan_intf_opcode_current_connection, nullptr, &size,
                             &data, &valueType),
              NVXWLAN_ERROR_INVALID_STATE);
    // Asked on the connected interface, so the refusal is due to the opcode and not to a missing
    // association.
    EXPECT_EQ(queryInterface(handle, GuidOf(handle, 1).data(), 6, nullptr, &size, &data, &valueType),
              NVXWLAN_ERROR_NOT_SUPPORTED);
    ASSERT_EQ(queryInterface(handle, GuidOf(handle, 1).data(), wlan_intf_opcode_current_connection, nullptr, &size,
                             &data, &valueType),
              NVXWLAN_ERROR_SUCCESS);
    // Checked fatally before the cast, since the fields below may only be read if the buffer
    // really has this size.
    ASSERT_EQ(size, sizeof(WLAN_CONNECTION_ATTRIBUTES));
    const auto* attributes = static_cast<const WLAN_CONNECTION_ATTRIBUTES*>(data);
    EXPECT_EQ(attributes->isState, static_cast<uint32_t>(wlan_interface_state_connected));
    // The length as the driver gave it; the bytes as far as they fit.
    EXPECT_EQ(attributes->wlanAssociationAttributes.dot11Ssid.uSSIDLength, 40u);
    // The 32 is given explicitly. Using uSSIDLength, which is 40 here, would read past the array,
    // so users of this structure must limit the length themselves.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(attributes->wlanAssociationAttributes.dot11Ssid.ucSSID), 32),
              std::string(32, 'z'));
    EXPECT_EQ(attributes->wlanAssociationAttributes.dot11Bssid[5], 6);
    EXPECT_EQ(valueType, static_cast<uint32_t>(wlan_opcode_value_type_query_only));
    freeMemory(data);
    closeHandle(handle, nullptr);
}

TEST_F(SimulatorProviderTest, BadArgumentsAndHandles)
{
    uint32_t version = 0;
    void* handle = nullptr;
    // Only its address matters: any non-null pointer in a reserved argument must be refused.
    int reserved = 0;
    // Versions 0 and 3 lie just outside the accepted range; 1 and 2 are both accepted, and version
    // 2 is reported back as 2 below.
    EXPECT_EQ(openHandle(0, nullptr, &version, &handle), NVXWLAN_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(openHandle(3, nullptr, &version, &handle), NVXWLAN_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(openHandle(1, &reserved, &version, &handle), NVXWLAN_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(openHandle(1, nullptr, nullptr, &handle), NVXWLAN_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(openHandle(1, nullptr, &version, nullptr), NVXWLAN_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(handle, nullptr);
    ASSERT_EQ(openHandle(2, nullptr, &version, &handle), NVXWLAN_ERROR_SUCCESS);
    EXPECT_EQ(version, 2u);

    WLAN_INTERFACE_INFO_LIST* list = nullptr;
    EXPECT_EQ(enumInterfaces(handle, &reserved, &list), NVXWLAN_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(enumInterfaces(handle, nullptr, nullptr), NVXWLAN_ERROR_INVALID_PARAMETER);
    const Guid wlan0 = GuidOf(handle, 0);
    uint32_t size = 0;
    void* data = nullptr;
    EXPECT_EQ(queryInterface(handle, nullptr, wlan_intf_opcode_current_connection, nullptr, &size, &data, nullptr),
              NVXWLAN_ERROR_INVALID_PARAMETER);
    // Everything but the reason code pointer is valid, so that output is mandatory even for a
    // caller that has no use for it.
    EXPECT_EQ(setProfile(handle, wlan0.data(), 0, Units(Wide(kProfileXml)), nullptr, 1, nullptr, nullptr),
              NVXWLAN_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(getProfile(handle, wlan0.data(), nullptr, nullptr, nullptr, nullptr, nullptr),
              NVXWLAN_ERROR_INVALID_PARAMETER);

    // A refused close leaves the handle open, which is why the next call can still succeed.
    EXPECT_EQ(closeHandle(handle, &reserved), NVXWLAN_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(closeHandle(handle, nullptr), NVXWLAN_ERROR_SUCCESS);
    // A closed handle serves nothing more.
    EXPECT_EQ(closeHandle(handle, nullptr), NVXWLAN_ERROR_INVALID_HANDLE);
    EXPECT_EQ(enumInterfaces(handle, nullptr, &list), NVXWLAN_ERROR_INVALID_HANDLE);
    EXPECT_EQ(Set(handle, wlan0, kProfileXml, true), NVXWLAN_ERROR_INVALID_HANDLE);
    EXPECT_EQ(list, nullptr);
    // Freeing null must be harmless, as with free().
    freeMemory(nullptr);
}

TEST_F(SimulatorProviderTest, AStateFileDamagedWhileOpenStopsTheService)
{
    void* handle = Open();
    const Guid wlan0 = GuidOf(handle, 0);
    // The handle and GUID are obtained while the file is still good. The replacement has an
    // interface section with nothing but a name, which the provider does not accept as a state.
    WriteWholeFile(SimulatedWlanStateFile(folder.Path()), "[interface]\nname=wlan0\n");
    WLAN_INTERFACE_INFO_LIST* list = nullptr;
    EXPECT_EQ(enumInterfaces(handle, nullptr, &list), NVXWLAN_ERROR_SERVICE_NOT_ACTIVE);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(Set(handle, wlan0, kProfileXml, true), NVXWLAN_ERROR_SERVICE_NOT_ACTIVE);
    EXPECT_EQ(Get(handle, wlan0, "Davidudi"), NVXWLAN_ERROR_SERVICE_NOT_ACTIVE);
    // The refused Set must not repair or overwrite the damaged file.
    EXPECT_EQ(StateText(), "[interface]\nname=wlan0\n");
    uint32_t version = 0;
    void* second = nullptr;
    EXPECT_EQ(openHandle(1, nullptr, &version, &second), NVXWLAN_ERROR_SERVICE_NOT_ACTIVE);
    // Closing works despite the damaged file, so a client can still release its handle.
    EXPECT_EQ(closeHandle(handle, nullptr), NVXWLAN_ERROR_SUCCESS);
}

TEST_F(SimulatorProviderTest, ChangesReplaceTheStateFileWhole)
{
    const fs::path state = SimulatedWlanStateFile(folder.Path());
    struct stat before {};
    // Remembers the inode. The old file still exists while its replacement is being created, so a
    // replaced file must show a different number, whereas writing in place would keep it.
    ASSERT_EQ(::stat(state.c_str(), &before), 0);
    void* handle = Open();
    ASSERT_EQ(Set(handle, GuidOf(handle, 0), kProfileXml, true), NVXWLAN_ERROR_SUCCESS);
    struct stat after {};
    ASSERT_EQ(::stat(state.c_str(), &after), 0);
    // A new file renamed into place, for the owner only (it holds EAP data),
    // and no side file left behind.
    EXPECT_NE(after.st_ino, before.st_ino);
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits, so the
    // mode must be exactly 0600.
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{NVXWLAN_LIBRARY_NAME, kSimulatorStateFile}));

    if (::geteuid() != 0) {  // root writes into read-only folders anyway
        const std::string text = StateText();
        // Without write permission on the folder no new file can be created or renamed there,
        // although the state file itself stays writable. Read and search permission remain, so
        // GuidOf still works and only the saving fails.
        fs::permissions(folder.Path(), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(Delete(handle, GuidOf(handle, 0), "Davidudi"), NVXWLAN_ERROR_WRITE_FAULT);
        // Write permission has to come back before the folder's contents can be removed. The check
        // above is a non-fatal EXPECT, so this line runs even when that check fails.
        fs::permissions(folder.Path(), fs::perms::owner_all);
        EXPECT_EQ(StateText(), text);
    }
    closeHandle(handle, nullptr);
}
