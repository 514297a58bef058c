/*
 * Drives the viewer's real window through one benchmark session and hands back the images it
 * showed. Run builds the storage, recorder, controller and dialog on temporary folders, queues the
 * clicks as a timer event and then blocks in the modal loop, where that event finds the widgets by
 * object name and works them. A failed step throws inside the event, is kept as text while the
 * window closes, and is thrown again from Run once the loop has ended.
 */
#include "bench/ViewerRun.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <stdexcept>
#include <utility>

#include "app/settings/linux/QtSettings.h"
#include "capture/CaptureController.h"
#include "capture/FrameStore.h"
#include "capture/PreviewSink.h"
#include "capture/RecordingSink.h"
#include "capture/VideoRecorder.h"
#include "files/RecordFile.h"
#include "res/Strings.h"
#include "ui/IStreamShare.h"
#include "ui/ShareChoice.h"
#include "serial/CnComm.h"
#include "serial/SerialPortList.h"
#include "ui/Moravik_BTDlg.h"
#include "ui/PictureFolder.h"
#include "ui/PortRates.h"
#include "ui/RecordChoice.h"

namespace {

template <typename T>
T* Control(CTimingDialogHost& host, const char* pszName) {
    // The search goes through all descendants by object name and type, so renaming a widget in the
    // dialog ends the run with this error, not a null dereference.
    T* pControl = host.findChild<T*>(pszName);
    if (pControl == nullptr) {
        throw std::runtime_error(std::string("the window has no ") + pszName);
    }
    return pControl;
}

constexpr qint64 OPEN_LIMIT_MS = 10000;

// The item of the window menu's rates, as a user picks it.
void PickRate(CTimingDialogHost& host, std::uint32_t nRate) {
    // The match is on the whole item text, so the number and STR_BAUD must be joined here just as
    // the menu joins them.
    const QString text = QString::number(nRate) + QString::fromUtf8(STR_BAUD);
    for (QAction* pItem : Control<QMenu>(host, "SystemMenu")->actions()) {
        for (QAction* pRate :
             pItem->menu() != nullptr ? pItem->menu()->actions() : QList<QAction*>()) {
            if (pRate->text() == text) {
                pRate->trigger();
                // The handlers run inside trigger, so the check mark read here already shows
                // whether the window accepted the rate.
                if (!pRate->isChecked()) {
                    throw std::runtime_error("the window did not take the rate");
                }
                return;
            }
        }
    }
    throw std::runtime_error("the window menu offers no " + text.toStdString());
}

// What a user does: pick the camera's entry and its rate, press Open, tick Video.
void StartVideo(CTimingDialogHost& host, std::uint32_t nRate,
                const std::function<void()>& beforeOpen, const std::function<void()>& afterOpen) {
    auto* pList = Control<QComboBox>(host, "IDC_PORT_LIST");
    bool bFound = false;
    for (int i = 0; !bFound && i < pList->count(); ++i) {
        if (pList->itemText(i).contains(QStringLiteral("(ttyUSB0)"))) {
            pList->setCurrentIndex(i);  // as the user's pick, which the window is told of
            // Qt emits activated only for a user's own choice, not for setCurrentIndex, so it is
            // emitted by hand.
            emit pList->activated(i);
            bFound = true;
        }
    }
    if (!bFound) {
        throw std::runtime_error("the camera's port is not in the port list");
    }
    if (nRate > 0) {
        PickRate(host, nRate);
    }
    if (beforeOpen) {
        beforeOpen();
    }
    Control<QPushButton>(host, "IDC_OPEN")->click();
    // The port opens off the window thread; the title says when it is done.
    QElapsedTimer clock;
    clock.start();
    // Events must be processed here, as the click's handler has returned and the window can only
    // learn of the result through its event loop. The title drops the text on failure too, so the
    // button's label is what tells success.
    while (host.windowTitle().contains(QString::fromUtf8(STR_CONNECTING_TO))) {
        if (clock.elapsed() > OPEN_LIMIT_MS) {
            throw std::runtime_error("the port did not open in time");
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (Control<QPushButton>(host, "IDC_OPEN")->text() != QString::fromUtf8(STR_CLOSE)) {
        throw std::runtime_error("the port did not open");
    }
    // Called before Video is ticked, so that nothing Video starts is counted as the open port's.
    if (afterOpen) {
        afterOpen();
    }
    Control<QCheckBox>(host, "IDC_VIDEO")->click();
}

}  // namespace

// m_root is declared before m_pList and so is built first, which this initializer relies on.
CViewerRun::CViewerRun() : m_pList(std::make_unique<CSerialPortList>(m_root.Path())) {}

// Defined here because the header only declares CSerialPortList, and unique_ptr needs the full
// type to delete it.
CViewerRun::~CViewerRun() = default;

std::string CViewerRun::PortLink() const {
    return m_root.PortLink();
}

void CViewerRun::WatchOpen(std::function<void()> beforeOpen, std::function<void()> afterOpen) {
    m_beforeOpen = std::move(beforeOpen);
    m_afterOpen = std::move(afterOpen);
}

namespace {
// The benchmark measures the window's own pipeline: nothing is shared.
class CNoShare : public IStreamShare {
public:
    OutcomeOf<std::vector<std::string>> Start(const std::string& /*strListen*/) override {
        return Outcome::Failed("the benchmark shares nothing");
    }
    void Stop() override {}
    bool IsSharing() const override { return false; }
};
}  // namespace

std::vector<ShownImage> CViewerRun::Run(const CTimingDialogHost::ShownHandler& onShown,
                                        std::chrono::milliseconds limit) {
    // The port list reads a temporary root, so the benchmark never depends on what /dev holds.
    CFrameStore store(m_work.Path());
    CVideoRecorder recorder(CreateRecordFile);
    CRecordingSink recording(recorder, ERecordScope::Video, store);
    CCaptureController controller(std::make_unique<CnComm>());
    // Zero leaves the controller's own interval in force.
    if (m_nFixedStallMs > 0) {
        controller.SetStallInterval(m_nFixedStallMs);
    }
    CTimingDialogHost host(onShown);
    CPreviewSink preview(host);
    controller.AddSink(preview);
    controller.AddSink(store);
    controller.AddSink(recording);
    // Rates picked here are kept in the run's root, never in the user's settings.
    CQtSettings settings(QString::fromStdString(m_root.Path() + "/Moravik_BT.conf"));
    CPortRates rates(settings, std::nullopt);
    CPictureFolder pictures(settings, store, m_work.Path(), std::nullopt);
    CRecordChoice record(settings);
    // Read back as the window starts, as the user's choice of an earlier run.
    if (const Outcome kept = record.Choose(m_bRecord); !kept) {
        throw std::runtime_error(kept.strLine);
    }
    CNoShare share;
    CShareChoice shareChoice(settings);
    CMoravik_BTDlg dialog(host, controller, recording, *m_pList, rates, pictures, record, share,
                          shareChoice);
    std::string strError;
    // Fires once DoModal runs the event loop, when the dialog exists. Exceptions must not pass
    // through Qt's event loop, hence the catch.
    QTimer::singleShot(0, &host, [&] {
        try {
            StartVideo(host, m_nLineRate, m_beforeOpen, m_afterOpen);
        } catch (const std::exception& e) {
            strError = e.what();
            host.close();
        }
    });
    // The limit counts from here and includes opening: with 30 s and an open that takes 4 s, about
    // 26 s remain for video.
    QTimer::singleShot(limit, &host, [&] { host.close(); });
    dialog.DoModal();
    if (!strError.empty()) {
        throw std::runtime_error(strError);
    }
    // A port left open fails the run, even if images were shown.
    if (controller.IsOpen()) {
        throw std::runtime_error("the window ended with the port still open");
    }
    return host.Shown();
}
