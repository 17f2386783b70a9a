/* A tiny plug-in for the library-loading tests. */
int tarvix_test_answer(void) { return 42; }
