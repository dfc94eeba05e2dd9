/* Serial communication on a COM handle: device control blocks, time-outs, events, purge, line
 * status and properties. Each function is a standard serial request on the handle. */
#pragma once

#include "velm_basetypes.h"
#include "winerror.h"
#include "minwinbase.h"

/* Baud rates */
#define CBR_110 110
#define CBR_300 300
#define CBR_600 600
#define CBR_1200 1200
#define CBR_2400 2400
#define CBR_4800 4800
#define CBR_9600 9600
#define CBR_14400 14400
#define CBR_19200 19200
#define CBR_38400 38400
#define CBR_56000 56000
#define CBR_57600 57600
#define CBR_115200 115200
#define CBR_128000 128000
#define CBR_256000 256000

/* DCB.Parity, DCB.StopBits */
#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4
/* The stop bit values are codes, not counts: 0 means one stop bit, 1 means one and a half. */
#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2

/* DCB.fDtrControl, DCB.fRtsControl */
#define DTR_CONTROL_DISABLE 0x00
#define DTR_CONTROL_ENABLE 0x01
#define DTR_CONTROL_HANDSHAKE 0x02
#define RTS_CONTROL_DISABLE 0x00
#define RTS_CONTROL_ENABLE 0x01
#define RTS_CONTROL_HANDSHAKE 0x02
/* The value 3 needs both bits of fRtsControl; DTR has no toggle mode. */
#define RTS_CONTROL_TOGGLE 0x03

/* Event mask (SetCommMask, WaitCommEvent) */
#define EV_RXCHAR 0x0001
/* The EV_ values are single bits, combined with OR into one mask. This one reports the arrival of
   the DCB's EvtChar, whereas EV_RXCHAR reports any received character. */
#define EV_RXFLAG 0x0002
#define EV_TXEMPTY 0x0004
#define EV_CTS 0x0008
#define EV_DSR 0x0010
#define EV_RLSD 0x0020
#define EV_BREAK 0x0040
#define EV_ERR 0x0080
#define EV_RING 0x0100
#define EV_PERR 0x0200
#define EV_RX80FULL 0x0400
#define EV_EVENT1 0x0800
#define EV_EVENT2 0x1000

/* PurgeComm */
#define PURGE_TXABORT 0x0001
/* The ABORT bits end outstanding reads or writes, the CLEAR bits discard queued bytes. Emptying
   the receive side completely takes PURGE_RXABORT | PURGE_RXCLEAR. */
#define PURGE_RXABORT 0x0002
#define PURGE_TXCLEAR 0x0004
#define PURGE_RXCLEAR 0x0008

/* EscapeCommFunction */
#define SETXOFF 1
/* These are consecutive codes, not flags, so each call carries one: SETXOFF | SETXON would be 3,
   which is SETRTS. */
#define SETXON 2
#define SETRTS 3
#define CLRRTS 4
#define SETDTR 5
#define CLRDTR 6
#define RESETDEV 7
#define SETBREAK 8
#define CLRBREAK 9

/* GetCommModemStatus */
#define MS_CTS_ON 0x0010
#define MS_DSR_ON 0x0020
#define MS_RING_ON 0x0040
#define MS_RLSD_ON 0x0080

/* ClearCommError */
#define CE_RXOVER 0x0001
/* Line errors are bits, so one error word can report several at once. */
#define CE_OVERRUN 0x0002
#define CE_RXPARITY 0x0004
#define CE_FRAME 0x0008
#define CE_BREAK 0x0010
#define CE_TXFULL 0x0100

/* COMMPROP */
#define SP_SERIALCOMM 0x00000001
#define PST_RS232 0x00000001
#define PCF_DTRDSR 0x0001
#define PCF_RTSCTS 0x0002
#define PCF_RLSD 0x0004
#define PCF_PARITY_CHECK 0x0008
#define PCF_XONXOFF 0x0010
#define PCF_SETXCHAR 0x0020
#define PCF_TOTALTIMEOUTS 0x0040
#define PCF_INTTIMEOUTS 0x0080
#define PCF_SPECIALCHARS 0x0100
#define PCF_16BITMODE 0x0200
/* The SP_ bits from here on tell which settings can be changed, while the PCF_ bits above tell
   which features the provider supports. */
#define SP_PARITY 0x0001
#define SP_BAUD 0x0002
#define SP_DATABITS 0x0004
#define SP_STOPBITS 0x0008
#define SP_HANDSHAKING 0x0010
#define SP_PARITY_CHECK 0x0020
#define SP_RLSD 0x0040
/* The BAUD_ values are capability bits, not rates: 9600 baud is 0x800 here, but CBR_9600 in
   DCB.BaudRate. */
#define BAUD_075 0x00000001
#define BAUD_110 0x00000002
#define BAUD_134_5 0x00000004
#define BAUD_150 0x00000008
#define BAUD_300 0x00000010
#define BAUD_600 0x00000020
#define BAUD_1200 0x00000040
#define BAUD_1800 0x00000080
#define BAUD_2400 0x00000100
#define BAUD_4800 0x00000200
#define BAUD_7200 0x00000400
#define BAUD_9600 0x00000800
#define BAUD_14400 0x00001000
#define BAUD_19200 0x00002000
#define BAUD_38400 0x00004000
#define BAUD_56K 0x00008000
#define BAUD_128K 0x00010000
/* Bit order does not follow speed: 115200 has a lower bit than 57600, so the highest set bit is
   not necessarily the fastest rate. */
#define BAUD_115200 0x00020000
#define BAUD_57600 0x00040000
#define BAUD_USER 0x10000000
#define DATABITS_5 0x0001
#define DATABITS_6 0x0002
#define DATABITS_7 0x0004
#define DATABITS_8 0x0008
#define DATABITS_16 0x0010
#define DATABITS_16X 0x0020
#define STOPBITS_10 0x0001
#define STOPBITS_15 0x0002
#define STOPBITS_20 0x0004
/* Parity bits start at 0x0100 because they share wSettableStopParity with the stop bit flags in
   the low byte. */
#define PARITY_NONE 0x0100
#define PARITY_ODD 0x0200
#define PARITY_EVEN 0x0400
#define PARITY_MARK 0x0800
#define PARITY_SPACE 0x1000

/* Callers set DCBlength to sizeof(DCB) before use. The bit-fields, including the 17 dummy bits,
   fill exactly one 32-bit word, so widening one means narrowing fDummy2 to keep the layout. */
typedef struct _DCB {
    DWORD DCBlength;
    DWORD BaudRate;
    DWORD fBinary : 1;
    DWORD fParity : 1;
    DWORD fOutxCtsFlow : 1;
    DWORD fOutxDsrFlow : 1;
    DWORD fDtrControl : 2;
    DWORD fDsrSensitivity : 1;
    DWORD fTXContinueOnXoff : 1;
    DWORD fOutX : 1;
    DWORD fInX : 1;
    DWORD fErrorChar : 1;
    DWORD fNull : 1;
    DWORD fRtsControl : 2;
    DWORD fAbortOnError : 1;
    DWORD fDummy2 : 17;
    WORD wReserved;
    /* With flow control on input, XonLim is the fill level at which the sender may resume, and
       XoffLim the free space left when it is told to stop. */
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
} DCB, *LPDCB;

/* Milliseconds. */
typedef struct _COMMTIMEOUTS {
    /* The longest gap allowed between two received bytes. MAXDWORD here with both read totals at
       zero makes a read return at once with whatever is queued. */
    DWORD ReadIntervalTimeout;
    /* A total time-out is the multiplier times the requested bytes plus the constant: 2 ms for 100
       bytes plus 50 gives 250 ms. Both at zero means no total time-out. */
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
} COMMTIMEOUTS, *LPCOMMTIMEOUTS;

typedef struct _COMSTAT {
    /* The hold bits say why transmission is waiting: for CTS, DSR, the carrier signal, or an XON
       after a received XOFF. */
    DWORD fCtsHold : 1;
    DWORD fDsrHold : 1;
    DWORD fRlsdHold : 1;
    DWORD fXoffHold : 1;
    DWORD fXoffSent : 1;
    DWORD fEof : 1;
    DWORD fTxim : 1;
    DWORD fReserved : 25;
    /* Bytes received but not yet read; cbOutQue counts those still to be sent. */
    DWORD cbInQue;
    DWORD cbOutQue;
} COMSTAT, *LPCOMSTAT;

typedef struct _COMMPROP {
    WORD wPacketLength;
    WORD wPacketVersion;
    DWORD dwServiceMask;
    DWORD dwReserved1;
    /* Zero in either maximum queue field means the provider imposes no limit. */
    DWORD dwMaxTxQueue;
    DWORD dwMaxRxQueue;
    DWORD dwMaxBaud;
    DWORD dwProvSubType;
    DWORD dwProvCapabilities;
    DWORD dwSettableParams;
    DWORD dwSettableBaud;
    WORD wSettableData;
    WORD wSettableStopParity;
    DWORD dwCurrentTxQueue;
    DWORD dwCurrentRxQueue;
    DWORD dwProvSpec1;
    DWORD dwProvSpec2;
    /* Start of provider data that may run past the struct; wPacketLength gives the size of the
       whole packet. */
    WCHAR wcProvChar[1];
} COMMPROP, *LPCOMMPROP;

VELM_EXTERN_C_BEGIN

VELM_API BOOL WINAPI GetCommState(HANDLE hFile, LPDCB lpDCB);
/* Applies the whole block, so start from GetCommState and change only the fields needed; otherwise
   unset fields overwrite working settings. */
VELM_API BOOL WINAPI SetCommState(HANDLE hFile, LPDCB lpDCB);
VELM_API BOOL WINAPI GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts);
VELM_API BOOL WINAPI SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts);
VELM_API BOOL WINAPI SetupComm(HANDLE hFile, DWORD dwInQueue, DWORD dwOutQueue);
/* With an OVERLAPPED on a handle opened for overlapped I/O the wait may end later
 * (ERROR_IO_PENDING); lpEvtMask is written when it ends. */
VELM_API BOOL WINAPI WaitCommEvent(HANDLE hFile, LPDWORD lpEvtMask, LPOVERLAPPED lpOverlapped);
/* Choose the events before calling WaitCommEvent, which waits only for those in the mask. */
VELM_API BOOL WINAPI SetCommMask(HANDLE hFile, DWORD dwEvtMask);
VELM_API BOOL WINAPI GetCommMask(HANDLE hFile, LPDWORD lpEvtMask);
VELM_API BOOL WINAPI PurgeComm(HANDLE hFile, DWORD dwFlags);
/* Reports and clears the error state. With fAbortOnError set, further I/O stays blocked after an
   error until this is called. */
VELM_API BOOL WINAPI ClearCommError(HANDLE hFile, LPDWORD lpErrors, LPCOMSTAT lpStat);
VELM_API BOOL WINAPI EscapeCommFunction(HANDLE hFile, DWORD dwFunc);
VELM_API BOOL WINAPI GetCommModemStatus(HANDLE hFile, LPDWORD lpModemStat);
VELM_API BOOL WINAPI GetCommProperties(HANDLE hFile, LPCOMMPROP lpCommProp);

VELM_EXTERN_C_END
