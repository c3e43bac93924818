// Which of the two programs this process is. ravk and ravkservice run the same code and differ in
// a few points: what an evaluation does when its day rows lack a day it looks for, whether
// balances are carried between months, whether the diagnostic log is written. Each program sets
// its kind once at start, before the data module is made; the engine and the data module read it.
#pragma once

namespace core {

enum class TProgramKind {
  ravk,        // the standalone server: writes the log and goes on where it can
  ravkservice, // the service: nobody reads a log, so a gap in the data stops the evaluation
};

// ravk until a program says otherwise.
TProgramKind ProgramKind();
void SetProgramKind(TProgramKind kind);

} // namespace core
