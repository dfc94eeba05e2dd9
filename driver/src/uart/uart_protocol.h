// The records of the driver's own UART requests and the UART error word's values.
#pragma once

#include "velm_ioctl.h"

enum VELM_UART_ERROR : ULONG {
    VELM_UART_ERROR_LENGTH = 2,       // read or write longer than 256 bytes
    VELM_UART_ERROR_PORT_EXISTS = 40, // the COM name is taken, or creating it failed
    VELM_UART_ERROR_PORT_DELETE = 41, // the COM name could not be deleted
    VELM_UART_ERROR_PENDING = 46,     // a read or write is already pending
    VELM_UART_ERROR_TX_TIMEOUT = 301, // write timed out
    VELM_UART_ERROR_TX_ANSWER = 302,  // the write's answer was unavailable at its time-out
    VELM_UART_ERROR_RX_TIMEOUT = 303, // read timed out
    VELM_UART_ERROR_RX_ANSWER = 304,  // the read's answer was unavailable at its time-out
    VELM_UART_ERROR_TX_RING = 306,    // growing the transmit ring failed
    VELM_UART_ERROR_RX_RING = 307,    // growing the receive ring failed
    VELM_UART_ERROR_BAUD = 314,       // baud rate not in the table and no divisor given
    VELM_UART_ERROR_DIVISOR = 315,    // the card's divisor is not in the table
};

#pragma pack(push, 1)

typedef struct VELMCTL_UART_BR_REQUEST {
    VELMCTL_HEADER Header;
    ULONG Baud;
    ULONG Divisor; // used when the baud rate is not in the table
} VELMCTL_UART_BR_REQUEST;

typedef struct VELM_ANSWER_UART_BR {
    ULONG Result;
    ULONG Baud;
    ULONG Divisor;
} VELM_ANSWER_UART_BR;

typedef struct VELMCTL_UART_READ_REQUEST {
    VELMCTL_HEADER Header;
    ULONG Length;  // at most UART_READ_MAX_LEN
    ULONG Timeout; // ms; 0 keeps the stored time-outs
} VELMCTL_UART_READ_REQUEST;

typedef struct VELM_ANSWER_UART_READ {
    ULONG Result;
    UCHAR Data[256];
    ULONG Count;
} VELM_ANSWER_UART_READ;

typedef struct VELMCTL_UART_WRITE_REQUEST {
    VELMCTL_HEADER Header;
    UCHAR Data[256];
    ULONG Length;
    ULONG Timeout;
} VELMCTL_UART_WRITE_REQUEST;

typedef struct VELM_ANSWER_UART_WRITE {
    ULONG Result;
    ULONG Count;
} VELM_ANSWER_UART_WRITE;

typedef struct VELMCTL_UART_TIMEOUT_REQUEST {
    VELMCTL_HEADER Header;
    ULONG RxI, RxM, RxC, TxM, TxC;
} VELMCTL_UART_TIMEOUT_REQUEST;

typedef struct VELM_ANSWER_UART_TIMEOUT {
    ULONG Result;
    ULONG RxI, RxM, RxC, TxM, TxC;
} VELM_ANSWER_UART_TIMEOUT;

enum { VELM_COM_NAME_CHARS = 100 };

typedef struct VELMCTL_UART_PORT_NAME_REQUEST {
    VELMCTL_HEADER Header;
    WCHAR Name[VELM_COM_NAME_CHARS]; // terminated
} VELMCTL_UART_PORT_NAME_REQUEST;

#pragma pack(pop)

static_assert(sizeof(VELMCTL_UART_BR_REQUEST) == 13 && sizeof(VELM_ANSWER_UART_BR) == 12);
static_assert(sizeof(VELMCTL_UART_READ_REQUEST) == 13 && sizeof(VELM_ANSWER_UART_READ) == 264);
static_assert(sizeof(VELMCTL_UART_WRITE_REQUEST) == 269 && sizeof(VELM_ANSWER_UART_WRITE) == 8);
static_assert(sizeof(VELMCTL_UART_TIMEOUT_REQUEST) == 25);
static_assert(sizeof(VELM_ANSWER_UART_TIMEOUT) == 24);
static_assert(sizeof(VELMCTL_UART_PORT_NAME_REQUEST) == 205);
