// The user's settings in their INI file.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/settings/linux/QtSettings.h"
#include "serial/LineRate.h"
#include "support/OutcomeAssert.h"
#include "support/TempDir.h"
#include "ui/PortRates.h"

namespace {

// QString::fromStdString reads the bytes as UTF-8, and on Linux path.string() hands over the
// path's bytes unchanged.
QString QPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Sets an environment variable for the test's span and puts the old value back.
class CEnvironment {
public:
    // The members are initialised in the order they are declared, so both the old value and the
    // flag are taken before the body overwrites the variable. The name is kept as a bare pointer
    // and used again in the destructor, so it must outlive the object; the string literals passed
    // here do.
    CEnvironment(const char* pszName, const std::string& strValue)
        : m_pszName(pszName),
          m_old(qgetenv(pszName)),
          m_bHadOld(qEnvironmentVariableIsSet(pszName)) {
        qputenv(pszName, QByteArray::fromStdString(strValue));
    }
    ~CEnvironment() {
        // qgetenv gives an empty array for an unset variable as well as for an empty one. Only the
        // flag tells them apart, so a variable that was unset is removed again and not left behind
        // as empty.
        if (m_bHadOld) {
            qputenv(m_pszName, m_old);
        } else {
            qunsetenv(m_pszName);
        }
    }
    // A copy would put the old value back a second time, perhaps after another guard had set the
    // variable.
    CEnvironment(const CEnvironment&) = delete;
    CEnvironment& operator=(const CEnvironment&) = delete;

private:
    const char* m_pszName;
    QByteArray m_old;
    bool m_bHadOld;
};

TEST(QtSettingsTest, TheFileIsInTheUsersConfigurationFolder) {
    CTempDir home("settings_home");
    CEnvironment homeVariable("HOME", home.Path().string());
    {
        CEnvironment config("XDG_CONFIG_HOME", (home.Path() / "elsewhere").string());
        EXPECT_EQ(CQtSettings::DefaultFile(),
                  QPath(home.Path() / "elsewhere/Moravik_BT/Moravik_BT.conf"));
    }
    // The inner guard has just put back whatever value the machine had. That has to go too, or the
    // fallback below HOME would not be the one asked for.
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(CQtSettings::DefaultFile(),
              QPath(home.Path() / ".config/Moravik_BT/Moravik_BT.conf"));
}

TEST(QtSettingsTest, AValueWrittenIsOnDiskAtOnceAndReadBackByTheNextRun) {
    CTempDir dir("settings");
    // The test never creates "new folder", so the first write has to make the folder as well as
    // the file.
    const QString strFile = QPath(dir.Path() / "new folder/Moravik_BT.conf");
    {
        CQtSettings settings(strFile);
        EXPECT_EQ(settings.Read("LineRate", "ttyUSB0"), std::nullopt);
        ASSERT_TRUE(Succeeded(settings.Write("LineRate", "ttyUSB0", "921600")));
        ASSERT_TRUE(Succeeded(settings.Write("LineRate", "rfcomm0", "9600")));
        // Checked while the first object still lives, so a write that waited for the destructor
        // would fail here.
        EXPECT_TRUE(std::filesystem::exists(dir.Path() / "new folder/Moravik_BT.conf"));
    }
    // It keeps the stream's token: nobody but its owner may read it, whatever the umask.
    EXPECT_EQ(std::filesystem::status(dir.Path() / "new folder/Moravik_BT.conf").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    CQtSettings nextRun(strFile);
    EXPECT_EQ(nextRun.Read("LineRate", "ttyUSB0"), "921600");
    EXPECT_EQ(nextRun.Read("LineRate", "rfcomm0"), "9600");
    EXPECT_EQ(nextRun.Read("LineRate", "ttyUSB1"), std::nullopt);
    // The same name under another group must find nothing: the group is part of the key.
    EXPECT_EQ(nextRun.Read("Other", "ttyUSB0"), std::nullopt);
}

// Values edited by hand: each port the file does not give a standard rate opens at the default.
TEST(QtSettingsTest, AValueThatIsNoStandardRateGivesTheDefault) {
    CTempDir dir("settings_damaged");
    const std::filesystem::path file = dir.Path() / "Moravik_BT.conf";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // settings open it. The doubled backslashes put Qt's escapes into the file as text, while \xff
    // is one raw byte that is not valid UTF-8.
    std::ofstream(file, std::ios::binary)
        << "[LineRate]\nttyUSB0=fast\nttyUSB1=@Variant(\\0\\0\\0\\x7f)\nttyUSB2=921600\n"
           "ttyUSB3=\nttyUSB4=1,2\nttyUSB5=\"115200\xff\"\n";
    CQtSettings settings(QPath(file));
    CPortRates rates(settings, std::nullopt);
    // ttyS0 has no line in the file, so it covers the missing value beside the unusable ones.
    for (const char* pszPort : {"ttyUSB0", "ttyUSB1", "ttyUSB3", "ttyUSB4", "ttyUSB5", "ttyS0"}) {
        EXPECT_EQ(rates.RateFor(pszPort), LineRate::DEFAULT) << pszPort;
    }
    // The good line stands between bad ones and must still count.
    EXPECT_EQ(rates.RateFor("ttyUSB2"), 921600u);
}

// A file that is no settings file at all: every port opens at the default, and the next rate
// the user picks is kept in its place.
TEST(QtSettingsTest, AFileThatIsNoSettingsFileGivesTheDefaultAndTakesTheNextPick) {
    CTempDir dir("settings_garbage");
    const std::filesystem::path file = dir.Path() / "Moravik_BT.conf";
    std::ofstream(file, std::ios::binary)
        << "\xff\xfe\x00garbage[[[\n\x01\x02=\n[LineRate]\nttyUSB2=921600\n";
    CQtSettings settings(QPath(file));
    CPortRates rates(settings, std::nullopt);
    EXPECT_EQ(rates.RateFor("ttyUSB0"), LineRate::DEFAULT);
    ASSERT_TRUE(Succeeded(rates.Choose("ttyUSB0", 460800)));
    // A fresh object on the same path does the reading, and the number 460800 comes back as
    // decimal text.
    EXPECT_EQ(CQtSettings(QPath(file)).Read("LineRate", "ttyUSB0"), "460800");
}

TEST(QtSettingsTest, AFileThatCannotBeWrittenSaysWhere) {
    CTempDir dir("settings_blocked");
    // A plain file stands where the path needs a folder. Unlike permission bits, this stops the
    // write even when the tests run as root.
    std::ofstream(dir.Path() / "plain file") << "not a folder";
    const QString strFile = QPath(dir.Path() / "plain file/Moravik_BT.conf");
    CQtSettings settings(strFile);
    const Outcome written = settings.Write("LineRate", "ttyUSB0", "921600");
    EXPECT_FALSE(written);
    EXPECT_NE(written.strLine.find(strFile.toStdString()), std::string::npos) << written.strLine;
}

}  // namespace
