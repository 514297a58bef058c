/*
 * Turns dialog units into pixels for one font: FromFontMetrics measures the font into two base
 * units, and ToPixels scales a rectangle's four numbers by them through MulDiv.
 */
#include "app/qt/DialogUnits.h"

#include <QFontMetrics>
#include <QString>
#include <limits>

CDialogUnits CDialogUnits::FromFontMetrics(const QFontMetrics& metrics) {
    static const QString ALPHABET =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // A width of 390 gives 390 / 26 = 15, then (15 + 1) / 2 = 8.
    const int nWidth = metrics.horizontalAdvance(ALPHABET);
    // Twice the average plus one, halved: the average rounded half up.
    const int nBaseX = (nWidth / 26 + 1) / 2;
    return CDialogUnits(nBaseX, metrics.height());
}

int CDialogUnits::MulDiv(int nNumber, int nNumerator, int nDenominator) {
    if (nDenominator == 0) {
        return -1;
    }
    std::int64_t nProduct = static_cast<std::int64_t>(nNumber) * nNumerator;
    std::int64_t nDivisor = nDenominator;
    // The sign moves to the product, which alone then picks the rounding direction.
    if (nDivisor < 0) {
        nProduct = -nProduct;
        nDivisor = -nDivisor;
    }
    // Division truncates, so half is added away from zero: -6 / 4 becomes (-6 - 2) / 4 = -2.
    const std::int64_t nHalf = nDivisor / 2;
    const std::int64_t nResult =
        nProduct >= 0 ? (nProduct + nHalf) / nDivisor : (nProduct - nHalf) / nDivisor;
    if (nResult > std::numeric_limits<int>::max() || nResult < -std::numeric_limits<int>::max()) {
        return -1;
    }
    return static_cast<int>(nResult);
}

QRect CDialogUnits::ToPixels(const QRect& units) const {
    return QRect(ToPixelsX(units.x()), ToPixelsY(units.y()), ToPixelsX(units.width()),
                 ToPixelsY(units.height()));
}
