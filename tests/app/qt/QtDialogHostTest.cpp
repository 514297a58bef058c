// What the Qt host alone does: the layout in dialog units of its font, the controls' kinds and
// tab order, the context menu that stands in for the window menu, and the icon. What both hosts
// do is tested once for both (DialogHostContract.h).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "QtWindowDriver.h"
#include "RecordingHandler.h"
#include "app/qt/DialogUnits.h"
#include "app/qt/QtDialogHost.h"
#include "res/Strings.h"
#include "res/Templates.h"
#include "res/resource.h"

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

TEST_F(QtDialogHostTest, ControlsHaveTheTemplatesKindsAndTabOrder) {
    auto* pOpen = Control<QPushButton>("IDC_OPEN");
    auto* pSnapshot = Control<QPushButton>("IDC_SNAPSHOT");
    auto* pVideo = Control<QCheckBox>("IDC_VIDEO");
    auto* pPortList = Control<QComboBox>("IDC_PORT_LIST");
    auto* pProgress = Control<QProgressBar>("IDC_PROGRESS");
    ASSERT_TRUE(pOpen && pSnapshot && pVideo && pPortList && pProgress);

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

// Text typed over the pick leaves no entry picked, which the behaviour hears once, however many
// keys are typed; picking from the list again is heard as that pick.
TEST_F(QtDialogHostTest, TypingOverThePickIsHeardAsNoPortPicked) {
    CRecordingHandler handler;
    RunWith(handler, [&] {
        m_host.ShowPorts({"COM1", "COM3", "COM4"}, 1, {});
        auto* pList = Control<QComboBox>("IDC_PORT_LIST");
        QTest::keyClicks(pList->lineEdit(), "12");
        pList->setCurrentIndex(2);
        emit pList->activated(2);
        m_host.EndDialog(IDOK);
    });
    std::vector<std::uint32_t> picks;
    for (const RecordedMessage& recorded : handler.GetMessages()) {
        if (recorded.message == EDialogMessage::PortPicked) {
            picks.push_back(recorded.nParam);
        }
    }
    EXPECT_EQ(picks, (std::vector<std::uint32_t>{NO_PORT, 2}));
}

TEST_F(QtDialogHostTest, TheContextMenuOffersTheAboutItemWithItsAccessKey) {
    CRecordingHandler handler([this](EDialogMessage message, std::uint32_t) {
        if (message == EDialogMessage::InitDialog) {
            m_host.ShowMenu({});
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
    EXPECT_EQ(items,
              QStringList(
                  {QString::fromUtf8(STR_LINE_RATE_MENU), QString::fromUtf8(STR_RECORD_VIDEO_MENU),
                   QString::fromUtf8(STR_SHARE_STREAM_MENU),
                   QString::fromUtf8(STR_SAVE_FOLDER_MENU), QString::fromUtf8(STR_ABOUT_MENU)}));
    EXPECT_EQ(handler.Count(EDialogMessage::AboutAsked), 1);
}

// The drawn images serve their own sizes; the drawing serves the larger ones.
TEST_F(QtDialogHostTest, TheWindowIconIsTheProgramsIconAtEverySize) {
    CRecordingHandler handler;
    QIcon icon;
    RunWith(handler, [&] {
        icon = m_host.windowIcon();
        m_host.EndDialog(IDOK);
    });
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

// What both window hosts do, tested once for both (DialogHostContract.h).
INSTANTIATE_TYPED_TEST_SUITE_P(QtDialogHost, DialogHostContract, CQtWindowDriver);

namespace {

// The session's end (SIGTERM from the login manager, SIGHUP from a closing terminal) reaches the
// behaviour on the window's thread as EndSession, once however often it comes, and ends the run.
TEST_F(QtDialogHostTest, TheSessionsEndReachesTheBehaviourOnceAndEndsTheRun) {
    ASSERT_TRUE(m_host.EndWithSession());
    CRecordingHandler handler;
    const int nResult = RunWith(handler, [] {
        ASSERT_EQ(::raise(SIGHUP), 0);
        ASSERT_EQ(::raise(SIGTERM), 0);
    });
    EXPECT_EQ(nResult, IDCANCEL);
    EXPECT_EQ(handler.Count(EDialogMessage::EndSession), 1);
    EXPECT_TRUE(handler.GetMessages().back().bOnGuiThread);
}

}  // namespace
