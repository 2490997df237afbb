// The plug-in's "ts2Mp4" once, as the alert pages call it. Prints its result.
#include <cstdio>

#include "record.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s in.ts out.mp4\n", argv[0]);
    return 2;
  }
  const int rc = nimbra::ts2Mp4(argv[1], argv[2]);
  std::printf("%d\n", rc);
  return rc == 0 ? 0 : 1;
}
