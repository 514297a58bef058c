// The main window's port list: an edit field over a list of serial port entries.
#pragma once

#include <QComboBox>
#include <string>

// The list keeps its entries sorted as text, ignoring case; adding an entry never selects
// one. Text typed into the edit field is not an entry: typing leaves no entry selected until
// one is picked from the list again. The field shows the selected entry's device ("ttyUSB40"
// for "COM41 (ttyUSB40)"), which tells two adapters apart in a box too narrow for the whole
// entry; the dropped list and the tooltip show whole entries, each as its listed text where it
// has one ("COM5 - Bluetooth, outgoing to ..."). Window thread only.
class CQtPortList : public QComboBox {
    Q_OBJECT

public:
    explicit CQtPortList(QWidget* pParent = nullptr);

    // Inserts strText at its sorted place, after entries that compare equal.
    void AddEntry(const std::string& strText);
    // How the entry at nIndex reads in the dropped list and the tooltip; its text stays. Throws
    // std::out_of_range for an index outside the list.
    void SetListedText(int nIndex, const std::string& strListed);
    // An index outside the list selects nothing and empties the edit field.
    void SelectEntry(int nIndex);
    // The selected entry's index, or -1.
    int GetSelection() const;
    // Throws std::out_of_range for an index outside the list.
    std::string GetEntryText(int nIndex) const;
    // Removing the selected entry selects nothing and empties the field; another selected entry
    // stays selected, and typed text stays. Throws std::out_of_range for an index outside the list.
    void RemoveEntry(int nIndex);

protected:
    void focusInEvent(QFocusEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;

private:
    // What the field shows for an entry: its device in brackets, or the entry when it has none.
    static QString FieldText(const QString& entry);
    // The selected entry's device in the field, the whole entry as the tooltip.
    void ShowSelected();
    // The field shows its text's start.
    void ShowStart();
    // The dropped list is at least as wide as text.
    void FitDroppedWidth(const QString& text);

    bool m_bTyped = false;  // the edit field was typed into since the last selection
};
