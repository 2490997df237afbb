/*
 * Keeps the shared window size and signals changes, ignoring empty sizes.
 */
#include "kit/scale.h"

Scale& Scale::instance() {
  static Scale scale;
  return scale;
}

void Scale::setWindowSize(const QSizeF& size) {
  if (size.isEmpty() || size == size_) return;
  size_ = size;
  emit changed();
}
