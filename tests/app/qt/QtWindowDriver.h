// Drives the Qt host for the window hosts' shared suite (DialogHostContract.h): keys and clicks
// through QTest, the controls found by their object names, boxes found as the active modal
// widget from inside their own loop.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/qt/PortListDelegate.h"
#include "app/qt/QtDialogHost.h"
#include "res/resource.h"
#include "support/DialogHostContract.h"

// Outside an anonymous namespace: the type names the tests in the test list.
class CQtWindowDriver {
public:
    // Upper limit for one Run, so a window that nobody ends fails its test instead of hanging the
    // whole program.
    static constexpr int ABANDON_MS = 30000;

    IDialogHost& Host() { return m_host; }
    void End(int nCode) { m_host.EndDialog(nCode); }

    std::vector<std::string> PortEntries() {
        // Reads the texts the combo box stores; ListedEntries gives what the delegate makes of
        // them.
        auto* pList = qobject_cast<QComboBox*>(Control(IDC_PORT_LIST));
        std::vector<std::string> entries;
        for (int i = 0; i < pList->count(); ++i) {
            entries.push_back(pList->itemText(i).toStdString());
        }
        return entries;
    }

    // How each entry reads in the dropped list, as its lines are drawn.
    std::vector<std::string> ListedEntries() {
        auto* pList = qobject_cast<QComboBox*>(Control(IDC_PORT_LIST));
        auto* pDelegate = dynamic_cast<CPortListDelegate*>(pList->itemDelegate());
        // Falling back to the stored texts would hide that the list is drawn by something else, so
        // this stops the test.
        if (pDelegate == nullptr) {
            throw std::logic_error("the port list draws its lines without CPortListDelegate");
        }
        std::vector<std::string> listed;
        for (int i = 0; i < pList->count(); ++i) {
            QStyleOptionViewItem option;
            // The delegate fills in the option's text as it does for painting, so the list need
            // not be dropped down to read a line.
            pDelegate->initStyleOption(&option, pList->model()->index(i, pList->modelColumn()));
            listed.push_back(option.text.toStdString());
        }
        return listed;
    }

    int Run(IDialogHandler& handler, const std::function<void()>& step) {
        // A zero timer fires only once an event loop runs, so the step starts inside RunModal and
        // not before it.
        QTimer::singleShot(0, &m_host, step);
        // Local to this call: it is destroyed when Run returns and cannot end a later run. It also
        // fires while a box runs its own loop inside the step.
        QTimer abandon;
        abandon.setSingleShot(true);
        QObject::connect(&abandon, &QTimer::timeout, &m_host, [this] {
            ADD_FAILURE() << "the window ran longer than " << ABANDON_MS << " ms";
            // Run then returns -2, so a test that compares the result with its own code fails
            // there as well.
            End(-2);
        });
        abandon.start(ABANDON_MS);
        return m_host.RunModal(handler);
    }

    bool IsShown() { return m_host.isVisible(); }

    bool HasFocusIn(int nControlId) {
        QWidget* pControl = Control(nControlId);
        // Asks the window for its focus widget rather than the application, so the answer does not
        // depend on the window being active. A composite control counts as focused when one of its
        // children is, as the port list's edit field.
        QWidget* pFocus = m_host.focusWidget();
        return pFocus != nullptr && (pFocus == pControl || pControl->isAncestorOf(pFocus));
    }

    // The port list's keys go to its edit field, which has the focus when the list has.
    void PressKey(int nControlId, EKey key) {
        QWidget* pControl = Control(nControlId);
        auto* pCombo = qobject_cast<QComboBox*>(pControl);
        QWidget* pTarget = pCombo != nullptr ? pCombo->lineEdit() : pControl;
        // Gives the focus as the Tab key would, since the key must arrive at the control that a
        // user would be typing in.
        pTarget->setFocus(Qt::TabFocusReason);
        switch (key) {
            case EKey::Return:
                QTest::keyClick(pTarget, Qt::Key_Return);
                break;
            case EKey::KeypadEnter:
                // Qt tells the keypad's Enter from the main Return by key code and modifier, so
                // each needs its own case.
                QTest::keyClick(pTarget, Qt::Key_Enter, Qt::KeypadModifier);
                break;
            case EKey::Escape:
                QTest::keyClick(pTarget, Qt::Key_Escape);
                break;
            case EKey::Down:
                QTest::keyClick(pTarget, Qt::Key_Down);
                break;
        }
    }

    // With no point given, QTest clicks the middle of the control.
    void Click(int nControlId) { QTest::mouseClick(Control(nControlId), Qt::LeftButton); }

    // Sends the window a close event, as its title bar would; unlike End, it leaves the host to
    // decide what follows.
    void AskToClose() { m_host.close(); }

    std::string ControlText(int nControlId) {
        QWidget* pControl = Control(nControlId);
        if (auto* pCombo = qobject_cast<QComboBox*>(pControl)) {
            return pCombo->currentText().toStdString();
        }
        if (auto* pButton = qobject_cast<QAbstractButton*>(pControl)) {
            return pButton->text().toStdString();
        }
        // Only combo boxes and buttons have a text here; asking another control fails the test but
        // lets it run on.
        ADD_FAILURE() << "control " << nControlId << " shows no text";
        return {};
    }

    std::string Title() { return m_host.windowTitle().toStdString(); }

    int ProgressLower() { return Progress()->minimum(); }
    int ProgressUpper() { return Progress()->maximum(); }
    int ProgressPos() { return Progress()->value(); }

    // The context menu stands in for the window menu.
    std::vector<MenuEntry> Menu() { return Entries(SystemMenu()); }

    // The path holds one index per menu level: {3} picks the fourth entry, {3, 1} the second entry
    // of that one's submenu. An empty path picks nothing, and an index past the end fails the test
    // without triggering anything.
    void PickMenuEntry(const std::vector<std::size_t>& path) {
        QMenu* pMenu = SystemMenu();
        QAction* pAction = nullptr;
        for (const std::size_t nIndex : path) {
            // An entry without a submenu leaves pMenu null; the empty list then makes the range
            // check catch a path that goes too deep.
            const QList<QAction*> actions = pMenu != nullptr ? pMenu->actions() : QList<QAction*>{};
            if (nIndex >= static_cast<std::size_t>(actions.size())) {
                ADD_FAILURE() << "the menu has no entry " << nIndex;
                return;
            }
            pAction = actions[static_cast<qsizetype>(nIndex)];
            pMenu = pAction->menu();
        }
        if (pAction != nullptr) {
            // Runs the entry's slots before returning, without popping the menu up. If a slot
            // opens a box with its own loop, this returns only after the box is answered, hence
            // AnswerBox.
            pAction->trigger();
        }
    }

    // The box runs its own loop: look at it and answer it from inside that loop.
    SeenBox AnswerBox(EBoxAnswer answer, const std::function<void()>& open) {
        SeenBox seen;
        // Queued before open() because open() does not return while the box is up; the timer fires
        // in the box's loop. If no box appears, bFound stays false.
        QTimer::singleShot(0, &m_host, [&] {
            QWidget* pBox = QApplication::activeModalWidget();
            // The host runs modally too, so it can be the active modal widget itself when no box
            // is open; it must not get the key meant for a box.
            if (pBox == nullptr || pBox == &m_host) {
                return;
            }
            seen.bFound = true;
            seen.bOverTheWindow = pBox->parentWidget() == &m_host && pBox->isModal();
            seen.strCaption = pBox->windowTitle().toStdString();
            if (auto* pMessageBox = qobject_cast<QMessageBox*>(pBox)) {
                seen.strText = pMessageBox->text().toStdString();
                seen.nButtons = static_cast<int>(pMessageBox->buttons().size());
                switch (pMessageBox->icon()) {
                    case QMessageBox::Warning:
                        seen.icon = EMessageIcon::Exclamation;
                        break;
                    case QMessageBox::Critical:
                        seen.icon = EMessageIcon::Stop;
                        break;
                    case QMessageBox::NoIcon:
                        seen.icon = EMessageIcon::None;
                        break;
                    default:
                        // Icons outside the three known ones, such as Question, are flagged
                        // instead of being passed off as one of them.
                        seen.bOtherIcon = true;
                        break;
                }
            } else {
                // A dialog that is not a message box has no standard text or icon to read, so
                // those fields keep their defaults and only its push buttons are counted.
                seen.nButtons = static_cast<int>(pBox->findChildren<QPushButton*>().size());
            }
            // Comes last, since the key closes the box and everything must be read while it is
            // open. Return presses the default button, Escape dismisses the box.
            QTest::keyClick(pBox, answer == EBoxAnswer::Ok ? Qt::Key_Return : Qt::Key_Escape);
        });
        open();
        return seen;
    }

    // Qt's application name is the executable's file name.
    static std::string ProgramName() { return "qt_tests"; }

private:
    QWidget* Control(int nControlId) {
        const char* pszName = "";
        switch (nControlId) {
            case IDC_PREVIEW:
                pszName = "IDC_PREVIEW";
                break;
            case IDC_PROGRESS:
                pszName = "IDC_PROGRESS";
                break;
            case IDC_PORT_LIST:
                pszName = "IDC_PORT_LIST";
                break;
            case IDC_OPEN:
                pszName = "IDC_OPEN";
                break;
            case IDC_SNAPSHOT:
                pszName = "IDC_SNAPSHOT";
                break;
            case IDC_VIDEO:
                pszName = "IDC_VIDEO";
                break;
            default:
                break;
        }
        QWidget* pControl = m_host.findChild<QWidget*>(pszName);
        // Throwing on an unknown id or a missing child means callers never get null from here.
        if (pControl == nullptr) {
            throw std::invalid_argument("the window has no control " + std::to_string(nControlId));
        }
        return pControl;
    }

    QProgressBar* Progress() { return qobject_cast<QProgressBar*>(Control(IDC_PROGRESS)); }
    QMenu* SystemMenu() { return m_host.findChild<QMenu*>("SystemMenu"); }

    // Goes down through submenus; an entry without one passes null, which gives an empty list and
    // ends the recursion. Separators stay in the list, so an entry's place here is the index
    // PickMenuEntry expects.
    static std::vector<MenuEntry> Entries(QMenu* pMenu) {
        std::vector<MenuEntry> entries;
        if (pMenu == nullptr) {
            return entries;
        }
        for (QAction* pAction : pMenu->actions()) {
            MenuEntry entry;
            entry.bSeparator = pAction->isSeparator();
            entry.strText = pAction->text().toStdString();
            entry.bChecked = pAction->isChecked();
            entry.subEntries = Entries(pAction->menu());
            entries.push_back(std::move(entry));
        }
        return entries;
    }

    CQtDialogHost m_host;
};
