// A window behaviour that records what the host delivers, for the Qt host's tests.
#pragma once

#include <QCoreApplication>
#include <QThread>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "ui/IDialogHost.h"

struct RecordedMessage {
    EDialogMessage message;
    std::uint32_t nParam;
    bool bOnGuiThread;  // delivered on the thread that runs the window
};

// Records each message and then runs the test's reaction to it, if any. GUI thread only.
class CRecordingHandler : public IDialogHandler {
public:
    using Reaction = std::function<void(EDialogMessage, std::uint32_t)>;

    explicit CRecordingHandler(Reaction reaction = nullptr) : m_reaction(std::move(reaction)) {}

    void OnMessage(EDialogMessage message, std::uint32_t nParam) override {
        const bool bGui = QThread::currentThread() == QCoreApplication::instance()->thread();
        m_messages.push_back({message, nParam, bGui});
        if (m_reaction) {
            m_reaction(message, nParam);
        }
    }

    int Count(EDialogMessage message) const {
        int nCount = 0;
        for (const RecordedMessage& recorded : m_messages) {
            nCount += recorded.message == message ? 1 : 0;
        }
        return nCount;
    }

    const std::vector<RecordedMessage>& GetMessages() const { return m_messages; }

private:
    Reaction m_reaction;
    std::vector<RecordedMessage> m_messages;
};
