// w16dump: the shared dump run with this tool's texts and digit style.
#include "dumps/family_main.h"

int main(int argc, char** argv) { return dumps::family_main(dumps::Tool::kW16Dump, argc, argv); }
