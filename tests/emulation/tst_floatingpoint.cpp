// The floating-point control word: precision and rounding are applied, exceptions never unmasked.

#include <emulation/FloatingPoint.h>

#include <QTest>

#include <fenv.h>

#include <bit>
#include <cfloat>
#include <cmath>

#if defined(__i386__) || defined(__x86_64__)
#define HVX_TEST_X87 1
#else
#define HVX_TEST_X87 0
#endif

namespace {

enum class Precision { Single, Double, Extended };

// Operands the compiler cannot fold, so every operation below runs under the current control word.
volatile double g_one = 1.0;
volatile double g_three = 3.0;
volatile double g_zero = 0.0;
volatile float g_oneF = 1.0f;
volatile float g_threeF = 3.0f;
volatile long double g_oneL = 1.0L;
volatile long double g_threeL = 3.0L;
volatile long double g_zeroL = 0.0L;

// QCOMPARE compares floating-point values fuzzily; rounding shows only in the last bit.
QString bits(double value)
{
    return QString::number(std::bit_cast<quint64>(value), 16);
}

} // namespace

Q_DECLARE_METATYPE(Precision)

class FloatingPointTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void appliesPrecisionAndRounding_data();
    void appliesPrecisionAndRounding();
    void exceptionsStayMasked_data();
    void exceptionsStayMasked();
    void defaultWordRestoresRoundingToNearest();
};

void FloatingPointTest::cleanup()
{
    // Put the thread back by the C library, not by the code under test.
    fesetenv(FE_DFL_ENV);
}

void FloatingPointTest::appliesPrecisionAndRounding_data()
{
    QTest::addColumn<quint16>("word");
    QTest::addColumn<int>("rounding");
    QTest::addColumn<Precision>("precision");
    QTest::addColumn<double>("third");
    QTest::addColumn<double>("minusThird");

    QTest::newRow("0x133F: extended, nearest") << quint16(0x133F) << FE_TONEAREST << Precision::Extended
                                               << 0x1.5555555555555p-2 << -0x1.5555555555555p-2;
    QTest::newRow("0x1332: extended, nearest, exceptions asked unmasked")
        << quint16(0x1332) << FE_TONEAREST << Precision::Extended << 0x1.5555555555555p-2
        << -0x1.5555555555555p-2;
    QTest::newRow("0x0432: single, down") << quint16(0x0432) << FE_DOWNWARD << Precision::Single
                                          << 0x1.5555555555555p-2 << -0x1.5555555555556p-2;
    QTest::newRow("0x0A32: double, up")
        << quint16(0x0A32) << FE_UPWARD << Precision::Double << 0x1.5555555555556p-2 << -0x1.5555555555555p-2;
    QTest::newRow("0x0F00: extended, toward zero") << quint16(0x0F00) << FE_TOWARDZERO << Precision::Extended
                                                   << 0x1.5555555555555p-2 << -0x1.5555555555555p-2;
}

void FloatingPointTest::appliesPrecisionAndRounding()
{
    QFETCH(quint16, word);
    QFETCH(int, rounding);
    QFETCH(Precision, precision);
    QFETCH(double, third);
    QFETCH(double, minusThird);

    hvx::SetFpuControlWord(word);

    const quint16 applied = hvx::FpuControlWord();
    QCOMPARE(fegetround(), rounding);
    QCOMPARE(applied & hvx::FpuRoundingControl, word & hvx::FpuRoundingControl);
    QCOMPARE(applied & hvx::FpuExceptionMasks, hvx::FpuExceptionMasks);

    // Doubles (SSE on x86-64) follow the rounding.
    const double computedThird = g_one / g_three;
    const double computedMinusThird = -g_one / g_three;
    QCOMPARE(bits(computedThird), bits(third));
    QCOMPARE(bits(computedMinusThird), bits(minusThird));

#if HVX_TEST_X87
    QCOMPARE(applied & hvx::FpuPrecisionControl, word & hvx::FpuPrecisionControl);
    // x87 arithmetic rounds to the precision asked, in the same direction as the SSE unit does.
    const long double x87Third = g_oneL / g_threeL;
    const float singleThird = g_oneF / g_threeF;
    switch (precision) {
    case Precision::Single:
        QVERIFY(x87Third == static_cast<long double>(singleThird));
        break;
    case Precision::Double:
        QVERIFY(x87Third == static_cast<long double>(computedThird));
        break;
    case Precision::Extended:
        QVERIFY(x87Third != static_cast<long double>(computedThird));
        QVERIFY(x87Third != static_cast<long double>(singleThird));
        break;
    }
#else
    Q_UNUSED(precision);
#endif
}

void FloatingPointTest::exceptionsStayMasked_data()
{
    QTest::addColumn<quint16>("word");

    QTest::newRow("0x1332: invalid, zero divide and overflow asked unmasked") << quint16(0x1332);
    QTest::newRow("0x0300: every exception asked unmasked") << quint16(0x0300);
    QTest::newRow("0x0000: single precision, every exception asked unmasked") << quint16(0x0000);
}

void FloatingPointTest::exceptionsStayMasked()
{
    QFETCH(quint16, word);

#if defined(__GLIBC__)
    // Unmask everything first, in the x87 and the SSE unit: the word must mask it all again.
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_ALL_EXCEPT);
#endif
    hvx::SetFpuControlWord(word);
    QCOMPARE(hvx::FpuControlWord() & hvx::FpuExceptionMasks, hvx::FpuExceptionMasks);

    // Each of these would end the process with a signal if its exception were unmasked.
    const double quotient = g_one / g_zero;
    QVERIFY(std::isinf(quotient));
    QVERIFY(quotient > 0);
    QVERIFY(std::isnan(g_zero / g_zero));
    QVERIFY(std::isinf(DBL_MAX * (g_three + g_one))); // overflow
    QVERIFY(DBL_MIN / (g_three * 1e300) < DBL_MIN);   // underflow
    const long double x87Quotient = g_oneL / g_zeroL;
    QVERIFY(std::isinf(x87Quotient));
    QVERIFY(std::isnan(g_zeroL / g_zeroL));
    QVERIFY(fetestexcept(FE_DIVBYZERO));
}

void FloatingPointTest::defaultWordRestoresRoundingToNearest()
{
    hvx::SetFpuControlWord(0x0C32);
    QCOMPARE(fegetround(), FE_TOWARDZERO);

    hvx::SetFpuControlWord(0x133F);
    QCOMPARE(fegetround(), FE_TONEAREST);
    const quint16 word = hvx::FpuControlWord();
    QCOMPARE(word & hvx::FpuRoundingControl, 0);
    QCOMPARE(word & hvx::FpuExceptionMasks, hvx::FpuExceptionMasks);
#if HVX_TEST_X87
    QCOMPARE(word & hvx::FpuPrecisionControl, hvx::FpuPrecisionControl);
#endif
    QCOMPARE(bits(-g_one / g_three), bits(-0x1.5555555555555p-2));
}

QTEST_GUILESS_MAIN(FloatingPointTest)
#include "tst_floatingpoint.moc"
