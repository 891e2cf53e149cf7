#pragma once

// Resource ids of the program, shared by the .rc file and the window code.
#define IDI_TECLANDIA 1
