// The row tables of the register tester's pages.
#include "reg_pages.h"

#include "velm_regs.h"

CRegTestTab::CRegTestTab(CCardTesterDlg* pTester) : CRegTab(IDD_REG_TEST, pTester) {
    AddRow(REG_TEST_PATTERN);
    // The edits are laid out in the order of these calls, not by id, so the lowest byte comes
    // first: 0x11223344 shows 0x44 in edit 3023 and 0x11 in edit 3020.
    AddRow(REG_FPGA_REVISION)
        .Field(3023, 0, 7, kHex2)
        .Field(3022, 8, 15, kHex2)
        .Field(3021, 16, 23, kHex2)
        .Field(3020, 24, 31, kHex2);
}

CRegFgTab::CRegFgTab(CCardTesterDlg* pTester) : CRegTab(IDD_REG_FG, pTester) {
    AddRow(REG_CONTROL).Bits(IDC_REG_BITS_A, 0, 1);
    // This row needs a second box base because OnBitClick finds the row by the box id alone, so
    // two rows of a page must not share ids.
    AddRow(REG_VIDEO_PARAMS).Bits(IDC_REG_BITS_B, 0, 5).Field(3020, 0, 2, kHex2);
    AddRow(REG_STAT_NUM_PIXELS);
    AddRow(REG_STAT_NUM_LINES);
}

CRegI2CTab::CRegI2CTab(CCardTesterDlg* pTester) : CRegTab(IDD_REG_I2C, pTester) {
    // Two Bits calls on one base leave bits 44 to 61 without boxes: the ids made are 4000 to 4043,
    // then 4062 and 4063.
    AddRow(REG_SDI_I2C)
        .Bits(IDC_REG_BITS_A, 0, 43)
        .Bits(IDC_REG_BITS_A, 62, 63)
        .Field(3020, 0, 15, kHex4)
        .Field(3021, 16, 31, kHex4)
        .Field(3022, 32, 43, kHex4);
    AddRow(REG_SDI_DISCRETES).Bits(IDC_REG_BITS_B, 0, 10).Bits(IDC_REG_BITS_B, 32, 35);
}

CRegPtrQueueTab::CRegPtrQueueTab(CCardTesterDlg* pTester) : CRegTab(IDD_REG_PTRQ, pTester) {
    AddRow(REG_PTRQ_CONTROL).Bits(IDC_REG_BITS_A, 0, 3);
    AddRow(REG_PTRQ_ADDRESS);
    AddRow(REG_PTRQ_SIZE);
}

CRegCSCTab::CRegCSCTab(CCardTesterDlg* pTester) : CRegTab(IDD_REG_CSC, pTester) {
    AddRow(REG_CSC_OFFSET)
        .Field(3020, 0, 15, kHex4)
        .Field(3021, 16, 25, kHex4)
        .Field(3022, 32, 41, kHex4);
    AddRow(REG_CSC_Y_COEFF);
    AddRow(REG_CSC_R_COEFF);
    AddRow(REG_CSC_G_COEFF).Field(3023, 0, 10, kHex4).Field(3024, 16, 26, kHex4);
    AddRow(REG_CSC_B_COEFF);
    // Six bytes take edits 3025 to 3030 and bits 0 to 47, so the next row's edits have to start at
    // 3031.
    AddRow(REG_CSC_LIMIT).Bytes(3025, 0, 6, kHex4);
    AddRow(REG_RGB_GAIN)
        .Field(3031, 0, 9, kHex4)
        .Field(3032, 10, 19, kHex4)
        .Field(3033, 20, 29, kHex4)
        .Field(3034, 32, 39, kHex4)
        .Field(3035, 40, 47, kHex4)
        .Field(3036, 48, 55, kHex4);
    AddRow(REG_RGB_LUT)
        .Field(3037, 24, 31, kHex2)
        .Field(3038, 16, 23, kHex2)
        .Field(3039, 8, 15, kHex2)
        .Field(3040, 0, 7, kHex2);
}

CRegStatTab::CRegStatTab(CCardTesterDlg* pTester) : CRegTab(IDD_REG_STAT, pTester) {
    // kHex2 sets a minimum width only, so a 16-bit field can still show 0xFFFF.
    AddRow(REG_STAT_BUFFER_STATUS)
        .Bits(IDC_REG_BITS_B, 0, 63)
        .Field(3025, 0, 15, kHex2)
        .Field(3026, 16, 31, kHex2)
        .Field(3027, 32, 47, kHex2)
        .Field(3028, 48, 63, kHex2);
    // Edits 3033 to 3036 belong to the timed performance row below, which is why the ids jump from
    // 3032 to 3037 here.
    AddRow(REG_PTRQ_STATUS)
        .Bits(IDC_REG_BITS_C, 0, 47, {36, 38, 44, 46})
        .Field(3029, 0, 7, kHex2)
        .Field(3030, 8, 15, kHex2)
        .Field(3031, 16, 23, kHex2)
        .Field(3032, 24, 31, kHex2)
        .Field(3037, 32, 35, kHex2)
        .Field(3038, 40, 43, kHex2);
    AddRow(REG_STAT_NUM_DROP);
    AddRow(REG_STAT_NUM_OVERRUN);
    AddRow(REG_STAT_DMA_PERF)
        .Bits(IDC_REG_BITS_A, 0, 63, {12, 14})
        .Field(3020, 0, 7, kHex2)
        .Field(3021, 8, 11, kHex2)
        .Field(3022, 16, 31, kHex4)
        .Field(3023, 32, 47, kHex4)
        .Field(3024, 48, 63, kHex4);
    AddRow(REG_STAT_DMA_PERF_TIMED)
        .Bits(IDC_REG_BITS_D, 0, 63)
        .Field(3036, 0, 15, kHex4)
        .Field(3033, 16, 31, kHex4)
        .Field(3034, 32, 47, kHex4)
        .Field(3035, 48, 63, kHex4);
    // ShowFields passes a field to its format as unsigned, so 32 bits is the widest field an edit
    // can show in full.
    AddRow(REG_STAT_DMA_TIMESTAMP).Field(3039, 0, 31, kHex8).Field(3040, 32, 63, kHex8);
}

CRegInterruptsTab::CRegInterruptsTab(CCardTesterDlg* pTester)
    : CRegTab(IDD_REG_INTERRUPTS, pTester) {
    AddRow(REG_IRQ_MASK).Bits(IDC_REG_BITS_A, 1, 14, {7, 8});
    AddRow(REG_IRQ_STATUS).Bits(IDC_REG_BITS_B, 0, 14, {8});
    // The two rows of each count register share an offset and differ only in the window select
    // that WindowOf takes into account.
    AddRow(REG_DMA_COUNT1).ReadOnly(0, u"Video:");
    AddRow(REG_DMA_COUNT1).ReadOnly(1, u"Audio:");
    AddRow(REG_DMA_COUNT2).ReadOnly(0, u"Video:");
    AddRow(REG_DMA_COUNT2).ReadOnly(1, u"Audio:");
}

CRegFlashTab::CRegFlashTab(CCardTesterDlg* pTester) : CRegTab(IDD_REG_FLASH, pTester) {
    // Five bytes from bit 24 end exactly at bit 63 (24 + 8 * 4 + 7) and use edits 3021 to 3025, so
    // the data row starts at 3026.
    AddRow(REG_FLASH_CONTROL).Field(3020, 0, 23, kHex6).Bytes(3021, 24, 5, kHex2);
    AddRow(REG_FLASH_DATA).Bytes(3026, 0, 8, kHex2);
}

CRegUartTab::CRegUartTab(CCardTesterDlg* pTester) : CRegTab(IDD_REG_UART, pTester) {
    AddRow(REG_UART_DIVISOR);
    AddRow(REG_UART_DATA);
}
