// Class-framework values in test failure messages.
#pragma once

#include <afx.h>

#include <QString>

#include <ostream>

// GoogleTest looks up PrintTo by the argument's type; an overload found this way decides how a
// failed EXPECT_EQ shows the value.
inline void PrintTo(const CString& s, std::ostream* os) {
    *os << '"' << QString::fromUtf16(s.GetString()).toStdString() << '"';
}

inline void PrintTo(const CPoint& p, std::ostream* os) {
    *os << '(' << p.x << ", " << p.y << ')';
}

inline void PrintTo(const CRect& r, std::ostream* os) {
    *os << '(' << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ')';
}
