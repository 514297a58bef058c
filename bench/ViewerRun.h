// One run of the real viewer window in video mode, driven as a user drives it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "bench/TimingDialogHost.h"
#include "support/TempDir.h"
#include "support/linux/DeviceRoot.h"

class CSerialPortList;

// Makes a temporary root with dev/ (where the camera's terminal is linked as ttyUSB0) and a
// temporary working directory for the run, so the saved images land there, and removes both
// again. Main thread only; a QApplication must exist.
class CViewerRun {
public:
    CViewerRun();
    ~CViewerRun();
    CViewerRun(const CViewerRun&) = delete;
    CViewerRun& operator=(const CViewerRun&) = delete;

    // Where the camera's terminal must be linked before Run.
    std::string PortLink() const;
    // The port's lock folder (var/lock under the root); it need not exist.
    std::string LockFolder() const { return m_root.Path() + "/var/lock"; }

    // Run calls beforeOpen just before it clicks Open and afterOpen just after, on the window
    // thread: what appears in between is what the open port started (its reader thread).
    void WatchOpen(std::function<void()> beforeOpen, std::function<void()> afterOpen);
    // Video waits this long before it asks again, in place of the interval it learns: how the
    // program behaved before it learned the camera's pace (2000).
    void SetFixedStall(std::int32_t nMs) { m_nFixedStallMs = nMs; }
    // Run picks this rate for the port in the window menu before it opens it (0: it picks none,
    // and the port opens at the default).
    void SetLineRate(std::uint32_t nRate) { m_nLineRate = nRate; }
    // Whether Video records a film as well ("Record video" ticked).
    void SetRecording(bool bOn) { m_bRecord = bOn; }
    // Where the run saves its pictures and films.
    std::string WorkFolder() const { return m_work.Path(); }

    // Builds the window (real host, behaviour, CnComm and store), picks the port, clicks Open,
    // ticks Video, and runs modally until onShown asks to stop or limit has passed; then the
    // window is closed as by its close button. Returns the images shown.
    std::vector<ShownImage> Run(const CTimingDialogHost::ShownHandler& onShown,
                                std::chrono::milliseconds limit);

private:
    CDeviceRoot m_root;
    CTempDir m_work{"viewer_bench"};
    std::unique_ptr<CSerialPortList> m_pList;
    std::function<void()> m_beforeOpen;
    std::function<void()> m_afterOpen;
    std::int32_t m_nFixedStallMs = 0;
    std::uint32_t m_nLineRate = 0;
    bool m_bRecord = false;
};
