/* MP4 writing from received frames (no re-encoding) and TS to MP4 conversion. */
#ifndef QV_MP4_H
#define QV_MP4_H

#include <stdint.h>

#include "QV_CodecErrors.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Codec ids, as the media head carries them. */
#define QVMP4_VIDEO_NONE 0
#define QVMP4_VIDEO_H264 2
#define QVMP4_VIDEO_H265 3
#define QVMP4_AUDIO_NONE 0
#define QVMP4_AUDIO_G711A 0x102
#define QVMP4_AUDIO_AAC 0x103

typedef struct QVMP4Writer QVMP4Writer;

int QVMP4_Create(QVMP4Writer** phWriter);
/* Closes the file if still open, releases the writer, sets *phWriter to null. */
int QVMP4_Destroy(QVMP4Writer** phWriter);

/* Creates the file, as a new one: an existing file or link of that name is left as it is and the
 * open fails. Video: H.264 or H.265 Annex B access units; audio: AAC as ADTS frames or G.711
 * A-law. A G.711A file is written in the QuickTime flavour of the format, which the MP4 brand
 * cannot carry; the name stays as given. nReserved must be 0. Negative on failure. */
int QVMP4_Open(QVMP4Writer* hWriter, const char* pszPath, int32_t nWidth, int32_t nHeight,
               int32_t nVideoCodec, int32_t nSampleRate, int32_t nChannels, int32_t nAudioCodec,
               int nReserved);

/* Finishes and closes the file. A file that received no frame (a file with video: no key frame)
 * holds nothing playable and is removed. The file is a fragmented MP4, one fragment per key-frame
 * group on disk once the next group starts, so that a process that dies while writing leaves a
 * file that plays up to its last complete group. Closing adds the last group and an index of the
 * groups at the end and writes the whole duration into the header, without reading or copying
 * what is written: its time does not grow with the file. */
int QVMP4_Close(QVMP4Writer* hWriter);

/* One video access unit with its millisecond timestamp. The file starts at the first key frame:
 * earlier frames are skipped (result 0). A later key frame of another picture size is not written
 * and gives QV_CODEC_ERR_NEW_FORMAT: it belongs in a new file. Negative on failure. */
int QVMP4_WriteVideo(QVMP4Writer* hWriter, const uint8_t* pData, int nReserved, int32_t nLen,
                     uint32_t nTimeStamp, int bKeyFrame);

/* One audio frame with its millisecond timestamp; frames before the first video key frame (of a
 * file with video) are skipped (result 0). Negative on failure. */
int QVMP4_WriteAudio(QVMP4Writer* hWriter, const uint8_t* pData, int nReserved, int32_t nLen,
                     uint32_t nTimeStamp);

/* Rewraps the H.264/H.265 and AAC/G.711A streams of an MPEG-TS file into pszOutFile without
 * re-encoding. nAudioCodec, nSampleRate and nChannels describe the audio the caller expects and
 * fill in what the TS leaves open. Returns 0 or a negative QV_CODEC_ERR_*; a failed conversion
 * leaves no output file behind. The output is written to a new temporary file of its own in the
 * output's folder and renamed onto pszOutFile when complete. */
int QVMP4_TsToMp4(const char* pszInFile, int nReserved1, int32_t nAudioCodec, int32_t nSampleRate,
                  int32_t nChannels, const char* pszOutFile, int nReserved2);

#ifdef __cplusplus
}
#endif

#endif
