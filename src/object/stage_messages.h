// Stage message tables: the stage's own table ("mh" + stage number), the
// common table ("mhsys") and the hint-box table ("bh" + stage number), each
// found in the chosen language, expanded from PRS and converted in place.
//
// A loaded table is one block: n text references (null for an entry without
// text) followed by the 0xFFFFFFFF terminator and the texts. Each table has a
// count, -1 while none is loaded; every look-up tests 0 <= index < count.
#pragma once
#include <cstdint>

#include "platform/layout.h"

// The loaded file: its offset words turned into 32-bit text addresses in place.
using MessageTable = const Ref32<const char>*;

extern MessageTable StageMessageTable;
extern int32_t StageMessageCount;
extern MessageTable CommonMessageTable;
extern int32_t CommonMessageCount;
extern MessageTable HintBoxMessageTable;
extern int32_t HintBoxMessageCount;

// Loads the stage table from `name` and the common table from "mhsys". The sum
// of both counts, or -1: a table already present (nothing changes) or a file
// missing (nothing is kept).
int32_t LoadStageMessages(const char* name);
// Releases both tables (both counts -1); nothing loaded: nothing happens.
void FreeStageMessages();
// The entry of a table, or null for an index outside the table or an empty entry.
const char* GetStageMessage(int32_t index);
const char* GetCommonMessage(int32_t index);
const char* GetHintBoxMessage(int32_t index);

// The language letter of "jefsgi" for TextLanguage; 'j' outside 0-5.
char MessageLanguageLetter();
// The folder and language search of the stage and common files:
// "Message/" (controller) or "MessageK/" (keyboard) + name + letter + ".prs",
// then name + "j.prs" and name + ".prs" at the root. countOut (may be null) gets
// the entry count on success.
MessageTable LoadStageMessageFile(const char* name, int32_t* countOut);
// The language search of the root files (hint boxes): name + letter + ".prs",
// name + "j.prs", name + ".prs". Sets the hint-box count; the caller stores the
// table as HintBoxMessageTable.
MessageTable LoadLanguageFile(const char* name);
// Releases the hint-box table when present; its count becomes -1.
void FreeHintBoxMessages();

// One exact path, expanded and converted. Null when the file cannot be loaded
// or is not a table: no terminator inside the expanded data. An offset outside
// the data is an empty entry; the data always ends with a NUL, so every text
// ends inside the block.
MessageTable LoadMessageTable(const char* path, int32_t* countOut);
MessageTable LoadHintMessageTable(const char* path);
