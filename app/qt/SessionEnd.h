// The end of the user's session on Linux: logind, or a terminal closing, sends SIGTERM or SIGHUP
// before it kills what is left. Turned into a call on the window's thread, so the line's settings
// go back and a film ends whole, as they do on Close.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// One per process, made on the window's thread before its event loop runs.
class CQtSessionEnd : public QObject {
    Q_OBJECT
public:
    // onEnd runs on the window's thread, once, when SIGTERM or SIGHUP comes.
    explicit CQtSessionEnd(std::function<void()> onEnd, QObject* pParent = nullptr);
    ~CQtSessionEnd() override;

    // Installs the handlers; false with errno when the signals cannot be caught, and then the
    // system's default (the process ends at once) stays.
    bool Install();

private:
    void OnSignal();

    std::function<void()> m_onEnd;
    QSocketNotifier* m_pNotifier = nullptr;
};
