#include "FloatingPoint.h"

#include <fenv.h>

#if (defined(__i386__) || defined(__x86_64__)) && defined(__GNUC__)
#define HVX_HAVE_X87 1
#else
#define HVX_HAVE_X87 0
#endif

namespace hvx {

namespace {

int roundingModeOf(quint16 word)
{
    switch ((word & FpuRoundingControl) >> 10) {
    case 1:
        return FE_DOWNWARD;
    case 2:
        return FE_UPWARD;
    case 3:
        return FE_TOWARDZERO;
    default:
        return FE_TONEAREST;
    }
}

#if !HVX_HAVE_X87
quint16 roundingBitsOf(int mode)
{
    switch (mode) {
    case FE_DOWNWARD:
        return 0x0400;
    case FE_UPWARD:
        return 0x0800;
    case FE_TOWARDZERO:
        return 0x0C00;
    default:
        return 0x0000;
    }
}
#endif

} // namespace

void SetFpuControlWord(quint16 word)
{
    // Sets the SSE rounding as well as the x87 one: doubles on x86-64 are computed in SSE registers.
    fesetround(roundingModeOf(word));
#if HVX_HAVE_X87
    quint16 current = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(current));
    const quint16 kept = current & ~(FpuPrecisionControl | FpuRoundingControl);
    const quint16 next = kept | (word & (FpuPrecisionControl | FpuRoundingControl)) | FpuExceptionMasks;
    __asm__ __volatile__("fldcw %0" : : "m"(next));
#if defined(__SSE__)
    // Someone else may have unmasked SSE exceptions; the six masks are bits 7 to 12 of MXCSR.
    quint32 mxcsr = 0;
    __asm__ __volatile__("stmxcsr %0" : "=m"(mxcsr));
    mxcsr |= 0x1F80u;
    __asm__ __volatile__("ldmxcsr %0" : : "m"(mxcsr));
#endif
#elif defined(__GLIBC__)
    fedisableexcept(FE_ALL_EXCEPT);
#endif
}

quint16 FpuControlWord()
{
#if HVX_HAVE_X87
    quint16 word = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(word));
    return word;
#else
    return quint16(roundingBitsOf(fegetround()) | FpuPrecisionControl | FpuExceptionMasks);
#endif
}

} // namespace hvx
