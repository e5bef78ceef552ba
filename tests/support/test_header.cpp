// Hosts the tests' precompiled header (support/test_header.h).
