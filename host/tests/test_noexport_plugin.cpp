// A library that looks like a plug-in but lacks the registration export.
extern "C" __attribute__((visibility("default"))) int NimbraSomethingElse(void) { return 1; }
