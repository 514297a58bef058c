// The main window's host: layout from the template, keys, events and the window's menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>
#include <utility>

#include "app/qt/DialogUnits.h"
#include "app/qt/QtDialogHost.h"
#include "app/qt/QtProgressBar.h"
#include "res/Strings.h"
#include "res/Templates.h"
#include "res/resource.h"
#include "tests/app/qt/RecordingHandler.h"

namespace {

constexpr int ABANDON_MS = 5000;
constexpr int ABANDONED = 99;

class QtDialogHostTest : public ::testing::Test {
protected:
    template <typename T = QWidget>
    T* Control(const char* pszName) {
        T* pControl = m_host.findChild<T*>(pszName);
        EXPECT_NE(pControl, nullptr) << pszName;
        return pControl;
    }

    // Runs the window modally; step runs inside the run, once the window is up. A run that
    // hangs is ended after a while with ABANDONED.
    int RunWith(CRecordingHandler& handler, std::function<void()> step) {
        QTimer::singleShot(0, &m_host, std::move(step));
        QTimer abandon;
        abandon.setSingleShot(true);
        QObject::connect(&abandon, &QTimer::timeout, &m_host,
                         [this] { m_host.EndDialog(ABANDONED); });
        abandon.start(ABANDON_MS);
        return m_host.RunModal(handler);
    }

    CQtDialogHost m_host;
};

struct TemplateControl {
    const char* pszName;
    QRect units;
};

TEST_F(QtDialogHostTest, ControlsSitWhereTheTemplatePutsThemInDialogUnitsOfTheFont) {
    const CDialogUnits units = CDialogUnits::FromFontMetrics(QFontMetrics(m_host.font()));
    const QSize size(IDD_MAIN_SIZE);
    EXPECT_EQ(m_host.size(), QSize(units.ToPixelsX(size.width()), units.ToPixelsY(size.height())));
    EXPECT_EQ(m_host.minimumSize(), m_host.maximumSize());  // fixed size
    EXPECT_EQ(m_host.windowTitle(), QString::fromUtf8(STR_MAIN_CAPTION));

    const TemplateControl controls[] = {
        {"IDC_PREVIEW", QRect(IDC_PREVIEW_RECT)}, {"IDC_PROGRESS", QRect(IDC_PROGRESS_RECT)},
        {"IDC_OPEN", QRect(IDC_OPEN_RECT)},       {"IDC_SNAPSHOT", QRect(IDC_SNAPSHOT_RECT)},
        {"IDC_VIDEO", QRect(IDC_VIDEO_RECT)},
    };
    for (const TemplateControl& control : controls) {
        QWidget* pWidget = Control(control.pszName);
        ASSERT_NE(pWidget, nullptr);
        EXPECT_EQ(pWidget->geometry(), units.ToPixels(control.units)) << control.pszName;
    }
    // The template's height of the port list includes its dropped list.
    auto* pPortList = Control<QComboBox>("IDC_PORT_LIST");
    ASSERT_NE(pPortList, nullptr);
    const QRect portList = units.ToPixels(QRect(IDC_PORT_LIST_RECT));
    EXPECT_EQ(pPortList->geometry(),
              QRect(portList.topLeft(), QSize(portList.width(), pPortList->sizeHint().height())));
}

TEST_F(QtDialogHostTest, ControlsHaveTheTemplatesKindsTextsAndTabOrder) {
    auto* pOpen = Control<QPushButton>("IDC_OPEN");
    auto* pSnapshot = Control<QPushButton>("IDC_SNAPSHOT");
    auto* pVideo = Control<QCheckBox>("IDC_VIDEO");
    auto* pPortList = Control<QComboBox>("IDC_PORT_LIST");
    auto* pProgress = Control<QProgressBar>("IDC_PROGRESS");
    ASSERT_TRUE(pOpen && pSnapshot && pVideo && pPortList && pProgress);

    EXPECT_EQ(pOpen->text(), "Open");
    EXPECT_EQ(pSnapshot->text(), "Snapshot");
    EXPECT_EQ(pVideo->text(), "Video");
    for (QPushButton* pButton : {pOpen, pSnapshot}) {
        EXPECT_FALSE(pButton->isDefault()) << pButton->objectName().toStdString();
        EXPECT_FALSE(pButton->autoDefault()) << pButton->objectName().toStdString();
    }
    EXPECT_TRUE(pPortList->isEditable());
    EXPECT_FALSE(pProgress->isTextVisible());

    // The controls that take focus by Tab, in the order Tab visits them.
    QStringList order;
    QWidget* pWidget = pPortList;
    do {
        if (pWidget->objectName().startsWith("IDC_") && (pWidget->focusPolicy() & Qt::TabFocus)) {
            order << pWidget->objectName();
        }
        pWidget = pWidget->nextInFocusChain();
    } while (pWidget != pPortList);
    EXPECT_EQ(order, QStringList({"IDC_PORT_LIST", "IDC_OPEN", "IDC_SNAPSHOT", "IDC_VIDEO"}));
}

TEST_F(QtDialogHostTest, RunDeliversInitDialogFirstAndStartsWithTheFocusInThePortList) {
    QWidget* pFocus = nullptr;
    CRecordingHandler handler;
    const int nResult = RunWith(handler, [&] {
        pFocus = m_host.focusWidget();
        m_host.EndDialog(IDOK);
    });
    EXPECT_EQ(nResult, IDOK);
    ASSERT_FALSE(handler.GetMessages().empty());
    EXPECT_EQ(handler.GetMessages().front().message, EDialogMessage::InitDialog);
    auto* pPortList = Control<QComboBox>("IDC_PORT_LIST");
    EXPECT_TRUE(pFocus == pPortList || pFocus == pPortList->lineEdit());
}

struct KeyCase {
    const char* pszFocus;  // object name of the focused control
    int nKey;
    Qt::KeyboardModifiers modifiers;
    int nExpectedResult;
};

// The dialog keys end the run without the close handling; Enter on a push button presses it.
TEST_F(QtDialogHostTest, EnterEndsWithOkEscWithCancelAndNeitherSendsClose) {
    constexpr int PRESSED = 42;
    const KeyCase cases[] = {
        {"IDC_PORT_LIST", Qt::Key_Return, Qt::NoModifier, IDOK},
        {"IDC_PORT_LIST", Qt::Key_Enter, Qt::KeypadModifier, IDOK},
        {"IDC_PORT_LIST", Qt::Key_Escape, Qt::NoModifier, IDCANCEL},
        {"IDC_VIDEO", Qt::Key_Return, Qt::NoModifier, IDOK},
        {"IDC_OPEN", Qt::Key_Escape, Qt::NoModifier, IDCANCEL},
        {"IDC_OPEN", Qt::Key_Return, Qt::NoModifier, PRESSED},
    };
    for (const KeyCase& c : cases) {
        CRecordingHandler handler([this](EDialogMessage message, std::uint32_t) {
            if (message == EDialogMessage::ClickedOpen) {
                m_host.EndDialog(PRESSED);
            }
        });
        const int nResult = RunWith(handler, [&] {
            QWidget* pControl = Control(c.pszFocus);
            auto* pCombo = qobject_cast<QComboBox*>(pControl);
            QWidget* pTarget = pCombo != nullptr ? pCombo->lineEdit() : pControl;
            pTarget->setFocus();
            QTest::keyClick(pTarget, static_cast<Qt::Key>(c.nKey), c.modifiers);
        });
        EXPECT_EQ(nResult, c.nExpectedResult) << c.pszFocus << " key " << c.nKey;
        EXPECT_EQ(handler.Count(EDialogMessage::Close), 0) << c.pszFocus << " key " << c.nKey;
    }
}

TEST_F(QtDialogHostTest, TheCloseButtonOnlyAsksTheBehaviourWhichEndsTheDialog) {
    bool bVisibleAfterClose = false;
    CRecordingHandler handler;
    const int nFirst = RunWith(handler, [&] {
        m_host.close();
        bVisibleAfterClose = m_host.isVisible();
        m_host.EndDialog(7);
    });
    EXPECT_EQ(nFirst, 7);
    EXPECT_TRUE(bVisibleAfterClose);
    EXPECT_EQ(handler.Count(EDialogMessage::Close), 1);

    CRecordingHandler ending([this](EDialogMessage message, std::uint32_t) {
        if (message == EDialogMessage::Close) {
            m_host.EndDialog(IDCANCEL);
        }
    });
    EXPECT_EQ(RunWith(ending, [this] { m_host.close(); }), IDCANCEL);
    EXPECT_EQ(ending.Count(EDialogMessage::Close), 1);  // ending sends no second one
}

TEST_F(QtDialogHostTest, ClicksReachTheBehaviourAfterTheBoxHasToggledItsTick) {
    bool bTickedAtClick = false;
    CRecordingHandler handler([&](EDialogMessage message, std::uint32_t) {
        if (message == EDialogMessage::ClickedVideo) {
            bTickedAtClick = m_host.IsChecked(IDC_VIDEO);
        }
    });
    RunWith(handler, [&] {
        QTest::mouseClick(Control("IDC_OPEN"), Qt::LeftButton);
        QTest::mouseClick(Control("IDC_SNAPSHOT"), Qt::LeftButton);
        QTest::mouseClick(Control("IDC_VIDEO"), Qt::LeftButton);
        m_host.EndDialog(IDOK);
    });
    EXPECT_EQ(handler.Count(EDialogMessage::ClickedOpen), 1);
    EXPECT_EQ(handler.Count(EDialogMessage::ClickedSnapshot), 1);
    EXPECT_EQ(handler.Count(EDialogMessage::ClickedVideo), 1);
    EXPECT_TRUE(bTickedAtClick);
}

TEST_F(QtDialogHostTest, ButtonTextsChangeByIdentifierAndOtherIdentifiersAreRefused) {
    m_host.SetControlText(IDC_OPEN, STR_CLOSE);
    EXPECT_EQ(Control<QPushButton>("IDC_OPEN")->text(), "Close");
    EXPECT_FALSE(m_host.IsChecked(IDC_VIDEO));
    EXPECT_THROW(m_host.SetControlText(IDC_PREVIEW, "x"), std::invalid_argument);
    EXPECT_THROW(m_host.IsChecked(IDC_PORT_LIST), std::invalid_argument);
}

TEST_F(QtDialogHostTest, ProgressTakesTheRangeAndHoldsThePositionAtOnce) {
    auto* pProgress = Control<CQtProgressBar>("IDC_PROGRESS");
    m_host.SetProgressRange(0, 100);
    m_host.SetProgressPos(37);
    EXPECT_EQ(pProgress->minimum(), 0);
    EXPECT_EQ(pProgress->maximum(), 100);
    EXPECT_EQ(pProgress->value(), 37);
}

TEST_F(QtDialogHostTest, TheTitleSaysWhatTheWindowIsDoing) {
    m_host.SetWindowTitle("connecting to COM3");
    EXPECT_EQ(m_host.windowTitle(), QStringLiteral("connecting to COM3"));
}

TEST_F(QtDialogHostTest, TheContextMenuOffersTheAboutItemWithItsAccessKey) {
    ASSERT_TRUE(m_host.HasSystemMenu());
    CRecordingHandler handler([this](EDialogMessage message, std::uint32_t) {
        if (message == EDialogMessage::InitDialog) {
            m_host.AppendMenuSeparator();
            m_host.AppendMenuItem(IDM_ABOUT, STR_ABOUT_MENU);
        }
    });
    QStringList items;
    bool bSeparatorFirst = false;
    const int nResult = RunWith(handler, [&] {
        // The menu runs its own loop; look at it and choose the item from inside that loop.
        QTimer::singleShot(0, &m_host, [&] {
            auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (pMenu != nullptr) {
                const QList<QAction*> actions = pMenu->actions();
                bSeparatorFirst = !actions.isEmpty() && actions.front()->isSeparator();
                for (QAction* pAction : actions) {
                    if (!pAction->isSeparator()) {
                        items << pAction->text();
                    }
                }
                QTest::keyClick(pMenu, Qt::Key_A);
            }
        });
        QWidget* pBackground = &m_host;
        const QPoint pos(m_host.width() - 2, m_host.height() - 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, pBackground->mapToGlobal(pos));
        QCoreApplication::sendEvent(pBackground, &event);
        m_host.EndDialog(IDOK);
    });
    EXPECT_EQ(nResult, IDOK);
    EXPECT_TRUE(bSeparatorFirst);
    EXPECT_EQ(items, QStringList({QString::fromUtf8(STR_ABOUT_MENU)}));
    ASSERT_EQ(handler.Count(EDialogMessage::SysCommand), 1);
    EXPECT_EQ(handler.GetMessages().back().nParam, static_cast<std::uint32_t>(IDM_ABOUT));
}

// The rates' submenu: one item at a time shows as chosen, and picking one sends its command.
TEST_F(QtDialogHostTest, ASubMenuOfTheContextMenuShowsWhichItemIsChosen) {
    m_host.AppendSubMenu("Baud rate(&B)",
                         {{0x100, "9600 baud"}, {0x110, "115200 baud"}, {0x120, "3000000 baud"}});
    const QList<QAction*> items = Control<QMenu>("SystemMenu")->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.front()->text(), "Baud rate(&B)");
    QMenu* pSubMenu = items.front()->menu();
    ASSERT_NE(pSubMenu, nullptr);
    const QList<QAction*> rates = pSubMenu->actions();
    ASSERT_EQ(rates.size(), 3);
    EXPECT_EQ(rates[2]->text(), "3000000 baud");
    const auto Checked = [&] {
        std::vector<bool> checked;
        for (QAction* pRate : rates) {
            checked.push_back(pRate->isChecked());
        }
        return checked;
    };
    m_host.CheckMenuRadio(0x100, 0x120, 0x110);
    EXPECT_EQ(Checked(), (std::vector<bool>{false, true, false}));
    m_host.CheckMenuRadio(0x100, 0x120, 0x120);
    EXPECT_EQ(Checked(), (std::vector<bool>{false, false, true}));
    m_host.CheckMenuRadio(0x100, 0x120, 0x130);
    EXPECT_EQ(Checked(), (std::vector<bool>{false, false, false}));

    CRecordingHandler handler;
    RunWith(handler, [&] {
        rates[0]->trigger();
        m_host.EndDialog(IDOK);
    });
    ASSERT_EQ(handler.Count(EDialogMessage::SysCommand), 1);
    EXPECT_EQ(handler.GetMessages().back().nParam, 0x100u);
}

// The user's pick is announced; the behaviour's own selection is not.
TEST_F(QtDialogHostTest, APortPickedByTheUserIsAnnounced) {
    CRecordingHandler handler;
    RunWith(handler, [&] {
        m_host.AddPortEntry("COM1");
        m_host.AddPortEntry("COM2");
        m_host.SelectPortEntry(0);
        QTest::keyClick(Control<QComboBox>("IDC_PORT_LIST"), Qt::Key_Down);
        m_host.EndDialog(IDOK);
    });
    EXPECT_EQ(handler.Count(EDialogMessage::PortSelected), 1);
    EXPECT_EQ(m_host.GetPortSelection(), 1);
}

struct BoxCase {
    EMessageIcon icon;
    QMessageBox::Icon expected;
};

// Receive notifications keep coming while a box is open.
TEST_F(QtDialogHostTest, MessageBoxesAreOwnedModalOkBoxesCaptionedWithTheProgramsName) {
    const BoxCase cases[] = {{EMessageIcon::None, QMessageBox::NoIcon},
                             {EMessageIcon::Exclamation, QMessageBox::Warning},
                             {EMessageIcon::Stop, QMessageBox::Critical}};
    for (const BoxCase& c : cases) {
        QMessageBox* pSeen = nullptr;
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int nButtons = 0;
        QWidget* pOwner = nullptr;
        int nReceivedWhileOpen = 0;
        CRecordingHandler handler;
        RunWith(handler, [&] {
            QTimer::singleShot(0, &m_host, [&] {
                pSeen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (pSeen == nullptr) {
                    return;
                }
                title = pSeen->windowTitle();
                text = pSeen->text();
                icon = pSeen->icon();
                nButtons = static_cast<int>(pSeen->buttons().size());
                pOwner = pSeen->parentWidget();
                m_host.PostPortReceive(5);
                QCoreApplication::processEvents();
                nReceivedWhileOpen = handler.Count(EDialogMessage::PortReceive);
                pSeen->button(QMessageBox::Ok)->click();
            });
            m_host.ShowMessageBox(STR_OPEN_FAILED, c.icon);
            m_host.EndDialog(IDOK);
        });
        ASSERT_NE(pSeen, nullptr);
        EXPECT_EQ(title, QCoreApplication::applicationName());
        EXPECT_EQ(text, STR_OPEN_FAILED);
        EXPECT_EQ(icon, c.expected);
        EXPECT_EQ(nButtons, 1);
        EXPECT_EQ(pOwner, &m_host);
        EXPECT_EQ(nReceivedWhileOpen, 1);
    }
}

TEST_F(QtDialogHostTest, TheAboutBoxRunsOverTheWindowAndGivesItsEndCode) {
    QWidget* pOwner = nullptr;
    int nAbout = 0;
    CRecordingHandler handler;
    RunWith(handler, [&] {
        QTimer::singleShot(0, &m_host, [&] {
            QWidget* pBox = QApplication::activeModalWidget();
            pOwner = pBox != nullptr ? pBox->parentWidget() : nullptr;
            if (pBox != nullptr) {
                QTest::keyClick(pBox, Qt::Key_Escape);
            }
        });
        nAbout = m_host.RunAboutBox();
        m_host.EndDialog(IDOK);
    });
    EXPECT_EQ(pOwner, &m_host);
    EXPECT_EQ(nAbout, IDCANCEL);
}

// The drawn images serve their own sizes; the drawing serves the larger ones.
TEST_F(QtDialogHostTest, TheWindowIconIsTheProgramsIconAtEverySize) {
    m_host.SetWindowIcons();
    const QIcon icon = m_host.windowIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int nSize : {16, 32, 48}) {
        const QImage drawn(QStringLiteral(":/icons/IDI_APP-%1.png").arg(nSize));
        ASSERT_FALSE(drawn.isNull()) << nSize;
        EXPECT_EQ(icon.pixmap(nSize, nSize)
                      .toImage()
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied))
            << nSize;
    }
    for (const int nSize : {64, 128, 256}) {
        EXPECT_TRUE(icon.availableSizes().contains(QSize(nSize, nSize))) << nSize;
    }
}

}  // namespace
