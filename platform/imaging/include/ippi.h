/* Image primitives on two-dimensional regions of interest. Steps are in bytes and must be
 * positive; every function checks its pointers, region and steps before touching memory. */
#pragma once

#include "ippdefs.h"

VELM_EXTERN_C_BEGIN

/* Copies a region of 16-bit single-channel pixels. */
VELM_API IppStatus ippiCopy_16u_C1R(const Ipp16u* pSrc, int srcStep, Ipp16u* pDst, int dstStep,
                                    IppiSize roiSize);
/* Copies a region of 8-bit three-channel pixels. */
VELM_API IppStatus ippiCopy_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                   IppiSize roiSize);
/* Splits a region of 8-bit three-channel pixels into three planes: channel c of every pixel goes
 * to pDst[c], in order. The planes share dstStep. */
VELM_API IppStatus ippiCopy_8u_C3P3R(const Ipp8u* pSrc, int srcStep, Ipp8u* const pDst[3],
                                     int dstStep, IppiSize roiSize);
/* Shifts every 16-bit pixel left by value bits in place (0 from 16 bits on). */
VELM_API IppStatus ippiLShiftC_16u_C1IR(Ipp32u value, Ipp16u* pSrcDst, int srcDstStep,
                                        IppiSize roiSize);
/* Reduces 16-bit pixels to 8 bits. Supported: no dithering with 256 levels, which keeps the top
 * eight bits of each pixel (no rounding). noise must lie in 0-100. */
VELM_API IppStatus ippiReduceBits_16u8u_C1R(const Ipp16u* pSrc, int srcStep, Ipp8u* pDst,
                                            int dstStep, IppiSize roiSize, int noise,
                                            IppiDitherType dtype, int levels);
/* Reorders the three channels of every pixel in place: channel c takes the old channel
 * dstOrder[c]. */
VELM_API IppStatus ippiSwapChannels_8u_C3IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize,
                                            const int dstOrder[3]);

/* Scales the source region srcRoi of an image of srcSize pixels into a destination of
 * dstRoiSize pixels. Destination pixel (x, y) takes source pixel (srcRoi.x + x / xFactor,
 * srcRoi.y + y / yFactor), rounded down; destination pixels that fall beyond the source region
 * are left as they were. Only nearest-neighbour interpolation (IPPI_INTER_NN). */
VELM_API IppStatus ippiResize_8u_C3R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep,
                                     IppiRect srcRoi, Ipp8u* pDst, int dstStep, IppiSize dstRoiSize,
                                     double xFactor, double yFactor, int interpolation);
/* The mean of each of the three channels over the region. */
VELM_API IppStatus ippiMean_8u_C3R(const Ipp8u* pSrc, int srcStep, IppiSize roiSize,
                                   Ipp64f mean[3]);
/* Per-channel histograms with nLevels[c] evenly spaced levels from lowerLevel[c] to
 * upperLevel[c]: pLevels[c][k] = lower + k * (upper - lower) / (nLevels - 1), rounded down;
 * pHist[c][k] counts the samples v with pLevels[c][k] <= v < pLevels[c][k + 1], for
 * k = 0 .. nLevels - 2. Samples outside every bin are not counted. */
VELM_API IppStatus ippiHistogramEven_8u_C3R(const Ipp8u* pSrc, int srcStep, IppiSize roiSize,
                                            Ipp32s* pHist[3], Ipp32s* pLevels[3], int nLevels[3],
                                            Ipp32s lowerLevel[3], Ipp32s upperLevel[3]);
VELM_API IppStatus ippiHistogramEven_8u_C4R(const Ipp8u* pSrc, int srcStep, IppiSize roiSize,
                                            Ipp32s* pHist[4], Ipp32s* pLevels[4], int nLevels[4],
                                            Ipp32s lowerLevel[4], Ipp32s upperLevel[4]);
VELM_API IppStatus ippiHistogramEven_16u_C4R(const Ipp16u* pSrc, int srcStep, IppiSize roiSize,
                                             Ipp32s* pHist[4], Ipp32s* pLevels[4], int nLevels[4],
                                             Ipp32s lowerLevel[4], Ipp32s upperLevel[4]);

VELM_EXTERN_C_END
