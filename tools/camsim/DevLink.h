// A symbolic link to camsim's terminal under a serial port name, so that the viewer's port
// list, which looks only at serial device names, offers it.
#pragma once

#include <memory>
#include <string>

// Removes its link when destroyed, if the link still points where camsim made it point.
// Main thread only.
class CDevLink {
public:
    // Links strPath to strTarget. A symbolic link left dangling there by a terminal that has
    // gone is replaced, as by CreateFirstFree; anything else at strPath is left alone and is an
    // error. Throws std::system_error naming the path.
    static std::unique_ptr<CDevLink> Create(const std::string& strPath,
                                            const std::string& strTarget);

    // Links the first free strPrefix<k>, k from 0 to 255 ("/dev/ttyUSB" gives /dev/ttyUSB0,
    // then /dev/ttyUSB1, ...). A symbolic link left dangling by a terminal that has gone
    // counts as free and is replaced in one rename: one whose target does not exist, or one
    // that already leads to strTarget, which took the gone terminal's name. Files, devices and
    // links to anything else that exists are passed over. Throws std::system_error when none
    // can be made.
    static std::unique_ptr<CDevLink> CreateFirstFree(const std::string& strPrefix,
                                                     const std::string& strTarget);

    // Whether the folder that would hold the link can be written to (root can always).
    static bool MayLinkIn(const std::string& strFolder);

    ~CDevLink();
    CDevLink(const CDevLink&) = delete;
    CDevLink& operator=(const CDevLink&) = delete;

    const std::string& Path() const { return m_strPath; }
    // Points the link at strTarget in one rename, as a camera coming back on a new terminal.
    // Throws std::system_error.
    void Retarget(const std::string& strTarget);
    // Where the dangling link this one replaced pointed; empty when the name was free.
    const std::string& ReplacedTarget() const { return m_strReplacedTarget; }

private:
    CDevLink(std::string strPath, std::string strTarget);
    // Links strPath, or replaces a dangling link there; nullptr when the name belongs to
    // someone else.
    static std::unique_ptr<CDevLink> TryName(const std::string& strPath,
                                             const std::string& strTarget);

    std::string m_strPath;
    std::string m_strTarget;
    std::string m_strReplacedTarget;
};
