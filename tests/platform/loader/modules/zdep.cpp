// A library a test module needs, named by the module through its own folder.
extern "C" __attribute__((visibility("default"))) int ZltDependency() { return 11; }
