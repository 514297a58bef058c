// A descriptor that a thread blocked in poll() watches so another thread can wake it: a thread
// blocked in poll() does not wake when another thread closes the descriptor it waits on.
#pragma once

// Wraps an eventfd. Signal may be called from any thread; Clear from the thread that polls.
class CWakeEvent {
public:
    CWakeEvent() = default;
    ~CWakeEvent();

    CWakeEvent(const CWakeEvent&) = delete;
    CWakeEvent& operator=(const CWakeEvent&) = delete;

    // Creates the descriptor; false with errno set when it cannot.
    bool Create();
    void Destroy();

    // Makes the descriptor readable until Clear. False with errno set on failure.
    bool Signal();
    // Makes the descriptor unreadable again.
    void Clear();

    int Fd() const { return m_nFd; }

private:
    int m_nFd = -1;
};
