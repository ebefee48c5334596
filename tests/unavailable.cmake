# Run with cmake -P by a test that stands in for tests this machine cannot
# build: it says why (REASON) and fails.
message(FATAL_ERROR "${REASON}")
