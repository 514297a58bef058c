#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <climits>
#include <cmath>

#include "app/qt/DialogUnits.h"

namespace {

struct MulDivCase {
    int nNumber, nNumerator, nDenominator, nExpected;
};

TEST(DialogUnitsTest, MulDivRoundsHalvesAwayFromZeroAndFlagsWhatCannotBeComputed) {
    const MulDivCase cases[] = {
        {7, 6, 4, 11},    // 10.5 rounds up
        {5, 6, 4, 8},     // 7.5
        {3, 5, 4, 4},     // 3.75
        {9, 5, 4, 11},    // 11.25 rounds down
        {-7, 6, 4, -11},  // -10.5 rounds away from zero
        {7, -6, 4, -11},
        {7, 6, -4, -11},
        {-7, -6, 4, 11},
        {0, 13, 8, 0},
        {1, 1, 0, -1},             // no divisor
        {INT_MAX, 2, 1, -1},       // does not fit
        {INT_MAX, 4, 4, INT_MAX},  // the product may exceed 32 bits on the way
        {INT_MIN, 1, 1, -1},       // below the smallest result taken
    };
    for (const MulDivCase& c : cases) {
        EXPECT_EQ(CDialogUnits::MulDiv(c.nNumber, c.nNumerator, c.nDenominator), c.nExpected)
            << c.nNumber << " * " << c.nNumerator << " / " << c.nDenominator;
    }
}

TEST(DialogUnitsTest, ConvertsEachCoordinateAndSizeOnItsOwn) {
    const CDialogUnits units(6, 13);
    EXPECT_EQ(units.ToPixelsX(199), 299);  // 298.5
    EXPECT_EQ(units.ToPixelsY(183), 297);  // 297.375
    // A size converts on its own, not as the distance of its converted edges: the edges at 1
    // and 2 units lie at 2 and 3 pixels, yet the one unit between them is 2 pixels wide.
    EXPECT_EQ(units.ToPixels(QRect(1, 1, 1, 1)), QRect(2, 2, 2, 2));
    EXPECT_EQ(units.ToPixels(QRect(7, 165, 58, 30)), QRect(11, 268, 87, 49));
}

TEST(DialogUnitsTest, BaseUnitsComeFromTheFontsAverageLetterWidthAndHeight) {
    const QFontMetrics metrics(QApplication::font());
    const CDialogUnits units = CDialogUnits::FromFontMetrics(metrics);
    const double dAverage =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0;
    EXPECT_GT(units.GetBaseX(), 0);
    EXPECT_LE(std::abs(units.GetBaseX() - dAverage), 0.5 + 1.0 / 52);
    EXPECT_EQ(units.GetBaseY(), metrics.height());
}

}  // namespace
