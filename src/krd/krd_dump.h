// A readable listing of a parsed KRD file: header fields, the two tables,
// then every record with its decoded fields, nested lists indented.
#pragma once

#include <string>

#include "krd/krd_reader.h"

namespace dxfkrd {

std::string DumpKrd(const KrdFile& file);

// Counts of what the file holds: line types, layers, groups, and elements
// per kind, group references and attribute records.
std::string SummariseKrd(const KrdFile& file);

// Name of an element kind ("line", "circle", ...), or "kind N".
std::string ElementKindName(int16_t elementKind);

// A real in its shortest form that reads back to the same double.
std::string FormatReal(double value);

}  // namespace dxfkrd
