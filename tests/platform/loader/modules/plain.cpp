// Test module without exports list, resources or entry point.
extern "C" __attribute__((visibility("default"))) int ZltPlain() { return 7; }
