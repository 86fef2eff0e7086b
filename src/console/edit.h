// Field texts: a value and its field (width, digits, scale factor) in, exactly w characters
// out, the value right-justified with blanks on the left. A numeric text longer than w, and
// any value that is not finite, gives w asterisks.
//
// Numbers are rounded on their decimal digits: std::to_chars gives the 16 significant digits
// of the double correctly rounded, and that digit string is rounded half away from zero to
// the digits the field shows; positions past the 16th digit print as 0.
//
// Scale factor k (F and E): F shows the value times 10^k (the decimal exponent of the digit
// string is shifted, no multiplication). E with -d < k <= 0 shows "." and |k| zeros followed by
// d+k significant digits; with 0 < k < d+2 it shows k digits, ".", d-k+1 digits; the exponent
// is reduced by k. Any other k gives asterisks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace endow {

// Aw: w >= L: w-L blanks then the value; w < L: the first w characters. The characters are
// then shown as printable() shows them.
std::string edit_A(std::string_view v, int w);

// Text as the console shows it: each control character (the C0 codes, DEL, and the C1 codes
// U+0080 to U+009F in their UTF-8 form) as one "?", so that no text typed or read from a
// file acts on the terminal or splits a record; every other byte as it is (UTF-8 passes).
std::string printable(std::string_view text);

// Iw: optional "-" and the decimal digits.
std::string edit_I(std::int32_t v, int w);

// Fw.d: optional "-", integer digits (none for a zero integer part unless d = 0), ".",
// d digits. A value below 10^-(d+1) in magnitude prints without sign; a negative value that
// rounds to zero from at least that magnitude keeps its "-".
std::string edit_F(double v, int w, int d, int k = 0);

// Ew.d: mantissa per the scale factor, then "E+dd" / "E-dd", or "+ddd" / "-ddd" when the
// exponent's magnitude exceeds 99. Zero prints zero digits and E+00; negative zero has no sign.
std::string edit_E(double v, int w, int d, int k = 0);

}  // namespace endow
