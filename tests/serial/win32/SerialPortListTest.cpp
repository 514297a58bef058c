// The registry's port list, read from a key of the test's own under HKEY_LOCAL_MACHINE.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/win32/Utf16.h"
#include "serial/SerialPortList.h"

namespace {

const std::string TEST_KEY = "Software\\Moravik_BT_Test\\SerialComm";

// One value as raw bytes with its type, so that a test can also write data that is not text or has
// no NUL, which Sz cannot.
struct RegValue {
    std::wstring strName;
    DWORD nType;
    std::vector<BYTE> data;
};

std::vector<BYTE> Bytes(const std::wstring& str, bool bWithNul = true) {
    // Registry sizes count bytes, and a wchar_t has two on Windows: COM8 gives 8 bytes without its
    // NUL and 10 with it. Reading the NUL is within bounds, as c_str() ends with one.
    const std::size_t nBytes = (str.size() + (bWithNul ? 1 : 0)) * sizeof(wchar_t);
    const BYTE* pBytes = reinterpret_cast<const BYTE*>(str.c_str());
    return std::vector<BYTE>(pBytes, pBytes + nBytes);
}

RegValue Sz(const std::wstring& strName, const std::wstring& strData) {
    return {strName, REG_SZ, Bytes(strData)};
}

// Keeps order and duplicates, so that comparing names also checks both.
std::vector<std::string> Names(const std::vector<SerialPortEntry>& entries) {
    std::vector<std::string> names;
    for (const SerialPortEntry& entry : entries) {
        names.push_back(entry.strName);
    }
    return names;
}

// The key is removed before each test as well as after it, so values left by a run that broke off
// cannot reach the next one.
class SerialPortListTest : public testing::Test {
protected:
    void SetUp() override { DeleteKey(); }
    void TearDown() override { DeleteKey(); }

    // Removes the parent key with everything below it. The result is ignored, since a key that is
    // not there is the usual case in SetUp.
    static void DeleteKey() { ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Moravik_BT_Test"); }

    // Writes the values in this order into a fresh key.
    static void WriteKey(const std::vector<RegValue>& values) {
        DeleteKey();
        HKEY hKey = nullptr;
        // A failed ASSERT leaves WriteKey only, not the test that called it; the test then goes on
        // and fails at its own checks.
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, ToUtf16(TEST_KEY).c_str(), 0, nullptr, 0,
                                    KEY_WRITE, nullptr, &hKey, nullptr),
                  ERROR_SUCCESS);
        for (const RegValue& value : values) {
            EXPECT_EQ(::RegSetValueExW(hKey, value.strName.c_str(), 0, value.nType,
                                       value.data.data(), static_cast<DWORD>(value.data.size())),
                      ERROR_SUCCESS);
        }
        ::RegCloseKey(hKey);
    }

    CSerialPortList m_list{TEST_KEY};
};

}  // namespace

// Wine enumerates a key's values sorted by name, Windows in the order they were written; the
// names here sort in the order they are written, so both give the same order.
TEST_F(SerialPortListTest, EntriesComeInRegistryOrderWithDuplicates) {
    // COM3 stands under two names and must be listed twice. The numbers are out of order, so a
    // list sorted by port would fail here.
    WriteKey({Sz(L"\\Device\\Serial0", L"COM7"), Sz(L"\\Device\\Serial1", L"COM3"),
              Sz(L"\\Device\\Serial2", L"COM12"), Sz(L"\\Device\\Serial3", L"COM3")});
    ASSERT_TRUE(m_list.Scan());
    const std::vector<SerialPortEntry> entries = m_list.GetPresent();
    ASSERT_EQ(Names(entries), (std::vector<std::string>{"COM7", "COM3", "COM12", "COM3"}));
    EXPECT_EQ(entries[0].nPort, 7);
    EXPECT_EQ(entries[2].nPort, 12);
    EXPECT_EQ(entries[2].strDevice, "\\\\.\\COM12");
    EXPECT_EQ(entries[2].strText, "COM12");
    EXPECT_EQ(entries[3].nPort, 3);
}

TEST_F(SerialPortListTest, DataIsTextUpToItsFirstNulWhateverTheType) {
    // The bytes become COM9, NUL, COM10, NUL and one more wide NUL, made of the two single zero
    // bytes, that ends the multi-string. Only COM9 may come out.
    std::vector<BYTE> multi = Bytes(L"COM9");
    const std::vector<BYTE> second = Bytes(L"COM10");
    multi.insert(multi.end(), second.begin(), second.end());
    multi.push_back(0);
    multi.push_back(0);
    // The binary value has no NUL at all, so its text has to end with its data. The last string is
    // split before the 6 because a hex escape would otherwise take that digit in as its own.
    WriteKey({{L"a", REG_MULTI_SZ, multi},
              {L"b", REG_BINARY, Bytes(L"COM8", false)},
              Sz(L"c", L"Bluetooth"),
              Sz(L"d", L"COM 5"),
              Sz(L"e", L"COM2000"),
              Sz(L"f",
                 L"\x4E32\x53E3"
                 L"6")});
    ASSERT_TRUE(m_list.Scan());
    const std::vector<SerialPortEntry> entries = m_list.GetPresent();
    ASSERT_EQ(Names(entries),
              (std::vector<std::string>{"COM9", "COM8", "Bluetooth", "COM 5", "COM2000",
                                        "\xE4\xB8\xB2\xE5\x8F\xA3"
                                        "6"}));
    EXPECT_EQ(entries[0].nPort, 9);
    EXPECT_EQ(entries[1].nPort, 8);
    // No number, or one that is no port number: nothing to open, but still listed as it reads.
    EXPECT_EQ(entries[2].nPort, 0);
    EXPECT_EQ(entries[2].strDevice, "");
    EXPECT_EQ(entries[2].strText, "Bluetooth");
    // The blank before the digit stays in the name but does not hinder the number.
    EXPECT_EQ(entries[3].nPort, 5);
    EXPECT_EQ(entries[4].nPort, 0);
}

TEST_F(SerialPortListTest, AValueTooLongForTheBuffersEndsTheList) {
    const std::wstring strLongData(140, L'X');  // 282 bytes with its NUL: over 260
    const std::wstring strLongName = L"b" + std::wstring(300, L'n');  // over 259 characters
    const std::vector<std::vector<RegValue>> cases = {
        {Sz(L"a", L"COM1"), Sz(L"b", strLongData), Sz(L"c", L"COM2")},
        {Sz(L"a", L"COM1"), Sz(strLongName, L"COM4"), Sz(L"c", L"COM2")},
    };
    for (const std::vector<RegValue>& values : cases) {
        // In both cases the scan succeeds and COM1 stays, while COM2 behind the long value is
        // missing: such a value ends the list quietly, it is neither skipped nor reported.
        WriteKey(values);
        ASSERT_TRUE(m_list.Scan());
        EXPECT_EQ(Names(m_list.GetPresent()), std::vector<std::string>{"COM1"});
    }
    // 260 bytes exactly still fit.
    WriteKey({Sz(L"a", std::wstring(129, L'C')), Sz(L"b", L"COM2")});
    // 129 characters and the NUL are 130 times 2, so 260 bytes, and the scan goes on to the second
    // value.
    ASSERT_TRUE(m_list.Scan());
    EXPECT_EQ(m_list.GetPresent().size(), 2u);
}

TEST_F(SerialPortListTest, MissingKeyFailsWithTheSystemsMessageAndKeepsTheList) {
    WriteKey({Sz(L"a", L"COM3")});
    ASSERT_TRUE(m_list.Scan());
    DeleteKey();

    // The first scan filled the list and the key is gone now, so this one fails before it reads
    // any value; the entry found earlier has to survive it.
    const Outcome scanned = m_list.Scan();
    EXPECT_FALSE(scanned);
    const std::string& strError = scanned.strLine;
    EXPECT_NE(strError.find(SystemMessage(ERROR_FILE_NOT_FOUND)), std::string::npos) << strError;
    EXPECT_NE(strError.find("RegOpenKeyExW"), std::string::npos) << strError;
    EXPECT_EQ(Names(m_list.GetPresent()), std::vector<std::string>{"COM3"});
}

// Each entry carries the device it opens; a name that gives no port number has none.
TEST_F(SerialPortListTest, EachEntryCarriesItsComDevice) {
    // Tries both sides of the limit, 1024 as the highest port number and 1025 as the first beyond
    // it, and a letter where the number should start.
    WriteKey({Sz(L"a", L"COM3"), Sz(L"b", L"COM1024"), Sz(L"c", L"COMA1"), Sz(L"d", L"COM1025")});
    ASSERT_TRUE(m_list.Scan());
    std::vector<std::string> devices;
    for (const SerialPortEntry& entry : m_list.GetPresent()) {
        // An entry without a device shows as its text and a trailing blank, as in "COM1025 ".
        devices.push_back(entry.strText + " " + entry.strDevice);
    }
    // Sorted as text, so the comparison does not hang on the order in which the registry gives the
    // values.
    std::sort(devices.begin(), devices.end());
    EXPECT_EQ(devices, (std::vector<std::string>{"COM1024 \\\\.\\COM1024", "COM1025 ",
                                                 "COM3 \\\\.\\COM3", "COMA1 "}));
}

TEST(SystemMessageTest, GivesTheSystemsTextWithoutTheLineBreak) {
    const std::string strText = SystemMessage(ERROR_ACCESS_DENIED);
    // Has to stop the test here, because back() on an empty string is undefined.
    ASSERT_FALSE(strText.empty());
    EXPECT_NE(strText.back(), '\n');
    // The way to UTF-16 and back changes nothing only if the message is valid UTF-8, whatever the
    // system's language.
    EXPECT_EQ(strText, ToUtf8(ToUtf16(strText)));
    EXPECT_EQ(ToUtf8(L"\x4E32\x53E3"), "\xE4\xB8\xB2\xE5\x8F\xA3");
}
