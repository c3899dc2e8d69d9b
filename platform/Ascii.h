#pragma once

// ASCII-only case folding, as HTML and URL parsing define it: only A-Z change, whatever the locale,
// so "I" never becomes a dotless "ı" and bytes of UTF-8 sequences pass untouched.

namespace hvx {

template <typename Char> constexpr Char AsciiLower(Char c)
{
    return (c >= 'A' && c <= 'Z') ? Char(c + ('a' - 'A')) : c;
}

} // namespace hvx
