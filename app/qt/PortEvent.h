// What the serial port announces (received bytes, the end of an opening) as an event posted to
// the main window.
#pragma once

#include <QEvent>
#include <cstdint>

#include "ui/IDialogHost.h"

// Created on the port's reader or opening thread and handed to the event queue, which owns it
// from then on and delivers it on the window thread.
class CPortEvent : public QEvent {
public:
    // message: PortReceive or PortOpened.
    CPortEvent(EDialogMessage message, std::int32_t nPort)
        : QEvent(EventType()), m_message(message), m_nPort(nPort) {}

    // Registered once, on first use, from any thread.
    static QEvent::Type EventType();

    EDialogMessage GetMessage() const { return m_message; }
    std::int32_t GetPort() const { return m_nPort; }

private:
    EDialogMessage m_message;
    std::int32_t m_nPort;
};
