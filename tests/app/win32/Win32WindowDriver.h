// Drives the Win32 host for the window hosts' shared suite (DialogHostContract.h): keys through
// the dialog manager, clicks as BM_CLICK, the window menu read with the menu functions, and
// boxes answered from inside their own loop by a timer of the window's thread.
#pragma once

#include <gtest/gtest.h>

// <windows.h> comes first, the others build on it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <functional>
#include <string>
#include <vector>

#include "HostRun.h"
#include "app/win32/Win32DialogHost.h"
#include "base/win32/Utf16.h"
#include "support/DialogHostContract.h"

// Outside an anonymous namespace: the type names the tests in the test list.
class CWin32WindowDriver {
public:
    IDialogHost& Host() { return m_host; }
    void End(int nCode) { m_host.EndDialog(nCode); }

    std::vector<std::string> PortEntries() {
        std::vector<std::string> entries;
        const int nCount =
            static_cast<int>(SendMessageW(Control(IDC_PORT_LIST), CB_GETCOUNT, 0, 0));
        for (int i = 0; i < nCount; ++i) {
            entries.push_back(m_host.GetPortEntryText(i));
        }
        return entries;
    }

    // How each entry reads in the dropped list, in the list's order.
    std::vector<std::string> ListedEntries() {
        std::vector<std::string> listed;
        const int nCount =
            static_cast<int>(SendMessageW(Control(IDC_PORT_LIST), CB_GETCOUNT, 0, 0));
        for (int i = 0; i < nCount; ++i) {
            listed.push_back(m_host.GetPortListedText(i));
        }
        return listed;
    }

    int Run(IDialogHandler& handler, const std::function<void()>& step) {
        CHostRun run(m_host);
        run.SetReaction([&handler](EDialogMessage message, std::uint32_t nParam) {
            handler.OnMessage(message, nParam);
        });
        return run.Run([&step](HWND) { step(); }, false);
    }

    bool IsShown() {
        const HWND hwnd = m_host.GetWindow();
        return hwnd != nullptr && IsWindowVisible(hwnd);
    }

    bool HasFocusIn(int nControlId) {
        const HWND hwndControl = Control(nControlId);
        const HWND hwndFocus = GetFocus();
        return hwndFocus != nullptr &&
               (hwndFocus == hwndControl || IsChild(hwndControl, hwndFocus));
    }

    // WM_NEXTDLGCTL moves the focus as Tab does, which also makes a focused push button the
    // default one for the moment. The key then goes through the dialog manager, as the
    // dialog's own loop hands it on.
    void PressKey(int nControlId, EKey key) {
        const HWND hwnd = m_host.GetWindow();
        SendMessageW(hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(nControlId)), TRUE);
        const HWND hwndFocus = GetFocus();
        WPARAM nKey = VK_RETURN;
        LPARAM nExtended = 0;
        switch (key) {
            case EKey::Return:
                break;
            case EKey::KeypadEnter:
                nExtended = 0x01000000;  // the numeric keypad's Enter is an extended key
                break;
            case EKey::Escape:
                nKey = VK_ESCAPE;
                break;
            case EKey::Down:
                nKey = VK_DOWN;
                nExtended = 0x01000000;
                break;
        }
        PostMessageW(hwndFocus, WM_KEYDOWN, nKey, 0x00000001 | nExtended);
        PostMessageW(hwndFocus, WM_KEYUP, nKey, static_cast<LPARAM>(0xC0000001) | nExtended);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!IsDialogMessageW(hwnd, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }

    void Click(int nControlId) { SendMessageW(Control(nControlId), BM_CLICK, 0, 0); }

    // What the close button comes to once the behaviour has handed its window command back.
    void AskToClose() { SendMessageW(m_host.GetWindow(), WM_CLOSE, 0, 0); }

    std::string ControlText(int nControlId) { return WindowText(Control(nControlId)); }
    std::string Title() { return WindowText(m_host.GetWindow()); }

    int ProgressLower() { return Range().iLow; }
    int ProgressUpper() { return Range().iHigh; }
    int ProgressPos() {
        return static_cast<int>(SendMessageW(Control(IDC_PROGRESS), PBM_GETPOS, 0, 0));
    }

    std::vector<MenuEntry> Menu() { return Entries(GetSystemMenu(m_host.GetWindow(), FALSE)); }

    // A picked item of the window menu, or of a submenu of it, comes as the window command
    // with the item's identifier (Wine's menu command for a submenu item is tested on its own).
    void PickMenuEntry(const std::vector<std::size_t>& path) {
        HMENU hMenu = GetSystemMenu(m_host.GetWindow(), FALSE);
        UINT nId = 0;
        for (const std::size_t nIndex : path) {
            if (hMenu == nullptr || static_cast<int>(nIndex) >= GetMenuItemCount(hMenu)) {
                ADD_FAILURE() << "the menu has no entry " << nIndex;
                return;
            }
            nId = GetMenuItemID(hMenu, static_cast<int>(nIndex));
            hMenu = GetSubMenu(hMenu, static_cast<int>(nIndex));
        }
        SendMessageW(m_host.GetWindow(), WM_SYSCOMMAND, nId, 0);
    }

    SeenBox AnswerBox(EBoxAnswer answer, const std::function<void()>& open) {
        return AnswerInBoxLoop(m_host.GetWindow(), answer, open);
    }

    // The message boxes' caption is the executable's name without its extension.
    static std::string ProgramName() { return "win32_host_tests"; }

    // Calls open on the window's thread, which shows a box over hwndOwner and returns once the
    // box is answered. The box runs its own loop on that thread, which serves the thread's
    // timers: a timer started before open ticks inside that loop, where it finds the box once
    // the box is up, reads it and answers it with the key. It gives up (bFound false) after
    // some seconds without a box.
    static SeenBox AnswerInBoxLoop(HWND hwndOwner, EBoxAnswer answer,
                                   const std::function<void()>& open) {
        BoxWatch watch{hwndOwner, answer, GetTickCount64() + BOX_LIMIT_MS, 0, {}};
        s_pWatch = &watch;
        watch.nTimer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &OnBoxTick);
        open();
        if (watch.nTimer != 0) {
            KillTimer(nullptr, watch.nTimer);
        }
        s_pWatch = nullptr;
        return watch.seen;
    }

private:
    static constexpr ULONGLONG BOX_LIMIT_MS = 20000;

    struct BoxWatch {
        HWND hwndOwner;
        EBoxAnswer answer;
        ULONGLONG nDeadline;
        UINT_PTR nTimer = 0;
        SeenBox seen;
    };
    static inline BoxWatch* s_pWatch = nullptr;  // the watch of the running AnswerInBoxLoop

    static void CALLBACK OnBoxTick(HWND /*hwnd*/, UINT /*nMessage*/, UINT_PTR /*nId*/,
                                   DWORD /*nTime*/) {
        BoxWatch* pWatch = s_pWatch;
        if (pWatch == nullptr || pWatch->nTimer == 0) {
            return;
        }
        const HWND hwndBox = FindBox(pWatch->hwndOwner);
        if (hwndBox == nullptr && GetTickCount64() < pWatch->nDeadline) {
            return;  // not up yet: the next tick looks again
        }
        KillTimer(nullptr, pWatch->nTimer);
        pWatch->nTimer = 0;
        if (hwndBox == nullptr) {
            return;
        }
        pWatch->seen = Read(hwndBox);
        pWatch->seen.bOverTheWindow = !IsWindowEnabled(pWatch->hwndOwner);  // the box is modal
        const WPARAM nKey = pWatch->answer == EBoxAnswer::Ok ? VK_RETURN : VK_ESCAPE;
        PostMessageW(hwndBox, WM_KEYDOWN, nKey, 0x00000001);
        PostMessageW(hwndBox, WM_KEYUP, nKey, static_cast<LPARAM>(0xC0000001));
    }

    // The visible window of this thread that hwndOwner owns, or nullptr.
    static HWND FindBox(HWND hwndOwner) {
        struct Search {
            HWND hwndOwner;
            HWND hwndBox;
        } search{hwndOwner, nullptr};
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND hwndTop, LPARAM lParam) -> BOOL {
                auto* pSearch = reinterpret_cast<Search*>(lParam);
                if (GetWindow(hwndTop, GW_OWNER) == pSearch->hwndOwner &&
                    IsWindowVisible(hwndTop)) {
                    pSearch->hwndBox = hwndTop;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.hwndBox;
    }

    HWND Control(int nControlId) { return GetDlgItem(m_host.GetWindow(), nControlId); }

    PBRANGE Range() {
        PBRANGE range{};
        SendMessageW(Control(IDC_PROGRESS), PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
        return range;
    }

    static std::string WindowText(HWND hwnd) {
        wchar_t szText[256] = L"";
        GetWindowTextW(hwnd, szText, 256);
        return ToUtf8(szText);
    }

    static std::vector<MenuEntry> Entries(HMENU hMenu) {
        std::vector<MenuEntry> entries;
        const int nCount = hMenu != nullptr ? GetMenuItemCount(hMenu) : 0;
        for (int i = 0; i < nCount; ++i) {
            MENUITEMINFOW info{};
            info.cbSize = sizeof(info);
            info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU;
            GetMenuItemInfoW(hMenu, static_cast<UINT>(i), TRUE, &info);
            MenuEntry entry;
            entry.bSeparator = (info.fType & MFT_SEPARATOR) != 0;
            entry.bChecked = (info.fState & MFS_CHECKED) != 0;
            wchar_t szText[128] = L"";
            GetMenuStringW(hMenu, static_cast<UINT>(i), szText, 128, MF_BYPOSITION);
            entry.strText = ToUtf8(szText);
            entry.subEntries = Entries(info.hSubMenu);
            entries.push_back(std::move(entry));
        }
        return entries;
    }

    // A message box shows its text in the static 0xFFFF and its icon in an icon static,
    // hidden when it has none; the system's icons are shared, so the handle tells which.
    static SeenBox Read(HWND hwndBox) {
        SeenBox seen;
        seen.bFound = true;
        seen.strCaption = WindowText(hwndBox);
        seen.strText = WindowText(GetDlgItem(hwndBox, 0xFFFF));
        struct Children {
            int nButtons = 0;
            HICON hIcon = nullptr;
        } children;
        EnumChildWindows(
            hwndBox,
            [](HWND hwndChild, LPARAM lParam) -> BOOL {
                auto* pChildren = reinterpret_cast<Children*>(lParam);
                if (!IsWindowVisible(hwndChild)) {
                    return TRUE;
                }
                wchar_t szClass[32] = L"";
                GetClassNameW(hwndChild, szClass, 32);
                const auto nStyle = static_cast<DWORD>(GetWindowLongPtrW(hwndChild, GWL_STYLE));
                if (_wcsicmp(szClass, L"Button") == 0) {
                    ++pChildren->nButtons;
                } else if (_wcsicmp(szClass, L"Static") == 0 && (nStyle & SS_TYPEMASK) == SS_ICON) {
                    pChildren->hIcon =
                        reinterpret_cast<HICON>(SendMessageW(hwndChild, STM_GETICON, 0, 0));
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&children));
        seen.nButtons = children.nButtons;
        if (children.hIcon == LoadIconW(nullptr, IDI_EXCLAMATION)) {
            seen.icon = EMessageIcon::Exclamation;
        } else if (children.hIcon == LoadIconW(nullptr, IDI_HAND)) {
            seen.icon = EMessageIcon::Stop;
        } else {
            seen.bOtherIcon = children.hIcon != nullptr;
        }
        return seen;
    }

    CWin32DialogHost m_host;
};
