// Decimal text of a computed value, as every stream and export writes it: '.' as the decimal
// point whatever the regional settings, and no binary noise. A shown value is raw × scale +
// offset, so 289 × 0.1 is the double just above 28.9, whose exact shortest text is
// "28.900000000000002"; fifteen significant digits are as many as a double holds for every
// decimal text, so cut there it reads "28.9".
#pragma once

#include <string>

namespace torvane {

// The shortest text that reads back as the same double when it needs at most 15 significant
// digits, otherwise the value to 15 significant digits. Infinity and NaN as std::to_chars
// writes them ("inf", "nan"); callers that cannot take them leave them out.
void AppendReal(std::string& out, double value);
std::string RealText(double value);

} // namespace torvane
