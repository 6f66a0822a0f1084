// b16load: the shared run with the loader in place of a digit formatter.
#include "dumps/family_main.h"

int main(int argc, char** argv) { return dumps::family_main(dumps::Tool::kB16Load, argc, argv); }
