// A static library linked into two modules, as the common settings library
// is linked into the driver libraries: each module must get its own copy.
int g_commonCount = 0;

int CommonBump() { return ++g_commonCount; }
