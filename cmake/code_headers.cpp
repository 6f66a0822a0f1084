// Nothing of its own: the target exists to precompile the headers the
// suite's libraries and tools share (see trevik_share_code_headers).
