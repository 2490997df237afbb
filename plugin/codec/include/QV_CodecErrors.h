/* Result codes shared by the codec libraries: 0 or a positive count for success. */
#ifndef QV_CODECERRORS_H
#define QV_CODECERRORS_H

#define QV_CODEC_OK 0
#define QV_CODEC_ERR_ARG (-1)              /* a required pointer is null or a value is out of range */
#define QV_CODEC_ERR_UNSUPPORTED (-2)      /* codec or container not supported */
#define QV_CODEC_ERR_NO_MEMORY (-3)
#define QV_CODEC_ERR_DECODE (-4)           /* the decoder refused the input */
#define QV_CODEC_ERR_BUFFER_TOO_SMALL (-5) /* the output does not fit the caller's buffer */
#define QV_CODEC_ERR_OPEN_INPUT (-6)       /* an input file cannot be opened or read */
#define QV_CODEC_ERR_OPEN_OUTPUT (-7)      /* an output file cannot be created */
#define QV_CODEC_ERR_WRITE (-8)            /* writing the output failed */
#define QV_CODEC_ERR_STATE (-9)            /* the call does not fit the object's state */
#define QV_CODEC_ERR_NO_STREAM (-10)       /* the input holds no usable stream */
#define QV_CODEC_ERR_NEW_FORMAT (-11)      /* the input changed to a stream the open output cannot hold */

#endif
