/*
 * Builds a modal box of fixed size, its controls placed from template rectangles that are
 * converted to pixels with the dialog's own font. The constructor creates everything; RunModal
 * then blocks in exec until accept or reject ends the box, and returns the code that was passed to
 * done.
 */
#include "app/qt/QtAboutBox.h"

#include <QLabel>
#include <QPushButton>

#include "app/qt/AppIcon.h"
#include "app/qt/DialogUnits.h"
#include "res/Strings.h"
#include "res/Templates.h"
#include "res/resource.h"

namespace {
// The template's size and controls, in dialog units.
constexpr QSize ABOUT_SIZE(IDD_ABOUT_SIZE);
constexpr QRect ICON_RECT(IDC_ABOUT_ICON_RECT);
constexpr QRect TEXT_RECT(IDC_ABOUT_TEXT_RECT);
constexpr QRect OK_RECT(IDC_ABOUT_OK_RECT);
constexpr int ICON_PIXELS = 32;  // the icon's own size, as an icon control shows it

}  // namespace

CQtAboutBox::CQtAboutBox(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(QString::fromUtf8(STR_ABOUT_CAPTION));
    setModal(true);
    CreateControls();
}

int CQtAboutBox::RunModal() {
    return exec();
}

// Overridden because QDialog's own accept would end exec with QDialog::Accepted, not IDOK.
void CQtAboutBox::accept() {
    done(IDOK);
}

// QDialog sends both Esc and the close button here.
void CQtAboutBox::reject() {
    done(IDCANCEL);
}

void CQtAboutBox::CreateControls() {
    const CDialogUnits units = CDialogUnits::FromFontMetrics(fontMetrics());
    setFixedSize(units.ToPixelsX(ABOUT_SIZE.width()), units.ToPixelsY(ABOUT_SIZE.height()));

    auto* pIcon = new QLabel(this);
    pIcon->setObjectName(QStringLiteral("IDC_STATIC_ICON"));
    pIcon->setGeometry(units.ToPixels(ICON_RECT));
    pIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pIcon->setPixmap(CAppIcon::Load().pixmap(ICON_PIXELS, ICON_PIXELS));

    auto* pText = new QLabel(QString::fromUtf8(STR_ABOUT_TEXT), this);
    pText->setObjectName(QStringLiteral("IDC_STATIC_TEXT"));
    // Plain text keeps the label from guessing at markup, so a < in the text shows as it is.
    pText->setTextFormat(Qt::PlainText);
    pText->setGeometry(units.ToPixels(TEXT_RECT));

    auto* pOk = new QPushButton(QString::fromUtf8(STR_ABOUT_OK), this);
    pOk->setObjectName(QStringLiteral("IDOK"));
    pOk->setGeometry(units.ToPixels(OK_RECT));
    // As the default button it takes Enter even when the focus is elsewhere in the box.
    pOk->setDefault(true);
    pOk->setFocus();
    connect(pOk, &QPushButton::clicked, this, &CQtAboutBox::accept);
}
