/*
 * Checks the typed registry values and the two functions that write and read lists of them through
 * a MachineStore. A value object offers its name, type, bytes and size, and WriteRegistryValues
 * stores a list of such objects under one key. ReadRegistryValues takes names with expected types
 * and fills a map with objects of the matching class, which the tests cast back to reach the text
 * or number. Both return false when an entry fails, and writing keeps what it stored before that.
 */
#include "credentials/reg_value.h"

#include <gtest/gtest.h>

#include <cstring>

#include "credentials/credential_store.h"
#include "store_test_support.h"

TEST(RegValue, KindsReportTypeDataAndSize)
{
    const CRegString text(u"name", u"abc");
    EXPECT_EQ(text.Type(), REG_SZ);
    // Sizes are in bytes and include the closing NUL: (3 + 1) characters of two bytes make 8, and
    // empty text still has 2.
    EXPECT_EQ(text.Size(), 8u);
    EXPECT_EQ(std::memcmp(text.Data(), "a\0b\0c\0\0\0", 8), 0);
    EXPECT_EQ(CRegString(u"n", u"").Size(), 2u);

    const CRegDWord number(u"n", 0x01020304);
    EXPECT_EQ(number.Type(), REG_DWORD);
    EXPECT_EQ(number.Size(), 4u);
    // Numbers are stored with the lowest byte first.
    EXPECT_EQ(std::memcmp(number.Data(), "\x04\x03\x02\x01", 4), 0);

    std::uint8_t bytes[3] = {1, 2, 3};
    // The last argument decides ownership: true keeps the caller's pointer, so the buffer must
    // outlive the object, and false makes a copy. Changing bytes[0] to 9 below therefore shows in
    // the first and not in the second.
    const CRegBlob borrowed(u"b", bytes, 3, true);
    const CRegBlob copied(u"c", bytes, 3, false);
    EXPECT_EQ(borrowed.Data(), bytes);
    EXPECT_NE(copied.Data(), bytes);
    bytes[0] = 9;
    EXPECT_EQ(borrowed.Data()[0], 9);
    EXPECT_EQ(copied.Data()[0], 1);
    EXPECT_EQ(copied.Type(), REG_BINARY);
    EXPECT_EQ(copied.Size(), 3u);
    EXPECT_STREQ(reinterpret_cast<const char*>(u"c"), reinterpret_cast<const char*>(copied.Name()));
}

TEST(RegistryValues, WriteThenReadEveryKind)
{
    TempFolder folder;
    const MachineStore store(folder.Path());
    const std::vector<std::uint8_t> largest(8192, 0x33);
    const CRegString text(u"text", u"hello");
    const CRegDWord number(u"number", 42);
    const CRegBlob blob(u"blob", largest.data(), 8192, true);
    ASSERT_TRUE(WriteRegistryValues(store, u"Software\\Test", {&text, &number, &blob}));

    // The loop at the end compares pointers, not text: Name() points into the map key, so a
    // value's name is valid only as long as its map entry.
    RegValueMap values;
    // "NUMBER" finds the value written as "number", and the map uses the spelling that was asked
    // for.
    ASSERT_TRUE(ReadRegistryValues(store, u"Software\\Test",
                                   {{u"text", REG_SZ}, {u"NUMBER", REG_DWORD}, {u"blob", REG_BINARY}}, values));
    ASSERT_EQ(values.size(), 3u);
    // A cast to a reference throws if the object is of another class, so this checks the kind as
    // well as the content.
    EXPECT_EQ(dynamic_cast<const CRegString&>(*values.at(u"text")).Text(), u"hello");
    EXPECT_EQ(dynamic_cast<const CRegDWord&>(*values.at(u"NUMBER")).Value(), 42u);
    const auto& readBlob = *values.at(u"blob");
    ASSERT_EQ(readBlob.Size(), 8192u);
    EXPECT_EQ(std::memcmp(readBlob.Data(), largest.data(), 8192), 0);
    // Each object is named by its map key.
    for (const auto& [name, value] : values)
        EXPECT_EQ(value->Name(), name.c_str());
}

TEST(RegistryValues, TextEndsAtItsFirstNul)
{
    TempFolder folder;
    const MachineStore store(folder.Path());
    // Four UTF-16 characters, "a", "b", NUL and "c"; reading must stop after the second.
    const std::uint8_t raw[] = {'a', 0, 'b', 0, 0, 0, 'c', 0};
    const CRegBlob withNul(u"text", raw, sizeof raw, true);
    auto key = store.CreateKey(u"K");
    ASSERT_TRUE(key && key->SetValue(u"text", REG_SZ, raw, sizeof raw) && key->Flush());
    RegValueMap values;
    ASSERT_TRUE(ReadRegistryValues(store, u"K", {{u"text", REG_SZ}}, values));
    EXPECT_EQ(dynamic_cast<const CRegString&>(*values.at(u"text")).Text(), u"ab");
}

TEST(RegistryValues, EmptyListCreatesTheKeyButFails)
{
    TempFolder folder;
    const MachineStore store(folder.Path() / "store");
    // The key is created before the list is looked at, so false does not mean that nothing changed
    // on disk.
    EXPECT_FALSE(WriteRegistryValues(store, u"Software\\Empty", {}));
    EXPECT_TRUE(store.OpenKey(u"Software\\Empty"));
    RegValueMap values;
    EXPECT_TRUE(ReadRegistryValues(store, u"Software\\Empty", {}, values));
    EXPECT_FALSE(ReadRegistryValues(store, u"Software\\Empty", {{u"x", REG_SZ}}, values));
    // An empty list succeeds for a key that exists, as above, but not for a missing one.
    EXPECT_FALSE(ReadRegistryValues(store, u"Software\\Missing", {}, values));
}

TEST(RegistryValues, AValueThatCannotBeStoredEndsTheList)
{
    TempFolder folder;
    const MachineStore store(folder.Path());
    const CRegDWord first(u"first", 1);
    // One byte more than 1 MiB, 1,048,577 in all, which the store refuses.
    const std::vector<std::uint8_t> huge((1 << 20) + 1, 0);
    const CRegBlob tooLarge(u"huge", huge.data(), static_cast<std::uint32_t>(huge.size()), true);
    const CRegDWord after(u"after", 2);
    EXPECT_FALSE(WriteRegistryValues(store, u"K", {&first, &tooLarge, &after}));
    RegValueMap values;
    // There is no rollback: the value before the refused one is kept, and the one after it is
    // never written.
    EXPECT_TRUE(ReadRegistryValues(store, u"K", {{u"first", REG_DWORD}}, values));
    EXPECT_FALSE(ReadRegistryValues(store, u"K", {{u"after", REG_DWORD}}, values));
}
