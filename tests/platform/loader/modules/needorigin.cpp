// Test module that needs a library it names through its own folder.
extern "C" int ZltDependency();
extern "C" __attribute__((visibility("default"))) int ZltNeedsDependency() { return ZltDependency() + 1; }
