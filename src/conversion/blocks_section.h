// The BLOCKS section: every block definition becomes a named group of the
// KRD block list, its attribute definitions first, then its elements.
#pragma once

#include "reader/conversion_state.h"

namespace dxfkrd {

// Called with 2 BLOCKS current; returns with 0 ENDSEC current.
void ConvertBlocksSection(ConversionState& cs);

// One block, from its group 0 (taken as BLOCK whatever its keyword) to the
// group 0 after its ENDBLK.
void ConvertBlock(ConversionState& cs);

// Reads the BLOCK's groups, writes its group header to the KRD file and
// sends the output to a freshly emptied block file, with the offset set to
// the negated base point. Status 3 when the block file cannot be created or
// opened. Returns true when the block's elements are to follow; false after
// an error, and in the reading mode for later releases after a model-space
// or paper-space block, which is read over to the group 0 after its ENDBLK.
bool BeginBlock(ConversionState& cs);

// Appends the whole of a file (the block file, the paper file) to the KRD
// file through the copy buffer, polling progress and stop requests before
// every block of it; status 3 when a read or write fails. Its bytes were
// counted against the size limit when they were written to it.
void CopyFileToTarget(ConversionState& cs, FileHandle file);

// Opens the block file empty: created beside the target, under a unique
// name, at its first use in the run, truncated at every later one.
FileHandle OpenEmptyBlockFile(ConversionState& cs);

// At the block's 0 ENDBLK: closes the group's attribute definitions, copies
// the block file's elements into the KRD file, closes the group and reads
// over the ENDBLK. Status 3 when the block file cannot be reopened or the
// copy moves fewer bytes than asked.
void EndBlock(ConversionState& cs);

}  // namespace dxfkrd
