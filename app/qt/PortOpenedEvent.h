// The end of an opening as an event posted to the main window.
#pragma once

#include <QEvent>
#include <cstdint>

// Created on the opening's thread and handed to the event queue, which owns it from then on and
// delivers it on the window thread.
class CPortOpenedEvent : public QEvent {
public:
    explicit CPortOpenedEvent(std::int32_t nPort) : QEvent(EventType()), m_nPort(nPort) {}

    // Registered once, on first use, from any thread.
    static QEvent::Type EventType();

    std::int32_t GetPort() const { return m_nPort; }

private:
    std::int32_t m_nPort;
};
