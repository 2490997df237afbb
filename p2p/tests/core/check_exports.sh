#!/usr/bin/env bash
# Compares the dynamic symbols the library defines with the 22 exports of its interface.
set -euo pipefail
lib=$1
expected="QV_CheckSessionInfo QV_Close QV_Connect QV_Connect_Break_By QV_DeInitialize QV_DebugTrace
QV_GetAPIVersion QV_GetP2PBufSizeUsed QV_GetP2PBufSizeUsedWithChannel QV_Initialize QV_Listen
QV_ListenBreak QV_Recv QV_Recv2 QV_RecvWithChannel QV_Send QV_SendWithChannel QV_SetLogPath
QV_SetServInfo QV_WaitForData QV_testStart QV_testStop"
want=$(tr ' ' '\n' <<<"$expected" | sed '/^$/d' | sort)
# Function and data symbols only (the toolchain's own _init/_fini and section markers aside).
have=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TtWwDdBbVv]$/ {print $3}' \
       | grep -v -E '^(_init|_fini|_edata|_end|__bss_start)$' | sort)
if [ "$want" != "$have" ]; then
  echo "exported symbols differ from the interface:"
  diff <(echo "$want") <(echo "$have") || true
  exit 1
fi
echo "22 exports, as declared"
