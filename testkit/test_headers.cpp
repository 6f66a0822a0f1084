// Nothing of its own: the target exists to precompile the headers the test
// programs share (see CMakeLists.txt).
