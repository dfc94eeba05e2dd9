/* The card's register map: offsets, fields and the titles the register tester shows, and the
 * registers of the SDI receiver chip reached through REG_SDI_I2C.
 * Shared by the card model, the driver and the tester; usable from C and C++. */
#ifndef VELM_REGS_H
#define VELM_REGS_H

#include <stdint.h>

#ifdef __cplusplus
/* C++ gets constexpr so the tables and helpers can be used in constant expressions. In C a
   file-scope const object has external linkage by default, so static is needed to let several
   source files include this header without duplicate definitions. Either way each including file
   has its own copy of the tables, so compare descriptions by offset and not by pointer across
   files. */
#define VELM_REGS_CONST constexpr
/* velm_register_info has a loop and a local variable, which a constexpr function may contain only
   from C++14 on, so a C++11 build rejects this header. */
#define VELM_REGS_FN constexpr inline
#else
#define VELM_REGS_CONST static const
#define VELM_REGS_FN static inline
#endif

/* ---- PCI identity and windows ---------------------------------------------------------- */

enum VELM_PCI_ID {
    /* One vendor with two device ids. Code that matches the card has to accept both, and the
       device id then tells whether REG_UART_DIVISOR and REG_UART_DATA are of use. */
    VELM_PCI_VENDOR_ID = 0x1F0A,
    VELM_PCI_DEVICE_ID_UART = 0x0012,    /* card with the UART */
    VELM_PCI_DEVICE_ID_NO_UART = 0x0002, /* card without it */
};

/* Register offsets are relative to the start of a window, so a register is named by a window and
   an offset together. The highest offset, 0x108, lies well inside the 4096 bytes. */
enum {
    VELM_REG_WINDOW_SIZE = 4096, /* each register window (memory BAR) */
    VELM_REG_WINDOW_COUNT = 2,   /* window 0: channel 0 (video); window 1: channel 1 (audio) */
    /* The page size sets how many queue entries a buffer takes. A page-aligned 1920 x 1080 frame
       in 8-bit 4:2:2 is 1920 * 1080 * 2 = 4147200 bytes, or 1012.5 pages, so it needs 1013
       entries. */
    VELM_DMA_PAGE_SIZE = 4096,   /* one pointer-queue entry addresses one page */
};

/* ---- Register offsets (the same layout in every window) --------------------------------- */

enum VELM_REGISTER {
    /* Offsets are in bytes and rise by 8, because each register is 64 bits wide. Pointer
       arithmetic on a uint64_t pointer would need offset / 8. A register added here also needs an
       entry in velm_registers, or velm_register_info will not find it. */
    REG_TEST_PATTERN = 0x000,
    REG_FPGA_REVISION = 0x008,
    REG_CONTROL = 0x010,
    REG_VIDEO_PARAMS = 0x018,
    REG_SDI_DISCRETES = 0x020,
    REG_SDI_I2C = 0x028,
    REG_RGB_GAIN = 0x030,
    REG_RGB_LUT = 0x038,
    REG_PTRQ_CONTROL = 0x040,
    REG_PTRQ_ADDRESS = 0x048,
    REG_PTRQ_SIZE = 0x050,
    REG_PTRQ_STATUS = 0x058,
    REG_CSC_OFFSET = 0x060,
    REG_CSC_Y_COEFF = 0x068,
    REG_CSC_R_COEFF = 0x070,
    REG_CSC_G_COEFF = 0x078,
    REG_CSC_B_COEFF = 0x080,
    REG_CSC_LIMIT = 0x088,
    REG_DMA_COUNT1 = 0x090,
    REG_DMA_COUNT2 = 0x098,
    REG_STAT_BUFFER_STATUS = 0x0A0,
    REG_STAT_NUM_PIXELS = 0x0A8,
    REG_STAT_NUM_LINES = 0x0B0,
    REG_STAT_NUM_DROP = 0x0B8,
    REG_STAT_NUM_OVERRUN = 0x0C0,
    REG_STAT_DMA_PERF = 0x0C8,
    REG_STAT_DMA_PERF_TIMED = 0x0D0,
    REG_STAT_DMA_TIMESTAMP = 0x0D8,
    REG_IRQ_MASK = 0x0E0,
    REG_IRQ_STATUS = 0x0E8,
    REG_FLASH_CONTROL = 0x0F0,
    REG_FLASH_DATA = 0x0F8,
    REG_UART_DIVISOR = 0x100,
    REG_UART_DATA = 0x108,
};

/* ---- Fields: single bits are bit numbers, wider fields a FIRST and a LAST bit ----------- */

enum VELM_FIELD {
    /* REG_FPGA_REVISION */
    VELM_FPGA_SUB_MINOR_FIRST = 0,
    /* Both ends of a range are inclusive, so this field is 7 - 0 + 1 = 8 bits wide. The names of
       all registers share one enum and many have equal values, so the compiler cannot tell when a
       field is used with the wrong register; the heading above each group is the only link between
       them. */
    VELM_FPGA_SUB_MINOR_LAST = 7,
    VELM_FPGA_MINOR_FIRST = 8,
    VELM_FPGA_MINOR_LAST = 15,
    VELM_FPGA_MAJOR_FIRST = 16,
    VELM_FPGA_MAJOR_LAST = 23,
    VELM_FPGA_CUSTOMER_FIRST = 24,
    VELM_FPGA_CUSTOMER_LAST = 31,
    /* This range overlaps the four byte fields above. A low word of 0x01020304 reads as customer
       1, major 2, minor 3 and sub-minor 4, and as revision 0x01020304 when taken whole. The image
       id in bits 60-63 is outside it. */
    VELM_FPGA_REVISION_FIRST = 0, /* bits 0-31 together: the FPGA revision */
    VELM_FPGA_REVISION_LAST = 31,
    VELM_FPGA_IMAGE_ID_FIRST = 60,
    VELM_FPGA_IMAGE_ID_LAST = 63,

    /* REG_CONTROL: the driver writes bits 0-1 together */
    VELM_CONTROL_VIDEO_CAPTURE_ENABLE = 0,
    VELM_CONTROL_AUDIO_CAPTURE_ENABLE = 1,
    /* The range covers the two enable bits above, so a single field write sets both: 0 stops both
       captures, 1 enables video alone, 2 audio alone and 3 both. */
    VELM_CONTROL_CAPTURE_FIRST = 0,
    VELM_CONTROL_CAPTURE_LAST = 1,

    /* REG_VIDEO_PARAMS */
    VELM_VIDEO_MODE_FIRST = 0, /* pixel format: 0 10-bit, 1 8-bit YCrCb 4:2:2, 2 24-bit RGB */
    VELM_VIDEO_MODE_LAST = 2,
    /* These are the bit numbers of the three bits in the mode field, not mode values. The value 2
       for 24-bit RGB sets bit 1, which is VELM_VIDEO_MODE_1, while setting bit VELM_VIDEO_MODE_2
       would give the field the value 4. */
    VELM_VIDEO_MODE_0 = 0,
    VELM_VIDEO_MODE_1 = 1,
    VELM_VIDEO_MODE_2 = 2,
    VELM_VIDEO_FORMAT = 3, /* 1 = interlaced input */
    VELM_DMA_FORMAT = 4,   /* 1 = one field per buffer */
    VELM_ENABLE_LUT = 5,

    /* REG_SDI_DISCRETES: outputs to the receiver */
    VELM_SDI_CHIP_RESET = 0,
    VELM_SDI_DVB_ASI = 1,
    VELM_SDI_TIM_861 = 2,
    VELM_SDI_SW_EN = 3,
    VELM_SDI_IOPROC_EN = 4,
    VELM_SDI_STANDBY = 5,
    VELM_SDI_AUDIO_MODE = 6, /* window 1: 0 24-bit, 1 16-bit audio samples */
    VELM_SDI_SDO_EQ_EN_1 = 7,
    VELM_SDI_SDO_HD_1 = 8,
    VELM_SDI_SDO_EN_1 = 9,
    VELM_SDI_RC_BYP_1 = 10,
    /* REG_SDI_DISCRETES: inputs from the receiver */
    VELM_SDI_SMPTE_BYPASS = 32,
    /* The inputs start at bit 32, so testing them takes a 64-bit read and a 64-bit mask.
       Truncating the register to 32 bits leaves only the outputs. */
    VELM_SDI_LOCKED = 33,
    VELM_SDI_Y1_ANC = 34,
    VELM_SDI_DATA_ERROR_1 = 35,

    /* REG_SDI_I2C */
    VELM_I2C_WRITE_DATA_FIRST = 0,
    VELM_I2C_WRITE_DATA_LAST = 15,
    VELM_I2C_READ_DATA_FIRST = 16,
    VELM_I2C_READ_DATA_LAST = 31,
    /* The twelve address bits and sixteen data bits match the receiver's register size. A read of
       register 0x022 is encoded as 0x4000002200000000, which is bit 62 plus 0x022 in bits 32-43; a
       write of 0x3F4 to register 0x200 is 0x00000200000003F4. */
    VELM_I2C_ADDRESS_FIRST = 32,
    VELM_I2C_ADDRESS_LAST = 43,
    VELM_I2C_OPERATION = 62, /* 1 = read, 0 = write */
    /* Bits 16-31 hold the result of a read only once the transfer is over, so this bit has to be
       seen clear before they are used. */
    VELM_I2C_BUSY = 63,

    /* REG_RGB_GAIN */
    VELM_RED_GAIN_FIRST = 0,
    /* The three gains are packed end to end, ten bits each, leaving bits 30-31 unused. The offsets
       are eight bits each and start afresh at bit 32, so the two groups need different widths and
       steps. */
    VELM_RED_GAIN_LAST = 9,
    VELM_GREEN_GAIN_FIRST = 10,
    VELM_GREEN_GAIN_LAST = 19,
    VELM_BLUE_GAIN_FIRST = 20,
    VELM_BLUE_GAIN_LAST = 29,
    VELM_RED_OFFSET_FIRST = 32,
    VELM_RED_OFFSET_LAST = 39,
    VELM_GREEN_OFFSET_FIRST = 40,
    VELM_GREEN_OFFSET_LAST = 47,
    VELM_BLUE_OFFSET_FIRST = 48,
    VELM_BLUE_OFFSET_LAST = 55,

    /* REG_RGB_LUT */
    VELM_LUT_BLUE_FIRST = 0,
    VELM_LUT_BLUE_LAST = 7,
    VELM_LUT_GREEN_FIRST = 8,
    VELM_LUT_GREEN_LAST = 15,
    VELM_LUT_RED_FIRST = 16,
    VELM_LUT_RED_LAST = 23,
    /* One register value carries one table entry: the input level and the three outputs for it.
       Mapping input 0x80 to red 0x10, green 0x20 and blue 0x30 gives 0x80102030. The input is
       eight bits, so a full table takes 256 writes. */
    VELM_LUT_INPUT_FIRST = 24,
    VELM_LUT_INPUT_LAST = 31,

    /* REG_PTRQ_CONTROL: strobes */
    VELM_PTRQ1_RESET = 0,
    VELM_PTRQ2_RESET = 1,
    /* Reset and load have one bit for each queue, with queue 2 directly above queue 1. The bit for
       queue q, counted from 0, is therefore VELM_PTRQ1_RESET + q or VELM_PTRQ1_LOAD + q. */
    VELM_PTRQ1_LOAD = 2,
    VELM_PTRQ2_LOAD = 3,

    /* REG_PTRQ_SIZE */
    VELM_PTRQ_SIZE_FIRST = 0,
    /* Sixteen bits limit a count to 65535 entries, which at one 4096-byte page each is just under
       256 MiB. velm_field_set cuts a larger count to its low sixteen bits, so 65536 would become
       0. */
    VELM_PTRQ_SIZE_LAST = 15,

    /* REG_PTRQ_STATUS */
    VELM_Q1_STATE_FIRST = 0,
    VELM_Q1_STATE_LAST = 7,
    VELM_Q2_STATE_FIRST = 8,
    VELM_Q2_STATE_LAST = 15,
    VELM_Q1_FIFO_STATUS_FIRST = 16,
    VELM_Q1_FIFO_STATUS_LAST = 23,
    VELM_Q2_FIFO_STATUS_FIRST = 24,
    VELM_Q2_FIFO_STATUS_LAST = 31,
    VELM_Q1_CORE_STATUS_FIRST = 32,
    VELM_Q1_CORE_STATUS_LAST = 35,
    VELM_Q2_CORE_STATUS_FIRST = 40,
    VELM_Q2_CORE_STATUS_LAST = 43,

    /* REG_CSC_OFFSET */
    VELM_CSC_Y_OFFSET_FIRST = 0,
    /* Unlike the RGB gains, the ten-bit offsets are spaced on 16-bit boundaries, with six unused
       bits above each. */
    VELM_CSC_Y_OFFSET_LAST = 9,
    VELM_CSC_CR_OFFSET_FIRST = 16,
    VELM_CSC_CR_OFFSET_LAST = 25,
    VELM_CSC_CB_OFFSET_FIRST = 32,
    VELM_CSC_CB_OFFSET_LAST = 41,
    /* REG_CSC_Y_COEFF, REG_CSC_R_COEFF, REG_CSC_B_COEFF and G1 of REG_CSC_G_COEFF */
    VELM_CSC_COEFF_FIRST = 0,
    /* Coefficients are eleven bits wide, one more than the offsets. The same range serves four
       registers; only REG_CSC_G_COEFF holds a second coefficient, in bits 16-26, so G1 and G2 have
       to be combined before that register is written. */
    VELM_CSC_COEFF_LAST = 10,
    VELM_CSC_G2_FIRST = 16,
    VELM_CSC_G2_LAST = 26,
    /* REG_CSC_LIMIT */
    VELM_CSC_R_MIN_FIRST = 0,
    VELM_CSC_R_MIN_LAST = 7,
    VELM_CSC_R_MAX_FIRST = 8,
    VELM_CSC_R_MAX_LAST = 15,
    VELM_CSC_G_MIN_FIRST = 16,
    VELM_CSC_G_MIN_LAST = 23,
    VELM_CSC_G_MAX_FIRST = 24,
    VELM_CSC_G_MAX_LAST = 31,
    VELM_CSC_B_MIN_FIRST = 32,
    VELM_CSC_B_MIN_LAST = 39,
    VELM_CSC_B_MAX_FIRST = 40,
    VELM_CSC_B_MAX_LAST = 47,

    /* REG_STAT_BUFFER_STATUS */
    VELM_BUF1_CURRENT_SIZE_FIRST = 0,
    VELM_BUF1_CURRENT_SIZE_LAST = 15,
    VELM_BUF2_CURRENT_SIZE_FIRST = 16,
    VELM_BUF2_CURRENT_SIZE_LAST = 31,
    VELM_BUF1_MAX_SIZE_FIRST = 32,
    VELM_BUF1_MAX_SIZE_LAST = 47,
    VELM_BUF2_MAX_SIZE_FIRST = 48,
    VELM_BUF2_MAX_SIZE_LAST = 63,

    /* REG_STAT_NUM_PIXELS, REG_STAT_NUM_LINES, REG_STAT_NUM_DROP, REG_STAT_NUM_OVERRUN */
    VELM_STAT_COUNT_FIRST = 0,
    VELM_STAT_COUNT_LAST = 15,

    /* REG_STAT_DMA_PERF */
    VELM_DMA_STATE_FIRST = 0,
    VELM_DMA_STATE_LAST = 7,
    VELM_DMA_CORE_STATUS_FIRST = 8,
    VELM_DMA_CORE_STATUS_LAST = 11,
    /* The same bit as the top of the four-bit core status above, so a core status of 8 or more
       means that the engine is busy. */
    VELM_DMA_BUSY = 11, /* 1 while the DMA engine is busy */
    VELM_DMA_PAGE_COUNT_FIRST = 16,
    VELM_DMA_PAGE_COUNT_LAST = 31,
    VELM_DMA_FRAME_COUNT_FIRST = 32,
    VELM_DMA_FRAME_COUNT_LAST = 47,
    VELM_DMA_ABORT_COUNT_FIRST = 48,
    VELM_DMA_ABORT_COUNT_LAST = 63,

    /* REG_STAT_DMA_PERF_TIMED (page, frame and abort counts as in REG_STAT_DMA_PERF) */
    VELM_CAMERA_FRAME_RATE_FIRST = 0,
    /* This field takes the place of the state machine and core status bits of REG_STAT_DMA_PERF.
       VELM_DMA_BUSY therefore has no meaning here: bit 11 is part of the frame rate. */
    VELM_CAMERA_FRAME_RATE_LAST = 15,

    /* REG_STAT_DMA_TIMESTAMP */
    VELM_TIME1_FIRST = 0,
    VELM_TIME1_LAST = 31,
    VELM_TIME2_FIRST = 32,
    VELM_TIME2_LAST = 63,

    /* REG_IRQ_MASK and REG_IRQ_STATUS */
    VELM_IRQ_SDI_LOCKED_RT = 0, /* level: input present (status only) */
    VELM_IRQ_SDI_LOCKED_CHANGE = 1,
    VELM_IRQ_DMA1_DONE = 2,
    VELM_IRQ_DMA2_DONE = 3,
    VELM_IRQ_FIFO1_OVERRUN = 4,
    VELM_IRQ_FIFO2_OVERRUN = 5,
    VELM_IRQ_FRAME_DROP = 6,
    VELM_IRQ_FIELD_INDICATOR = 7, /* level (status only) */
    VELM_IRQ_DMA1_ABORT = 9,
    VELM_IRQ_DMA2_ABORT = 10,
    VELM_IRQ_PTRQ1_ABORT = 11,
    VELM_IRQ_PTRQ2_ABORT = 12,
    VELM_IRQ_UART_RX = 13,
    VELM_IRQ_UART_TX = 14,
    VELM_IRQ_END_OF_SERVICE = 31, /* written alone to window 0 after each service pass */

    /* REG_FLASH_CONTROL */
    VELM_FLASH_ADDRESS_FIRST = 0,
    VELM_FLASH_ADDRESS_LAST = 23,
    VELM_FLASH_COMMAND_FIRST = 24,
    VELM_FLASH_COMMAND_LAST = 31,
    VELM_FLASH_STATUS_FIRST = 32,
    VELM_FLASH_STATUS_LAST = 39,
    VELM_FLASH_STATUS_REG_FIRST = 40,
    VELM_FLASH_STATUS_REG_LAST = 47,
    VELM_FLASH_RU_STATE_FIRST = 48,
    VELM_FLASH_RU_STATE_LAST = 55,
    VELM_FLASH_FPGA_RESET_FIRST = 56,
    VELM_FLASH_FPGA_RESET_LAST = 63,

    /* REG_UART_DIVISOR, REG_UART_DATA */
    VELM_UART_DIVISOR_FIRST = 0,
    VELM_UART_DIVISOR_LAST = 11,
    VELM_UART_DATA_FIRST = 0,
    VELM_UART_DATA_LAST = 7,
};

/* Interrupt enables the driver writes to REG_IRQ_MASK. */
enum VELM_IRQ_ENABLES {
    /* Each value is the OR of velm_bit over the listed interrupts: bits 1-5 make 0x3E and bits
       9-12 make 0x1E00. Frame drop (bit 6) and UART transmit (bit 14) are in none of the three
       values, so a handler cannot count on being woken by them. */
    VELM_IRQ_ENABLE_CHANNEL0 = 0x1E3E, /* bits 1-5 and 9-12 */
    VELM_IRQ_ENABLE_CHANNEL1 = 0x1E3C, /* bits 2-5 and 9-12: lock changes come on channel 0 */
    /* This is bit 13, VELM_IRQ_UART_RX, and it is meant to be ORed into a channel mask: with
       channel 0 it gives 0x3E3E. */
    VELM_IRQ_ENABLE_UART_RX = 0x2000,  /* added on cards with the UART */
};

/* ---- Field helpers ---------------------------------------------------------------------- */

VELM_REGS_FN uint64_t velm_bit(unsigned bit) {
    /* The cast comes before the shift because a plain 1 is an int, and shifting it to a bit such
       as VELM_SDI_LOCKED (33) would be undefined. The bit number must be 0-63. */
    return (uint64_t)1 << bit;
}

/* Builds ones from first to last inclusive: for 8 and 15 the width is 8, (1 << 8) - 1 is 0xFF, and
   shifted up by 8 it is 0xFF00. The range 0-63 needs its own branch, since shifting a 64-bit value
   by 64 is undefined. The caller must keep first <= last <= 63; with the ends swapped the unsigned
   subtraction wraps and the result is a mask of all ones. */
VELM_REGS_FN uint64_t velm_field_mask(unsigned first, unsigned last) {
    return (last - first >= 63) ? ~(uint64_t)0 : (((uint64_t)1 << (last - first + 1)) - 1) << first;
}

/* Returns the field moved down to bit 0. With 0x12345678 and bits 16-23, the mask leaves 0x340000
   and the shift gives 0x34. The result is unsigned, so a field holding a signed number has to be
   sign-extended by the caller. */
VELM_REGS_FN uint64_t velm_field_get(uint64_t value, unsigned first, unsigned last) {
    return (value & velm_field_mask(first, last)) >> first;
}

/* Returns a changed copy and touches no hardware, so updating a register means reading it, calling
   this and writing the result back. Bits outside the range are kept from value. */
VELM_REGS_FN uint64_t velm_field_set(uint64_t value, unsigned first, unsigned last,
                                     uint64_t field) {
    /* The second mask stops an oversized field from spilling into its neighbours. Setting bits
       8-15 of 0xFFFF to 0x1AB clears them to leave 0x00FF, cuts 0x1AB00 to 0xAB00 and returns
       0xABFF; the excess bit is lost without any error. */
    return (value & ~velm_field_mask(first, last)) |
           ((field << first) & velm_field_mask(first, last));
}

/* ---- SDI receiver registers (16 bits each, 12-bit addresses) ---------------------------- */

enum VELM_SDI_RX_REGISTER {
    /* These are addresses inside the receiver chip, not window offsets. They go into bits 32-43 of
       REG_SDI_I2C, and velm_register_info knows nothing of them; some, such as 0x022, have no
       counterpart in the window map at all. */
    SDI_RX_REG_MODE = 0x006,             /* bits 8-13: six-bit video mode */
    SDI_RX_REG_FORMAT = 0x022,           /* bits 11, 13, 14 */
    SDI_RX_REG_OUTPUT = 0x026,           /* bits 1-2: follow 0x022 bit 14 at every lock */
    SDI_RX_REG_AUDIO_CONFIG = 0x200,     /* written 0x3F4 at bring-up; bits 4-11 sample size */
    SDI_RX_REG_AUDIO_STATUS = 0x202,     /* bits 1-4: audio present (0x022 bit 14 clear) */
    /* Bit 14 of register 0x022 decides which audio registers apply, so it has to be read first.
       When it is set, both the presence bits and the sample size are in other registers and at
       other positions. */
    SDI_RX_REG_AUDIO_STATUS_ALT = 0x403, /* bits 4-7: audio present (0x022 bit 14 set) */
    SDI_RX_REG_AUDIO_SIZE_ALT = 0x408,   /* sample size (0x022 bit 14 set) */
};

/* This enum mixes bit numbers, masks and whole values. The MODE and FORMAT names up to bit 14 are
   positions for velm_bit or velm_field_get, whereas SDI_RX_OUTPUT_BITS and the MASK names are
   applied with AND directly. */
enum VELM_SDI_RX_FIELD {
    SDI_RX_MODE_FIRST = 8,
    SDI_RX_MODE_LAST = 13,
    SDI_RX_FORMAT_INTERLACED = 11, /* copied into VELM_VIDEO_FORMAT at lock */
    SDI_RX_FORMAT_RATE_24 = 13,    /* a measured rate of 25 is reported as 24 */
    SDI_RX_FORMAT_ALT_SET = 14,    /* selects the alternative register set */
    SDI_RX_OUTPUT_BITS = 0x0006,   /* 0x026 bits 1-2 */
    SDI_RX_AUDIO_CONFIG_INIT = 0x3F4,
    /* The two sizes below are already in position under this mask and must not be shifted again.
       Starting from 0x3F4, clearing the mask leaves 0x004, and ORing in the 16-bit size gives
       0xA54, or 0x0F4 for 24-bit. The bring-up value itself holds 0x3F0 here, which is neither
       size. */
    SDI_RX_AUDIO_SIZE_MASK = 0x0FF0, /* 0x200 bits 4-11 */
    SDI_RX_AUDIO_SIZE_24 = 0x0F0,
    SDI_RX_AUDIO_SIZE_16 = 0xA50,
    SDI_RX_AUDIO_PRESENT_MASK = 0x1E,     /* 0x202 */
    SDI_RX_AUDIO_PRESENT_MASK_ALT = 0xF0, /* 0x403 */
    SDI_RX_AUDIO_SIZE_ALT_24 = 0x00FF,
    SDI_RX_AUDIO_SIZE_ALT_16 = 0xAA55,
    /* The mode field is six bits and cannot exceed 63, so 255 never collides with a mode that was
       really read. */
    SDI_RX_MODE_UNREADABLE = 255, /* the standard reported when the I2C read fails */
};

/* ---- Register descriptions with the tester's titles ------------------------------------ */

enum VELM_REG_USE {
    /* Flags that may be combined, so 3 means both read and written. In velm_registers the tester
       flag stands alone, on the pointer-queue status and the two FLASH registers. */
    VELM_REG_READ = 1,   /* read by the driver or the SDK */
    VELM_REG_WRITE = 2,  /* written by them */
    VELM_REG_TESTER = 4, /* tester only */
};

/* One named bit range, with both ends inclusive; a single bit has first equal to last. The numbers
   can be passed straight to velm_field_get and velm_field_set. */
typedef struct VELM_REG_FIELD_INFO {
    unsigned char first;
    unsigned char last;
    const char* name;
} VELM_REG_FIELD_INFO;

/* field_count and fields must stay the last two members and in this order, because VELM_REG_FIELDS
   fills both at once by position. The pointers refer to static arrays and string literals, so
   nothing here is ever freed. */
typedef struct VELM_REG_INFO {
    unsigned offset;
    const char* title;       /* the register tester's name */
    const char* system_name; /* the name the driver and SDK use */
    unsigned char use;       /* VELM_REG_USE bits */
    unsigned char field_count;
    const VELM_REG_FIELD_INFO* fields;
} VELM_REG_INFO;

/* The arrays from here on repeat the bit positions of enum VELM_FIELD as plain numbers. Nothing
   ties the two together, so a field that moves has to be changed in both places. */
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_test_pattern[] = {{0, 63, "Test pattern"}};
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_fpga_revision[] = {
    {0, 7, "Firmware sub-minor revision"},
    {8, 15, "Firmware minor revision"},
    {16, 23, "Firmware major revision"},
    {24, 31, "Customer identifier"},
    {60, 63, "FPGA image id"}};
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_control[] = {{0, 0, "Video Capture Enable"},
                                                             {1, 1, "Audio Capture Enable"}};
/* Ranges may overlap: the mode appears once as a whole and once for each of its bits. Code that
   rebuilds a register value from these entries must not add them up. */
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_video_params[] = {
    {0, 2, "Video mode"},   {0, 0, "Video mode 0"}, {1, 1, "Video mode 1"}, {2, 2, "Video mode 2"},
    {3, 3, "Video format"}, {4, 4, "DMA Format"},   {5, 5, "Enable LUT"}};
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_sdi_discretes[] = {
    {0, 0, "Chip Reset"},   {1, 1, "DVB_ASI"},  {2, 2, "TIM_861"},       {3, 3, "SW_EN"},
    {4, 4, "IOPROC_en"},    {5, 5, "Standby"},  {6, 6, "Audio_mode"},    {7, 7, "SDO_EQ_en_1"},
    {8, 8, "SDO_HD_1"},     {9, 9, "SDO_en_1"}, {10, 10, "RC_BYP_1"},    {32, 32, "SMPTE_Bypass"},
    {33, 33, "SDI_Locked"}, {34, 34, "Y1_ANC"}, {35, 35, "Data_error_1"}};
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_sdi_i2c[] = {{0, 15, "Write data"},
                                                             {16, 31, "Read data"},
                                                             {32, 43, "Register address"},
                                                             {62, 62, "Operation"},
                                                             {63, 63, "Status"}};
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_rgb_gain[] = {
    {0, 9, "Red gain"},     {10, 19, "Green gain"},   {20, 29, "Blue gain"},
    {32, 39, "Red offset"}, {40, 47, "Green offset"}, {48, 55, "Blue offset"}};
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_rgb_lut[] = {{0, 7, "Blue output value"},
                                                             {8, 15, "Green output value"},
                                                             {16, 23, "Red output value"},
                                                             {24, 31, "Input value"}};
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_ptrq_control[] = {
    {0, 0, "PTRQ1 reset"}, {1, 1, "PTRQ2 reset"}, {2, 2, "PTRQ1 load"}, {3, 3, "PTRQ2 load"}};
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_ptrq_address[] = {{0, 63, "Address"}};
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_ptrq_size[] = {{0, 15, "Number of page pointers"}};
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_ptrq_status[] = {
    {0, 7, "Q1 state machine"}, {8, 15, "Q2 state machine"},    {16, 23, "Q1 FIFO status"},
    {24, 31, "Q2 FIFO status"}, {32, 35, "Q1 DMA Core status"}, {40, 43, "Q2 DMA Core status"}};
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_csc_offset[] = {
    {0, 9, "Y offset"}, {16, 25, "Cr offset"}, {32, 41, "Cb offset"}};
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_csc_y[] = {{0, 10, "Y1 coefficient"}};
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_csc_r[] = {{0, 10, "R1 coefficient"}};
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_csc_g[] = {{0, 10, "G1"}, {16, 26, "G2"}};
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_csc_b[] = {{0, 10, "B1 coefficient"}};
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_csc_limit[] = {
    {0, 7, "R min"},   {8, 15, "R max"},  {16, 23, "G min"},
    {24, 31, "G max"}, {32, 39, "B min"}, {40, 47, "B max"}};
/* Shared by REG_DMA_COUNT1 and REG_DMA_COUNT2, so a change here alters both. The range takes in
   the full 64 bits and so relies on the special branch of velm_field_mask. */
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_dma_count[] = {{0, 63, "Count"}};
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_buffer_status[] = {{0, 15, "Buf1 Current Size"},
                                                                   {16, 31, "Buf2 Current Size"},
                                                                   {32, 47, "Buf1 Max Size"},
                                                                   {48, 63, "Buf2 Max Size"}};
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_num_pixels[] = {{0, 15, "Pixels per line"}};
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_num_lines[] = {{0, 15, "Lines"}};
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_num_drop[] = {{0, 15, "Dropped frames"}};
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_num_overrun[] = {{0, 15, "Overruns"}};
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_dma_perf[] = {{0, 7, "DMA state machine"},
                                                              {8, 11, "DMA Core Status"},
                                                              {16, 31, "DMA Page Count"},
                                                              {32, 47, "DMA Frame Count"},
                                                              {48, 63, "DMA Abort Count"}};
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_dma_perf_timed[] = {{0, 15, "Camera Frame Rate"},
                                                                    {16, 31, "DMA Page Count"},
                                                                    {32, 47, "DMA Frame Count"},
                                                                    {48, 63, "DMA Abort Count"}};
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_timestamp[] = {{0, 31, "Time 1"},
                                                               {32, 63, "Time 2"}};
/* Used for both the mask and the status register, so the status-only level bits are listed for the
   mask too. Bit 31, VELM_IRQ_END_OF_SERVICE, has no entry here, though enum VELM_FIELD defines it. */
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_irq[] = {{0, 0, "SDI Locked Real Time Status"},
                                                         {1, 1, "SDI Locked Change"},
                                                         {2, 2, "DMA1 Done"},
                                                         {3, 3, "DMA2 Done"},
                                                         {4, 4, "FIFO1 Overrun"},
                                                         {5, 5, "FIFO2 Overrun"},
                                                         {6, 6, "Frame Drop"},
                                                         {7, 7, "Field Indicator"},
                                                         {9, 9, "DMA1 Abort"},
                                                         {10, 10, "DMA2 Abort"},
                                                         {11, 11, "PTRQ1 Abort"},
                                                         {12, 12, "PTRQ2 Abort"},
                                                         {13, 13, "UART Rx"},
                                                         {14, 14, "UART Tx"}};
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_flash_control[] = {
    {0, 23, "FLASH Address"},     {24, 31, "FLASH Command"},    {32, 39, "FLASH Status"},
    {40, 47, "FLASH Status Reg"}, {48, 55, "RU State Machine"}, {56, 63, "FPGA Reset"}};
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_flash_data[] = {
    {0, 7, "Data byte 0"},   {8, 15, "Data byte 1"},  {16, 23, "Data byte 2"},
    {24, 31, "Data byte 3"}, {32, 39, "Data byte 4"}, {40, 47, "Data byte 5"},
    {48, 55, "Data byte 6"}, {56, 63, "Data byte 7"}};
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_uart_divisor[] = {{0, 11, "Baud-rate divisor"}};
VELM_REGS_CONST VELM_REG_FIELD_INFO velm_fields_uart_data[] = {{0, 7, "Data"}};

/* Expands to two initializers, the element count and the array itself. The argument must be a real
   array, since sizeof on a pointer would give a wrong count, and the cast limits a register to 255
   fields. */
#define VELM_REG_FIELDS(a) (unsigned char)(sizeof(a) / sizeof((a)[0])), a

/* Entries follow the order of enum VELM_REGISTER, so at present the index equals offset / 8, but
   the lookup does not depend on it. Offsets must be unique, because only the first match is
   returned. */
VELM_REGS_CONST VELM_REG_INFO velm_registers[] = {
    {REG_TEST_PATTERN, "Test Pattern Register", "REG_TEST_PATTERN", VELM_REG_READ | VELM_REG_WRITE,
     VELM_REG_FIELDS(velm_fields_test_pattern)},
    {REG_FPGA_REVISION, "FPGA Revision Register", "REG_FPGA_REVISION", VELM_REG_READ,
     VELM_REG_FIELDS(velm_fields_fpga_revision)},
    {REG_CONTROL, "Control register", "REG_CONTROL", VELM_REG_WRITE,
     VELM_REG_FIELDS(velm_fields_control)},
    {REG_VIDEO_PARAMS, "Video Parameters Register", "REG_VIDEO_PARAMS",
     VELM_REG_READ | VELM_REG_WRITE, VELM_REG_FIELDS(velm_fields_video_params)},
    {REG_SDI_DISCRETES, "HD-SDI Discretes Register", "REG_SDI_DISCRETES",
     VELM_REG_READ | VELM_REG_WRITE, VELM_REG_FIELDS(velm_fields_sdi_discretes)},
    {REG_SDI_I2C, "HD-SDI I2C Register", "REG_SDI_I2C", VELM_REG_READ | VELM_REG_WRITE,
     VELM_REG_FIELDS(velm_fields_sdi_i2c)},
    {REG_RGB_GAIN, "RGB Gain Register", "REG_RGB_GAIN", VELM_REG_READ | VELM_REG_WRITE,
     VELM_REG_FIELDS(velm_fields_rgb_gain)},
    {REG_RGB_LUT, "RGB LUT Register", "REG_RGB_LUT", VELM_REG_WRITE,
     VELM_REG_FIELDS(velm_fields_rgb_lut)},
    {REG_PTRQ_CONTROL, "Pointer Queue Control Register", "REG_PTRQ_CONTROL", VELM_REG_WRITE,
     VELM_REG_FIELDS(velm_fields_ptrq_control)},
    {REG_PTRQ_ADDRESS, "PointerQ Address Register", "REG_PTRQ_ADDRESS", VELM_REG_WRITE,
     VELM_REG_FIELDS(velm_fields_ptrq_address)},
    {REG_PTRQ_SIZE, "PointerQ Size Register", "REG_PTRQ_SIZE", VELM_REG_WRITE,
     VELM_REG_FIELDS(velm_fields_ptrq_size)},
    {REG_PTRQ_STATUS, "PointerQ Status Register", "REG_PTRQ_STATUS", VELM_REG_TESTER,
     VELM_REG_FIELDS(velm_fields_ptrq_status)},
    {REG_CSC_OFFSET, "CSC_Offset Register", "REG_CSC_OFFSET", VELM_REG_READ | VELM_REG_WRITE,
     VELM_REG_FIELDS(velm_fields_csc_offset)},
    {REG_CSC_Y_COEFF, "CSC_Y_Coeff Register", "REG_CSC_Y_COEFF", VELM_REG_READ | VELM_REG_WRITE,
     VELM_REG_FIELDS(velm_fields_csc_y)},
    {REG_CSC_R_COEFF, "CSC_R_Coeff Register", "REG_CSC_R_COEFF", VELM_REG_READ | VELM_REG_WRITE,
     VELM_REG_FIELDS(velm_fields_csc_r)},
    {REG_CSC_G_COEFF, "CSC_G_Coeff Register", "REG_CSC_G_COEFF", VELM_REG_READ | VELM_REG_WRITE,
     VELM_REG_FIELDS(velm_fields_csc_g)},
    {REG_CSC_B_COEFF, "CSC_B_Coeff Register", "REG_CSC_B_COEFF", VELM_REG_READ | VELM_REG_WRITE,
     VELM_REG_FIELDS(velm_fields_csc_b)},
    {REG_CSC_LIMIT, "CSC_Limit Register", "REG_CSC_LIMIT", VELM_REG_READ | VELM_REG_WRITE,
     VELM_REG_FIELDS(velm_fields_csc_limit)},
    {REG_DMA_COUNT1, "DMA Count 1 Register", "REG_DMA_COUNT1", VELM_REG_READ,
     VELM_REG_FIELDS(velm_fields_dma_count)},
    {REG_DMA_COUNT2, "DMA Count 2 Register", "REG_DMA_COUNT2", VELM_REG_READ,
     VELM_REG_FIELDS(velm_fields_dma_count)},
    {REG_STAT_BUFFER_STATUS, "Buffer Status Register", "REG_STAT_BUFFER_STATUS", VELM_REG_READ,
     VELM_REG_FIELDS(velm_fields_buffer_status)},
    {REG_STAT_NUM_PIXELS, "NumPixels Register", "REG_STAT_NUM_PIXELS", VELM_REG_READ,
     VELM_REG_FIELDS(velm_fields_num_pixels)},
    {REG_STAT_NUM_LINES, "NumLines Register", "REG_STAT_NUM_LINES", VELM_REG_READ,
     VELM_REG_FIELDS(velm_fields_num_lines)},
    {REG_STAT_NUM_DROP, "NumDrop Register", "REG_STAT_NUM_DROP", VELM_REG_READ,
     VELM_REG_FIELDS(velm_fields_num_drop)},
    {REG_STAT_NUM_OVERRUN, "NumOverrun Register", "REG_STAT_NUM_OVERRUN", VELM_REG_READ,
     VELM_REG_FIELDS(velm_fields_num_overrun)},
    {REG_STAT_DMA_PERF, "DmaPerf Register", "REG_STAT_DMA_PERF", VELM_REG_READ,
     VELM_REG_FIELDS(velm_fields_dma_perf)},
    {REG_STAT_DMA_PERF_TIMED, "Dma Perf Timed", "REG_STAT_DMA_PERF_TIMED", VELM_REG_READ,
     VELM_REG_FIELDS(velm_fields_dma_perf_timed)},
    {REG_STAT_DMA_TIMESTAMP, "Timestamp Register", "REG_STAT_DMA_TIMESTAMP", VELM_REG_READ,
     VELM_REG_FIELDS(velm_fields_timestamp)},
    {REG_IRQ_MASK, "IRQ Mask Register", "REG_IRQ_MASK", VELM_REG_READ | VELM_REG_WRITE,
     VELM_REG_FIELDS(velm_fields_irq)},
    {REG_IRQ_STATUS, "IRQ Status Register", "REG_IRQ_STATUS", VELM_REG_READ | VELM_REG_WRITE,
     VELM_REG_FIELDS(velm_fields_irq)},
    {REG_FLASH_CONTROL, "FLASH Control Register", "REG_FLASH_CONTROL", VELM_REG_TESTER,
     VELM_REG_FIELDS(velm_fields_flash_control)},
    {REG_FLASH_DATA, "FLASH Data Register", "REG_FLASH_DATA", VELM_REG_TESTER,
     VELM_REG_FIELDS(velm_fields_flash_data)},
    {REG_UART_DIVISOR, "UART BAUD Rate Register", "REG_UART_DIVISOR",
     VELM_REG_READ | VELM_REG_WRITE, VELM_REG_FIELDS(velm_fields_uart_divisor)},
    {REG_UART_DATA, "UART Data Register", "REG_UART_DATA", VELM_REG_READ | VELM_REG_WRITE,
     VELM_REG_FIELDS(velm_fields_uart_data)},
};

#undef VELM_REG_FIELDS

/* An enumerator is an integer constant in both languages, whereas a static const variable could
   not size a file-scope array in C. It follows the table, whose complete size it needs, and
   adjusts itself when entries are added. */
enum { VELM_REGISTER_COUNT = sizeof(velm_registers) / sizeof(velm_registers[0]) };

/* The description of the register at offset, or NULL. */
VELM_REGS_FN const VELM_REG_INFO* velm_register_info(unsigned offset) {
    /* A linear search is enough for so small a table. Only an exact offset matches: 0x010 stops at
       index 2 with the control register, while 0x014, inside the same register, runs to the end
       and finds nothing. */
    for (unsigned i = 0; i < VELM_REGISTER_COUNT; ++i) {
        if (velm_registers[i].offset == offset) {
            /* Points into the constant table, so it stays valid for as long as the program runs
               and the caller must not free it. */
            return &velm_registers[i];
        }
    }
    /* A literal 0 is a null pointer in both C and C++, and it avoids the need for a header that
       defines NULL. Callers have to check for it before using the result. */
    return 0;
}

#endif /* VELM_REGS_H */
