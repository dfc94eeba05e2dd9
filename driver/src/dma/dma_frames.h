// The DMA part's own steps, shared by its files: a completed frame's hand-over with the frame
// records and buffer-number rings, the frame memory, the transfers of one queue, the engine's
// switches and the snap. All run under the device lock.
#pragma once

#include "device_context.h"

// ---- a completed frame's hand-over (frame_hand_over.cpp) -----------------------------------
// Pops the oldest completed frame, the two oldest ordered by frame number. STATUS_PENDING when
// none is waiting.
NTSTATUS VelmDMA_PopDone(PVELM_DEVICE_CONTEXT ctx, unsigned c, PULONG n);
// Completes a pending lock when a frame is waiting or, when asked, with DmaError 212 when the
// channel grabs with both queues idle.
void VelmDMA_ServeLock(PVELM_DEVICE_CONTEXT ctx, unsigned c, BOOLEAN failWhenStalled);
// Frame n is free again, at the end of ReadyFifo.
void VelmDMA_GiveBack(VELM_DMA_CHANNEL* ch, ULONG n);

// Writes the driver's record of frame n into the client's array (all but user_addr).
void VelmDMA_PublishRecord(VELM_DMA_CHANNEL* ch, ULONG n);
void VelmDMA_SetState(VELM_DMA_CHANNEL* ch, ULONG n, ULONG state);
// The 45-byte record of frame n as the client sees it.
void VelmDMA_CopyRecord(const VELM_DMA_CHANNEL* ch, ULONG n, DMA_BUFFER_DATA* out);

// Empties the ring and makes room for `capacity` numbers; FALSE when the storage could not be
// allocated (the ring is then empty with its old storage).
BOOLEAN VelmFifo_Reserve(VELM_BUFFER_FIFO* fifo, ULONG capacity);
void VelmFifo_Free(VELM_BUFFER_FIFO* fifo);
void VelmFifo_Clear(VELM_BUFFER_FIFO* fifo);
BOOLEAN VelmFifo_Push(VELM_BUFFER_FIFO* fifo, ULONG number);
BOOLEAN VelmFifo_Pop(VELM_BUFFER_FIFO* fifo, PULONG number);
// The i-th oldest number; i below Count.
ULONG VelmFifo_Peek(const VELM_BUFFER_FIFO* fifo, ULONG i);
// Exchanges the two oldest numbers; needs two.
void VelmFifo_SwapOldest(VELM_BUFFER_FIFO* fifo);

// ---- frame memory (dma_registration.cpp) ---------------------------------------------------
// Frames in image buffer `slot`.
ULONG VelmDMA_FramesInBuffer(const VELM_DMA_CHANNEL* ch, ULONG slot);
// The system address of frame n.
PUCHAR VelmDMA_FrameAddress(const VELM_DMA_CHANNEL* ch, ULONG n);

// ---- transfers of one queue ----------------------------------------------------------------
// Takes the oldest free frame.
NTSTATUS VelmDMA_SwitchFrame(PVELM_DEVICE_CONTEXT ctx, unsigned c, PULONG n);
// Loads queue q with frame n and starts its transfer; on failure frame n is free again.
NTSTATUS VelmDMA_StartNextFrame(PVELM_DEVICE_CONTEXT ctx, unsigned c, unsigned q, ULONG n);
// Loads queue q with the skip page.
void VelmDMA_SkipFrame(PVELM_DEVICE_CONTEXT ctx, unsigned c, unsigned q);
// Takes the oldest completed frame the client has not locked back and starts it on queue q.
NTSTATUS VelmDMA_ReuseFrame(PVELM_DEVICE_CONTEXT ctx, unsigned c, unsigned q);
// The next transfer of queue q: a free frame, else the skip page or the oldest completed frame
// as the skip flag says. On failure the queue stays idle.
NTSTATUS VelmDMA_RefillQueue(PVELM_DEVICE_CONTEXT ctx, unsigned c, unsigned q);
// A grabbing channel's queues that hold no transfer try again.
void VelmDMA_RetryIdleQueues(PVELM_DEVICE_CONTEXT ctx, unsigned c);
// Queue q again on what it held when the channel paused.
NTSTATUS VelmDMA_RestartQueue(PVELM_DEVICE_CONTEXT ctx, unsigned c, unsigned q);
// Points every entry of the channel's pointer lists at its skip page.
void VelmDMA_FillWithSkipPage(VELM_DMA_CHANNEL* ch);

// ---- the engine ----------------------------------------------------------------------------
// The queue whose transfer ended first when both ended before one DPC (by their time stamps).
unsigned VelmDMA_FirstEnded(PVELM_DEVICE_CONTEXT ctx, unsigned c);
void VelmDMA_PulseCapture(PVELM_DEVICE_CONTEXT ctx, unsigned c);
// Capture off and a bounded wait for the engine; TRUE when it stopped.
BOOLEAN VelmDMA_CaptureOff(PVELM_DEVICE_CONTEXT ctx, unsigned c);
NTSTATUS VelmDMA_CreateTransactions(PVELM_DEVICE_CONTEXT ctx, unsigned c);
void VelmDMA_DeleteTransactions(PVELM_DEVICE_CONTEXT ctx, unsigned c);
// Synchronised with the interrupt: drops the channel's pending DMA events and DPC flags, sets
// the expected queue to 0 and, when asked, idles both queues and takes the records away from
// the interrupt routine (returning them for the caller to free).
VELM_FRAME* VelmDMA_Quiesce(PVELM_DEVICE_CONTEXT ctx, unsigned c, BOOLEAN idleQueues,
                            BOOLEAN takeFrames);

// ---- snap ----------------------------------------------------------------------------------
// Copies completed frame n into a pending snap, completing the snap once it is full.
void VelmDMA_SnapCopy(PVELM_DEVICE_CONTEXT ctx, unsigned c, ULONG n);
