/*
 * Hands each text to the one shared toast queue.
 */
#include "utils/toast_util.h"

#include "kit/toast.h"

void NmbToast::showTip(const QString& text) { ToastQueue::instance().show(text); }
