// Closes a device's line on a thread of its own, so that a driver that never ends a cancelled
// operation, or holds CloseHandle, cannot hang the thread that closes it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

// Copies share what they know of the closings. Close from one thread at a time; IsGivingUp and
// WaitGivenUp from any thread. A closing that outlasts
// its bound goes on alone, owning what it closes, and its device counts as being given up until
// it ends, so the next opening can say so rather than "access denied".
class CLineCloser {
public:
    CLineCloser();

    // Runs close on a thread of its own and waits for it at most limit: true when it ended by
    // then, false when it goes on in the background.
    bool Close(const std::string& strDevice, std::function<void()> close,
               std::chrono::milliseconds limit);
    // Whether a closing of strDevice outlasted its bound and still runs.
    bool IsGivingUp(const std::string& strDevice) const;
    // Waits at most limit for strDevice's closing to end: whether none runs now.
    bool WaitGivenUp(const std::string& strDevice, std::chrono::milliseconds limit) const;

private:
    struct Shared;
    // Shared with the closings, which may outlive this object.
    std::shared_ptr<Shared> m_pShared;
};
