// The main window for the fault tests: records what the window behaviour shows and delivers the
// port's posted notifications on the test's thread, which plays the window thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "capture/DueTimers.h"
#include "support/NullDialogHost.h"

struct RecordedBox {
    std::string strText;
    EMessageIcon icon = EMessageIcon::None;
};

// A user's event that waited in the window's queue, and how long.
struct DeliveredUserEvent {
    EDialogMessage message;
    std::chrono::steady_clock::duration waited;
};

// RunModal delivers InitDialog and returns at once; from then on the test sends the clicks
// itself, or queues them as a user would with PostUserEvent, and calls Pump, which is the
// window's event loop. Window thread only, except PostPortReceive and PostUserEvent, which any
// thread may call.
class CFaultHost : public CNullDialogHost {
public:
    // Delivers the queued events in order, and the timers' ticks when they are due, to the
    // running handler until bDone gives true or the time is up; returns bDone's last answer.
    // Waits without spinning while nothing is due.
    bool Pump(const std::function<bool()>& bDone, std::chrono::milliseconds limit);

    // Queues a user's event (a click, the close button) behind what is queued already.
    void PostUserEvent(EDialogMessage message);
    const std::vector<DeliveredUserEvent>& GetDeliveredUserEvents() const { return m_userEvents; }
    // When each picture was shown.
    const std::vector<std::chrono::steady_clock::time_point>& GetShowTimes() const {
        return m_showTimes;
    }
    bool IsStallTimerRunning() const { return m_timers.IsRunning(ECaptureTimer::Stall); }

    // Called with the number of the picture (from 1) before ShowJpeg returns; a test blocks
    // the window thread here.
    void SetShowHook(std::function<void(std::int32_t)> hook) { m_showHook = std::move(hook); }

    std::int32_t GetShownCount() const { return m_nShown; }
    const std::vector<RecordedBox>& GetBoxes() const { return m_boxes; }
    const std::string& GetOpenCaption() const { return m_strOpenCaption; }
    void SetVideoTick(bool bTick) { m_bVideoTick = bTick; }
    // What a click delivers with it: Video's tick as SetVideoTick left it.
    std::uint32_t ClickParam(EDialogMessage message) const {
        return message == EDialogMessage::ClickedVideo && m_bVideoTick ? 1 : 0;
    }

    void PostPortReceive(std::int32_t nPort) override;
    void PostPortOpened(std::int32_t nPort) override;
    void StartTimer(ECaptureTimer timer, std::chrono::milliseconds delay) override;
    void StopTimer(ECaptureTimer timer) override { m_timers.Stop(timer); }
    bool ShowJpeg(const std::uint8_t* pData, std::int32_t nLength) override;

    int RunModal(IDialogHandler& handler) override;
    void ShowPorts(const std::vector<std::string>& entries,
                   std::optional<std::size_t> /*nSelected*/,
                   const std::vector<std::string>& /*listed*/) override {
        m_entries = entries;
    }
    // The port list as the window filled it.
    const std::vector<std::string>& GetEntries() const { return m_entries; }
    void SetOpenText(const std::string& strText) override { m_strOpenCaption = strText; }
    void ShowMessageBox(const std::string& strText, EMessageIcon icon) override;

private:
    IDialogHandler* m_pHandler = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_posted;
    struct QueuedEvent {
        EDialogMessage message;
        std::uint32_t nParam;
        std::chrono::steady_clock::time_point posted;
    };
    // Delivers the oldest queued event or the due tick; false when neither came by deadline.
    bool DeliverNext(std::chrono::steady_clock::time_point deadline);

    std::deque<QueuedEvent> m_pending;  // oldest first; under m_mutex
    CDueTimers m_timers;
    std::vector<DeliveredUserEvent> m_userEvents;
    std::vector<std::chrono::steady_clock::time_point> m_showTimes;

    std::function<void(std::int32_t)> m_showHook;
    std::int32_t m_nShown = 0;
    std::vector<RecordedBox> m_boxes;
    std::vector<std::string> m_entries;
    std::string m_strOpenCaption;
    bool m_bVideoTick = false;
};
