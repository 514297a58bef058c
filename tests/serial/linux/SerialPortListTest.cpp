/*
 * Runs CSerialPortList against a temporary root filled with device nodes, links and sysfs type
 * files, and compares the entries it reports. Each test gets a fresh root and list, so port
 * numbers start again at COM1; within a test the list remembers numbers from scan to scan, which
 * makes the order of adding, removing and scanning part of what is tested.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "serial/SerialPortList.h"
#include "support/OutcomeAssert.h"
#include "support/linux/DeviceRoot.h"

namespace {

class SerialPortListTest : public ::testing::Test {
protected:
    std::string Dev() const { return m_root.Path() + "/dev"; }

    // A character device like /dev/null; where mknod is not allowed, a link to /dev/null.
    void AddDevice(const std::string& strName) {
        const std::string strPath = Dev() + "/" + strName;
        // Major 1, minor 3 is Linux's null device, so either way the name resolves to a character
        // device. A failed assertion here leaves only this helper, and the calling test runs on.
        if (::mknod(strPath.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
            ASSERT_EQ(::symlink("/dev/null", strPath.c_str()), 0) << strPath;
        }
    }

    void SetUartType(const std::string& strName, const std::string& strType) {
        const std::string strDir = m_root.Path() + "/sys/class/tty/" + strName;
        std::filesystem::create_directories(strDir);
        std::ofstream(strDir + "/type") << strType << "\n";
    }

    std::vector<std::string> PresentTexts() const {
        std::vector<std::string> texts;
        for (const SerialPortEntry& entry : m_list.GetPresent()) {
            texts.push_back(entry.strText);
        }
        return texts;
    }

    CDeviceRoot m_root;
    // Must follow m_root: members are built in order of declaration, and this one takes its path.
    CSerialPortList m_list{m_root.Path()};
};

}  // namespace

TEST_F(SerialPortListTest, FindsSerialDevicesInFixedOrder) {
    AddDevice("ttyS0");
    SetUartType("ttyS0", "4");
    AddDevice("ttyS1");
    // Type 0 means no UART, so ttyS1 is left out although its node exists.
    SetUartType("ttyS1", "0");
    AddDevice("ttyS2");  // no sysfs entry: no UART
    AddDevice("ttyUSB0");
    AddDevice("ttyUSB10");
    AddDevice("ttyUSB2");
    AddDevice("ttyACM0");
    AddDevice("rfcomm0");
    ASSERT_EQ(::symlink("/dev/null", (Dev() + "/ttyAMA3").c_str()), 0);
    // A valid name is not enough: a plain file is left out, and so is ttyACM2 below, whose link
    // leads nowhere.
    std::ofstream(Dev() + "/ttyACM1") << "plain file";
    AddDevice("ttyUSBx");
    AddDevice("ttyUSB1a");
    AddDevice("console");
    ASSERT_EQ(::symlink("missing", (Dev() + "/ttyACM2").c_str()), 0);

    ASSERT_TRUE(Succeeded(m_list.Scan()));
    // COM numbers follow the sorted position, not the device's own number: ttyUSB10 is fourth and
    // becomes COM4.
    const std::vector<std::string> expected = {
        "COM1 (ttyS0)",   "COM2 (ttyUSB0)", "COM3 (ttyUSB2)", "COM4 (ttyUSB10)",
        "COM5 (ttyACM0)", "COM6 (ttyAMA3)", "COM7 (rfcomm0)",
    };
    EXPECT_EQ(PresentTexts(), expected);
    // Each entry carries the device it opens.
    for (const SerialPortEntry& entry : m_list.GetPresent()) {
        EXPECT_EQ(entry.strDevice, Dev() + "/" + entry.strName) << entry.strText;
    }
}

TEST_F(SerialPortListTest, RescanKeepsNumbersAndNumbersNewDevicesAfterTheHighest) {
    AddDevice("ttyUSB0");
    AddDevice("ttyUSB1");
    AddDevice("rfcomm0");
    ASSERT_TRUE(m_list.Scan());
    ASSERT_EQ(PresentTexts(),
              (std::vector<std::string>{"COM1 (ttyUSB0)", "COM2 (ttyUSB1)", "COM3 (rfcomm0)"}));

    std::filesystem::remove(Dev() + "/ttyUSB1");
    AddDevice("ttyACM0");  // sorts before rfcomm0, still gets a new number
    ASSERT_TRUE(m_list.Scan());
    // COM2 stays reserved for the missing ttyUSB1, so ttyACM0 gets 4; the list is ordered by COM
    // number, not by family.
    EXPECT_EQ(PresentTexts(),
              (std::vector<std::string>{"COM1 (ttyUSB0)", "COM3 (rfcomm0)", "COM4 (ttyACM0)"}));

    AddDevice("ttyUSB1");  // comes back under its old number
    ASSERT_TRUE(m_list.Scan());
    EXPECT_EQ(PresentTexts(), (std::vector<std::string>{"COM1 (ttyUSB0)", "COM2 (ttyUSB1)",
                                                        "COM3 (rfcomm0)", "COM4 (ttyACM0)"}));
}

TEST_F(SerialPortListTest, UnreadableDeviceDirectoryGivesFalseWithMessage) {
    AddDevice("ttyUSB0");
    ASSERT_TRUE(m_list.Scan());
    std::filesystem::remove_all(Dev());

    const Outcome scanned = m_list.Scan();
    EXPECT_FALSE(scanned);
    const std::string& strError = scanned.strLine;
    EXPECT_NE(strError.find(Dev()), std::string::npos) << strError;
    EXPECT_NE(strError.find("No such file or directory"), std::string::npos) << strError;
    EXPECT_EQ(PresentTexts(), (std::vector<std::string>{"COM1 (ttyUSB0)"}));  // kept
}

// No serial device at all counts as a missing list, as on a machine without serial ports.
TEST_F(SerialPortListTest, NoSerialDeviceGivesFalseAndAnEmptyList) {
    AddDevice("ttyUSB0");
    ASSERT_TRUE(m_list.Scan());
    std::filesystem::remove(Dev() + "/ttyUSB0");
    ASSERT_EQ(::symlink("/dev/null", (Dev() + "/null").c_str()), 0);  // not a serial name

    // The directory can be read here, so the old entry is dropped, whereas a scan that fails to
    // read it keeps the list.
    const Outcome scanned = m_list.Scan();
    EXPECT_FALSE(scanned);
    const std::string& strError = scanned.strLine;
    EXPECT_EQ(strError,
              "no serial device in " + Dev() + " - to try a simulated camera, run sudo camsim");
    EXPECT_TRUE(PresentTexts().empty());
}

TEST_F(SerialPortListTest, NumbersStopAt1024) {
    // Six more than fit: ttyUSB0 to ttyUSB1023 take COM1 to COM1024, ttyUSB1024 to ttyUSB1029 get
    // no entry, and the scan still succeeds.
    for (int i = 0; i < 1030; ++i) {
        const std::string strPath = Dev() + "/ttyUSB" + std::to_string(i);
        ASSERT_EQ(::symlink("/dev/null", strPath.c_str()), 0);
    }
    ASSERT_TRUE(m_list.Scan());
    const std::vector<SerialPortEntry> present = m_list.GetPresent();
    ASSERT_EQ(present.size(), 1024u);
    EXPECT_EQ(present.back().nPort, 1024);
    EXPECT_EQ(present.back().strName, "ttyUSB1023");
}
