// The dialog without a board: the Parameters key's values into the controls and back, the
// checks Apply makes, and the log controls following "Logging".
#include "keldrum_fixture.h"

#include "driver_parameters.h"
#include "resource.h"
#include "velm/win32/registry.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace keldrum::testing {
namespace {

// Repeats the ids of the dialog's kCategories table; a new box has to be added here as well to be
// covered.
constexpr int kCategoryIds[] = {IDC_LOG_INFO, IDC_LOG_WARNINGS, IDC_LOG_ERRORS,    IDC_LOG_UART,
                                IDC_LOG_DMA,  IDC_LOG_CSC,      IDC_LOG_STATISTIC, IDC_LOG_SDI,
                                IDC_LOG_I2C,  IDC_LOG_REGISTERS};
constexpr int kLogControlIds[] = {IDC_LOG_OUTPUT,    IDC_LOG_OUTPUT_LABEL, IDC_LOG_EVENTS,
                                  IDC_LOG_INFO,      IDC_LOG_WARNINGS,     IDC_LOG_ERRORS,
                                  IDC_LOG_UART,      IDC_LOG_DMA,          IDC_LOG_CSC,
                                  IDC_LOG_STATISTIC, IDC_LOG_SDI,          IDC_LOG_I2C,
                                  IDC_LOG_REGISTERS, IDC_BUFF_SIZE_LABEL,  IDC_BUFF_SIZE,
                                  IDC_FLUSH_BUFFER,  IDC_DELETE_OLD};

// Boots with no board for each test, so every dialog opened here first shows the "card not found"
// box, and the expected box lists count it.
class DialogValues : public KeldrumTest {
protected:
    void SetUp() override {
        KeldrumTest::SetUp();
        boot(0);
    }
    // The seven values as Apply left them; missing ones as 0xDEADBEEF.
    std::vector<DWORD> written() {
        std::vector<DWORD> values;
        // Same order as kDriverLogValueNames; the expected vectors below are compared by position.
        for (const WCHAR* name : {u"LogEnabled", u"LogLevel", u"LogOutput", u"BuffSize",
                                  u"DeleteOld", u"IgnoreCL_RTS_0", u"IgnoreCL_RTS_1"})
            values.push_back(dword(name).value_or(0xDEADBEEF));
        return values;
    }
};

// With nothing stored, every read fails and the defaults of DriverLogValues show: 0x100000 bytes
// appear as 1024 kB, and LogOutput 1 as item 0. Apply then stores those defaults.
TEST_F(DialogValues, AnEmptyKeyShowsTheDefaultsAndWithoutABoardApplyOnlyWrites) {
    run([&](HWND dialog) {
        EXPECT_FALSE(checked(dialog, IDC_LOGGING));
        for (int id : kCategoryIds)
            EXPECT_FALSE(checked(dialog, id)) << id;
        EXPECT_EQ(selection(dialog), 0);
        EXPECT_EQ(output_items(dialog),
                  (std::vector<std::u16string>{u"Debug Console", u"File", u"Memory buffer"}));
        EXPECT_EQ(text(dialog, IDC_BUFF_SIZE), u"1024");
        EXPECT_TRUE(checked(dialog, IDC_DELETE_OLD));
        for (int id : kLogControlIds)
            EXPECT_FALSE(enabled(dialog, id)) << id;
        EXPECT_TRUE(enabled(dialog, IDC_LOGGING));
        EXPECT_TRUE(enabled(dialog, IDC_APPLY));

        click(dialog, IDC_APPLY);
        click(dialog, IDC_FLUSH_BUFFER); // disabled, and without a board it does nothing anyway
        // Sending the command directly gets past the disabled button and reaches OnFlushBuffer(),
        // which returns as there is no grabber handle.
        SendMessageW(dialog, WM_COMMAND, IDC_FLUSH_BUFFER, 0);
    });
    EXPECT_EQ(box_texts(), std::vector<std::u16string>{u"Velmora card not found!!!"});
    EXPECT_EQ(written(), (std::vector<DWORD>{0, 0, 1, 0x100000, 1, 0, 0}));
}

// One stored state, what the controls must show for it, and the seven values expected after Apply
// in the order of written().
struct StoredCase {
    const char* what;
    DWORD log_level;
    DWORD log_output_type;
    std::vector<BYTE> log_output; // LogOutput's bytes
    bool logging_shown;
    std::vector<int> checked_ids;
    int selection;
    std::vector<DWORD> after_apply;
};

TEST_F(DialogValues, StoredValuesReachTheControlsAndComeBackUnchanged) {
    // In the first case 0x20081 is 0x20000 for errors, 0x1 for information and 0x80 without a box.
    // The 8-byte value does not fit the 4-byte query, so LogOutput falls back to 1, which is item
    // 0. Output 4 would be item 3 of 0 to 2, so nothing is selected and Apply writes 0; that is
    // accepted because logging is off in that case.
    const StoredCase cases[] = {
        {"bit 0x80 has no box and is kept",
         0x20081,
         REG_DWORD,
         {2, 0, 0, 0},
         true,
         {IDC_LOG_INFO, IDC_LOG_ERRORS},
         1,
         {1, 0x20081, 2, 8192, 0, 0, 0}},
        {"the type is not checked",
         0x10000 | 0x1000,
         REG_BINARY,
         {3, 0, 0, 0},
         true,
         {IDC_LOG_WARNINGS, IDC_LOG_REGISTERS},
         2,
         {1, 0x11000, 3, 8192, 0, 0, 0}},
        {"another size gives the default",
         0x20,
         REG_QWORD,
         {3, 0, 0, 0, 0, 0, 0, 0},
         true,
         {IDC_LOG_UART},
         0,
         {1, 0x20, 1, 8192, 0, 0, 0}},
        {"output 4 selects nothing; with logging off 0 is written",
         0x10,
         REG_DWORD,
         {4, 0, 0, 0},
         false,
         {IDC_LOG_DMA},
         -1,
         {0, 0x10, 0, 8192, 0, 0, 0}},
        {"output 0x80000000 selects nothing",
         0x10,
         REG_DWORD,
         {0, 0, 0, 0x80},
         false,
         {IDC_LOG_DMA},
         -1,
         {0, 0x10, 0, 8192, 0, 0, 0}},
    };
    // The cases share one key, so each sets again the values that the previous Apply changed.
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Any non-zero value ticks the box, and Apply writes it back as 1, not 7.
        set_dword(u"LogEnabled", c.logging_shown ? 7 : 0);
        set_dword(u"LogLevel", c.log_level);
        set_value(u"LogOutput", c.log_output_type, c.log_output.data(), DWORD(c.log_output.size()));
        // 9215 >> 10 is 8, so the 1023 spare bytes are lost and 8192 comes back.
        set_dword(u"BuffSize", 8192 + 1023); // shown as 8
        set_dword(u"DeleteOld", 0);
        // Apply clears this one, hence the 0 in each expected list.
        set_dword(u"IgnoreCL_RTS_0", 5);
        run([&](HWND dialog) {
            EXPECT_EQ(checked(dialog, IDC_LOGGING), c.logging_shown);
            for (int id : kCategoryIds)
                EXPECT_EQ(checked(dialog, id), std::ranges::count(c.checked_ids, id) == 1) << id;
            EXPECT_EQ(selection(dialog), c.selection);
            EXPECT_EQ(text(dialog, IDC_BUFF_SIZE), u"8");
            EXPECT_FALSE(checked(dialog, IDC_DELETE_OLD));
            click(dialog, IDC_APPLY);
        });
        EXPECT_EQ(written(), c.after_apply);
    }
    EXPECT_EQ(box_texts().size(), std::size(cases)); // the missing board's, once per run
}

TEST_F(DialogValues, TheBufferSizeIsTheEditsLeadingNumberOfKilobytes) {
    // " 12kB" skips the blank and stops at the k, giving 12 * 1024 = 12288. "abc" has no digits
    // and counts as 0. 4194304 is one over the limit, and the twenty nines are refused as soon as
    // the running sum passes it.
    const struct {
        std::u16string edit;
        std::optional<DWORD> buff_size; // nothing: refused
    } cases[] = {
        {u"8", 8192},
        {u"abc", 0},
        {u" 12kB", 12288},
        {u"4194303", 0xFFFFFC00},
        {u"4194304", {}},
        {u"-5", {}},
        {u"99999999999999999999", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.edit.begin(), c.edit.end()));
        // Removes what an accepted case wrote; otherwise a LogEnabled left from it would hide that
        // a refused case writes nothing.
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kDriverParametersKey);
        set_dword(u"BuffSize", 0x100000);
        {
            // The box list is shared with the hook side and guarded by its mutex. Emptying it
            // makes the counts below apply to this case alone.
            std::lock_guard guard(boxes_->mutex);
            boxes_->message_boxes.clear();
        }
        bool focus_on_edit = false;
        run([&](HWND dialog) {
            // Ticking "Logging" enables the edit and makes LogEnabled a sign of whether Apply
            // wrote. The output type is the default 1, so that check does not interfere.
            click(dialog, IDC_LOGGING);
            set_text(dialog, IDC_BUFF_SIZE, c.edit);
            click(dialog, IDC_APPLY);
            // Read while the dialog is still open, since its controls are gone after run().
            focus_on_edit = GetFocus() == GetDlgItem(dialog, IDC_BUFF_SIZE);
        });
        if (c.buff_size) {
            EXPECT_EQ(dword(u"BuffSize"), c.buff_size);
            EXPECT_EQ(dword(u"LogEnabled"), 1u);
            // The one box is the missing board's; an accepted size adds none.
            EXPECT_EQ(box_texts().size(), 1u);
        } else {
            EXPECT_EQ(dword(u"BuffSize"), 0x100000u);
            EXPECT_EQ(dword(u"LogEnabled"), std::nullopt); // nothing was written
            EXPECT_EQ(box_texts().back(), u"Buffer size must be 0 to 4194303 kB");
            EXPECT_TRUE(focus_on_edit);
        }
    }
}

TEST_F(DialogValues, LoggingWithoutAnOutputTypeIsRefused) {
    // LogOutput 0 gives item -1, so the combo box opens with no selection, and Apply turns that
    // back into 0.
    set_dword(u"LogOutput", 0);
    run([&](HWND dialog) {
        click(dialog, IDC_LOGGING);
        click(dialog, IDC_APPLY);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_LOG_OUTPUT));
    });
    EXPECT_EQ(box_texts(), (std::vector<std::u16string>{u"Velmora card not found!!!",
                                                        u"Choose a log output type"}));
    // The value was not stored beforehand, so its absence shows that the refusal came before any
    // write.
    EXPECT_EQ(dword(u"LogEnabled"), std::nullopt);
}

TEST_F(DialogValues, UncheckingLoggingDisablesTheLogControlsAndKeepsTheCategories) {
    set_dword(u"LogEnabled", 1);
    // The sum of all ten category bits: 0x30000 for warnings and errors, 0x1E00 for registers,
    // I2C, SDI and statistic, 0x70 for CSC, UART and DMA, and 0x1 for information.
    set_dword(u"LogLevel", 0x31E71);
    run([&](HWND dialog) {
        for (int id : kLogControlIds)
            EXPECT_TRUE(enabled(dialog, id)) << id;
        click(dialog, IDC_LOGGING);
        for (int id : kLogControlIds)
            EXPECT_FALSE(enabled(dialog, id)) << id;
        click(dialog, IDC_APPLY);
    });
    EXPECT_EQ(dword(u"LogEnabled"), 0u);
    // A disabled box keeps its tick, and ControlsToValues() reads the categories whether or not
    // logging is on.
    EXPECT_EQ(dword(u"LogLevel"), 0x31E71u);
}

// The IgnoreSDI names are not in kDriverLogValueNames, so Apply neither changes the stored one nor
// creates the other. IgnoreCL_RTS_1 is in the table and is set to 0.
TEST_F(DialogValues, TheDriversOwnSwitchesSurviveApply) {
    set_dword(u"IgnoreSDI_RTS_0", 1);
    set_dword(u"IgnoreCL_RTS_1", 9);
    run([&](HWND dialog) { click(dialog, IDC_APPLY); });
    EXPECT_EQ(dword(u"IgnoreSDI_RTS_0"), 1u);
    EXPECT_EQ(dword(u"IgnoreSDI_RTS_1"), std::nullopt);
    EXPECT_EQ(dword(u"IgnoreCL_RTS_1"), 0u);
}

TEST_F(DialogValues, OneBoxNamesEveryValueThatCouldNotBeWritten) {
    // A plain file stands where a directory would be needed, so no home can be created beneath it
    // and each of the seven writes fails.
    const std::filesystem::path blocked = home_.path() / "file";
    std::ofstream(blocked) << "not a directory";
    run([&](HWND dialog) {
        // Switched only once the dialog is open, so that just the writes of Apply meet the blocked
        // home. The store is reset after the variable changes, in the order TempHome uses.
        setenv("VELMORA_HOME", (blocked / "home").c_str(), 1);
        velm::win32::registry::reset_store();
        click(dialog, IDC_APPLY);
    });
    // Goes back to the fixture's own home, so that the last check looks at the real store.
    setenv("VELMORA_HOME", home_.path().c_str(), 1);
    velm::win32::registry::reset_store();
    // The names come in the order of kDriverLogValueNames, joined into one box after the missing
    // board's.
    EXPECT_EQ(box_texts(),
              (std::vector<std::u16string>{
                  u"Velmora card not found!!!",
                  u"Can't write registry values: LogEnabled, LogLevel, LogOutput, BuffSize, "
                  u"DeleteOld, IgnoreCL_RTS_0, IgnoreCL_RTS_1"}));
    EXPECT_EQ(dword(u"LogEnabled"), std::nullopt);
}

} // namespace
} // namespace keldrum::testing
