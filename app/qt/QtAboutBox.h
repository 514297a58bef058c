// The About box, laid out from the template IDD_ABOUT.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The program's icon, name and version and an OK button, which is the default button. OK and
// Enter end the box with IDOK; Esc and the close button with IDCANCEL. The controls' object
// names are "IDC_STATIC_ICON", "IDC_STATIC_TEXT" and "IDOK". Window thread only.
class CQtAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit CQtAboutBox(QWidget* pParent = nullptr);

    // Runs the box modally; returns IDOK or IDCANCEL.
    int RunModal();

    void accept() override;
    void reject() override;

private:
    void CreateControls();
};
