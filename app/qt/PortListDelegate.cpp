/*
 * Puts an entry's listed text in after the base class has filled the option, which would overwrite
 * it.
 */
#include "app/qt/PortListDelegate.h"

void CPortListDelegate::initStyleOption(QStyleOptionViewItem* pOption,
                                        const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(pOption, index);
    const QString listed = index.data(LISTED_ROLE).toString();
    if (!listed.isEmpty()) {
        pOption->text = listed;
    }
}
