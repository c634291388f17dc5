// The directory screen's file-information column: every entry identified by
// the probes alone (the results cached in DESCRIPT.ION), its format label,
// and "*" switching the column.
#pragma once

#include <string>

#include "viewer/ui/dir_list.h"

namespace viewer {

// Reads the descriptions, identifies the entries not known yet, writes the
// results back and draws the page.
void IdentifyEntries();
// "*".
void ToggleFileInfo();
// The label of an identified entry ("256c iGIF", "color JPG"); empty for
// kinds that have none.
std::string FormatLabel(const DirEntry& entry);
// The dimensions of the long form: the width in 5 characters, the glyph
// 02h, the height in 4.
std::string DimensionsText(const DirEntry& entry);
// The page of one column of 30 rows the description column needs, the
// marker kept on its entry.
void UseOneColumnLayout();
// Whether the column is built: until then the list is shown without it.
bool FileInfoBuilt();

}  // namespace viewer
