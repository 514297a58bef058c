// A main window that does nothing: the base of the tests' fakes of IDialogHost, so that each
// overrides only what its tests look at.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "ui/IDialogHost.h"

// RunModal delivers nothing and returns 0; the window shows nothing; the preview draws nothing;
// no timer ever ticks.
class CNullDialogHost : public IDialogHost {
public:
    void PostPortReceive(std::int32_t /*nPort*/) override {}
    void PostPortOpened(std::int32_t /*nPort*/) override {}
    void StartTimer(ECaptureTimer /*timer*/, std::chrono::milliseconds /*delay*/) override {}
    void StopTimer(ECaptureTimer /*timer*/) override {}
    Clock::time_point Now() override { return Clock::now(); }
    bool IsOtherWorkWaiting() override { return false; }
    void SetProgressPos(std::int32_t /*nPos*/) override {}
    bool ShowJpeg(const std::uint8_t* /*pData*/, std::int32_t /*nLength*/) override {
        return false;
    }

    int RunModal(IDialogHandler& /*handler*/) override { return 0; }
    void EndWindow() override {}
    void ShowPorts(const std::vector<std::string>& /*entries*/,
                   std::optional<std::size_t> /*nSelected*/,
                   const std::vector<std::string>& /*listed*/) override {}
    void ShowMenu(const WindowMenu& /*menu*/) override {}
    void SetOpenText(const std::string& /*strText*/) override {}
    void SetWindowTitle(const std::string& /*strTitle*/) override {}
    void ShowMessageBox(const std::string& /*strText*/, EMessageIcon /*icon*/) override {}
    int RunAboutBox() override { return 0; }
    std::optional<std::string> ChooseFolder(const std::string& /*strTitle*/,
                                            const std::string& /*strCurrent*/) override {
        return std::nullopt;
    }
};
