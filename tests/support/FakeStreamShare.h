// A share the window's tests can watch and refuse: it records where it was asked to share, and
// as one of the controller's sinks counts the viewers the test gives it into the title's status.
#pragma once

#include <string>
#include <vector>

#include "capture/IPictureSink.h"
#include "ui/IStreamShare.h"

class CFakeStreamShare : public IStreamShare, public IPictureSink {
public:
    OutcomeOf<std::vector<std::string>> Start(const std::string& strListen) override {
        m_starts.push_back(strListen);
        if (!m_strFailure.empty()) {
            return Outcome::Failed(m_strFailure);
        }
        m_bSharing = true;
        return std::vector<std::string>{"http://127.0.0.1:" + strListen + "/stream.mjpg",
                                        "http://127.0.0.1:" + strListen + "/snapshot.jpg"};
    }
    void Stop() override { m_bSharing = false; }
    bool IsSharing() const override { return m_bSharing; }

    SinkReply Take(CompletedPicture& /*picture*/) override {
        m_nPictures += m_bSharing ? 1 : 0;
        return {};
    }
    void Describe(LinkStatus& status) override {
        if (m_bSharing) {
            status.nViewers = m_nViewers;
        }
    }

    std::vector<std::string> m_starts;  // every Start's address, in order
    std::string m_strFailure;           // every Start fails with it when set
    int m_nViewers = 0;
    int m_nPictures = 0;  // taken while sharing
    bool m_bSharing = false;
};
