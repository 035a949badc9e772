#pragma once

class TillJournal;

// The journal every money flow of the signed-in session keeps its attempts
// in (the till, the credit account, the sales history's cancel): the
// company's till journal, or one in memory without a company. Tests give
// their own (null: back to the company's).
TillJournal& sessionJournal();
void setSessionJournal(TillJournal* journal);
