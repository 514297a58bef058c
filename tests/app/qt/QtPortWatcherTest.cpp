// The port list follows the machine's devices while the window runs: a terminal linked into the
// watched dev/ and unlinked again, through the Qt host, the window behaviour and the real port
// list, with nothing but the test's own folder touched.
#include <gtest/gtest.h>

#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/qt/QtDialogHost.h"
#include "app/qt/QtPortList.h"
#include "res/resource.h"
#include "serial/SerialPortList.h"
#include "support/DialogParts.h"
#include "support/TempDir.h"
#include "support/linux/DeviceRoot.h"
#include "support/linux/PtyLine.h"
#include "ui/Moravik_BTDlg.h"

namespace {

namespace fs = std::filesystem;

constexpr int ABANDON_MS = 30000;

// Hands every event to the window behaviour, then runs the test's step after each change of
// ports the host told.
class CPortsChangedTap : public IDialogHandler {
public:
    CPortsChangedTap(IDialogHandler& behaviour, std::function<void()> onChanged)
        : m_behaviour(behaviour), m_onChanged(std::move(onChanged)) {}
    void OnMessage(EDialogMessage message, std::uint32_t nParam) override {
        m_behaviour.OnMessage(message, nParam);
        if (message == EDialogMessage::PortsChanged) {
            m_onChanged();
        }
    }

private:
    IDialogHandler& m_behaviour;
    std::function<void()> m_onChanged;
};

std::vector<std::string> Entries(const CQtPortList& list) {
    std::vector<std::string> entries;
    for (int i = 0; i < list.count(); ++i) {
        entries.push_back(list.GetEntryText(i));
    }
    return entries;
}

TEST(QtPortWatcherTest, ATerminalLinkedIntoDevWhileTheWindowRunsComesAndGoesInTheList) {
    CDeviceRoot root;
    CPtyLine first;
    CPtyLine second;
    root.Link(first.SlavePath());  // a list that can be read, so the start shows no box
    const fs::path added = fs::path(root.Path()) / "dev" / "ttyUSB1";

    CSerialPortList portList(root.Path());
    CTempDir pictures{"watch"};
    CDialogParts parts(pictures.Path());
    CQtDialogHost host;
    ASSERT_TRUE(host.WatchPortFolder(root.Path() + "/dev"));
    CMoravik_BTDlg dlg(host, parts.controller, parts.recording, portList, parts.rates, parts.folder,
                       parts.record, parts.share, parts.shareChoice);

    CQtPortList& list = *host.findChild<CQtPortList*>("IDC_PORT_LIST");
    std::vector<std::vector<std::string>> seen;  // the list after each change that showed
    CPortsChangedTap tap(dlg, [&] {
        if (seen.empty() && fs::is_symlink(added)) {
            if (list.count() < 2) {
                return;  // told before the link was made: the next change comes
            }
            seen.push_back(Entries(list));
            list.setCurrentIndex(1);  // the user's pick
            emit list.activated(1);
            fs::remove(added);
        } else if (seen.size() == 1 && !fs::exists(fs::symlink_status(added)) &&
                   list.count() == 1) {
            seen.push_back(Entries(list));
            host.EndDialog(IDOK);
        }
    });
    QTimer::singleShot(0, &host, [&] { fs::create_symlink(second.SlavePath(), added); });
    QTimer abandon;
    abandon.setSingleShot(true);
    QObject::connect(&abandon, &QTimer::timeout, &host, [&] {
        ADD_FAILURE() << "the list did not follow the links within " << ABANDON_MS << " ms";
        host.EndDialog(-2);
    });
    abandon.start(ABANDON_MS);
    EXPECT_EQ(host.RunModal(tap), IDOK);
    EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{"COM1 (ttyUSB0)", "COM2 (ttyUSB1)"},
                                                           {"COM1 (ttyUSB0)"}}));
    EXPECT_EQ(list.GetSelection(), -1) << "the selected entry went with its device";
}

}  // namespace
