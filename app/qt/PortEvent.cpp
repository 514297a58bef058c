#include "app/qt/PortEvent.h"

QEvent::Type CPortEvent::EventType() {
    // A function-local static is initialised once even when threads race to it.
    static const QEvent::Type TYPE = static_cast<QEvent::Type>(QEvent::registerEventType());
    return TYPE;
}
