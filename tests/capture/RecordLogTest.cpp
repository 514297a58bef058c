// The film's table and the numbers other programs read keep a dot before their decimals when
// the desktop's language writes a comma, which Qt sets for the whole process.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "capture/DecimalText.h"
#include "capture/RecordLog.h"

namespace {

// The number format of a comma language for the test's length.
class CCommaNumbers {
public:
    CCommaNumbers() : m_strBefore(std::setlocale(LC_NUMERIC, nullptr)) {
        m_bSet = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    ~CCommaNumbers() { std::setlocale(LC_NUMERIC, m_strBefore.c_str()); }
    CCommaNumbers(const CCommaNumbers&) = delete;
    CCommaNumbers& operator=(const CCommaNumbers&) = delete;
    bool IsSet() const { return m_bSet; }

private:
    std::string m_strBefore;
    bool m_bSet = false;
};

TEST(RecordLogTest, ARowKeepsItsFieldsUnderACommaLanguageAndQuotesItsNote) {
    const CCommaNumbers comma;
    if (!comma.IsSet()) {
        GTEST_SKIP() << "needs the de_DE.UTF-8 locale, which tools/setup-debian.sh makes";
    }
    RecordRow row;
    row.nPicture = 3;
    row.nFile = 7;
    row.nTick = 180;
    row.dShownAt = 1.5;
    row.dArrivedAt = 1.534;
    row.nBytes = 1902;
    row.nWidth = 64;
    row.nHeight = 48;
    row.nReconnects = 1;
    EXPECT_EQ(CRecordLog::FormatRow(row),
              "3,7,180,1.500000,1.534000,1970-01-01T00:00:00.000Z,1902,64,48,0,1,\n");
    row.strNote = "continues \"a,b\".avi";
    EXPECT_EQ(CRecordLog::FormatRow(row),
              "3,7,180,1.500000,1.534000,1970-01-01T00:00:00.000Z,1902,64,48,0,1,"
              "\"continues \"\"a,b\"\".avi\"\n");
    EXPECT_EQ(DecimalText(1234.5678, 3), "1234.568");
    EXPECT_EQ(DecimalText(0, 6), "0.000000");
    EXPECT_EQ(DecimalText(7.25, 1), "7.2");  // to even, as printf rounds
}

}  // namespace
