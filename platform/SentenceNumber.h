#pragma once
// How a number is written inside a sentence for people (error messages above all): never a
// text that reads back as another number, never hundreds of digits, never "-0".
#include <QString>

namespace tw {

// `value` printed with `decimals` digits after the point (like "%.0f" or "%.1f"), when that
// text reads back as the very same number and the value is below 1e6 in size; otherwise the
// shortest text that reads back as the same number, with an exponent from 1e6 up and below
// 1e-4 ("1e+308", "-19.9999999999", "2.5e-07"). A zero is written without a sign; a value that
// is not finite as "nan", "inf" or "-inf". Locale-independent.
QString sentenceNumber(double value, int decimals);

} // namespace tw
