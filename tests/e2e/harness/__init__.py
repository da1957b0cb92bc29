"""The end-to-end harness: the real programs in a pseudo-terminal read by a
terminal emulator (pyte), driven by keys and waited on by screen states."""
