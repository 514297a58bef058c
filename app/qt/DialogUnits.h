// Dialog units of a dialog template turned into pixels, the way the template's own platform
// lays out its dialogs.
#pragma once

#include <QRect>
#include <cstdint>

class QFontMetrics;

// A horizontal unit is a quarter of the font's average character width, a vertical unit an
// eighth of its height. Each coordinate and each size converts on its own, rounded to the
// nearest pixel. Plain values: any thread.
class CDialogUnits {
public:
    CDialogUnits(int nBaseX, int nBaseY) : m_nBaseX(nBaseX), m_nBaseY(nBaseY) {}

    // The base units of a dialog in this font: the rounded average width of the 52 letters
    // A-Z a-z, and the font's height.
    static CDialogUnits FromFontMetrics(const QFontMetrics& metrics);

    // nNumber * nNumerator / nDenominator rounded to the nearest integer, halves away from
    // zero; -1 when nDenominator is 0 or the result does not fit in 32 bits.
    static int MulDiv(int nNumber, int nNumerator, int nDenominator);

    int ToPixelsX(int nUnits) const { return MulDiv(nUnits, m_nBaseX, 4); }
    int ToPixelsY(int nUnits) const { return MulDiv(nUnits, m_nBaseY, 8); }
    // A template rectangle (position and size in dialog units) in pixels.
    QRect ToPixels(const QRect& units) const;

    int GetBaseX() const { return m_nBaseX; }
    int GetBaseY() const { return m_nBaseY; }

private:
    int m_nBaseX;
    int m_nBaseY;
};
