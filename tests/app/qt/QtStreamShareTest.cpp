// The window menu's "Share stream" through the Qt host, the window behaviour and the real stream
// server on a free loopback port: a client gets the picture the camera sent, and unticking the
// item ends the server.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HttpTestClient.h"
#include "QtWindowDriver.h"
#include "app/streaming/StreamShare.h"
#include "res/Strings.h"
#include "serial/IPortList.h"
#include "support/DialogParts.h"
#include "support/TempDir.h"
#include "support/TestImages.h"
#include "ui/Moravik_BTDlg.h"

namespace {

// One port, which the fake serial port opens.
class COnePortList : public IPortList {
public:
    Outcome ReadPorts(std::vector<SerialPortEntry>* pEntries) override {
        // Appends without clearing, so what the caller already holds in the vector stays in front.
        pEntries->push_back({1, "COM1", "", "COM1"});
        return Outcome::Ok();
    }
};

// The menu's item by its text: its place depends on what the system put before the window's.
std::optional<std::size_t> PlaceOf(const std::vector<MenuEntry>& menu, const std::string& strText) {
    // Looks at the top level only and takes the first exact match; submenus are not searched.
    for (std::size_t n = 0; n < menu.size(); ++n) {
        if (menu[n].strText == strText) {
            return n;
        }
    }
    return std::nullopt;
}

TEST(QtStreamShareTest, TickingShareStreamServesThePicturesUntilItIsUnticked) {
    CTempDir pictures{"share"};
    CDialogParts parts(pictures.Path());
    // Port 0 lets the system choose a free port, so the test reads the real number from the share
    // once it runs.
    parts.settings.m_values[{CShareChoice::SETTINGS_GROUP, CShareChoice::PORT_NAME}] = "0";
    auto pPort = std::make_unique<CFakeSerialPort>();
    // The controller takes ownership below; this reference is how the test still feeds the port,
    // and it holds as long as the controller lives.
    CFakeSerialPort& port = *pPort;
    CCaptureController controller(std::move(pPort));
    CStreamShare share(parts.settings, nullptr);
    controller.AddSink(parts.store);
    controller.AddSink(share);
    COnePortList portList;
    CQtWindowDriver driver;
    CMoravik_BTDlg dlg(driver.Host(), controller, parts.recording, portList, parts.rates,
                       parts.folder, parts.record, share, parts.shareChoice);
    const Bytes picture = ReadTestImage("quadrants_64x48.jpg");
    ASSERT_FALSE(picture.empty());

    SeenBox started;
    std::uint16_t nPort = 0;
    CHttpTestClient::Answer snapshot;
    std::string strSharedTitle;
    // Starts as true so that a step that gives up early fails the check below instead of passing
    // it.
    bool bConnectedAfter = true;
    driver.Run(dlg, [&] {
        const std::optional<std::size_t> nItem = PlaceOf(driver.Menu(), STR_SHARE_STREAM_MENU);
        if (!nItem) {
            ADD_FAILURE() << "the window menu has no " << STR_SHARE_STREAM_MENU;
            // Without this the window would run on until the driver's time limit.
            driver.End(IDOK);
            return;
        }
        // The announcing box opens from inside the pick, so the answer is arranged first and the
        // pick returns once the box is closed.
        started = driver.AnswerBox(EBoxAnswer::Ok, [&] { driver.PickMenuEntry({*nItem}); });
        nPort = share.Port();
        dlg.OnMessage(EDialogMessage::PortPicked, 0);
        dlg.OnMessage(EDialogMessage::ClickedOpen, 0);
        dlg.OnMessage(EDialogMessage::PortOpened, 0);  // the fake port's opening ends so
        // The bytes go into the fake port before the message that tells the window about them.
        port.Receive(picture);
        dlg.OnMessage(EDialogMessage::PortReceive, 0);
        // Read before any client connects, hence the "0 viewers" expected below.
        strSharedTitle = driver.Title();
        CHttpTestClient client(nPort);
        if (client.SendGet("/snapshot.jpg")) {
            snapshot = client.ReadAnswer();
        }
        // The same entry picked a second time unticks it. The first client object is still alive
        // here, so the server ends with a client around.
        driver.PickMenuEntry({*nItem});
        // A fresh connection to the old port is the probe: it can succeed only while something
        // still listens there.
        bConnectedAfter = CHttpTestClient(nPort).IsConnected();
        driver.End(IDOK);
    });

    EXPECT_TRUE(started.bFound);
    EXPECT_EQ(started.icon, EMessageIcon::None);
    EXPECT_NE(nPort, 0);
    const std::string strSnapshotUrl =
        "http://127.0.0.1:" + std::to_string(nPort) + "/snapshot.jpg";
    EXPECT_NE(started.strText.find(strSnapshotUrl), std::string::npos) << started.strText;
    EXPECT_EQ(strSharedTitle, "COM1 open | shared: 0 viewers");
    EXPECT_EQ(snapshot.nStatus, 200) << snapshot.strHead;
    // Compared byte for byte, so a picture encoded anew on its way to the client would fail.
    EXPECT_EQ(snapshot.body, picture);
    EXPECT_FALSE(bConnectedAfter) << "the server outlived the untick";
    EXPECT_FALSE(share.IsSharing());
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    // A setting never written would read as an empty string and fail too.
    EXPECT_EQ(
        (parts.settings.m_values[{CShareChoice::SETTINGS_GROUP, CShareChoice::SETTINGS_NAME}]),
        "0");
}

}  // namespace
