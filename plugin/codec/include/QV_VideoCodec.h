/* Video decoding: H.264 and H.265 access units to I420 pictures. */
#ifndef QV_VIDEOCODEC_H
#define QV_VIDEOCODEC_H

#include <stdint.h>

#include "QV_CodecErrors.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Codec argument of QVVideo_CreateDecoder. */
#define QVVIDEO_CODEC_H264 1
#define QVVIDEO_CODEC_H265 2

/* Largest picture a decoder accepts (3840 x 2160) and the I420 size it needs, plus slack. */
#define QVVIDEO_MAX_PIXELS (3840 * 2160)
#define QVVIDEO_MAX_OUTPUT (QVVIDEO_MAX_PIXELS * 3 / 2 + 128)

typedef struct QVVideoDecoder QVVideoDecoder;

/* Makes a decoder and stores it through phDecoder (null on failure). */
int QVVideo_CreateDecoder(uint8_t nCodec, QVVideoDecoder** phDecoder);

/* Decodes one complete encoded frame (Annex B) and, when a picture comes out, writes it as I420
 * (Y, then U, then V, rows packed) to pOut.
 *   *pnOutLen: in, the capacity of pOut; out, the bytes written (0 when no picture).
 *   *pnWidth, *pnHeight: in, the size the sender announced (a hint only); out, the picture's size.
 * Returns 1 when a picture was written, 0 when the frame gave none, a negative QV_CODEC_ERR_*
 * on failure (a picture larger than the capacity is QV_CODEC_ERR_BUFFER_TOO_SMALL and nothing is
 * written). nReserved1 and nReserved2 must be 0. */
int QVVideo_Decode(QVVideoDecoder* hDecoder, const uint8_t* pIn, int nReserved1, int32_t nInLen,
                   uint8_t* pOut, int nReserved2, uint32_t* pnOutLen, int32_t* pnWidth,
                   int32_t* pnHeight);

/* Releases the decoder and sets *phDecoder to null; a null handle is ignored. */
int QVVideo_DestroyDecoder(QVVideoDecoder** phDecoder);

#ifdef __cplusplus
}
#endif

#endif
