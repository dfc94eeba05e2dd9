// Velmora --set-tester-password: sets the register tester's password from standard input and
// ends the program without opening a window.
#pragma once

#include <afxwin.h>

#include <cstdio>

// Whether the arguments (the command line after the program's name) start with the switch.
bool IsSetTesterPasswordSwitch(LPCWSTR lpszArguments);

// Reads the new password from fd (twice with echo off at a terminal, once from a pipe or file),
// checks it and stores its hash; prompts and messages go to pOut. Anything after the switch is
// refused: a password is never taken from the arguments. The program's exit code: 0 when the
// password was stored, 1 when nothing was.
int SetTesterPassword(LPCWSTR lpszArguments, int fd, FILE* pOut);
