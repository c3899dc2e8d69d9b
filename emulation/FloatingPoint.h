#pragma once

// The floating-point control word, in the processor's x87 layout (0x133F: 64-bit precision, rounding to
// nearest, every exception masked).
//
// Only the precision and rounding bits are taken from a word. Exceptions always stay masked, whatever
// the word asks: here an unmasked floating-point exception is a signal that ends the process, not an
// error that a caller could catch. A division by zero therefore gives an infinity, an invalid operation
// a NaN.

#include <QtGlobal>

namespace hvx {

// Bits of the word.
inline constexpr quint16 FpuExceptionMasks =
    0x003F; // invalid, denormal, zero divide, overflow, underflow, precision
inline constexpr quint16 FpuPrecisionControl = 0x0300; // 00 single, 10 double, 11 extended (64-bit mantissa)
inline constexpr quint16 FpuRoundingControl = 0x0C00;  // 00 nearest, 01 down, 10 up, 11 toward zero

// The word the program runs with from its start and while a page loads: 64-bit precision, rounding
// to nearest, every exception masked.
inline constexpr quint16 ProgramFpuControlWord = 0x133F;
// The word once the main window shows: 53-bit (double) precision, rounding to nearest.
inline constexpr quint16 WindowFpuControlWord = 0x1332;

// Applies the rounding bits to all floating-point arithmetic of the calling thread and, on x86 and
// x86-64, the precision bits to x87 arithmetic (long double there); masks every exception, on x86 in
// the SSE unit too. Other bits of the word are ignored; other architectures take only the rounding.
void SetFpuControlWord(quint16 word);

// The calling thread's word: the x87 control word on x86 and x86-64; elsewhere one made of the current
// rounding mode, extended precision and all exceptions masked.
quint16 FpuControlWord();

} // namespace hvx
