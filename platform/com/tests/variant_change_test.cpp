// VariantChangeType: numbers, booleans and text in each direction, with the failures.
#include <oleauto.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds a source value of the given type. VT_EMPTY takes the default branch too, where the stored
// number is ignored because the type says there is none.
VARIANT number(VARTYPE vt, double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    switch (vt) {
    case VT_R8:
        v.dblVal = value;
        break;
    case VT_R4:
        v.fltVal = float(value);
        break;
    case VT_BOOL:
        v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case VT_UI1:
        v.bVal = BYTE(value);
        break;
    default:
        // Clears all eight bytes first, since writing lVal fills only four of them.
        v.llVal = 0;
        v.lVal = LONG(value);
        break;
    }
    return v;
}

// The VARIANT owns the allocated string, so whoever receives it must end with VariantClear or an
// in-place conversion.
VARIANT text(const char16_t* s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(s);
    return v;
}

// The wanted value is compared only when hr is S_OK; failing cases carry 0 as filler.
struct ToNumber {
    VARIANT from;
    VARTYPE to;
    HRESULT hr;
    long long want;
};

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Range is checked
// against the target type, so 255 fits VT_UI1 and 256 overflows.
TEST(VariantChangeType, NumbersRoundHalfToEvenAndRefuseWhatDoesNotFit) {
    const ToNumber cases[] = {
        {number(VT_R8, 2.5), VT_I4, S_OK, 2},
        {number(VT_R8, 3.5), VT_I4, S_OK, 4},
        {number(VT_R8, -2.5), VT_I2, S_OK, -2},
        {number(VT_I4, 255), VT_UI1, S_OK, 255},
        {number(VT_I4, 256), VT_UI1, DISP_E_OVERFLOW, 0},
        {number(VT_I4, -1), VT_UI4, DISP_E_OVERFLOW, 0},
        {number(VT_R8, 1e12), VT_I4, DISP_E_OVERFLOW, 0},
        {number(VT_BOOL, 1), VT_I4, S_OK, -1},
        {number(VT_EMPTY, 0), VT_I4, S_OK, 0},
        {text(u"1234"), VT_I4, S_OK, 1234},
        {text(u" -17"), VT_I2, S_OK, -17},
        {text(u"70000"), VT_I2, DISP_E_OVERFLOW, 0},
        {text(u"12abc"), VT_I4, DISP_E_TYPEMISMATCH, 0},
        {text(u"True"), VT_BOOL, S_OK, VARIANT_TRUE},
        {text(u"0"), VT_BOOL, S_OK, VARIANT_FALSE},
    };
    for (const auto& c : cases) {
        // This copies the struct, not the string behind it. Clearing the copy at the end frees the
        // string of the case itself, so a case must not be used again after its turn.
        VARIANT from = c.from, out;
        VariantInit(&out);
        EXPECT_EQ(VariantChangeType(&out, &from, 0, c.to), c.hr) << c.to << " " << c.want;
        if (c.hr == S_OK) {
            EXPECT_EQ(out.vt, c.to);
            // Reads the union member that matches the target type, so that signed 16-bit results
            // such as -17 are widened correctly. A true boolean reads as -1.
            const long long got = c.to == VT_UI1    ? out.bVal
                                  : c.to == VT_I2   ? out.iVal
                                  : c.to == VT_BOOL ? out.boolVal
                                                    : out.lVal;
            EXPECT_EQ(got, c.want);
        } else {
            EXPECT_EQ(out.vt, VT_EMPTY) << "a failed change leaves the target alone";
        }
        VariantClear(&out);
        VariantClear(&from);
    }
}

TEST(VariantChangeType, TextFromNumbersAndBooleans) {
    struct {
        VARIANT from;
        USHORT flags;
        std::u16string want;
    } cases[] = {
        {number(VT_I4, -42), 0, u"-42"},
        {number(VT_R8, 0.25), 0, u"0.25"},
        {number(VT_R4, 1.5), 0, u"1.5"},
        {number(VT_BOOL, 1), 0, u"-1"},
        {number(VT_BOOL, 1), VARIANT_ALPHABOOL, u"True"},
        {number(VT_EMPTY, 0), 0, u""},
    };
    for (auto& c : cases) {
        VARIANT out;
        VariantInit(&out);
        ASSERT_EQ(VariantChangeType(&out, &c.from, c.flags, VT_BSTR), S_OK);
        // Taking the length from the BSTR compares everything it holds, even past an embedded
        // null.
        EXPECT_EQ(std::u16string(out.bstrVal, SysStringLen(out.bstrVal)), c.want);
        // Only the result needs clearing, as these sources are numbers and own no memory.
        VariantClear(&out);
    }
}

TEST(VariantChangeType, InPlaceReplacesTheSourceAndNullIsRefused) {
    VARIANT v = text(u"99");
    // Source and target are the same VARIANT, so the text must be read before the result
    // overwrites it. Afterwards v holds a plain number and needs no VariantClear.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 99);
    VARIANT null;
    VariantInit(&null);
    null.vt = VT_NULL;
    // VT_NULL does not convert, whereas VT_EMPTY becomes 0. The target keeps its earlier 99.
    EXPECT_EQ(VariantChangeType(&v, &null, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(v.lVal, 99);
    EXPECT_EQ(VariantChangeType(nullptr, &null, 0, VT_I4), E_INVALIDARG);
}

} // namespace
