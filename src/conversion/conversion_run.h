// The conversion run: ConvertFile converts one DXF file into one KRD file.
// It copies the settings into the run's state, opens the files, drives the
// sections in their fixed order (HEADER, TABLES, BLOCKS, ENTITIES, then
// 0 EOF), writes the KRD framing between them, and dispatches each entity to
// its converter. The KRD file is written under a temporary name beside the
// target and takes the target's name only after a complete run, so a failed
// run leaves an existing target as it was and no new file behind.
#pragma once

#include <cstdint>
#include <string>

#include "reader/conversion_state.h"

namespace dxfkrd {

// Converts cs.sourcePath into cs.targetPath with the given settings, the
// KRD header's title taken from cs.titlePath or else cs.sourcePath. Returns
// 1 when the KRD file was written completely, 0 after an error, which has
// then been shown through cs.ui->ShowAlert (one "&Cancel" button, the
// default). cs.conversionStatus and cs.dxfLineCount keep their final
// values.
//
// Stopping and the size limit: a run stops with kStatusStopped when
// cs.stopRequested or *cs.stopSignal is set or cs.ui->StopRequested() says
// so (checked before anything is opened, then every 32 lines read and in
// the loops that write without reading), and with kStatusOutputLimit when
// the KRD file would grow beyond cs.maxKrdBytes (default 4 GiB, 0 for no
// limit). Both end as any failed run ends: the temporary KRD and block
// files removed, an existing target untouched.
int ConvertFile(ConversionState& cs, const ConversionSettings& settings);

// The start of every run: the paths of the previous run forgotten, the
// status, the line count and the byte count at 0, the settings copied into
// the state, the colour table set and the read-over counts cleared.
void PrepareConversionRun(ConversionState& cs, const ConversionSettings& settings);

// "Conversion stopped due to an error!\nError status: %d\nLast line processed: %ld"
std::string ConversionErrorMessage(uint16_t status, int32_t lastLine);

// The base name of a path, up to its first full stop, in Windows ANSI bytes:
// C:\DXF\PLAN.V2.DXF and /dxf/PLAN gives PLAN.
std::string DrawingTitleOf(const std::string& path);

void OpenConversionFiles(ConversionState& cs);
void CloseConversionFiles(ConversionState& cs);
void ConvertDrawing(ConversionState& cs);

// Resets the layer and line-type tables and the record templates.
void InitConversionState(ConversionState& cs);

// The keyword index of the next section's name, 34 (EOF) at the end of the
// drawing, -1 (status 1130) when no section starts here, 0 after an error.
int16_t NextSection(ConversionState& cs);

void ConvertEntitiesSection(ConversionState& cs);

// Converts or reads over the entity whose group 0 is current; returns with
// the next group 0 current and looked up.
void ConvertEntity(ConversionState& cs);

}  // namespace dxfkrd
