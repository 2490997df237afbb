/* Audio decoding: AAC (ADTS frames) and G.711 A-law to signed 16-bit (or 8-bit) PCM. */
#ifndef QV_AUDIOCODEC_H
#define QV_AUDIOCODEC_H

#include <stdint.h>

#include "QV_CodecErrors.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Codec argument of QVAudio_CreateDecoder. */
#define QVAUDIO_CODEC_G711A 3
#define QVAUDIO_CODEC_AAC 4

typedef struct QVAudioDecoder QVAudioDecoder;

/* Makes a decoder whose output is signed 16-bit little-endian PCM, nChannels interleaved, at
 * nSampleRate, and stores it through phDecoder (null on failure). */
int QVAudio_CreateDecoder(uint8_t nCodec, int32_t nSampleRate, uint8_t nChannels,
                          QVAudioDecoder** phDecoder);

/* Decodes one frame (AAC: one ADTS frame, header included; G.711A: the A-law bytes).
 *   *pnOutLen: in, the capacity of pOut; out, the PCM bytes written.
 * Returns the number of PCM bytes written (> 0), 0 when the frame gave no samples yet, or a
 * negative QV_CODEC_ERR_*; output that would not fit is QV_CODEC_ERR_BUFFER_TOO_SMALL. */
int QVAudio_Decode(QVAudioDecoder* hDecoder, const uint8_t* pIn, uint32_t nInLen, uint8_t* pOut,
                   uint32_t* pnOutLen);

/* Sample width of the PCM that later decodes write: 16 (signed 16-bit little-endian, the
 * default) or 8 (signed 8-bit), at the rate and channel count the decoder was made with. */
int QVAudio_SetOutputFormat(QVAudioDecoder* hDecoder, uint8_t nBitsPerSample);

/* Releases the decoder and sets *phDecoder to null; a null handle is ignored. */
int QVAudio_DestroyDecoder(QVAudioDecoder** phDecoder);

#ifdef __cplusplus
}
#endif

#endif
