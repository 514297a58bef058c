#include "app/qt/QtPortList.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QString>
#include <algorithm>
#include <stdexcept>

#include "app/qt/PortListDelegate.h"

CQtPortList::CQtPortList(QWidget* pParent) : QComboBox(pParent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);  // typed text never becomes an entry
    setCompleter(nullptr);                 // nor is it completed from the entries
    setItemDelegate(new CPortListDelegate(this));
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { m_bTyped = true; });
    connect(this, &QComboBox::activated, this, [this] { m_bTyped = false; });
    // Entries such as "COM3 (rfcomm0)" are wider than the field, which keeps the template's
    // size: it shows the device, and the dropped list is as wide as its longest entry.
    connect(this, &QComboBox::currentIndexChanged, this, [this] { ShowSelected(); });
}

QString CQtPortList::FieldText(const QString& entry) {
    const qsizetype nOpen = entry.indexOf(QStringLiteral(" ("));
    if (nOpen < 0 || !entry.endsWith(QLatin1Char(')'))) {
        return entry;
    }
    return entry.mid(nOpen + 2, entry.size() - nOpen - 3);
}

// The combo box has put the whole entry into the field by now. Its own matching of the field's
// text against the entries finds no entry for a device name, so the selection stays.
void CQtPortList::ShowSelected() {
    const QString entry = currentIndex() >= 0 ? itemText(currentIndex()) : QString();
    const QString tip =
        currentIndex() >= 0 ? itemData(currentIndex(), Qt::ToolTipRole).toString() : QString();
    setToolTip(tip);
    lineEdit()->setToolTip(tip);
    if (!entry.isEmpty()) {
        lineEdit()->setText(FieldText(entry));
    }
    ShowStart();
}

// A field that gets the focus selects its text with the cursor at the end, which scrolls the start
// out of sight when the text is wider than the field: the selection is kept, the cursor put at
// the start.
void CQtPortList::ShowStart() {
    QLineEdit* pEdit = lineEdit();
    if (pEdit->hasSelectedText() && pEdit->selectedText() == pEdit->text()) {
        pEdit->setSelection(static_cast<int>(pEdit->text().size()),
                            -static_cast<int>(pEdit->text().size()));
    } else {
        pEdit->setCursorPosition(0);
    }
}

void CQtPortList::focusInEvent(QFocusEvent* pEvent) {
    QComboBox::focusInEvent(pEvent);
    if (!m_bTyped) {
        ShowStart();
    }
}

void CQtPortList::focusOutEvent(QFocusEvent* pEvent) {
    QComboBox::focusOutEvent(pEvent);
    if (!m_bTyped) {
        ShowStart();
    }
}

void CQtPortList::AddEntry(const std::string& strText) {
    const QString text = QString::fromStdString(strText);
    int nPos = 0;
    while (nPos < count() && QString::compare(itemText(nPos), text, Qt::CaseInsensitive) <= 0) {
        ++nPos;
    }
    const bool bNoneSelected = currentIndex() < 0;
    const QString editText = currentText();
    insertItem(nPos, text);
    setItemData(nPos, text, Qt::ToolTipRole);
    FitDroppedWidth(text);
    if (bNoneSelected) {  // the combo box selects the first entry of an empty list
        setCurrentIndex(-1);
        setEditText(editText);
    }
}

void CQtPortList::SetListedText(int nIndex, const std::string& strListed) {
    if (nIndex < 0 || nIndex >= count()) {
        throw std::out_of_range("The port list has no entry " + std::to_string(nIndex) + ".");
    }
    const QString listed = QString::fromStdString(strListed);
    if (itemData(nIndex, CPortListDelegate::LISTED_ROLE).toString() == listed) {
        return;
    }
    // The combo box puts the whole entry into the field when the selected item's data changes:
    // what the field showed, typed or not, is put back.
    const QString field = lineEdit()->text();
    setItemData(nIndex, listed, CPortListDelegate::LISTED_ROLE);
    setItemData(nIndex, listed, Qt::ToolTipRole);
    if (lineEdit()->text() != field) {
        lineEdit()->setText(field);
    }
    if (nIndex == currentIndex()) {
        setToolTip(listed);
        lineEdit()->setToolTip(listed);
    }
    FitDroppedWidth(listed);
}

void CQtPortList::FitDroppedWidth(const QString& text) {
    view()->setMinimumWidth(std::max(
        view()->minimumWidth(), fontMetrics().horizontalAdvance(text) + 2 * iconSize().width()));
}

void CQtPortList::SelectEntry(int nIndex) {
    m_bTyped = false;
    if (nIndex < 0 || nIndex >= count()) {
        setCurrentIndex(-1);
        clearEditText();
        return;
    }
    setCurrentIndex(nIndex);
}

int CQtPortList::GetSelection() const {
    return m_bTyped ? -1 : currentIndex();
}

std::string CQtPortList::GetEntryText(int nIndex) const {
    if (nIndex < 0 || nIndex >= count()) {
        throw std::out_of_range("The port list has no entry " + std::to_string(nIndex) + ".");
    }
    return itemText(nIndex).toStdString();
}

// The combo box would select a neighbour of a selected entry it removes, and show it in the field.
void CQtPortList::RemoveEntry(int nIndex) {
    if (nIndex < 0 || nIndex >= count()) {
        throw std::out_of_range("The port list has no entry " + std::to_string(nIndex) + ".");
    }
    const bool bSelected = nIndex == currentIndex();
    const bool bKeepText = m_bTyped || currentIndex() < 0;
    const QString editText = currentText();
    removeItem(nIndex);
    if (bSelected) {
        setCurrentIndex(-1);
        clearEditText();
    }
    if (bKeepText) {
        setEditText(editText);
    }
}
