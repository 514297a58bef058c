// The whole viewer minus its toolkit: the window behaviour on a recording host, the real
// capture controller and store, and CnComm on a pseudo-terminal that the test plays as the
// camera. The serial port list reads a temporary root whose dev/ttyUSB0 links to the line, and
// the images go to a temporary working directory.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FaultHost.h"
#include "capture/CaptureController.h"
#include "capture/FrameStore.h"
#include "capture/PreviewSink.h"
#include "capture/RecordingSink.h"
#include "capture/VideoRecorder.h"
#include "files/RecordFile.h"
#include "serial/CnComm.h"
#include "serial/SerialPortList.h"
#include "support/FakeStreamShare.h"
#include "support/MemorySettings.h"
#include "support/TempDir.h"
#include "support/TestFrames.h"
#include "support/linux/DeviceRoot.h"
#include "support/linux/PtyLine.h"
#include "ui/Moravik_BTDlg.h"
#include "ui/PictureFolder.h"
#include "ui/PortRates.h"
#include "ui/RecordChoice.h"
#include "ui/ShareChoice.h"

class FaultTest : public ::testing::Test {
protected:
    // Starts the window, picks the line's entry and opens it.
    void SetUp() override;
    void TearDown() override;

    // What the user does; each goes through the window behaviour's dispatch.
    void Click(EDialogMessage message);
    // Runs the window's event loop until bDone holds; false when the time ran out.
    bool PumpUntil(const std::function<bool()>& bDone,
                   std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Runs the event loop for the whole time, so late notifications get their chance.
    void PumpFor(std::chrono::milliseconds time);
    // Points dev/ttyUSB0, and with it the port number, at another line.
    void Relink(const CPtyLine& line);
    // Points dev/ttyUSB0 where nothing is, as when a device node goes with its device. A link
    // left on a closed terminal could meet a new one of another program under the same number.
    void LinkNowhere();

    // Every file name in the viewer's folder: images in number order, other names first.
    std::vector<std::string> SavedNames() const;
    // Whether the file holds exactly the bytes, with a message that names the first difference.
    ::testing::AssertionResult FileHolds(const std::string& strName, const Bytes& expected) const;
    // The stand-in for the machine's root: dev/ttyUSB0 is the line, var/lock its lock folder.
    std::string RootPath() const { return m_root.Path(); }
    // The viewer's folder, where its pictures go: its full path.
    std::string WorkDir() const { return m_pWork->Path().string(); }

    CFaultHost m_host;
    CMemorySettings m_settings;
    CPortRates m_rates{m_settings, std::nullopt};
    CRecordChoice m_record{m_settings};
    CFakeStreamShare m_share;
    CShareChoice m_shareChoice{m_settings};
    std::unique_ptr<CPtyLine> m_pLine;
    std::unique_ptr<CFrameStore> m_pStore;
    CPreviewSink m_preview{m_host};
    CVideoRecorder m_recorder{CreateRecordFile};
    std::unique_ptr<CRecordingSink> m_pRecording;
    std::unique_ptr<CCaptureController> m_pController;
    CnComm* m_pPort = nullptr;  // the controller's
    std::unique_ptr<CPictureFolder> m_pPictures;
    std::unique_ptr<CMoravik_BTDlg> m_pDlg;

private:
    CDeviceRoot m_root;
    std::unique_ptr<CTempDir> m_pWork;
    std::unique_ptr<CSerialPortList> m_pList;
};
