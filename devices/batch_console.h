#pragma once
// The console of a batch run: lines of standard input for the input
// statement, and the Identifiers that stand in for console windows.
#include <cstdint>
#include <functional>
#include <string>

enum class StdinLine { Read, EndOfInput, Stopped };

// Reads the next line of standard input without its LF or CR LF; a last line
// without a line end counts. Waits in short slices and asks stopRequested
// before each, so a stop ends the wait. Lines read ahead are kept for the
// next call.
StdinLine ReadStandardInputLine(std::string& line, const std::function<bool()>& stopRequested);

// A batch run has no console windows, yet a program reads its console handles
// as in the IDE, where each device name has its window and the window its
// Identifier. This is the Identifier of the console of a name, made on first
// use from the one table of Identifiers (so numbered as the window would be);
// 0 when the ids are used up.
uint32_t BatchConsoleId(const std::string& name);
// Whether the id is one of those.
bool IsBatchConsoleId(uint32_t id);
// The consoles close with the interpreter: a later run's names get new ids.
void ForgetBatchConsoles();
