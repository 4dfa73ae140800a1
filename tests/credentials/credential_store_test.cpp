#include "credentials/credential_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/paths.h"
#include "base/text.h"
#include "platform/protect.h"
#include "store_test_support.h"

namespace {

// Realistic secrets: they are never printed, only compared.
const std::u16string kUser = u"g.marchetti@corp.nuvella.example";
// The last character lies beyond U+FFFF and takes two UTF-16 units, so the round trip covers
// surrogate pairs as well as an accented letter.
const std::u16string kPassword = u"Tr0ub4dor&3-Z\u00f6e-\U0001F511";
const std::u16string kUnchanged = u"unchanged";

std::string Utf16Le(const std::u16string& text)
{
    std::string bytes;
    // The low byte goes first: U+00F6 becomes F6 00.
    for (const char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

class CredentialStore : public ::testing::Test {
protected:
    // The store folder is named but not created, so tests can tell which calls bring it into
    // being. folder_ must be declared before store_, whose initialiser uses it.
    CredentialStore() : store_(folder_.Path() / "store") {}

    bool Load()
    {
        // Known text goes in first, so a failed load that clears or half fills the outputs is
        // noticed.
        user_ = kUnchanged;
        password_ = kUnchanged;
        const bool ok = LoadCredentials(store_, user_, password_);
        if (!ok) {
            // The comparison is made inside EXPECT_TRUE because EXPECT_EQ would print both strings
            // when it fails.
            EXPECT_TRUE(user_ == kUnchanged && password_ == kUnchanged) << "outputs changed on failure";
        }
        return ok;
    }

    std::vector<std::uint8_t> ReadValue(const std::u16string& name)
    {
        RegValueMap values;
        EXPECT_TRUE(ReadRegistryValues(store_, kCredentialsKeyPath, {{name, REG_BINARY}}, values));
        // at() throws when the value is absent, which ends the test instead of passing empty bytes
        // on.
        const auto& value = values.at(name);
        return {value->Data(), value->Data() + value->Size()};
    }

    void WriteValue(const std::u16string& name, const std::vector<std::uint8_t>& bytes)
    {
        // Replaces this one value and leaves the other in place, so a test can damage half of a
        // saved pair.
        const CRegBlob value(name.c_str(), bytes.data(), static_cast<std::uint32_t>(bytes.size()), true);
        ASSERT_TRUE(WriteRegistryValues(store_, kCredentialsKeyPath, {&value}));
    }

    TempFolder folder_;
    MachineStore store_;
    std::u16string user_;
    std::u16string password_;
};

}  // namespace

TEST_F(CredentialStore, SavedCredentialsLoadBack)
{
    ASSERT_TRUE(SaveCredentials(store_, kCredentialsKeyPath, kUser, kPassword));
    ASSERT_TRUE(Load());
    EXPECT_TRUE(user_ == kUser);
    EXPECT_TRUE(password_ == kPassword);
}

TEST_F(CredentialStore, EmptyPasswordIsPresentAndEmpty)
{
    ASSERT_TRUE(SaveCredentials(store_, kCredentialsKeyPath, kUser, u""));
    // An empty password is stored as a value of its own. The load therefore succeeds and puts an
    // empty string in place of the marker, unlike a missing value, which fails.
    ASSERT_TRUE(Load());
    EXPECT_TRUE(user_ == kUser);
    EXPECT_TRUE(password_.empty());
    ASSERT_TRUE(SaveCredentials(store_, kCredentialsKeyPath, u"", u""));
    ASSERT_TRUE(Load());
    EXPECT_TRUE(user_.empty() && password_.empty());
}

TEST_F(CredentialStore, SavingAgainReplacesBothWithFreshBytes)
{
    ASSERT_TRUE(SaveCredentials(store_, kCredentialsKeyPath, kUser, kPassword));
    const auto firstUser = ReadValue(u"user");
    const auto firstPassword = ReadValue(u"pwd");
    ASSERT_TRUE(SaveCredentials(store_, kCredentialsKeyPath, kUser, kPassword));
    // The same text saved twice gives different bytes, so the stored values do not reveal that the
    // credentials stayed the same.
    EXPECT_NE(ReadValue(u"user"), firstUser);
    EXPECT_NE(ReadValue(u"pwd"), firstPassword);
    ASSERT_TRUE(Load());
    EXPECT_TRUE(user_ == kUser && password_ == kPassword);

    ASSERT_TRUE(SaveCredentials(store_, kCredentialsKeyPath, u"other@realm", u"changed"));
    ASSERT_TRUE(Load());
    EXPECT_TRUE(user_ == u"other@realm" && password_ == u"changed");
}

TEST_F(CredentialStore, SecretsNeverReachAFileInClear)
{
    ASSERT_TRUE(SaveCredentials(store_, kCredentialsKeyPath, kUser, kPassword));
    const auto files = Snapshot(store_.Folder());
    ASSERT_EQ(files.size(), 2u);  // the key and the machine key
    for (const auto& [name, file] : files) {
        for (const std::u16string& secret :
             {kUser, kPassword, std::u16string(u"marchetti"), std::u16string(u"Tr0ub4dor")}) {
            EXPECT_EQ(file.bytes.find(Utf16Le(secret)), std::string::npos) << name;
            EXPECT_EQ(file.bytes.find(ToUtf8(secret)), std::string::npos) << name;
        }
        EXPECT_EQ(file.mode, 0600u) << name;
    }
    EXPECT_EQ(ModeOf(store_.Folder()), 0700u);
}

TEST_F(CredentialStore, ProtectedValueIsWrappedTwiceWithItsEntropies)
{
    const std::string secret = Utf16Le(kPassword);
    std::vector<std::uint8_t> value;
    ASSERT_TRUE(ProtectSecret(store_, {reinterpret_cast<const std::uint8_t*>(secret.data()), secret.size()}, value));
    // Peel the layers by hand: outer blob + 32 bytes, inner blob + 32 bytes.
    const MachineProtection protection(store_.Folder());
    const std::span<const std::uint8_t> all(value);
    SecretBytes middle;
    // The last 32 bytes are the entropy that opens the blob before them: a value of 300 bytes
    // would split into a blob of 268 and an entropy of 32. The result has the same shape once
    // more, for the inner layer.
    ASSERT_TRUE(protection.Unprotect(all.first(all.size() - 32), all.last(32), middle));
    const std::span<const std::uint8_t> inner(middle);
    SecretBytes clear;
    ASSERT_TRUE(protection.Unprotect(inner.first(inner.size() - 32), inner.last(32), clear));
    EXPECT_TRUE(std::string(clear.begin(), clear.end()) == secret);

    SecretBytes back;
    ASSERT_TRUE(UnprotectSecret(store_, value, back));
    // The program's own function must arrive at the same bytes as the two steps done by hand.
    EXPECT_TRUE(back == clear);

    // An outer layer that holds 32 bytes or fewer, or a damaged inner blob, fails.
    for (const std::size_t keep : {std::size_t{0}, std::size_t{32}, inner.size() - 1}) {
        SecretBytes shortened(middle.begin(), middle.begin() + keep);
        // The third length stands for another kind of damage. The first byte is dropped instead of
        // the last, so the 32 bytes of entropy stay whole and the inner blob is what fails.
        if (keep == inner.size() - 1)
            shortened = SecretBytes(middle.begin() + 1, middle.end());
        std::vector<std::uint8_t> rewrapped;
        const std::uint8_t entropy[32] = {};
        // The outer layer is made valid again, with its entropy appended as usual, so the failure
        // must come from what lies inside it.
        ASSERT_TRUE(protection.Protect(shortened, u"NVXClient", entropy, rewrapped));
        rewrapped.insert(rewrapped.end(), std::begin(entropy), std::end(entropy));
        SecretBytes out;
        EXPECT_FALSE(UnprotectSecret(store_, rewrapped, out)) << keep;
    }
}

TEST_F(CredentialStore, DamagedValuesReadAsAbsent)
{
    ASSERT_TRUE(SaveCredentials(store_, kCredentialsKeyPath, kUser, kPassword));
    // The other value stays good throughout, so one damaged value must be enough to fail the whole
    // load.
    for (const std::u16string name : {u"user", u"pwd"}) {
        const auto good = ReadValue(name);
        const std::size_t n = good.size();
        // In order: nothing at all, 32 bytes from the front, the entropy alone, a blob of one byte
        // before 32 others, the last byte missing, and the first byte missing.
        std::vector<std::vector<std::uint8_t>> bad = {
            {},
            std::vector<std::uint8_t>(good.begin(), good.begin() + 32),
            std::vector<std::uint8_t>(good.end() - 32, good.end()),
            std::vector<std::uint8_t>(good.begin(), good.begin() + 33),
            std::vector<std::uint8_t>(good.begin(), good.end() - 1),
            std::vector<std::uint8_t>(good.begin() + 1, good.end()),
        };
        // One changed byte: at the start, in the blob, in the outer entropy, at the end.
        for (const std::size_t at : {std::size_t{0}, n / 2, n - 32, n - 1}) {
            auto changed = good;
            // Flipping a bit changes the byte whatever its value was.
            changed[at] ^= 0x80;
            bad.push_back(changed);
        }
        for (std::size_t i = 0; i < bad.size(); ++i) {
            WriteValue(name, bad[i]);
            // Taken after the damaged value is written, so a difference can only come from the
            // load.
            const auto before = Snapshot(store_.Folder());
            EXPECT_FALSE(Load()) << "case " << i;
            EXPECT_EQ(Snapshot(store_.Folder()), before) << "case " << i;
        }
        // The good value loads again, which shows that the failures came from the damage, and the
        // next name starts from a whole pair.
        WriteValue(name, good);
        ASSERT_TRUE(Load());
    }
}

TEST_F(CredentialStore, ValuesOfAnotherMachineDoNotLoad)
{
    ASSERT_TRUE(SaveCredentials(store_, kCredentialsKeyPath, kUser, kPassword));
    const auto keyFile = store_.KeyFile(kCredentialsKeyPath);

    // Another machine: its own key; and a machine that has none yet.
    TempFolder other;
    const MachineStore otherStore(other.Path() / "with-key");
    // Saving under an unrelated key gives this store a machine key of its own without creating the
    // credentials file, which copy_file() below would refuse to replace.
    ASSERT_TRUE(SaveCredentials(otherStore, u"Software\\Other", u"x", u"y"));
    const MachineStore bareStore(other.Path() / "bare");
    for (const MachineStore* target : {&otherStore, &bareStore}) {
        // The bare store has no folder yet; for the other one this does nothing.
        std::filesystem::create_directories(target->Folder());
        std::filesystem::copy_file(keyFile, target->KeyFile(kCredentialsKeyPath));
        const auto before = Snapshot(target->Folder());
        std::u16string user = kUnchanged;
        std::u16string password = kUnchanged;
        EXPECT_FALSE(LoadCredentials(*target, user, password));
        EXPECT_TRUE(user == kUnchanged && password == kUnchanged);
        EXPECT_EQ(Snapshot(target->Folder()), before);
    }
    // A load must not make a machine key: it could not open the copied values anyway.
    EXPECT_FALSE(std::filesystem::exists(other.Path() / "bare" / "machine.key"));
}

TEST_F(CredentialStore, MissingOrMistypedValuesFailWithoutWriting)
{
    // No store at all: nothing is created.
    EXPECT_FALSE(Load());
    EXPECT_FALSE(std::filesystem::exists(store_.Folder()));

    ASSERT_TRUE(SaveCredentials(store_, kCredentialsKeyPath, kUser, kPassword));
    const auto user = ReadValue(u"user");
    const auto password = ReadValue(u"pwd");
    const std::vector<std::uint8_t> oversized(8193, 0x41);

    struct Case {
        const char* what;
        std::vector<const CRegValueData*> values;
    };
    // The good values are the bytes really saved, and the machine key stays in place, so each case
    // fails because of its one missing or wrong value.
    const CRegBlob userBlob(u"user", user.data(), static_cast<std::uint32_t>(user.size()), true);
    const CRegBlob passwordBlob(u"pwd", password.data(), static_cast<std::uint32_t>(password.size()), true);
    const CRegString userText(u"user", u"g.marchetti");
    const CRegDWord passwordNumber(u"pwd", 7);
    const CRegBlob bigUser(u"user", oversized.data(), static_cast<std::uint32_t>(oversized.size()), true);
    const std::vector<Case> cases = {
        {"user only", {&userBlob}},
        {"pwd only", {&passwordBlob}},
        {"user as text", {&userText, &passwordBlob}},
        {"pwd as number", {&userBlob, &passwordNumber}},
        {"user too large", {&bigUser, &passwordBlob}},
    };
    for (const auto& c : cases) {
        // Clears the values of the previous case; otherwise "pwd only" would still find the user
        // left by "user only".
        ASSERT_TRUE(DeleteCredentials(store_));
        ASSERT_TRUE(WriteRegistryValues(store_, kCredentialsKeyPath, c.values)) << c.what;
        const auto before = Snapshot(store_.Folder());
        EXPECT_FALSE(Load()) << c.what;
        EXPECT_EQ(Snapshot(store_.Folder()), before) << c.what;
    }

    // The machine key gone: nothing loads and no new key appears.
    ASSERT_TRUE(SaveCredentials(store_, kCredentialsKeyPath, kUser, kPassword));
    std::filesystem::remove(store_.Folder() / "machine.key");
    const auto before = Snapshot(store_.Folder());
    EXPECT_FALSE(Load());
    EXPECT_EQ(Snapshot(store_.Folder()), before);
}

TEST_F(CredentialStore, ShortValuesFailBeforeAnyUnprotection)
{
    // No machine key exists, so only the length can decide; nothing is made.
    SecretBytes out;
    // 32 bytes would be the entropy alone, with no blob in front of it.
    for (const std::size_t size : {0u, 1u, 31u, 32u}) {
        const std::vector<std::uint8_t> value(size, 0x5a);
        EXPECT_FALSE(UnprotectSecret(store_, value, out));
    }
    EXPECT_FALSE(std::filesystem::exists(store_.Folder()));
}

TEST_F(CredentialStore, DeletingRemovesTheKey)
{
    ASSERT_TRUE(SaveCredentials(store_, kCredentialsKeyPath, kUser, kPassword));
    EXPECT_TRUE(DeleteCredentials(store_));
    EXPECT_FALSE(Load());
    // The second deletion finds no key and says so by returning false.
    EXPECT_FALSE(DeleteCredentials(store_));
    // Saving again works with the machine key that stayed.
    ASSERT_TRUE(SaveCredentials(store_, kCredentialsKeyPath, kUser, kPassword));
    EXPECT_TRUE(Load());
}

// A save killed at any moment leaves the old or the new credentials, never a
// broken key file.
TEST_F(CredentialStore, KilledSaveLeavesAWholeKey)
{
    // A complete pair is there from the start, so even a child killed before its first save leaves
    // something to load.
    ASSERT_TRUE(SaveCredentials(store_, kCredentialsKeyPath, u"first", u"first-password"));
    for (int round = 0; round < 12; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The loop has no end, so the child never returns into the test framework; the signal
            // is what stops it.
            for (int i = 0;; ++i) {
                const bool odd = i % 2 != 0;
                SaveCredentials(store_, kCredentialsKeyPath, odd ? u"first" : u"second",
                                odd ? u"first-password" : u"second-password");
            }
        }
        // The delay grows from 0.5 ms in round 0 to 17 ms in round 11, so the kills fall at
        // different points of a save.
        std::this_thread::sleep_for(std::chrono::microseconds(500 + 1500 * round));
        ::kill(child, SIGKILL);
        // Waiting for the child makes sure it has stopped writing before the store is read, and
        // leaves no dead process behind.
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(Load()) << "round " << round;
        // Name and password must belong to the same save; a mixture of the two pairs fails.
        EXPECT_TRUE((user_ == u"first" && password_ == u"first-password") ||
                    (user_ == u"second" && password_ == u"second-password"));
    }
}

TEST_F(CredentialStore, ProgramStoreComesFromTheSettings)
{
    TempFolder install;
    SetExePathForTesting(install.Wide() + u"/nuvella-connect");
    // The new folder has no settings.ini yet, so the default location applies.
    EXPECT_EQ(LocalMachineStore().Folder(), "/var/lib/nuvella-connect");

    install.Write("settings.ini", "machineStore=state/machine\n");
    // A relative path counts from the installation folder, not from the working directory. The
    // changed file takes effect at the next call, so the setting is not kept from the first one.
    EXPECT_EQ(LocalMachineStore().Folder(), install.Path() / "state/machine");
    // Without a store argument the functions use the store from the settings, as the file checked
    // below confirms.
    ASSERT_TRUE(SaveCredentials(kCredentialsKeyPath, kUser, kPassword));
    std::u16string user;
    std::u16string password;
    ASSERT_TRUE(LoadCredentials(user, password));
    EXPECT_TRUE(user == kUser && password == kPassword);
    EXPECT_TRUE(std::filesystem::exists(install.Path() / "state/machine/software.orvanis.nvxconnect.reg"));
    EXPECT_TRUE(DeleteCredentials());
    EXPECT_FALSE(LoadCredentials(user, password));

    install.Write("settings.ini", "machineStore=" + (folder_.Path() / "absolute").string() + "\n");
    EXPECT_EQ(LocalMachineStore().Folder(), folder_.Path() / "absolute");
    // The program path is shared by the whole process; left set, it would point later tests at a
    // folder that is gone.
    SetExePathForTesting({});
}
