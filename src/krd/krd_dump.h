// A readable listing of a parsed KRD file: header fields, the two tables,
// then every record with its decoded fields, nested lists indented.
#pragma once

#include <functional>
#include <string>

#include "krd/krd_reader.h"

namespace dxfkrd {

// Where a listing goes, a piece at a time.
using KrdTextSink = std::function<void(const std::string&)>;

// Lists the KRD file of source as it is read, so that the first lines come
// at once and any file size needs the same memory: the listing, or with
// summary the counts of what the file holds (line types, layers, groups,
// and elements per kind, group references and attribute records). A
// malformed file is listed as far as it can be read; the result says where
// and why reading stopped. Texts of the file are escaped for a terminal.
KrdReadResult ListKrd(KrdByteSource& source, bool summary, const KrdTextSink& write);

// The same for a file already read.
std::string DumpKrd(const KrdFile& file);
std::string SummariseKrd(const KrdFile& file);

// Name of an element kind ("line", "circle", ...), or "kind N".
std::string ElementKindName(int16_t elementKind);

// Name of the kind of a record of the given length ("element header",
// "text format", "centre point", ...: point records share their kinds with
// other records and are told by their length); empty for a kind of none.
std::string RecordKindName(uint16_t kind, uint16_t length);

// A real in its shortest form that reads back to the same double.
std::string FormatReal(double value);

}  // namespace dxfkrd
