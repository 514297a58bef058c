// A main window that does nothing: the base of the tests' fakes of IDialogHost, so that each
// overrides only what its tests look at.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "ui/IDialogHost.h"

// RunModal delivers nothing and returns 0; the window has no system menu, the port list no
// entries; nothing is ticked; the preview draws nothing; no timer ever ticks.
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
    void EndDialog(int /*nResult*/) override {}
    void DefaultSysCommand(std::uint32_t /*nCommand*/) override {}
    bool HasSystemMenu() override { return false; }
    void AppendMenuSeparator() override {}
    void AppendMenuItem(std::uint32_t /*nCommand*/, const std::string& /*strText*/) override {}
    void AppendSubMenu(const std::string& /*strText*/,
                       const std::vector<MenuItem>& /*items*/) override {}
    void CheckMenuItem(std::uint32_t /*nCommand*/, bool /*bChecked*/) override {}
    void CheckMenuRadio(std::uint32_t /*nFirst*/, std::uint32_t /*nLast*/,
                        std::uint32_t /*nChecked*/) override {}
    void SetWindowIcons() override {}
    void AddPortEntry(const std::string& /*strText*/) override {}
    void SelectPortEntry(int /*nIndex*/) override {}
    int GetPortSelection() override { return -1; }
    std::string GetPortEntryText(int /*nIndex*/) override { return {}; }
    void RemovePortEntry(int /*nIndex*/) override {}
    void SetProgressRange(int /*nLower*/, int /*nUpper*/) override {}
    void SetWindowTitle(const std::string& /*strTitle*/) override {}
    void SetControlText(int /*nControlId*/, const std::string& /*strText*/) override {}
    bool IsChecked(int /*nControlId*/) override { return false; }
    void ShowMessageBox(const std::string& /*strText*/, EMessageIcon /*icon*/) override {}
    int RunAboutBox() override { return 0; }
    std::optional<std::string> ChooseFolder(const std::string& /*strTitle*/,
                                            const std::string& /*strCurrent*/) override {
        return std::nullopt;
    }
};
