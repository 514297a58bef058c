// How the port list's dropped entries are drawn: each as its listed text, which says what the
// port is, while the item's text (the entry, which the field shows and the pick is matched by)
// stays as it is.
#pragma once

#include <QStyledItemDelegate>

class CPortListDelegate : public QStyledItemDelegate {
public:
    // The role that holds an entry's listed text; an entry without one is drawn as its text.
    static constexpr int LISTED_ROLE = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;

    // Public, so that the window's tests read what a line shows.
    void initStyleOption(QStyleOptionViewItem* pOption, const QModelIndex& index) const override;
};
