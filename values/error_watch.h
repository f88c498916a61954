#pragma once
// Walks over value cells whose operations report and go on (a comparison
// gives only its truth value) learn here that one of them reported.
#include "values/output_stream.h"

// Whether an error was composed on this thread since the watch was made: the
// walk stops at the first cell that reported, so that one message tells of it.
class CErrorWatch {
public:
    CErrorWatch() : m_start(ErrorsComposedOnThread()) {}
    bool Reported() const { return ErrorsComposedOnThread() != m_start; }

private:
    unsigned long m_start;
};
